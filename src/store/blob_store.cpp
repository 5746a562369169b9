#include "store/blob_store.h"

#include <fmt/format.h>

#include "base/diagnostics.h"
#include "base/path.h"
#include "platform/file.h"
#include "platform/stream_copy.h"
#include "base/sha256.h"

namespace kestrova {
namespace {

constexpr int kReadAttempts = 3;

struct CopyOutcome {
  StoredContent content;
  bool stable = false;  // the file did not change while it was read
};

// One pass over `source`: every byte goes to the hasher and to `temp`. Reads as many bytes as
// the file had when opened; a file that grew or shrank meanwhile shows in its size afterwards.
Result<CopyOutcome> copyHashing(platform::File& source, platform::File& temp,
                                ProgressMeter* meter) {
  TRY_ASSIGN_WRAP(const platform::FileInfo before, "copy blob", source.Info());
  TRY_ASSIGN_WRAP(Sha256 hasher, "copy blob", Sha256::Create());
  TRY_ASSIGN(const int64_t copied,
             platform::CopyStream(source, temp,
                                  {.readContext = "copy blob",
                                   .writeContext = "copy blob",
                                   .limit = before.size,
                                   .inspect = [&hasher](std::string_view piece) -> Status {
                                     TRY_WRAP("copy blob", hasher.Update(piece));
                                     return Ok();
                                   },
                                   .meter = meter}));

  TRY_ASSIGN_WRAP(const platform::FileInfo after, "copy blob", source.Info());
  CopyOutcome outcome;
  TRY_ASSIGN_WRAP(std::string digest, "copy blob", hasher.FinalHex());
  outcome.content = StoredContent{std::move(digest), copied, before.modTime};
  outcome.stable = before.size == copied && after.size == copied && after.modTime == before.modTime;
  return outcome;
}

// Copies the source into the new file `temp`, again while the source keeps changing. On
// success the caller owns the temporary file.
Result<CopyOutcome> copyToTemp(const SourceOpener& openSource, const std::string& temp,
                               ProgressMeter* meter) {
  for (int attempt = 1;; ++attempt) {
    TRY_ASSIGN_WRAP(platform::File source, "open source file", openSource());
    TRY_ASSIGN_WRAP(platform::File target, "create blob file",
                    platform::File::CreateNew(temp, 0666));
    auto outcome = copyHashing(source, target, meter);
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

Result<BlobRef> storeBlob(const std::string& blobRoot, const SourceOpener& openSource,
                          ProgressMeter* meter) {
  const std::string temp = path::Join(blobRoot, platform::TempName());
  TRY_ASSIGN(const CopyOutcome outcome, copyToTemp(openSource, temp, meter));
  auto placed = [&]() -> Result<std::string> {
    TRY_ASSIGN(std::string rel, blobRelPath(outcome.content.Hash));
    const std::string target = path::Join(blobRoot, rel);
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
                           const std::string& digest, ProgressMeter* meter) {
  TRY_ASSIGN(std::string rel, blobRelPath(digest));
  auto info = platform::Stat(path::Join(blobRoot, rel));
  if (info) return BlobRef{std::move(rel), std::nullopt};
  if (!info.error().IsNotExist()) return FailWrap("stat blob", info.error());
  TRY_WRAP("create blob directory", platform::MakeDirs(blobRoot));
  return storeBlob(blobRoot, openSource, meter);
}

}  // namespace kestrova
