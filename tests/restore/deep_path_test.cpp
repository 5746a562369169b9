// A project whose paths are longer than the system's path limit (PATH_MAX, 4096 bytes):
// snapshotted, restored whole into another folder and brought back by a change restore.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/dir_handle.h"
#include "platform/file.h"
#include "project/rules.h"
#include "restore/change_plan.h"
#include "restore/restore.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"
#include "support/wine.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

constexpr int kLevels = 30;
constexpr size_t kNameLength = 200;

// The first `levels` folders of the deep chain: 200-character names, "/"-separated.
std::string DeepFolder(int levels) {
  std::string rel;
  for (int level = 1; level <= levels; ++level) {
    rel = path::Join(rel, fmt::format("{:03}", level) + std::string(kNameLength - 3, 'n'));
  }
  return rel;
}

// Whole paths of this length cannot be opened, so files are written and read one folder at a
// time, as the program does.
Status WriteBelow(const std::string& root, const std::string& relPath, std::string_view content) {
  TRY_ASSIGN(const platform::DirHandle top, platform::DirHandle::Open(root, true));
  TRY_ASSIGN(const platform::DirHandle folder, top.Descend(path::Dir(relPath), true));
  (void)folder.RemoveFile(path::Base(relPath));
  TRY_ASSIGN(platform::File file, folder.CreateNew(path::Base(relPath), 0644));
  TRY(file.Write(content));
  return file.Close();
}

Result<std::string> ReadBelow(const std::string& root, const std::string& relPath) {
  TRY_ASSIGN(const platform::DirHandle top, platform::DirHandle::Open(root, false));
  TRY_ASSIGN(const platform::DirHandle folder, top.Descend(path::Dir(relPath), false));
  TRY_ASSIGN(platform::File file, folder.OpenRead(path::Base(relPath), false));
  std::string content;
  char buffer[65536];
  for (;;) {
    TRY_ASSIGN(const size_t n, file.Read(buffer, sizeof buffer));
    if (n == 0) return content;
    content.append(buffer, n);
  }
}

// Removes `folder` with everything below it. Whole paths below it exceed the system's limit, so
// each folder is first renamed to a short name: the paths the removal goes by stay short.
Status RemoveDeepTree(const std::string& folder) {
  TRY_ASSIGN(const auto entries, platform::ReadDir(folder));
  for (const platform::DirEntry& entry : entries) {
    const std::string path = path::Join(folder, entry.name);
    if (entry.kind != platform::FileKind::kDirectory) {
      TRY(platform::Remove(path));
      continue;
    }
    const std::string shorter = platform::TempSibling(path);
    TRY(platform::Rename(path, shorter));
    TRY(RemoveDeepTree(shorter));
  }
  return platform::Remove(folder);
}

// An error without most of the long paths it names.
std::string Shortened(const Error& error) {
  const std::string& message = error.Message();
  return message.size() <= 400 ? message : "..." + message.substr(message.size() - 400);
}

class DeepPathTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    if (testing::RunningUnderWine()) {
      GTEST_SKIP() << "wine keeps whole paths within the 4,096 bytes of the Linux below it";
    }
    StoreTest::SetUp();
    for (const int level : {1, kLevels / 2, kLevels}) {
      const std::string rel = path::Join(DeepFolder(level), fmt::format("f{}.go", level));
      // The deepest is larger than a copy's piece.
      const std::string content = level == kLevels ? std::string(700'000, 'd') + "end"
                                                   : fmt::format("level {}", level);
      ASSERT_TRUE(WriteBelow(project_.Root, rel, content).has_value()) << rel;
      files_.push_back(rel);
      contents_.push_back(content);
    }
    ASSERT_GT(path::Join(project_.Root, files_.back()).size(), 4096u);
  }
  void TearDown() override {
    if (IsSkipped()) return;  // skipped before anything was made
    const auto removed = RemoveDeepTree(Home());
    ASSERT_TRUE(removed.has_value()) << Shortened(removed.error());
    StoreTest::TearDown();
  }

  void ExpectFilesBelow(const std::string& root) {
    for (size_t i = 0; i < files_.size(); ++i) {
      const auto read = ReadBelow(root, files_[i]);
      ASSERT_TRUE(read.has_value()) << Shortened(read.error());
      EXPECT_EQ(*read, contents_[i]) << files_[i].size() << "-byte path";
    }
  }

  Strings files_;
  Strings contents_;
};

TEST_F(DeepPathTest, IsSnapshottedAndRestoredByteForByte) {
  const Snapshot snapshot = MustSnapshot();
  Strings recorded;
  for (const SnapshotFile& file : snapshot.Files) recorded.push_back(file.RelPath);
  Strings expected = files_;
  std::sort(expected.begin(), expected.end());
  // Not printed: these paths fill pages.
  EXPECT_TRUE(recorded == expected) << recorded.size() << " files recorded";
  auto again = AutoSnapshotProject(project_, "periodic-scan", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().Is(ErrNoChanges)) << Shortened(again.error());

  restore::Options whole;
  whole.ProjectRoot = project_.Root;
  whole.BackupDir = project_.BackupDir;
  whole.Destination = PathIn("restored");
  const auto restored = restore::Apply(snapshot, whole, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(restored.has_value()) << Shortened(restored.error());
  ExpectFilesBelow(PathIn("restored"));

  // The deepest file edited, then brought back by a change restore in place.
  ASSERT_TRUE(WriteBelow(project_.Root, files_.back(), "edited").has_value());
  const auto plan = buildSnapshotChangePlan(snapshot, project_.Root, true,
                                            FromConfig(normalizedProject(project_)));
  ASSERT_TRUE(plan.has_value()) << Shortened(plan.error());
  EXPECT_TRUE(plan->Restore == Strings{files_.back()}) << plan->Restore.size() << " to restore";
  EXPECT_TRUE(plan->Delete.empty()) << plan->Delete.size() << " to delete";
  const auto changed = restore::RestoreFiles(snapshot, project_.BackupDir, project_.Root, plan->Restore, plan->Delete, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(changed.has_value()) << Shortened(changed.error());
  ExpectFilesBelow(project_.Root);
}

}  // namespace
}  // namespace kestrova
