/*
 * Sets up a project folder and store paths for each test, and lets tests change files, take
 * snapshots and list what was written. Put and Touch share clock_, which moves forward on each
 * call, so each change carries a new modification time. StoreTest's SetUp does not create the
 * backup folder; HeldLock, the lookup's currentWithFolder and, for a format other than kPlain,
 * FormatStoreTest do. FilesBelow does the walking for BlobFiles and TempFiles.
 */
#include "support/store_fixture.h"

#include <algorithm>
#include <functional>

#include "platform/path.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "store/catalogue.h"
#include "store/snapshot_create.h"

namespace kestrova::testing {

void StoreTest::SetUp() {
  IsolatedHomeTest::SetUp();
  project_.Name = "demo";
  project_.Root = PathIn("project");
  project_.BackupDir = PathIn("backup");
  project_.IncludeExt = {".go", ".md", ".txt"};
  project_.ExcludeDirs = {"node_modules"};
  project_.KeepRecent = 50;
  paths_ = PathsFor(project_.BackupDir);
  ASSERT_TRUE(platform::MakeDirs(project_.Root).has_value());
}

void FormatStoreTest::SetUp() {
  StoreTest::SetUp();
  // Format 1 is what a folder without a marker holds.
  if (GetParam() == RepoFormat::kPlain) return;
  ASSERT_TRUE(platform::MakeDirs(project_.BackupDir).has_value());
  ASSERT_TRUE(WriteRepoFormat(project_.BackupDir, GetParam()).has_value());
}

std::string FormatName(const ::testing::TestParamInfo<RepoFormat>& info) {
  return info.param == RepoFormat::kCompact ? "Compact" : "Plain";
}

std::string StoreTest::Put(std::string_view relPath, std::string_view content) {
  const std::string file = WriteFile(path::Join("project", relPath), content);
  // The clock advances before use: the first change is stamped from 1'700'000'001, the next Put or
  // Touch from 1'700'000'002, however quickly they follow each other.
  EXPECT_TRUE(platform::SetModTime(file, Timestamp::FromUnix(++clock_, 250'000'000)).has_value());
  return file;
}

void StoreTest::Touch(std::string_view relPath) {
  EXPECT_TRUE(
      platform::SetModTime(ProjectPath(relPath), Timestamp::FromUnix(++clock_, 0)).has_value());
}

void StoreTest::Erase(std::string_view relPath) {
  EXPECT_TRUE(platform::Remove(ProjectPath(relPath)).has_value());
}

// The temporary lock lasts until SnapshotProject returns. An error marks the test as failed, but
// the test goes on with an empty Snapshot.
Snapshot StoreTest::MustSnapshot(std::string_view reason) {
  auto snapshot = SnapshotProject(project_, reason, testing::HeldLock(project_.BackupDir));
  EXPECT_TRUE(snapshot.has_value()) << snapshot.error().Message();
  return snapshot ? *snapshot : Snapshot{};
}

std::string StoreTest::ProjectPath(std::string_view relPath) const {
  return path::Join(project_.Root, relPath);
}

std::string StoreTest::BackupPath(std::string_view relPath) const {
  return path::Join(project_.BackupDir, relPath);
}

std::vector<std::string> StoreTest::Manifests() const {
  auto listed = ListSnapshots(paths_.ProjectDir);
  return listed ? *listed : std::vector<std::string>{};
}

std::vector<std::string> StoreTest::BlobFiles() const { return FilesBelow(paths_.BlobsDir); }

std::vector<std::string> StoreTest::TempFiles(const std::string& root) const {
  std::vector<std::string> temps;
  for (const std::string& file : FilesBelow(root)) {
    // The last path component alone is tested, so an ordinary file name inside a temporarily named
    // folder is not listed.
    if (platform::IsTempName(path::Base(file))) temps.push_back(file);
  }
  return temps;
}

ProjectLock HeldLock(const std::string& backupDir) {
  auto made = platform::MakeDirs(backupDir);
  // An error from MakeDirs is turned into a failed lock result, so one check below covers both
  // steps.
  auto lock = made ? ProjectLock::Acquire(backupDir) : Result<ProjectLock>(Fail(made.error()));
  if (!lock) {
    ADD_FAILURE() << "lock " << backupDir << ": " << lock.error().Message();
    std::abort();
  }
  return std::move(*lock);
}

ProjectLookup FixedLookup(ProjectConfig project) {
  // The lambdas hold copies of project, so the lookup does not depend on the argument's lifetime;
  // the name asked for is ignored.
  const auto current = [project](std::string_view) -> ProjectLookup::Answer { return project; };
  return ProjectLookup{
      .current = current,
      .currentWithFolder = [project, current](std::string_view name,
                                              const OperationControl&) -> ProjectLookup::Answer {
        TRY(platform::MakeDirs(project.BackupDir));
        return current(name);
      }};
}

std::string DigestOf(std::string_view data) {
  auto hasher = Sha256::Create();
  EXPECT_TRUE(hasher.has_value());
  EXPECT_TRUE(hasher->Update(data).has_value());
  auto digest = hasher->FinalHex();
  EXPECT_TRUE(digest.has_value());
  return digest ? *digest : std::string();
}

// Walks depth first with paths relative to root: a file b in folder a is reached by walk("a") and
// stored as the two joined. A folder that cannot be read adds nothing, so a missing root gives an
// empty list.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  const std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    auto entries = platform::ReadDir(rel.empty() ? root : path::Join(root, rel));
    if (!entries) return;
    for (const auto& entry : *entries) {
      const std::string child = rel.empty() ? entry.name : path::Join(rel, entry.name);
      if (entry.kind == platform::FileKind::kDirectory) {
        walk(child);
      } else {
        files.push_back(child);
      }
    }
  };
  walk("");
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace kestrova::testing
