#pragma once
// Every test that touches the user's folders runs with HOME and the XDG folders pointing into
// a fresh temporary folder, removed afterwards.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestrova::testing {

class IsolatedHomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The temporary folder that holds HOME and the XDG folders.
  const std::string& Home() const { return home_; }
  // A path below the temporary folder.
  std::string PathIn(std::string_view relative) const;
  // Writes a file (creating its folders) below the temporary folder and returns its path.
  std::string WriteFile(std::string_view relative, std::string_view content) const;

 private:
  std::string home_;
};

// Reads a whole file, failing the test when it cannot be read.
std::string ReadFileOrFail(const std::string& path);

}  // namespace kestrova::testing
