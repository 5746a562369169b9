#pragma once
// A Service with its log files in an isolated home, and helpers to lay out project folders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/service.h"
#include "platform/path.h"
#include "config/config.h"
#include "logging/log_files.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::testing {

using Files = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// A restore planned and carried out at once, as a front end does once the user agreed.
inline Result<RestoreOutcome> RestoreNow(Service& service, const RestoreRequest& request,
                                         bool keepFirst = false,
                                         const OperationControl& control = {}) {
  TRY_ASSIGN(const RestorePlan plan, service.PlanRestore(request, control));
  return service.ApplyRestore(plan, keepFirst, control);
}

class ServiceTest : public IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    auto created = Service::NewService();
    ASSERT_TRUE(created.has_value()) << created.error().Message();
    service = std::move(*created);
  }
  void TearDown() override {
    if (service) (void)service->Close();
    service.reset();
    IsolatedHomeTest::TearDown();
  }

  // Writes `files` (relative path, content) below the folder `dir` of the home; its path.
  std::string Tree(std::string_view dir, const Files& files) const {
    EXPECT_TRUE(platform::MakeDirs(PathIn(dir)).has_value());
    for (const auto& [rel, content] : files) WriteFile(path::Join(dir, rel), content);
    return PathIn(dir);
  }

  std::string BackupRoot() const { return PathIn("CodeBackups"); }

  // A project the test sets up; folders of other projects are allowed, as a person may agree.
  ProjectConfig Add(std::string name, std::string root) {
    auto added = service->AddProject(AddProjectOptions{
        .Name = std::move(name), .Root = std::move(root), .AllowOverlap = true});
    EXPECT_TRUE(added.has_value()) << added.error().Message();
    return added ? added->Project : ProjectConfig{};
  }

  // A file where the blobs folder of the backup folder `project` belongs (a name that needs no
  // sanitizing): no snapshot can store its contents until UnblockBlobs.
  void BlockBlobs(std::string_view project) const {
    const std::string blobs = path::Join(BackupRoot(), project, "blobs");
    ASSERT_TRUE(platform::RemoveAll(blobs).has_value());
    WriteFile(path::Join("CodeBackups", project, "blobs"), "not a folder");
  }
  void UnblockBlobs(std::string_view project) const {
    const std::string blobs = path::Join(BackupRoot(), project, "blobs");
    ASSERT_TRUE(platform::RemoveAll(blobs).has_value());
    ASSERT_TRUE(platform::MakeDirs(blobs).has_value());
  }

  Config Loaded() const {
    auto loaded = Load();
    EXPECT_TRUE(loaded.has_value()) << loaded.error().Message();
    return loaded ? loaded->config : Config{};
  }

  std::string ConfigText() const {
    auto text = platform::ReadFile(PathIn(".config/Kestrova/config.json"));
    return text ? *text : std::string();
  }

  // Changes the stored configuration by hand.
  template <typename Change>
  void EditConfig(Change change) const {
    Config cfg = Loaded();
    change(cfg);
    auto saved = Save(cfg);
    ASSERT_TRUE(saved.has_value()) << saved.error().Message();
  }

  // Closes the service (waiting for background work) and returns both logs' text.
  std::pair<std::string, std::string> CloseAndReadLogs() {
    EXPECT_TRUE(service->Close().has_value());
    auto backend = LatestBackendLogPath();
    auto user = LatestUserLogPath();
    EXPECT_TRUE(backend && user);
    return {ReadFileOrFail(*backend), ReadFileOrFail(*user)};
  }

  std::unique_ptr<Service> service;
};

}  // namespace kestrova::testing
