#include "support/fixture_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/file.h"

namespace kestrova::testing {

void MakeLink(const std::string& target, const std::string& link) {
  const auto made = platform::CreateSymlink(target, link);
  ASSERT_TRUE(made.has_value()) << made.error().Message();
}

void ResizeFile(const std::string& path, uint64_t size) {
  if (!platform::Exists(path)) {
    auto created = platform::File::CreateNew(path, 0644);
    ASSERT_TRUE(created.has_value()) << created.error().Message();
    ASSERT_TRUE(created->Close().has_value());
  }
  // The platform layer has no call that changes a file's length: the standard library's does.
  // Our paths are UTF-8, which std::filesystem reads as such only from char8_t text.
  const std::u8string utf8(reinterpret_cast<const char8_t*>(path.data()), path.size());
  std::error_code error;
  std::filesystem::resize_file(std::filesystem::path(utf8), size, error);
  ASSERT_FALSE(error) << "resize " << path << ": " << error.message();
}

}  // namespace kestrova::testing
