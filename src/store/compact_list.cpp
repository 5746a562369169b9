/*
 * Writes and reads format 2 snapshot lists: a header line of JSON, then a body that holds either
 * the full file list or a delta against a base list. DiffAgainstBase makes a delta and ApplyDelta
 * rebuilds the list from it; both are single-pass merges, so their inputs must be in ascending
 * path order. A list's identity is the SHA-256 of its entries in the text form of appendEntry,
 * which ListDigest and DiffAgainstBase compute alike. Full bodies can be read as a stream from
 * their zstd frame, so the encoder and the stream reader have to agree on the body's opening
 * bytes.
 */
#include "store/compact_list.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/json_array_runs.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/sha256.h"
#include "store/blob_store.h"
#include "store/file_meta_json.h"
#include "store/git_context_json.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

// EncodeListHeader writes this number, and DecodeListHeader refuses any other.
constexpr int64_t kFormatNumber = 2;

// Gives ["a.txt",5,1700000000,0,"<hash>"] for a file of 5 bytes. The same text goes into bodies
// and into list digests, so a change to its form would make digests already stored stop matching.
// BlobPath is left out, since readEntry derives it from the hash.
void appendEntry(std::string& out, const SnapshotFile& file) {
  out += '[';
  AppendJsonString(out, file.RelPath);
  fmt::format_to(std::back_inserter(out), ",{},{},{},", file.Size, file.ModTime.unixSeconds,
                 file.ModTime.nanos);
  AppendJsonString(out, file.Hash);
  out += ']';
}

void appendEntries(std::string& out, const std::vector<SnapshotFile>& files) {
  out += '[';
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out += ',';
    appendEntry(out, files[i]);
  }
  out += ']';
}

void appendStrings(std::string& out, const std::vector<std::string>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, values[i]);
  }
  out += ']';
}

// About the room one entry takes in a body.
constexpr size_t kEntryBytes = 128;
// The pieces in which a full body is handed on.
constexpr size_t kBodyPieceBytes = 64 * 1024;
// The pieces in which a list's entries are hashed.
constexpr size_t kDigestPiece = 64 * 1024;

// Callers have matched the paths already. BlobPath is not compared because DiffAgainstBase reads
// base entries without it.
bool sameEntry(const SnapshotFile& a, const SnapshotFile& b) {
  return a.Size == b.Size && a.ModTime == b.ModTime && a.Hash == b.Hash;
}

// One entry of a body; its blob path follows from the digest, set when `withBlobPath`.
Status readEntry(json::Value& value, SnapshotFile& file, bool withBlobPath = true) {
  simdjson::ondemand::array fields;
  if (value.get_array().get(fields)) return Fail("file entry is not an array");
  int index = 0;
  int64_t seconds = 0;
  int64_t nanos = 0;
  for (auto element : fields) {
    json::Value field;
    if (std::move(element).get(field)) return Fail("file entry is not valid JSON");
    // The position alone gives a field its meaning. The count after the loop catches an entry that
    // is too short, and a sixth field fails in the default case.
    switch (index++) {
      case 0: TRY(json::ReadString(field, "path", file.RelPath)); break;
      case 1: TRY(json::ReadInt(field, "size", file.Size)); break;
      case 2: TRY(json::ReadInt(field, "seconds", seconds)); break;
      case 3: TRY(json::ReadInt(field, "nanoseconds", nanos)); break;
      case 4: TRY(json::ReadString(field, "hash", file.Hash)); break;
      default: return Fail("file entry has more than five fields");
    }
  }
  if (index != 5) return Fail("file entry has fewer than five fields");
  // This range also makes the cast to int32_t below lossless.
  if (nanos < 0 || nanos > 999999999) return Fail("file entry has an invalid time");
  file.ModTime = Timestamp{seconds, static_cast<int32_t>(nanos)};
  if (!withBlobPath) return Ok();
  TRY_ASSIGN(const std::string blob, blobRelPath(file.Hash));
  // blobRelPath joins with the platform's separators, while the list keeps its blob paths with
  // forward slashes.
  file.BlobPath = path::ToSlash(blob);
  return Ok();
}

Status readEntries(json::Value& value, std::string_view key, std::vector<SnapshotFile>& files) {
  return json::ReadArray(value, key, [&](json::Value& element) {
    // The entry is filled in place, so after an error the last element may be half read;
    // DecodeListBody then drops the whole body.
    return readEntry(element, files.emplace_back());
  });
}

// The entries of a full list, decompressed from its frame piece by piece and parsed a run of
// them at a time: a base is read for every snapshot a watch takes, and neither its whole body
// nor an index of it is ever held.
constexpr std::string_view kFullBodyStart = "{\"files\":";
// At about kEntryBytes an entry, a run comes to some 2048 entries.
constexpr size_t kEntryRunBytes = 256 * 1024;

Status forEachFrameEntry(std::string_view frame, const std::function<Status(json::Value&)>& entry) {
  std::string wrapped;
  json::ArrayRunSplitter splitter(kEntryRunBytes, [&](std::string_view run) {
    // A run is bare elements without their brackets; putting them back makes it a JSON document of
    // its own. The buffer is reused from run to run.
    wrapped.assign(1, '[').append(run).append(1, ']');
    return json::ParseDocument(wrapped, [&](json::Value& array) {
      return json::ReadArray(array, "files", entry);
    });
  });
  // How much of the nine bytes of kFullBodyStart has been matched. The opening may be split
  // between pieces: a first piece of four bytes matches `{"fi`, and the next one is checked from
  // `les":` on. What follows, from the array's bracket, goes to the splitter.
  size_t startSeen = 0;
  TRY_ASSIGN(ZstdStreamReader reader, ZstdStreamReader::Create([&](std::string_view piece) {
               if (startSeen < kFullBodyStart.size()) {
                 const size_t take = std::min(piece.size(), kFullBodyStart.size() - startSeen);
                 if (piece.substr(0, take) != kFullBodyStart.substr(startSeen, take)) {
                   return Status(Fail("a full list starts with its files"));
                 }
                 startSeen += take;
                 piece.remove_prefix(take);
               }
               return splitter.Feed(piece);
             }));
  TRY(reader.Write(frame));
  // The reader is finished first, because the splitter can be closed only after the last piece has
  // reached it.
  TRY(reader.Finish());
  TRY(splitter.Finish());
  return Ok();
}

}  // namespace

Status ForEachFullListEntry(std::string_view frame,
                            const std::function<Status(const SnapshotFile&)>& entry) {
  // One object serves all entries, so the callback must copy whatever it wants to keep after it
  // returns.
  SnapshotFile file;
  return forEachFrameEntry(frame, [&](json::Value& element) -> Status {
    TRY(readEntry(element, file));
    return entry(file);
  });
}

// "format" has to stay the first key, without spaces, because DecodeListHeader recognises a
// compact file by those exact bytes. The header must also stay on one line: SplitCompactFile cuts
// at the first line break, and JSON strings hold theirs escaped.
std::string EncodeListHeader(const ListHeader& header) {
  std::string out = fmt::format("{{\"format\":{},\"id\":", kFormatNumber);
  AppendJsonString(out, header.ID);
  out += ",\"project_name\":";
  AppendJsonString(out, header.ProjectName);
  out += ",\"project_root\":";
  AppendJsonString(out, header.ProjectRoot);
  out += ",\"created_at\":";
  AppendJsonString(out, FormatRFC3339(header.CreatedAt));
  out += ",\"reason\":";
  AppendJsonString(out, header.Reason);
  const SnapshotSummary& s = header.Summary;
  fmt::format_to(std::back_inserter(out),
                 ",\"summary\":{{\"file_count\":{},\"added_count\":{},\"changed_count\":{},"
                 "\"deleted_count\":{}}},\"list\":\"{}\"",
                 s.FileCount, s.AddedCount, s.ChangedCount, s.DeletedCount,
                 header.Delta ? "delta" : "full");
  if (header.Delta) {
    out += ",\"base\":";
    AppendJsonString(out, header.Base);
  }
  out += ",\"list_sha256\":";
  AppendJsonString(out, header.ListSHA256);
  if (header.Git) appendGitContext(out, *header.Git);
  out += "}\n";
  return out;
}

Result<std::optional<ListHeader>> DecodeListHeader(std::string_view firstLine) {
  // A format 1 manifest's first line is its opening brace alone.
  constexpr std::string_view kStart = "{\"format\":";
  // An empty result means "not a compact file" and is no error; once the start matches, whatever
  // is wrong further on is one.
  if (firstLine.substr(0, kStart.size()) != kStart) return std::optional<ListHeader>();
  ListHeader header;
  int64_t format = 0;
  std::string list;
  TRY_WRAP("parse list header", json::ParseDocument(firstLine, [&](json::Value& root) {
             return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) -> Status {
               if (key == "format") return json::ReadInt(value, "format", format);
               if (key == "id") return json::ReadString(value, "id", header.ID);
               if (key == "project_name") return json::ReadString(value, key, header.ProjectName);
               if (key == "project_root") return json::ReadString(value, key, header.ProjectRoot);
               if (key == "created_at") return json::ReadTime(value, key, header.CreatedAt);
               if (key == "reason") return json::ReadString(value, key, header.Reason);
               if (key == "summary") return readSnapshotSummary(value, header.Summary);
               if (key == "list") return json::ReadString(value, key, list);
               if (key == "base") return json::ReadString(value, key, header.Base);
               if (key == "list_sha256") return json::ReadString(value, key, header.ListSHA256);
               if (key == kGitContextKey) return readGitContext(value, header.Git);
               // Unknown keys are passed over, so a header with additional fields can still be
               // read.
               return Ok();
             });
           }));
  if (format != kFormatNumber) {
    return Fail(fmt::format("parse list header: unknown list format {}", format));
  }
  if (list != "full" && list != "delta") {
    return Fail(fmt::format("parse list header: unknown list kind {}", Quote(list)));
  }
  header.Delta = list == "delta";
  // Both sides are true for a delta without a base and both false for a full list with one, so
  // equality is the bad case. An empty base string counts as none.
  if (header.Delta == header.Base.empty()) {
    return Fail("parse list header: a delta names its base and only a delta does");
  }
  return std::optional<ListHeader>(std::move(header));
}

Result<std::optional<CompactParts>> SplitCompactFile(std::string_view text) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::optional<CompactParts>();
  TRY_ASSIGN(std::optional<ListHeader> header, DecodeListHeader(text.substr(0, end)));
  if (!header) return std::optional<CompactParts>();
  // The body is a view into `text`, which therefore has to outlive the parts. It is empty when
  // nothing follows the line break.
  return std::optional<CompactParts>(CompactParts{std::move(*header), text.substr(end + 1)});
}

// Hashes each entry followed by a line break, in the order given, so the same files in another
// order have another digest. The piece size affects only how often the hasher is called, not the
// result.
Result<std::string> ListDigest(const std::vector<SnapshotFile>& files) {
  TRY_ASSIGN(Sha256 hasher, Sha256::Create());
  std::string piece;
  piece.reserve(kDigestPiece + kEntryBytes * 4);
  for (const SnapshotFile& file : files) {
    appendEntry(piece, file);
    piece += '\n';
    if (piece.size() >= kDigestPiece) {
      TRY(hasher.Update(piece));
      piece.clear();
    }
  }
  TRY(hasher.Update(piece));
  return hasher.FinalHex();
}

// Walks the base frame and `current` side by side, hashing the base on the way so that it is read
// once. With base a, b, d and current a, b (changed), c, e: a is equal, b goes to Set, c goes to
// Set when d is reached, d goes to Remove, and e is added after the walk. `current` must be in
// path order too, which is not checked here.
Result<ListDelta> DiffAgainstBase(std::string_view baseFrame, std::string_view baseDigest,
                                  const std::vector<SnapshotFile>& current) {
  ListDelta delta;
  TRY_ASSIGN(Sha256 hasher, Sha256::Create());
  std::string piece;
  std::string previous;
  bool first = true;
  size_t c = 0;
  SnapshotFile entry;
  TRY_WRAP("parse list", forEachFrameEntry(baseFrame, [&](json::Value& element) -> Status {
    TRY(readEntry(element, entry, false));
    // The merge below needs the base in path order, as lists are written.
    if (!first && !(previous < entry.RelPath)) return Fail("base list out of order");
    // The strict comparison above also refuses a repeated path.
    first = false;
    previous = entry.RelPath;
    // The parsed entry is written out again just as ListDigest does it, so the two digests can be
    // compared.
    appendEntry(piece, entry);
    piece += '\n';
    if (piece.size() >= kDigestPiece) {
      TRY(hasher.Update(piece));
      piece.clear();
    }
    while (c < current.size() && current[c].RelPath < entry.RelPath) {
      delta.Set.push_back(current[c++]);
    }
    if (c < current.size() && current[c].RelPath == entry.RelPath) {
      if (!sameEntry(entry, current[c])) delta.Set.push_back(current[c]);
      ++c;
    } else {
      delta.Remove.push_back(entry.RelPath);
    }
    return Ok();
  }));
  // Paths behind the last base entry are all new; with an empty base that is the whole of
  // `current`.
  delta.Set.insert(delta.Set.end(), current.begin() + static_cast<std::ptrdiff_t>(c), current.end());
  TRY(hasher.Update(piece));
  TRY_ASSIGN(const std::string digest, hasher.FinalHex());
  // The digest is known only at the end, so the delta is held back until here. One made against a
  // different base would rebuild a wrong list.
  if (digest != baseDigest) return Fail("base list does not match its digest");
  return delta;
}

// Undoes DiffAgainstBase: base a, b, d with Set b, c, e and Remove d gives a, the new b, c, e. All
// three inputs must be in path order, and the result then is as well.
std::vector<SnapshotFile> ApplyDelta(const std::vector<SnapshotFile>& base,
                                     const ListDelta& delta) {
  std::vector<SnapshotFile> files;
  files.reserve(base.size() + delta.Set.size());
  size_t s = 0;
  size_t r = 0;
  for (const SnapshotFile& entry : base) {
    while (s < delta.Set.size() && delta.Set[s].RelPath < entry.RelPath) {
      files.push_back(delta.Set[s++]);
    }
    while (r < delta.Remove.size() && delta.Remove[r] < entry.RelPath) ++r;
    // An entry of Set wins over a removal of the same path, and a removed path that the base does
    // not have is skipped.
    const bool removed = r < delta.Remove.size() && delta.Remove[r] == entry.RelPath;
    if (s < delta.Set.size() && delta.Set[s].RelPath == entry.RelPath) {
      files.push_back(delta.Set[s++]);
    } else if (!removed) {
      files.push_back(entry);
    }
  }
  files.insert(files.end(), delta.Set.begin() + static_cast<std::ptrdiff_t>(s), delta.Set.end());
  return files;
}

Status EncodeFullBodyTo(const std::vector<SnapshotFile>& files,
                        const std::vector<std::string>& deleted, const BodySink& sink) {
  std::string piece = "{\"files\":[";
  piece.reserve(kBodyPieceBytes + kEntryBytes * 4);
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) piece += ',';
    appendEntry(piece, files[i]);
    // Checked after a whole entry, so a piece may run a little over the limit but never ends
    // inside an entry. The buffer is cleared after the call, so a sink must use or copy the piece
    // before it returns.
    if (piece.size() >= kBodyPieceBytes) {
      TRY(sink(piece));
      piece.clear();
    }
  }
  piece += "],\"deleted\":";
  appendStrings(piece, deleted);
  piece += '}';
  // The last piece is sent even when there are no files, so an empty list still gives
  // {"files":[],"deleted":[]}.
  return sink(piece);
}

std::string EncodeFullBody(const std::vector<SnapshotFile>& files,
                           const std::vector<std::string>& deleted) {
  std::string out;
  out.reserve((files.size() + deleted.size()) * kEntryBytes + 64);
  (void)EncodeFullBodyTo(files, deleted, [&out](std::string_view piece) {
    // This sink cannot return an error, and the encoder has no errors of its own, which is why its
    // status is dropped.
    out.append(piece);
    return Ok();
  });
  return out;
}

// Set and Remove are written in the order they have, which must be the path order ApplyDelta
// needs.
std::string EncodeDeltaBody(const ListDelta& delta, const std::vector<std::string>& deleted) {
  std::string out;
  out.reserve((delta.Set.size() + delta.Remove.size() + deleted.size()) * kEntryBytes + 64);
  out += "{\"set\":";
  appendEntries(out, delta.Set);
  out += ",\"remove\":";
  appendStrings(out, delta.Remove);
  out += ",\"deleted\":";
  appendStrings(out, deleted);
  out += '}';
  return out;
}

// `delta` has to come from the list's header, as it decides which keys count: for a delta "files"
// is passed over, for a full list "set" and "remove" are. A key that does not appear leaves its
// list empty.
Result<ListBody> DecodeListBody(const std::string& text, bool delta) {
  ListBody body;
  TRY_WRAP("parse list", json::ParseDocument(text, [&](json::Value& root) {
             return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) -> Status {
               if (key == "deleted") return json::ReadStringList(value, key, body.Deleted);
               if (!delta && key == "files") return readEntries(value, key, body.Files);
               if (delta && key == "set") return readEntries(value, key, body.Delta.Set);
               if (delta && key == "remove") {
                 return json::ReadStringList(value, key, body.Delta.Remove);
               }
               return Ok();
             });
           }));
  return body;
}

}  // namespace kestrova
