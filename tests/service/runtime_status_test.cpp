/*
 * Checks how a project's label is worked out from its own paused flag and from what one
 * RuntimeStatus has been told about the current watch run. Beginning a run makes projects read as
 * starting, the calls for single projects then replace that label, and ending the run takes them
 * back to idle.
 */
#include "service/runtime_status.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

ProjectConfig Project(std::string name, bool paused = false) {
  ProjectConfig p;
  p.Name = std::move(name);
  p.Paused = paused;
  return p;
}

TEST(RuntimeStatusTest, LabelsFollowTheWatchRun) {
  RuntimeStatus status;
  int notifications = 0;
  status.SetListener([&] { ++notifications; });
  const ProjectConfig web = Project("Web");
  const ProjectConfig api = Project("api");

  EXPECT_EQ(status.projectStatus(web), kStatusIdle);
  status.beginWatchRun({web, api});
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(status.projectStatus(web), kStatusStarting);
  // A project that was not in the list given to beginWatchRun reads as starting too, for as long
  // as the run lasts.
  EXPECT_EQ(status.projectStatus(Project("added later")), kStatusStarting);

  status.setProjectWatching("  WEB ");  // other case and blanks: the same entry
  status.setProjectStartupFailed("api");
  EXPECT_EQ(notifications, 3);
  EXPECT_EQ(status.projectStatus(web), kStatusWatching);
  EXPECT_EQ(status.projectStatus(api), kStatusStartFailed);

  status.endWatchRun();
  EXPECT_EQ(notifications, 4);
  EXPECT_EQ(status.projectStatus(web), kStatusIdle);
  EXPECT_EQ(status.projectStatus(api), kStatusIdle);
}

TEST(RuntimeStatusTest, PausedWinsOverEverything) {
  RuntimeStatus status;
  const ProjectConfig paused = Project("Docs", true);
  EXPECT_EQ(status.projectStatus(paused), kStatusPaused);
  status.beginWatchRun({paused});
  status.setProjectStartupFailed("docs");
  EXPECT_EQ(status.projectStatus(paused), kStatusPaused);
}

}  // namespace
}  // namespace kestrova
