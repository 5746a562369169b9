#pragma once
// Rewriting a stored blob in the other encoding, for migrations between repository formats.

#include <optional>
#include <string>

#include "base/error.h"
#include "store/blob_store.h"

namespace kestrova {

// Writes the blob stored at `file` (a ".blob" or ".zst" file) beside it in `target`: compressed
// when that pays, or raw. The content is checked against the digest in the name while it is
// copied; a blob that fails the check, or that already has the target's form, is left alone.
// Returns the old file, which the caller removes once the new one is durable; none when
// nothing was written.
Result<std::optional<std::string>> RecodeBlob(const std::string& file, BlobEncoding target);

}  // namespace kestrova
