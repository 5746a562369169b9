#pragma once
// The content store below a project's "blobs" folder: one file per distinct content, named by
// its SHA-256 digest: "ab/cd/<digest>.blob" holding the bytes unchanged, or, in format 2,
// "ab/cd/<digest>.zst" holding one zstd frame of them when that saves enough. The digest is
// always that of the content: it is copied into a temporary file while it is hashed and gets
// its final name from the digest of what was actually copied.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "base/time.h"
#include "platform/file.h"

namespace kestrova {

// The digest, size and modification time of a source file as it was read into the store.
struct StoredContent {
  std::string Hash;
  int64_t Size = 0;
  Timestamp ModTime;
};

struct BlobRef {
  std::string RelPath;  // relative to the blobs folder, platform separators
  // Set when the source was read, which happens only when the blob was missing. Its Hash
  // differs from the digest asked for when the file changed since it was hashed.
  std::optional<StoredContent> Read;
};

inline constexpr std::string_view kRawBlobExt = ".blob";
inline constexpr std::string_view kCompressedBlobExt = ".zst";

// How new blobs are written: as they are (format 1), or compressed when it pays (format 2).
enum class BlobEncoding { kRaw, kCompressWhenPays };

// "ab/cd/<digest>.blob" for a digest of at least four characters, else "invalid hash: %s".
// This is the blob's name in manifests whichever way it is stored.
Result<std::string> blobRelPath(std::string_view digest);
// Whether the cleaned relative path `rel` is one that blobRelPath gives: a blob's own name,
// never a path that leads elsewhere.
bool isBlobRelPath(std::string_view rel);
// The compressed blob's file for the ".blob" path `rawPath` (relative or full).
std::string compressedBlobPath(std::string_view rawPath);

// Opens the source file whose content is stored, for reading from its start; called again
// for every read. Its error ends the store, wrapped as "open source file: ...".
using SourceOpener = std::function<Result<platform::File>()>;

// Reads the source once, hashing it while copying it into the store, and returns where its
// content now lies; what is recorded of it is what the open file says (fstat), not what a
// listing said earlier. A file that changes while being read is read again (a few times at
// most; then the bytes read are kept under their own digest, with the size read).
// The bytes copied are counted on `meter`, which may stop the copy (ErrStopped).
Result<BlobRef> storeBlob(const std::string& blobRoot, const SourceOpener& openSource,
                          BlobEncoding encoding, ProgressMeter* meter = nullptr);

// The blob of `digest`, copied from the source when it is not stored yet (then as storeBlob,
// so the stored content may have another digest, reported in the result).
// A blob stored either way counts as stored.
Result<BlobRef> ensureBlob(const std::string& blobRoot, const SourceOpener& openSource,
                           const std::string& digest, BlobEncoding encoding,
                           ProgressMeter* meter = nullptr);

}  // namespace kestrova
