// "kestrova snapshots": every project's snapshots or one project's, newest first, in the
// executable's line format.

#include <gtest/gtest.h>

#include "base/time.h"
#include "config/config.h"
#include "store/layout.h"
#include "store/snapshot.h"
#include "platform/local_time.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using testing::ProcessOutput;
using Args = std::vector<std::string>;

// The projects are registered through the executable, while snapshots and pins are written with
// the library's own functions. A test therefore fixes ids, times and counts exactly, and the
// executable has to find them on disk.
class SnapshotListCommandTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    WriteFile("src/a.go", "package a");
    // This order is not alphabetical, and the full list is expected to keep it: web, api, docs.
    // All three share the root src, hence the overlap flag.
    for (const std::string name : {"web", "api", "docs"}) {
      const ProcessOutput added = Run({"add", "--name", name, "--root", PathIn("src"), "--allow-overlap"});
      // A fatal failure in SetUp keeps the test body from running against missing projects.
      ASSERT_EQ(added.exitCode, 0) << added.err;
    }
  }

  // East of UTC, so that a local time differs from the one the manifest holds.
  ProcessOutput Run(const Args& args) const {
    // Shanghai is eight hours ahead of UTC with no daylight saving, so 23:30 UTC on 2 January
    // prints as 07:30 on 3 January.
    return testing::RunKestrova(args, {"TZ=Asia/Shanghai"});
  }

  void Manifest(const std::string& project, std::string id, std::string createdAt,
                std::string reason, SnapshotSummary summary) const {
    Snapshot s;
    s.ID = std::move(id);
    s.ProjectName = project;
    s.CreatedAt = ParseRFC3339(createdAt).value();
    s.Reason = std::move(reason);
    s.Summary = summary;
    // The folder has to be the project's own backup folder under the home's CodeBackups. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(saveSnapshot(PathsFor(PathIn("CodeBackups/" + project)), s).has_value());
  }

  void Pin(const std::string& project, const std::string& id) const {
    auto loaded = Load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
    // The loop takes references, so the pin lands in the loaded record that is saved below. Names
    // are compared exactly, letter case included.
    for (ProjectConfig& p : loaded->config.Projects) {
      if (p.Name == project) p.PinnedSnapshots.push_back(id);
    }
    ASSERT_TRUE(Save(loaded->config).has_value());
  }
};

TEST_F(SnapshotListCommandTest, ListsEveryProjectOrOneNewestFirst) {
  if (!platform::FollowsTzVariable()) GTEST_SKIP() << "the time zone is the system's setting here";
  // The summary's numbers stand for files, added, changed and deleted, in that order. Saving runs
  // from oldest to newest, so a list in the order of saving would fail.
  Manifest("web", "20250101-000000.000", "2025-01-01T00:00:00Z", "startup-scan", {5, 5, 0, 0});
  Manifest("web", "20250102-233000.000", "2025-01-02T23:30:00Z", "before release", {6, 1, 2, 0});
  Manifest("web", "20250103-080000.000", "2025-01-03T08:00:00Z", "manual", {4, 0, 0, 2});
  Pin("web", "20250102-233000.000");
  // A reason is free text: one that holds a line feed must not forge a line of the list.
  Manifest("docs", "20250105-120000.500", "2025-01-05T12:00:00.5Z", "x\nreason=forged",
           {1, 1, 0, 0});

  // The id is printed as stored while the time is local: 20250102-233000.000 stands beside
  // 2025-01-03 07:30:00.
  const std::string web =
      "20250103-080000.000  2025-01-03 16:00:00  files=4 added=0 changed=0 deleted=2  "
      "reason=manual\n"
      "20250102-233000.000  2025-01-03 07:30:00  files=6 added=1 changed=2 deleted=0  "
      "pinned  reason=before release\n"
      "20250101-000000.000  2025-01-01 08:00:00  files=5 added=5 changed=0 deleted=0  "
      "reason=startup-scan\n";
  // The doubled backslash is one backslash in the output, so the line feed must appear as two
  // visible characters. The half second is dropped from the time.
  const std::string docs =
      "20250105-120000.500  2025-01-05 20:00:00  files=1 added=1 changed=0 deleted=0  "
      "reason=x\\nreason=forged\n";
  const struct {
    Args args;
    std::string out;
  } cases[] = {
      // Every project in the configuration's order, each behind its name.
      {{"snapshots"}, "[web]\n" + web + "\n[api]\n(no snapshots)\n\n[docs]\n" + docs},
      // One project alone, found whatever the letter case: no heading.
      {{"snapshots", "--project", "WEB"}, web},
      {{"snapshots", "-project=api"}, "(no snapshots)\n"},
      {{"SNAPSHOTS", "--project", "docs"}, docs},
  };
  for (const auto& c : cases) {
    const ProcessOutput result = Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << c.args.back() << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.args.back();
    EXPECT_EQ(result.out, c.out) << c.args.back();
  }
}

TEST_F(SnapshotListCommandTest, ErrorsPrintNothingOnTheStandardOutput) {
  // The healthy project comes before the broken one in the configuration, so a command that
  // printed while it read would already have written web's lines.
  Manifest("web", "20250101-000000.000", "2025-01-01T00:00:00Z", "manual", {1, 1, 0, 0});
  WriteFile("CodeBackups/api/snapshots/20250102-000000.000.json", "{ not json");
  const struct {
    Args args;
    std::string errStart;
  } cases[] = {
      {{"snapshots", "--project", "nope"}, "error: project \"nope\" not found\n"},
      {{"snapshots", "--project", "api"}, "error: parse snapshot: "},
      // Among several, the error names the project whose list could not be read.
      {{"snapshots"}, "error: list snapshots of api: parse snapshot: "},
      {{"snapshots", "--keep", "1"}, "flag provided but not defined: -keep\n"},
  };
  for (const auto& c : cases) {
    const ProcessOutput result = Run(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.errStart;
    EXPECT_EQ(result.out, "") << c.errStart;
    // Only the start is compared, because the JSON parser's own words follow in two of the cases.
    EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
  }
}

// It derives from the plain home fixture, so no project is registered.
class SnapshotListWithoutProjectsTest : public testing::IsolatedHomeTest {};

TEST_F(SnapshotListWithoutProjectsTest, ListsNothing) {
  const ProcessOutput result = testing::RunKestrova({"snapshots"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The "(no snapshots)" line belongs to a project without any; with no projects there is not even
  // that.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace kestrova
