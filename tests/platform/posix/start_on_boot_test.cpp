/*
 * Checks the autostart entry through a whole cycle of off, on and off again, then against entries
 * written by hand. SetStartOnBoot writes or removes the desktop file, and IsStartOnBootEnabled
 * reads it back and compares its Exec line with the one for this executable.
 */
#include "platform/start_on_boot.h"

#include <gtest/gtest.h>

#include "platform/executable.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class StartOnBootTest : public testing::IsolatedHomeTest {};

TEST_F(StartOnBootTest, EntryStartsThisExecutableHiddenInTheTray) {
  auto entry = StartOnBootEntryPath();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(*entry, PathIn(".config/autostart/ZerrinAutoBackup.desktop"));
  EXPECT_FALSE(IsStartOnBootEnabled().value());  // no folder, no entry: off
  ASSERT_TRUE(SetStartOnBoot(false).has_value());  // removing nothing succeeds

  ASSERT_TRUE(SetStartOnBoot(true).has_value());
  EXPECT_TRUE(IsStartOnBootEnabled().value());
  const std::string text = testing::ReadFileOrFail(*entry);
  // The line breaks on both sides make this match the whole line, so extra arguments would fail.
  EXPECT_NE(text.find("\nExec=\"" + ExecutablePath().value() + "\" tray\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;

  ASSERT_TRUE(SetStartOnBoot(false).has_value());
  EXPECT_FALSE(Exists(*entry));
  EXPECT_FALSE(IsStartOnBootEnabled().value());
}

TEST_F(StartOnBootTest, AnEntryOfAnotherCopyCountsAsOff) {
  WriteFile(".config/autostart/ZerrinAutoBackup.desktop",
            "[Desktop Entry]\nType=Application\nExec=\"/opt/other/kestrova\" tray\n");
  EXPECT_FALSE(IsStartOnBootEnabled().value());
  // The path is right this time and just the second blank before tray differs, so the comparison
  // is exact.
  WriteFile(".config/autostart/ZerrinAutoBackup.desktop",
            "[Desktop Entry]\nExec=\"" + ExecutablePath().value() + "\"  tray\n");
  EXPECT_FALSE(IsStartOnBootEnabled().value());  // other spacing: not ours
}

}  // namespace
}  // namespace kestrova::platform
