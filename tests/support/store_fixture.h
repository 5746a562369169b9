#pragma once
// A project folder and its backup folder inside an isolated home, with helpers to change
// files and inspect what the store wrote.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "store/current_project.h"
#include "store/layout.h"
#include "store/project_lock.h"
#include "store/repo_format.h"
#include "store/snapshot.h"
#include "support/isolated_home.h"

namespace kestrova::testing {

class StoreTest : public IsolatedHomeTest {
 protected:
  void SetUp() override;

  // Writes a file below the project folder with a modification time later than any given
  // before, so that every change is visible to the size-and-time check.
  std::string Put(std::string_view relPath, std::string_view content);
  // Sets a file's modification time one step later without touching its content.
  void Touch(std::string_view relPath);
  void Erase(std::string_view relPath);

  // Takes a manual snapshot, failing the test on error.
  Snapshot MustSnapshot(std::string_view reason = "manual");

  std::string ProjectPath(std::string_view relPath) const;
  std::string BackupPath(std::string_view relPath) const;
  // The manifest paths ListSnapshots gives (none when it fails).
  std::vector<std::string> Manifests() const;
  // Every file below the backup folder's "blobs", relative to it, in byte order.
  std::vector<std::string> BlobFiles() const;
  // Every file anywhere below `root` whose name marks it as temporary.
  std::vector<std::string> TempFiles(const std::string& root) const;

  ProjectConfig project_;
  Paths paths_;

 private:
  int64_t clock_ = 1'700'000'000;
};

// The project lock of the backup folder `backupDir`, created when missing, as the service
// holds it around the store's work; ends the test program when it cannot be taken.
ProjectLock HeldLock(const std::string& backupDir);

// A configuration that always names `project` as it is; its backup folder is created when a
// writer asks for it.
ProjectLookup FixedLookup(ProjectConfig project);

// The same cases for a backup folder of each repository format: the marker is written before
// the first snapshot.
class FormatStoreTest : public StoreTest, public ::testing::WithParamInterface<RepoFormat> {
 protected:
  void SetUp() override;
};
// "Plain" or "Compact", for the names of parameterised tests.
std::string FormatName(const ::testing::TestParamInfo<RepoFormat>& info);

// SHA-256 of `data` as 64 lower-case hexadecimal digits.
std::string DigestOf(std::string_view data);
// Every file below `root` (relative paths, byte order).
std::vector<std::string> FilesBelow(const std::string& root);

}  // namespace kestrova::testing
