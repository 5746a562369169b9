#pragma once
// The one loop that copies file content: blobs into the store, restored files out of it, and
// backup folders moved to another file system. Streams in fixed pieces, counts the bytes on a
// progress meter and stops between pieces when asked.

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "platform/file.h"

namespace kestrova::platform {

struct StreamCopy {
  // Wrap read and write failures ("read blob x"); empty leaves them as they are.
  std::string_view readContext;
  std::string_view writeContext;
  int64_t limit = -1;  // the most bytes to copy; below 0: all
  // Sees every piece before it is written (a digest over the content); its error ends the copy.
  std::function<Status(std::string_view)> inspect;
  // Counts the bytes and is asked for a stop between pieces; may be null.
  ProgressMeter* meter = nullptr;
};

// Copies from the current position of `in` to `out`; the number of bytes copied. A stop
// request fails with ErrStopped, leaving `out` partly written for the caller to remove.
Result<int64_t> CopyStream(File& in, File& out, const StreamCopy& how);
// As CopyStream, each piece handed to `write` (a compressor in front of a file); its failures
// are wrapped in the write context.
Result<int64_t> CopyStreamTo(File& in, const PieceWriter& write, const StreamCopy& how);

}  // namespace kestrova::platform
