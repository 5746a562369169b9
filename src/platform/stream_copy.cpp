/*
 * Copies a file's content to a writer in pieces, with CopyStream as the variant that writes to
 * another file. Each piece is read, inspected, written and then counted, so the total and the
 * meter cover only bytes whose write succeeded.
 */
#include "platform/stream_copy.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova::platform {
namespace {

constexpr size_t kPieceSize = 256 * 1024;

Error inContext(std::string_view context, const Error& error) {
  return context.empty() ? error : Error::Wrap(context, error);
}

}  // namespace

Result<int64_t> CopyStream(File& in, File& out, const StreamCopy& how) {
  return CopyStreamTo(in, [&out](std::string_view piece) { return out.Write(piece); }, how);
}

Result<int64_t> CopyStreamTo(File& in, const PieceWriter& write, const StreamCopy& how) {
  // Shared by all copies on this thread: the writer and inspector must not keep the piece or start
  // another copy while using it.
  thread_local std::vector<char> buffer(kPieceSize);
  int64_t copied = 0;
  while (how.limit < 0 || copied < how.limit) {
    if (how.meter != nullptr) TRY(how.meter->CheckStop());
    size_t wanted = buffer.size();
    // With a limit of 300 KiB, the first read asks for 256 KiB and the next for at most 44.
    if (how.limit >= 0) wanted = static_cast<size_t>(std::min<int64_t>(how.limit - copied, wanted));
    auto n = in.Read(buffer.data(), wanted);
    if (!n) return Fail(inContext(how.readContext, n.error()));
    // Input that ends before the limit is no error; the returned count is smaller.
    if (*n == 0) break;
    const std::string_view piece(buffer.data(), *n);
    if (how.inspect) TRY(how.inspect(piece));
    if (auto written = write(piece); !written) {
      return Fail(inContext(how.writeContext, written.error()));
    }
    copied += static_cast<int64_t>(*n);
    if (how.meter != nullptr) how.meter->AddBytes(*n);
  }
  return copied;
}

}  // namespace kestrova::platform
