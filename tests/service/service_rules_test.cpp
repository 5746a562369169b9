// The rules as a person checks them through the service: the preview of a project not yet
// saved, explaining paths, and a watched project that follows git's rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "service/error_kinds.h"
#include "service_fixture.h"
#include "support/git_repo.h"

namespace kestrova {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Drives the rule preview, the path explanations and a live watch through the service on folders
// built in the test's own directory. The preview and the explanations answer directly, so their
// tests compare the returned counts and texts. The watch runs on its own thread, so its test polls
// the stored versions through NewestFiles until the wanted file list shows up. The project and its
// configuration must be in place before that thread starts.
class ServiceRulesTest : public testing::ServiceTest {
 protected:
  // The files of the project's newest version.
  std::vector<std::string> NewestFiles(std::string_view name) const {
    std::vector<std::string> files;
    auto versions = service->ListSnapshots(name);
    // No version yet and a failed listing both give an empty list, so a wait can poll this before
    // the first snapshot exists.
    if (!versions || versions->empty()) return files;
    auto snapshot = service->LoadSnapshot(name, versions->front().ID);
    EXPECT_TRUE(snapshot.has_value());
    if (snapshot) {
      for (const auto& file : snapshot->Files) files.push_back(file.RelPath);
    }
    return files;
  }
};

TEST_F(ServiceRulesTest, PreviewOfADraftWritesNothing) {
  const std::string root = Tree("web", {{"main.go", "package main"}, {"notes.txt", "n"}});
  auto preview = service->PreviewRules(RulesDraft{.Root = root});
  ASSERT_TRUE(preview.has_value()) << preview.error().Message();
  // main.go is the one selected file and notes.txt the one skipped.
  EXPECT_EQ(preview->SelectedFiles, 1);
  EXPECT_EQ(preview->SkippedFiles, 1);
  EXPECT_TRUE(Loaded().Projects.empty());

  // No folder list: an add takes the default folders, an edit saves none.
  WriteFile("web/node_modules/x.go", "x");
  // As an edit, an empty folder list means that no folder is excluded, so main.go and
  // node_modules/x.go make 2. As an add, the default folders leave node_modules out and 1 remains.
  auto asEdit = service->PreviewRules(RulesDraft{.Root = root, .Edit = true});
  ASSERT_TRUE(asEdit.has_value()) << asEdit.error().Message();
  EXPECT_EQ(asEdit->SelectedFiles, 2);
  auto asAdd = service->PreviewRules(RulesDraft{.Root = root});
  ASSERT_TRUE(asAdd.has_value());
  EXPECT_EQ(asAdd->SelectedFiles, 1);

  auto missing = service->PreviewRules(RulesDraft{.Root = PathIn("nowhere")});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(KindOf(missing.error()), ErrorKind::kNotAFolder);
}

TEST_F(ServiceRulesTest, ExplainsPathsRelativeOrAbsoluteAndRefusesOthers) {
  const std::string root = Tree("web", {{"main.go", "package main"}, {"Dockerfile", "FROM x"}});
  Add("web", root);
  // Answers come back in the order asked. A path that cannot be explained gets its own error kind
  // and leaves the others intact, while an unknown project fails the whole call.
  auto answers = service->ExplainPaths("web", {"main.go", root + "/Dockerfile", "../etc/passwd", "gone.go"});
  ASSERT_TRUE(answers.has_value()) << answers.error().Message();
  ASSERT_EQ(answers->size(), 4u);
  EXPECT_EQ((*answers)[0].Description, "selected: extension .go");
  EXPECT_EQ((*answers)[1].Path, "Dockerfile");
  EXPECT_EQ((*answers)[1].Description, "selected: name Dockerfile");
  EXPECT_FALSE((*answers)[2].Decision.has_value());
  EXPECT_EQ((*answers)[2].ErrorKind, "outside-project");
  EXPECT_FALSE((*answers)[3].Decision.has_value());
  EXPECT_EQ((*answers)[3].ErrorKind, "not-found");
  EXPECT_FALSE(service->ExplainPaths("nobody", {"main.go"}).has_value());
}

TEST_F(ServiceRulesTest, AWatchedProjectFollowsAChangedGitignore) {
  KESTROVA_SKIP_WITHOUT_GIT();
  const std::string root = Tree("web", {{"main.go", "package main"}, {"data.bin", "b"}});
  testing::RunGit(root, {"init", "-q", "."});
  Add("web", root);
  // Git's rules must be switched on before the run starts; the one-second debounce lets the second
  // version arrive within the wait.
  EditConfig([](Config& cfg) {
    cfg.Projects[0].FollowGitignore = true;
    cfg.Projects[0].DebounceSeconds = 1;
  });
  // A jthread asks for a stop and joins when it goes out of scope, so a failed ASSERT below also
  // ends the run before the fixture is torn down.
  std::jthread run([this](std::stop_token token) { (void)service->Run(token); });
  // Polls up to 1000 times with 10 ms between, about ten seconds, then asks once more for the
  // result.
  const auto waitFor = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return !NewestFiles("web").empty(); }));
  EXPECT_THAT(NewestFiles("web"), Contains("data.bin"));
  WriteFile("web/.gitignore", "*.bin\n");
  // The first version can also hold two files, data.bin and main.go, so the count alone proves
  // nothing; .gitignore in front marks the new version. Each call reads the versions afresh, hence
  // the check for empty before front().
  ASSERT_TRUE(waitFor([&] { return NewestFiles("web").size() == 2 && !NewestFiles("web").empty() &&
                                   NewestFiles("web").front() == ".gitignore"; }));
  EXPECT_THAT(NewestFiles("web"), Not(Contains("data.bin")));
  run.request_stop();
}

}  // namespace
}  // namespace kestrova
