/*
 * Copies a stored blob into a temporary file in the other encoding and gives the copy its final
 * name only once the content has matched the digest in the old name. RecodeBlob decides by the
 * extension whether there is work, then runs the copy in a lambda that ends in an error, in false
 * for a blob left alone, or in true after the rename. The old file is not touched, and its path is
 * returned for true alone.
 */
#include "store/blob_recode.h"

#include <fmt/format.h>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "store/blob_read.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

std::string stemOf(const std::string& file) {
  return file.substr(0, file.size() - path::Ext(file).size());
}

// The digest a blob file's name holds.
std::string digestOf(const std::string& file) { return path::Base(stemOf(file)); }

}  // namespace

Result<std::optional<std::string>> RecodeBlob(const std::string& file, BlobEncoding target) {
  const bool compressed = path::Ext(file) == kCompressedBlobExt;
  const bool compress = target == BlobEncoding::kCompressWhenPays;
  if (compressed == compress) return std::optional<std::string>();
  const std::string rawPath = stemOf(file) + std::string(kRawBlobExt);
  const std::string placed = compress ? compressedBlobPath(rawPath) : rawPath;
  const std::string temp = platform::TempSibling(file);
  // A lambda, so that each early return still reaches the Remove below, with the output file
  // object already destroyed by then.
  auto written = [&]() -> Result<bool> {
    TRY_ASSIGN(platform::File out, platform::File::CreateNew(temp, 0666));
    TRY_ASSIGN(Sha256 hasher, Sha256::Create());
    const auto toFile = [&out](std::string_view piece) { return out.Write(piece); };
    std::optional<ZstdStreamWriter> packer;
    if (compress) {
      TRY_ASSIGN(const platform::FileInfo info, platform::Stat(file));
      TRY_ASSIGN(ZstdStreamWriter created, ZstdStreamWriter::Create(toFile, info.size));
      packer.emplace(std::move(created));
    }
    TRY_ASSIGN(const int64_t size, CopyBlobContent(BlobFile{file, compressed},
                                                  [&](std::string_view piece) -> Status {
                                                    // The hasher gets the content before it is packed,
                                                    // because the name holds the digest of the content
                                                    // whichever way it is stored.
                                                    TRY(hasher.Update(piece));
                                                    return packer ? packer->Write(piece)
                                                                  : toFile(piece);
                                                  },
                                                  {}));
    // Finish ends the frame through toFile, so it has to come before Close and before Written() is
    // read for the size check.
    if (packer) TRY(packer->Finish());
    TRY(out.Close());
    TRY_ASSIGN(const std::string digest, hasher.FinalHex());
    if (digest != digestOf(file)) {
      Diagnostic(fmt::format("blob left as it is, content of another digest: {}", Quote(file)));
      return false;
    }
    // Compression that does not save an eighth leaves the blob as it is.
    if (packer && packer->Written() + size / 8 > size) return false;
    // For a size of 800, a frame of 700 bytes gets this far (700 + 100 = 800) and one of 701 does
    // not.
    TRY(platform::RenameNoReplace(temp, placed));
    return true;
  }();
  (void)platform::Remove(temp);
  TRY_WRAP("recode blob " + file, written);
  if (!*written) return std::optional<std::string>();
  return std::optional<std::string>(file);
}

}  // namespace kestrova
