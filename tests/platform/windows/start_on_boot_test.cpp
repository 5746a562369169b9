// The start-on-boot entry is the "ZerrinAutoBackup" value of the current user's Run key. The
// tests give this process a current-user hive of its own (a scratch key), so the user's real
// entry is never touched.
#include "platform/start_on_boot.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/executable.h"
#include "platform/windows/wide_text.h"
#include "support/user_registry.h"

namespace kestrova::platform {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValue[] = L"ZerrinAutoBackup";

class StartOnBootTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UseScratchUserRegistry(); }
  void TearDown() override { testing::RestoreUserRegistry(); }

  // Writes the Run value as another program might have.
  void WriteValue(const std::wstring& data, DWORD type = REG_SZ) {
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &run, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(run, kValue, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(run);
  }
  // The Run value's text; "(none)" when it does not exist.
  std::wstring ReadValue() {
    wchar_t data[2048];
    DWORD size = sizeof data;
    const LSTATUS rc =
        RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValue, RRF_RT_REG_SZ, nullptr, data, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return L"(none)";
    EXPECT_EQ(rc, ERROR_SUCCESS);
    return data;
  }
};

TEST_F(StartOnBootTest, TheRunValueStartsThisExecutableInTheTray) {
  EXPECT_EQ(StartOnBootEntryPath().value(),
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\"
            "ZerrinAutoBackup");
  auto enabled = IsStartOnBootEnabled();  // no Run key at all: off
  ASSERT_TRUE(enabled.has_value()) << enabled.error().Message();
  EXPECT_FALSE(*enabled);
  ASSERT_TRUE(SetStartOnBoot(false).has_value());  // removing nothing succeeds

  ASSERT_TRUE(SetStartOnBoot(true).has_value());
  EXPECT_EQ(ReadValue(), L"\"" + windows::Widen(ExecutablePath().value()) + L"\" tray");
  EXPECT_TRUE(IsStartOnBootEnabled().value());

  ASSERT_TRUE(SetStartOnBoot(false).has_value());
  EXPECT_EQ(ReadValue(), L"(none)");
  EXPECT_FALSE(IsStartOnBootEnabled().value());
}

TEST_F(StartOnBootTest, AValueOfAnotherCopyOrOtherQuotingCountsAsOff) {
  const std::wstring self = windows::Widen(ExecutablePath().value());
  for (const std::wstring& other :
       {std::wstring(L"\"C:\\Other\\kestrova.exe\" tray"), L"\"" + self + L"\"  tray",
        self + L" tray", L"\"" + self + L"\""}) {
    WriteValue(other);
    auto enabled = IsStartOnBootEnabled();
    ASSERT_TRUE(enabled.has_value()) << enabled.error().Message();
    EXPECT_FALSE(*enabled);
  }
}

TEST_F(StartOnBootTest, AValueThatIsNoTextIsAnError) {
  WriteValue(L"\"" + windows::Widen(ExecutablePath().value()) + L"\" tray", REG_EXPAND_SZ);
  EXPECT_FALSE(IsStartOnBootEnabled().has_value());
  ASSERT_TRUE(SetStartOnBoot(true).has_value());  // rewritten as plain text
  EXPECT_TRUE(IsStartOnBootEnabled().value());
}

}  // namespace
}  // namespace kestrova::platform
