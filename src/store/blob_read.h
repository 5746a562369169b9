#pragma once
// Reading a blob's content whichever way it is stored (see store/blob_store.h).

#include <cstdint>
#include <string>

#include "base/error.h"
#include "platform/file.h"
#include "platform/stream_copy.h"

namespace kestrova {

struct BlobFile {
  std::string path;
  bool compressed = false;
};

// The stored file of the blob named by the ".blob" path `rawPath`: that file, or else its
// compressed form. A does-not-exist error about `rawPath` when neither is there.
Result<BlobFile> FindBlobFile(const std::string& rawPath);

// Streams the content of `blob` into `write`, decompressed. `how` gives the contexts of errors
// and a meter, which counts content bytes and is asked for a stop between pieces; its limit
// and inspection are not used. A damaged or cut-short compressed blob fails with
// "decompress: ...", wrapped in the read context.
Result<int64_t> CopyBlobContent(const BlobFile& blob, const platform::PieceWriter& write,
                                const platform::StreamCopy& how);

}  // namespace kestrova
