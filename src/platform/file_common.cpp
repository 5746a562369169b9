// The file services that are built on the others alone, the same on every system.

#include "platform/file.h"

#include <algorithm>
#include <fmt/format.h>
#include <random>

#include "platform/path.h"

namespace kestrova::platform {

const Error ErrNotRegularFile = Error::Sentinel("not a regular file");

bool IsTempName(std::string_view name) { return name.find(kTempMarker) != std::string_view::npos; }

std::string TempName() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{}{:016x}", kTempMarker, rng());
}

std::string TempSibling(const std::string& path) {
  return path::Join(path::Dir(path), TempName());
}

Result<std::string> ReadFile(const std::string& path) {
  TRY_ASSIGN(File file, File::OpenRead(path));
  TRY_ASSIGN(const FileInfo info, file.Info());
  // Read straight into the result, without clearing it first, and keep kReadFileSlack spare
  // bytes after the content.
  size_t capacity = static_cast<size_t>(std::max<int64_t>(info.size, 0)) + kReadFileSlack;
  std::string data;
  size_t length = 0;
  for (;;) {
    Result<size_t> got = 0;
    data.resize_and_overwrite(capacity, [&](char* buffer, size_t size) {
      got = file.Read(buffer + length, size - length);
      return length + (got ? *got : 0);
    });
    TRY(got);
    if (*got == 0) break;
    length += *got;
    if (capacity - length < kReadFileSlack) capacity *= 2;
  }
  data.resize(length);
  return data;
}

Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  return WriteFileAtomicFrom(
      path, [data](const PieceWriter& write) { return write(data); }, mode);
}

Status WriteFileDurable(const std::string& path, std::string_view data, unsigned mode) {
  TRY(WriteFileAtomic(path, data, mode));
  return SyncDir(path::Dir(path));
}

}  // namespace kestrova::platform
