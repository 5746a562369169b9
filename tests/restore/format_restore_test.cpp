// Restores and change plans read snapshots and blobs of both repository formats alike.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/path.h"
#include "platform/file.h"
#include "project/rules.h"
#include "restore/change_plan.h"
#include "restore/restore.h"
#include "store/catalogue.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

// Each test runs once per repository format, on a project with two snapshots: the first holds
// exactly what contents_ lists, the second has one file edited and one erased.
class FormatRestoreTest : public testing::FormatStoreTest {
 protected:
  void SetUp() override {
    FormatStoreTest::SetUp();
    // Small and large, compressible and not, empty: every way a blob is stored.
    contents_ = {{"a.go", "package a"},
                 {"empty.txt", ""},
                 {"docs/big.md", std::string(600 * 1024, 'm') + "end"},
                 {"docs/noise.txt", Noise(300 * 1024)}};
    // Together with the four above this makes 34 files, "src/f00.go" to "src/f29.go" among them.
    for (int i = 0; i < 30; ++i) contents_[fmt::format("src/f{:02}.go", i)] = fmt::format("f {}", i);
    for (const auto& [rel, content] : contents_) Put(rel, content);
    first_ = MustSnapshot();
    // The edits go to the project only. contents_ is left alone, so it keeps describing the first
    // snapshot.
    Put("a.go", "package a // later");
    Erase("src/f00.go");
    second_ = LoadNewest();
  }

  // Takes a snapshot and reads it back from its manifest, so second_ tests the stored form while
  // first_ is the object the snapshot call returned. Relies on Manifests() listing the newest
  // last.
  Snapshot LoadNewest() {
    MustSnapshot();
    auto loaded = LoadSnapshot(Manifests().back());
    EXPECT_TRUE(loaded.has_value()) << loaded.error().Message();
    // The failed expectation above does not end the function, so an empty snapshot stands in
    // rather than reading a result that holds an error.
    return loaded ? *loaded : Snapshot{};
  }

  // Bytes that hardly compress, from a xorshift generator. The fixed seed gives the same content
  // on every run; it must not be zero, since a zero state would only yield zeros.
  static std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint64_t x = 88172645463325252ull;
    for (char& c : bytes) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = static_cast<char>(x);
    }
    return bytes;
  }

  restore::Options Into(const std::string& destination) const {
    return restore::Options{.ProjectRoot = project_.Root,
                            .BackupDir = project_.BackupDir,
                            .Destination = destination};
  }

  std::map<std::string, std::string> contents_;
  Snapshot first_;
  Snapshot second_;
};

TEST_P(FormatRestoreTest, WholeRestoreGivesBackEveryByte) {
  const std::string target = PathIn("restored");
  auto applied = restore::Apply(first_, Into(target), testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(applied.has_value()) << applied.error().Message();
  for (const auto& [rel, content] : contents_) {
    EXPECT_EQ(ReadFileOrFail(path::Join(target, rel)), content) << rel;
  }
  // The loop finds missing or wrong files; the equal count rules out extra ones.
  EXPECT_EQ(testing::FilesBelow(target).size(), contents_.size());
}

TEST_P(FormatRestoreTest, ChosenFilesAndChangePlanComeFromTheSnapshot) {
  // The project is at the second snapshot; the plan back to the first restores what changed
  // and deletes nothing the first lacked.
  auto plan = buildSnapshotChangePlan(first_, project_.Root, true,
                                      FromConfig(normalizedProject(project_)));
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  // The edited file and the erased one, in path order; the unchanged files are left out.
  EXPECT_EQ(plan->Restore, (std::vector<std::string>{"a.go", "src/f00.go"}));
  EXPECT_TRUE(plan->Delete.empty());
  ASSERT_TRUE(restore::RestoreFiles(first_, project_.BackupDir, project_.Root, plan->Restore,
                                    plan->Delete, testing::HeldLock(project_.BackupDir))
                  .has_value());
  EXPECT_EQ(ReadFileOrFail(ProjectPath("a.go")), "package a");
  EXPECT_EQ(ReadFileOrFail(ProjectPath("src/f00.go")), "f 0");

  // With File set, the destination names the file to write, not a folder: the content lands in
  // "one.md" itself, without "docs/".
  restore::Options one = Into(PathIn("one.md"));
  one.File = "docs/big.md";
  ASSERT_TRUE(restore::Apply(second_, one, testing::HeldLock(project_.BackupDir)).has_value());
  // "docs/big.md" is the same in both snapshots, so contents_ holds for the second one here.
  EXPECT_EQ(ReadFileOrFail(PathIn("one.md")), contents_["docs/big.md"]);
}

// A further repository format is covered only once it is listed here.
INSTANTIATE_TEST_SUITE_P(Formats, FormatRestoreTest,
                         ::testing::Values(RepoFormat::kPlain, RepoFormat::kCompact),
                         testing::FormatName);

}  // namespace
}  // namespace kestrova
