#include "store/blob_store.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "platform/file.h"
#include "platform/stream_copy.h"
#include "platform/sha256.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

constexpr int kReadAttempts = 3;

struct CopyOutcome {
  StoredContent content;
  bool stable = false;      // the file did not change while it was read
  bool compressed = false;  // the temporary file holds one zstd frame of the content
};

// The first bytes of a file decide whether it is stored compressed: most source files fit in
// them whole, and a larger file that does not compress at its start rarely does later.
constexpr int64_t kJudgedBytes = 256 * 1024;

// Compression must save an eighth to be worth the work of every later read.
bool compressionPays(size_t raw, size_t packed) { return packed + raw / 8 <= raw && packed < raw; }

struct Copied {
  int64_t bytes = 0;
  bool compressed = false;
};

// As CopyStream into `temp`, compressed when the first bytes show that it pays.
Result<Copied> copyMaybeCompressed(platform::File& source, platform::File& temp,
                                   const platform::StreamCopy& how) {
  std::string first;
  platform::StreamCopy firstHow = how;
  firstHow.limit = std::min(how.limit, kJudgedBytes);
  TRY_ASSIGN(const int64_t got, platform::CopyStreamTo(source, [&first](std::string_view piece) {
               first.append(piece);
               return Ok();
             }, firstHow));
  TRY_ASSIGN_WRAP(const std::string packed, "compress blob", ZstdCompress(first));
  platform::StreamCopy rest = how;
  rest.limit = how.limit - got;
  if (!compressionPays(first.size(), packed.size())) {
    TRY_WRAP("copy blob", temp.Write(first));
    TRY_ASSIGN(const int64_t more, platform::CopyStream(source, temp, rest));
    return Copied{got + more, false};
  }
  if (got < firstHow.limit || rest.limit == 0) {
    TRY_WRAP("copy blob", temp.Write(packed));
    return Copied{got, true};
  }
  TRY_ASSIGN_WRAP(ZstdStreamWriter packer, "compress blob",
                  ZstdStreamWriter::Create([&temp](std::string_view piece) { return temp.Write(piece); },
                                           how.limit));
  TRY_WRAP("copy blob", packer.Write(first));
  TRY_ASSIGN(const int64_t more, platform::CopyStreamTo(source, [&packer](std::string_view piece) {
               return packer.Write(piece);
             }, rest));
  TRY_WRAP("copy blob", packer.Finish());
  return Copied{got + more, true};
}

// One pass over `source`: every byte goes to the hasher and to `temp`, compressed when
// `compress` and it pays. Reads as many bytes as the file had when opened; a file that grew or
// shrank meanwhile shows in its size afterwards.
Result<CopyOutcome> copyHashing(platform::File& source, platform::File& temp,
                                ProgressMeter* meter, bool compress) {
  TRY_ASSIGN_WRAP(const platform::FileInfo before, "copy blob", source.Info());
  TRY_ASSIGN_WRAP(Sha256 hasher, "copy blob", Sha256::Create());
  const platform::StreamCopy how{.readContext = "copy blob",
                                 .writeContext = "copy blob",
                                 .limit = before.size,
                                 .inspect = [&hasher](std::string_view piece) -> Status {
                                   TRY_WRAP("copy blob", hasher.Update(piece));
                                   return Ok();
                                 },
                                 .meter = meter};
  Copied copied;
  if (compress) {
    TRY_ASSIGN(copied, copyMaybeCompressed(source, temp, how));
  } else {
    TRY_ASSIGN(copied.bytes, platform::CopyStream(source, temp, how));
  }

  TRY_ASSIGN_WRAP(const platform::FileInfo after, "copy blob", source.Info());
  CopyOutcome outcome;
  TRY_ASSIGN_WRAP(std::string digest, "copy blob", hasher.FinalHex());
  outcome.content = StoredContent{std::move(digest), copied.bytes, before.modTime};
  outcome.stable = before.size == copied.bytes && after.size == copied.bytes &&
                   after.modTime == before.modTime;
  outcome.compressed = copied.compressed;
  return outcome;
}

// Copies the source into the new file `temp`, again while the source keeps changing. On
// success the caller owns the temporary file.
Result<CopyOutcome> copyToTemp(const SourceOpener& openSource, const std::string& temp,
                               ProgressMeter* meter, bool compress) {
  for (int attempt = 1;; ++attempt) {
    TRY_ASSIGN_WRAP(platform::File source, "open source file", openSource());
    TRY_ASSIGN_WRAP(platform::File target, "create blob file",
                    platform::File::CreateNew(temp, 0666));
    auto outcome = copyHashing(source, target, meter, compress);
    if (outcome) {
      auto closed = target.Close();
      if (!closed) outcome = FailWrap("copy blob", closed.error());
    }
    if (!outcome) {
      (void)platform::Remove(temp);
      return outcome;
    }
    if (outcome->stable) return outcome;
    if (attempt == kReadAttempts) {
      Diagnostic(fmt::format("kept changing while read, stored as read: {}", source.Path()));
      return outcome;
    }
    TRY_WRAP("copy blob", platform::Remove(temp));
  }
}

}  // namespace

Result<std::string> blobRelPath(std::string_view digest) {
  if (digest.size() < 4) return Fail(fmt::format("invalid hash: {}", digest));
  return path::Join(digest.substr(0, 2), digest.substr(2, 2), std::string(digest) + ".blob");
}

bool isBlobRelPath(std::string_view rel) {
  if (!rel.ends_with(kRawBlobExt)) return false;
  std::string digest = path::Base(rel);
  digest.resize(digest.size() - kRawBlobExt.size());
  auto expected = blobRelPath(digest);
  return expected && *expected == rel &&
         digest.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string compressedBlobPath(std::string_view rawPath) {
  std::string_view stem = rawPath;
  if (stem.ends_with(kRawBlobExt)) stem.remove_suffix(kRawBlobExt.size());
  return std::string(stem) + std::string(kCompressedBlobExt);
}

Result<BlobRef> storeBlob(const std::string& blobRoot, const SourceOpener& openSource,
                          BlobEncoding encoding, ProgressMeter* meter) {
  const std::string temp = path::Join(blobRoot, platform::TempName());
  TRY_ASSIGN(const CopyOutcome outcome,
             copyToTemp(openSource, temp, meter, encoding == BlobEncoding::kCompressWhenPays));
  auto placed = [&]() -> Result<std::string> {
    TRY_ASSIGN(std::string rel, blobRelPath(outcome.content.Hash));
    const std::string target = path::Join(
        blobRoot, outcome.compressed ? compressedBlobPath(rel) : rel);
    auto renamed = platform::RenameNoReplace(temp, target);
    if (!renamed && renamed.error().IsNotExist()) {
      TRY_WRAP("create blob directory", platform::MakeDirs(path::Dir(target)));
      renamed = platform::RenameNoReplace(temp, target);
    }
    TRY_ASSIGN_WRAP(const bool placed, "copy blob", renamed);
    // An existing blob already holds these bytes; it stays as it is.
    if (!placed) TRY_WRAP("copy blob", platform::Remove(temp));
    return rel;
  }();
  if (!placed) {
    (void)platform::Remove(temp);
    return Fail(placed.error());
  }
  return BlobRef{std::move(*placed), outcome.content};
}

Result<BlobRef> ensureBlob(const std::string& blobRoot, const SourceOpener& openSource,
                           const std::string& digest, BlobEncoding encoding,
                           ProgressMeter* meter) {
  TRY_ASSIGN(std::string rel, blobRelPath(digest));
  // A blob of either encoding holds the content; the one this store writes is looked for first.
  const std::string raw = path::Join(blobRoot, rel);
  const std::string compressed = compressedBlobPath(raw);
  const bool compressing = encoding == BlobEncoding::kCompressWhenPays;
  for (const std::string& file : {compressing ? compressed : raw, compressing ? raw : compressed}) {
    auto info = platform::Stat(file);
    if (info) return BlobRef{std::move(rel), std::nullopt};
    if (!info.error().IsNotExist()) return FailWrap("stat blob", info.error());
  }
  TRY_WRAP("create blob directory", platform::MakeDirs(blobRoot));
  return storeBlob(blobRoot, openSource, encoding, meter);
}

}  // namespace kestrova
