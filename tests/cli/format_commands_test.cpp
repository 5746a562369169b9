// The commands of repository formats run as the built executable: add --format, the setting
// for new projects, migrate and verify with its exit status.

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/file.h"
#include "store/blob_read.h"
#include "store/catalogue.h"
#include "store/repo_format.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using testing::ProcessOutput;
using testing::ReadFileOrFail;
using Args = std::vector<std::string>;

// These tests drive the built executable and then inspect what it left on disk through the store's
// own readers, so printed text and stored files are checked against each other. The fixture writes
// one tiny and one 100000-byte source file but adds no project, so a test has to run "add" before
// "snapshot". The helpers locate backups under CodeBackups by project name and unwrap results with
// value(), so they need a project that was already added.
class FormatCommandsTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    WriteFile("src/a.go", "package a");
    WriteFile("src/big.md", std::string(100000, 'x'));
  }

  ProcessOutput Run(const Args& args) const { return testing::RunKestrova(args); }
  std::string Backup(std::string_view name) const { return PathIn("CodeBackups/" + std::string(name)); }
  RepoFormat FormatOf(std::string_view name) const { return ReadRepoFormat(Backup(name)).value(); }
  // Reads the first bytes of the last listed manifest rather than the format marker, so it proves
  // how the manifest itself is stored. At least one snapshot must exist, because back() on an
  // empty list is undefined.
  bool NewestIsCompact(std::string_view name) const {
    const auto manifests = ListSnapshots(Backup(name)).value();
    return ReadFileOrFail(manifests.back()).starts_with("{\"format\":2,");
  }
};

TEST_F(FormatCommandsTest, AddChoosesTheFormatAndMigrateChangesIt) {
  const std::string root = PathIn("src");
  EXPECT_EQ(Run({"add", "--name", "plain", "--root", root}).exitCode, 0);
  // The root already belongs to "plain", hence --allow-overlap here and in the next call.
  EXPECT_EQ(Run({"add", "--name", "compact", "--root", root, "--format", "2", "--allow-overlap"}).exitCode, 0);
  const ProcessOutput unknown = Run({"add", "--name", "third", "--root", root, "--format", "3", "--allow-overlap"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.err, "error: unknown repository format 3\n");
  EXPECT_EQ(FormatOf("plain"), RepoFormat::kPlain);
  // A plain repository has no marker file, and ReadRepoFormat still returned kPlain for it above.
  EXPECT_FALSE(platform::Exists(FormatMarkerPath(Backup("plain")))) << "format 1 as today";
  EXPECT_EQ(FormatOf("compact"), RepoFormat::kCompact);
  // Without --project one run covers both projects. It is an ASSERT because NewestIsCompact needs
  // a manifest in each.
  ASSERT_EQ(Run({"snapshot"}).exitCode, 0);
  EXPECT_FALSE(NewestIsCompact("plain"));
  EXPECT_TRUE(NewestIsCompact("compact"));

  const ProcessOutput migrated = Run({"migrate", "--project", "plain", "--format", "2"});
  EXPECT_EQ(migrated.exitCode, 0) << migrated.err;
  EXPECT_EQ(migrated.out, "project plain now holds format 2\n");
  // No snapshot was taken since the migration, so the existing manifest must have been converted.
  EXPECT_TRUE(NewestIsCompact("plain"));
  EXPECT_EQ(Run({"migrate", "--project", "compact", "--format", "1"}).exitCode, 0);
  EXPECT_FALSE(NewestIsCompact("compact"));
  EXPECT_EQ(Run({"migrate", "--project", "plain"}).err, "error: migrate requires --project and --format\n");
}

TEST_F(FormatCommandsTest, TheSettingForNewProjectsIsUsedByAdd) {
  WriteFile(".config/Kestrova/config.json", R"({"new_project_format": 2})");
  EXPECT_EQ(Run({"add", "--name", "p", "--root", PathIn("src")}).exitCode, 0);
  EXPECT_EQ(FormatOf("p"), RepoFormat::kCompact);
  EXPECT_NE(ReadFileOrFail(PathIn(".config/Kestrova/config.json")).find("\"new_project_format\": 2"),
            std::string::npos);
  // An explicit --format 1 wins over the configured 2.
  EXPECT_EQ(Run({"add", "--name", "q", "--root", PathIn("src"), "--format", "1", "--allow-overlap"}).exitCode, 0);
  EXPECT_EQ(FormatOf("q"), RepoFormat::kPlain);
}

TEST_F(FormatCommandsTest, VerifyReportsDamageAndFails) {
  EXPECT_EQ(Run({"add", "--name", "p", "--root", PathIn("src"), "--format", "2"}).exitCode, 0);
  ASSERT_EQ(Run({"snapshot"}).exitCode, 0);
  const ProcessOutput sound = Run({"verify"});
  EXPECT_EQ(sound.exitCode, 0) << sound.err;
  // The two source files differ in content, so one snapshot yields two blobs.
  EXPECT_NE(sound.out.find("snapshots checked: 1\nblobs checked: 2\nstatus: ok\n"), std::string::npos)
      << sound.out;

  const Snapshot snapshot = LoadSnapshot(ListSnapshots(Backup("p")).value().back()).value();
  const std::string blob =
      FindBlobFile(path::Join(Backup("p"), "blobs", snapshot.Files[1].BlobPath)).value().path;
  const std::string bytes = ReadFileOrFail(blob);
  // Keeping the first half leaves a valid beginning of the compressed data, so the reported cause
  // is data cut short.
  ASSERT_TRUE(platform::WriteFileAtomic(blob, bytes.substr(0, bytes.size() / 2)).has_value());
  const ProcessOutput damaged = Run({"verify", "--project", "p"});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.out.find("damaged blob " + snapshot.Files[1].Hash +
                             ": decompress: compressed data cut short; snapshots: " + snapshot.ID),
            std::string::npos)
      << damaged.out;
  // The damage details go to standard output, and only this summary goes to standard error.
  EXPECT_EQ(damaged.err, "error: damage found in 1 project(s)\n");
}

}  // namespace
}  // namespace kestrova
