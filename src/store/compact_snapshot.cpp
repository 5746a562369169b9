/*
 * Turns snapshots into format 2 file text and back, storing each list either whole or as a delta
 * against one full list. On the write side, a base is chosen from the files on disk, the list is
 * diffed against it, and a full list is written when no base is usable or the deltas have grown
 * too large. On the read side, the body is decompressed, a delta is applied to its base, and the
 * result must match the digest in the header. A base is itself never a delta, so rebuilding a list
 * takes at most two files.
 */
#include "store/compact_snapshot.h"

#include <fmt/format.h>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

// Deltas since their base may grow to this share of it before a new full list is written:
// past it, rebuilding a list from a full one costs less space than carrying the changes.
constexpr int64_t kDeltaShareDivisor = 2;


// Takes the list by value and hands it back only when its digest equals the header's, so callers
// cannot go on with a list that was rebuilt wrong.
Result<std::vector<SnapshotFile>> checkedFiles(std::vector<SnapshotFile> files,
                                               const ListHeader& header) {
  TRY_ASSIGN(const std::string digest, ListDigest(files));
  if (digest != header.ListSHA256) {
    return Fail(fmt::format("list of snapshot {} does not match its digest", header.ID));
  }
  return files;
}

Result<ListBody> decodeBody(const CompactParts& parts) {
  TRY_ASSIGN_WRAP(const std::string text, "parse snapshot", ZstdDecompress(parts.body));
  TRY_ASSIGN_WRAP(ListBody body, "parse snapshot", DecodeListBody(text, parts.header.Delta));
  return body;
}

// A format 1 base carries no list digest, so its entries come back unchecked here; a delta built
// on it is still checked against the delta's own digest.
Result<std::vector<SnapshotFile>> baseFiles(const std::string& text) {
  TRY_ASSIGN(const std::optional<CompactParts> parts, SplitCompactFile(text));
  if (!parts) {
    TRY_ASSIGN_WRAP(Snapshot snapshot, "parse snapshot", DecodeSnapshot(text));
    return std::move(snapshot.Files);
  }
  if (parts->header.Delta) return Fail("a delta is no base");
  TRY_ASSIGN(ListBody body, decodeBody(*parts));
  return checkedFiles(std::move(body.Files), parts->header);
}

// A file whose size cannot be read counts as 0 bytes, which makes the delta total smaller rather
// than failing the snapshot.
int64_t fileSize(const std::string& file) {
  auto info = platform::Stat(file);
  return info ? info->size : 0;
}

// The full list the newest snapshot was written against, when it is a format 2 file whose
// base is a format 2 full list that can be read; otherwise the next snapshot is a full list.
Result<std::optional<ListBase>> chooseBase(const Paths& paths) {
  TRY_ASSIGN(const std::vector<std::string> manifests, ListSnapshots(paths.ProjectDir));
  if (manifests.empty()) return std::optional<ListBase>();
  // Only the newest snapshot decides the base: a delta passes on the base it names, a full list
  // becomes the base itself. An unreadable or format 1 newest file means a new full list.
  auto newest = ReadListHeader(manifests.back());
  if (!newest || !*newest) return std::optional<ListBase>();
  ListBase choice;
  choice.id = (*newest)->Delta ? (*newest)->Base : (*newest)->ID;
  // The lambda catches the early returns of the TRY macros, so a base that cannot be read leads to
  // a full list below instead of failing the snapshot.
  auto body = [&]() -> Result<std::optional<std::string>> {
    TRY_ASSIGN(const std::string base, ReadBaseText(paths.SnapshotsDir, choice.id));
    choice.fileBytes = static_cast<int64_t>(base.size());
    TRY_ASSIGN(const std::optional<CompactParts> parts, SplitCompactFile(base));
    if (!parts || parts->header.Delta) return std::optional<std::string>();
    choice.digest = parts->header.ListSHA256;
    // Copied because the body is a view into `base`, which ends with this lambda.
    return std::optional<std::string>(std::string(parts->body));
  }();
  if (!body || !*body) {
    if (!body) {
      Diagnostic(fmt::format("snapshot writes a full list, base {} unreadable: {}", choice.id,
                             body.error().Message()));
    }
    return std::optional<ListBase>();
  }
  choice.frame = std::move(**body);
  // File names are compared as text, so the base itself is left out and only the listed snapshots
  // whose names sort after it are counted.
  const std::string after = choice.id + ".json";
  for (const std::string& manifest : manifests) {
    if (path::Base(manifest) > after) choice.deltaBytes += fileSize(manifest);
  }
  return std::optional<ListBase>(std::move(choice));
}

// The delta flag, base and list digest stay blank here; EncodeNextSnapshot fills them in.
ListHeader headerOf(const Snapshot& snapshot) {
  return ListHeader{snapshot.ID,        snapshot.ProjectName, snapshot.ProjectRoot,
                    snapshot.CreatedAt, snapshot.Reason,      snapshot.Summary,
                    false,              {},                   {},
                    snapshot.Git};
}

}  // namespace

std::string HiddenBasePath(const std::string& snapshotsDir, const std::string& id) {
  return path::Join(snapshotsDir, id + ".base");
}

Result<std::string> ReadBaseText(const std::string& snapshotsDir, const std::string& id) {
  if (!IsSnapshotName(id)) return Fail(fmt::format("{} is not a snapshot name", Quote(id)));
  auto text = platform::ReadFile(path::Join(snapshotsDir, id + ".json"));
  // Only a missing visible file leads to the hidden one; any other read error is returned as it
  // is.
  if (!text && text.error().IsNotExist()) text = platform::ReadFile(HiddenBasePath(snapshotsDir, id));
  return text;
}

Result<std::optional<ListHeader>> ReadListHeader(const std::string& file) {
  TRY_ASSIGN(platform::File open, platform::File::OpenRead(file));
  constexpr size_t kLineBytes = 64 * 1024;
  std::string head(kLineBytes, '\0');
  size_t done = 0;
  // A read may return fewer bytes than asked for, so this goes on until the buffer is full or the
  // file ends.
  while (done < head.size()) {
    TRY_ASSIGN(const size_t n, open.ReadAt(head.data() + done, head.size() - done,
                                           static_cast<int64_t>(done)));
    if (n == 0) break;
    done += n;
  }
  head.resize(done);
  size_t end = head.find('\n');
  if (end == std::string::npos && done == kLineBytes) {
    // A header line longer than usual (a long reason): read on to its end.
    TRY_ASSIGN(head, platform::ReadFile(file));
    end = head.find('\n');
  }
  // A file without a line feed has no header line and is reported as not format 2, not as an
  // error.
  if (end == std::string::npos) return std::optional<ListHeader>();
  return DecodeListHeader(std::string_view(head).substr(0, end));
}

Result<std::vector<SnapshotFile>> LoadBaseList(const std::string& snapshotsDir,
                                               const std::string& id) {
  auto files = [&]() -> Result<std::vector<SnapshotFile>> {
    TRY_ASSIGN(const std::string base, ReadBaseText(snapshotsDir, id));
    return baseFiles(base);
  }();
  // Errors from reading and from decoding both pass through the lambda, so each gets the "base
  // <id>" prefix.
  if (!files) return FailWrap("base " + id, files.error());
  return files;
}

Result<Snapshot> DecodeCompactSnapshot(const CompactParts& parts,
                                       const std::string& snapshotsDir) {
  const ListHeader& header = parts.header;
  TRY_ASSIGN(ListBody body, decodeBody(parts));
  std::vector<SnapshotFile> files;
  if (header.Delta) {
    TRY_ASSIGN(const std::vector<SnapshotFile> base, LoadBaseList(snapshotsDir, header.Base));
    files = ApplyDelta(base, body.Delta);
  } else {
    files = std::move(body.Files);
  }
  TRY_ASSIGN(files, checkedFiles(std::move(files), header));
  return Snapshot{header.ID,        header.ProjectName, header.ProjectRoot,
                  header.CreatedAt, header.Reason,      std::move(files),
                  std::move(body.Deleted), header.Summary,    header.Git};
}

Result<std::string> EncodeNextSnapshot(const Snapshot& snapshot, std::optional<ListBase>& base,
                                       NextBase next) {
  ListHeader header = headerOf(snapshot);
  // The digest covers the complete list even when a delta is written, which lets a reader check
  // the list after rebuilding it.
  TRY_ASSIGN(header.ListSHA256, ListDigest(snapshot.Files));
  if (base) {
    auto delta = DiffAgainstBase(base->frame, base->digest, snapshot.Files);
    if (delta) {
      header.Delta = true;
      header.Base = base->id;
      TRY_ASSIGN(const std::string body, ZstdCompress(EncodeDeltaBody(*delta, snapshot.Deleted)));
      std::string text = EncodeListHeader(header) + body;
      const int64_t grown = base->deltaBytes + static_cast<int64_t>(text.size());
      // The new delta counts towards the limit, header included. With a base file of 1000 bytes
      // and 400 bytes of deltas, a text of 100 bytes gives 500 and is kept; one of 101 gives 501
      // and a full list is written.
      if (grown <= base->fileBytes / kDeltaShareDivisor) {
        base->deltaBytes = grown;
        return text;
      }
      // The same header is used for the full list below, so the delta marks must go; the digest
      // still holds.
      header.Delta = false;
      header.Base.clear();
    } else {
      Diagnostic(fmt::format("snapshot writes a full list, base {}: {}", base->id,
                             delta.error().Message()));
    }
  }
  // Compressed as it is encoded: a large project's body is megabytes, its compressed form a
  // fraction of that. Encoding it once more only to count it costs little and puts its size in
  // the frame, which every reader allocates its output from.
  int64_t bodyBytes = 0;
  TRY(EncodeFullBodyTo(snapshot.Files, snapshot.Deleted, [&bodyBytes](std::string_view piece) {
    bodyBytes += static_cast<int64_t>(piece.size());
    return Ok();
  }));
  std::string text = EncodeListHeader(header);
  const size_t headerBytes = text.size();
  TRY_ASSIGN(ZstdStreamWriter packer, ZstdStreamWriter::Create(
                                          [&text](std::string_view piece) {
                                            text.append(piece);
                                            return Ok();
                                          },
                                          bodyBytes, ZstdStreamWriter::Size::kExactly));
  // This pass must produce exactly the bytes counted above, since the packer was created with that
  // size as exact.
  TRY(EncodeFullBodyTo(snapshot.Files, snapshot.Deleted,
                       [&packer](std::string_view piece) { return packer.Write(piece); }));
  TRY(packer.Finish());
  text.shrink_to_fit();
  // Frees the old base's frame before the new one is copied, so the two are not held together.
  base.reset();
  if (next == NextBase::kKeep) {
    // The frame is the text after the header line, while fileBytes counts the whole file; no
    // deltas exist against it yet.
    base = ListBase{snapshot.ID, text.substr(headerBytes), header.ListSHA256,
                    static_cast<int64_t>(text.size()), 0};
  }
  return text;
}

Status saveCompactSnapshot(const Paths& paths, const Snapshot& snapshot) {
  auto encoded = [&]() -> Result<std::string> {
    // The base is chosen afresh from the disk on each call and is local, so nothing is kept for a
    // next snapshot.
    TRY_ASSIGN(std::optional<ListBase> base, chooseBase(paths));
    return EncodeNextSnapshot(snapshot, base, NextBase::kDrop);
  }();
  TRY_WRAP("write snapshot", encoded);
  const std::string file = path::Join(paths.SnapshotsDir, snapshot.ID + ".json");
  TRY_WRAP("write snapshot", platform::WriteFileAtomic(file, *encoded));
  // The snapshot file must be on disk before the state file that points at it.
  TRY_WRAP("write snapshot", platform::SyncDir(paths.SnapshotsDir));
  return Ok();
}

}  // namespace kestrova
