// Windows programs are Portable Executables named *.exe.
#include "platform/executable.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova::platform {
namespace {

class ExecutableKindTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    self_ = ExecutablePath().value();
    auto bytes = ReadFile(self_);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
    bytes_ = *bytes;
  }
  // The offset of the file header, after the "PE\0\0" signature.
  size_t FileHeader() const {
    LONG signature = 0;
    // e_lfanew holds the file offset of the signature. With 0x80 there, the file header starts at
    // 0x84. Copying the bytes avoids a misaligned read from the string.
    std::memcpy(&signature, bytes_.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), sizeof signature);
    return static_cast<size_t>(signature) + 4;
  }
  std::string self_;
  std::string bytes_;
};

TEST_F(ExecutableKindTest, OnlyAProgramForThisProcessorQualifies) {
  EXPECT_TRUE(CheckSameExecutableKind(self_, self_).has_value());
  std::string otherMachine = bytes_;
  // Changes the low byte of the 16-bit Machine field: 0x8664, for x64, becomes 0x861b.
  otherMachine[FileHeader() + offsetof(IMAGE_FILE_HEADER, Machine)] ^= 0x7f;
  std::string library = bytes_;
  // IMAGE_FILE_DLL is 0x2000, a bit of the high byte. In little-endian order that byte comes
  // second, hence the + 1 and the shift, which leaves 0x20.
  library[FileHeader() + offsetof(IMAGE_FILE_HEADER, Characteristics) + 1] |=
      static_cast<char>(IMAGE_FILE_DLL >> 8);
  std::string object = bytes_;
  // IMAGE_FILE_EXECUTABLE_IMAGE is 0x0002, so its bit is cleared in the low byte.
  object[FileHeader() + offsetof(IMAGE_FILE_HEADER, Characteristics)] &=
      static_cast<char>(~IMAGE_FILE_EXECUTABLE_IMAGE);
  std::string noSignature = bytes_;
  // Four bytes before the file header is the P of the signature.
  noSignature[FileHeader() - 4] = 'X';
  struct Case {
    std::string content;
    std::string message;
  } const cases[] = {
      {"@echo off\r\necho hi\r\n", "not an executable program"},
      {"MZ", "not an executable program"},
      {"", "not an executable program"},
      {noSignature, "not an executable program"},
      {object, "not an executable program"},
      {library, "not an executable program (a shared library)"},
      {otherMachine, "not a program for this system"},
  };
  for (const Case& c : cases) {
    const std::string file = WriteFile("candidate.exe", c.content);
    const Status checked = CheckSameExecutableKind(file, self_);
    ASSERT_FALSE(checked.has_value()) << c.message;
    EXPECT_EQ(checked.error().Message(), c.message + ": " + file);
  }
}

TEST_F(ExecutableKindTest, AProgramOnPathIsFoundByItsNameWithoutExe) {
  WriteFile("bin/tool.exe", bytes_);
  WriteFile("other/tool", "not a program");
  const std::string bin = PathIn("bin");
  // The search has to pass a folder that was not created and strip the quotes from the second
  // entry. The file in the last folder has the bare name but is no program.
  const testing::ScopedEnv path("PATH", PathIn("empty") + ";\"" + bin + "\";" + PathIn("other"));
  const auto found = FindProgramOnPath("tool");
  ASSERT_TRUE(found.has_value());
  // Compares the files, not the strings, as the found path may be spelled differently.
  EXPECT_TRUE(SameFile(*found, PathIn("bin/tool.exe")).value()) << *found;
  EXPECT_TRUE(FindProgramOnPath("tool.exe").has_value());
  EXPECT_FALSE(FindProgramOnPath("missing").has_value());
  EXPECT_FALSE(FindProgramOnPath("bin\\tool").has_value());  // a name, not a path
}

}  // namespace
}  // namespace kestrova::platform
