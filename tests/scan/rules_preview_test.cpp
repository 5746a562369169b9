// The rules preview on a fixture tree, and which names count as possible secrets.

#include "scan/rules_preview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/path.h"
#include "scan/possible_secrets.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

class RulesPreviewTest : public testing::IsolatedHomeTest {};

TEST_F(RulesPreviewTest, CountsGroupsAndLargestFiles) {
  WriteFile("p/main.go", std::string(100, 'g'));
  WriteFile("p/big.go", std::string(3000, 'g'));
  WriteFile("p/Makefile", "all:\n");
  WriteFile("p/.env", "KEY=1\n");
  WriteFile("p/a.txt", std::string(10, 't'));
  WriteFile("p/b.txt", std::string(20, 't'));
  WriteFile("p/notes", "n");
  WriteFile("p/node_modules/x.js", "x");
  WriteFile("p/sub/node_modules/y.js", "y");
  // One byte over the limit of 1 MB set below, so this file is skipped for its size although its
  // extension is selected.
  WriteFile("p/huge.go", std::string((1 << 20) + 1, 'h'));
  ProjectConfig cfg;
  cfg.Name = "p";
  cfg.Root = PathIn("p");
  cfg.IncludeExt = {".go", ".env"};
  cfg.ExcludeDirs = {"node_modules"};
  cfg.MaxFileMB = 1;
  auto preview = PreviewRules(FromConfig(cfg));
  ASSERT_TRUE(preview) << preview.error().Message();

  EXPECT_EQ(preview->SelectedFiles, 4);  // main.go, big.go, Makefile (default name), .env
  // The last two are "all:" and "KEY=1", each with its line break.
  EXPECT_EQ(preview->SelectedBytes, 100 + 3000 + 5 + 6);
  EXPECT_EQ(preview->SkippedFiles, 4);  // a.txt, b.txt, notes, huge.go
  EXPECT_EQ(preview->SkippedBytes, 10 + 20 + 1 + (1 << 20) + 1);
  // Both node_modules folders count, at the top and in sub. The files inside them are not part of
  // the skipped files or bytes above.
  EXPECT_EQ(preview->SkippedFolders, 2);
  EXPECT_FALSE(preview->FollowsGit);
  using Group = RulesPreview::Group;
  // The key depends on the reason: the extension for files, the name for folders. "notes" has no
  // extension and so gets an empty key. Both node_modules folders fall into one group although
  // they lie in different places. The matcher checks the order as well.
  EXPECT_THAT(preview->SkippedGroups,
              ElementsAre(AllOf(Field(&Group::Reason, SelectionReason::kTooLarge),
                                Field(&Group::Key, ".go"), Field(&Group::Files, 1)),
                          AllOf(Field(&Group::Reason, SelectionReason::kExtensionNotSelected),
                                Field(&Group::Key, ".txt"), Field(&Group::Files, 2),
                                Field(&Group::Bytes, 30)),
                          AllOf(Field(&Group::Reason, SelectionReason::kExtensionNotSelected),
                                Field(&Group::Key, ""), Field(&Group::Files, 1)),
                          AllOf(Field(&Group::Reason, SelectionReason::kExcludedFolder),
                                Field(&Group::Key, "node_modules"), Field(&Group::Folders, 2))));
  using File = RulesPreview::File;
  // Largest first: 3000, 100, 6 and 5 bytes.
  EXPECT_THAT(preview->LargestSelected,
              ElementsAre(Field(&File::RelPath, "big.go"), Field(&File::RelPath, "main.go"),
                          Field(&File::RelPath, ".env"), Field(&File::RelPath, "Makefile")));
  // The .env file is selected through its extension and is named here as well, so being a possible
  // secret does not take it out of the selection.
  EXPECT_THAT(preview->PossibleSecrets, ElementsAre(".env"));
}

// A root that does not exist is an error, not a preview with zero counts.
TEST_F(RulesPreviewTest, MissingFolderFails) {
  ProjectConfig cfg;
  cfg.Name = "p";
  cfg.Root = PathIn("nothing-here");
  cfg.IncludeExt = {".go"};
  EXPECT_FALSE(PreviewRules(FromConfig(cfg)));
}

// Template files such as ".env.example" and the public half of a key pair do not count.
// "keyboard.go", "monkey.py" and "environment.ts" make sure that "key" or "env" as a mere part of
// a name is not enough, and "server.PEM" that letter case does not matter.
TEST(PossibleSecretsTest, NamesThatUsuallyHoldSecrets) {
  const struct {
    const char* path;
    bool secret;
  } cases[] = {
      {".env", true},          {"config/.env.production", true}, {".env.example", false},
      {".env.sample", false},  {"certs/server.PEM", true},        {"tls.key", true},
      {"keyboard.go", false},  {"home/.ssh/id_rsa", true},        {"id_rsa.pub", false},
      {"id_ed25519", true},    {"store.p12", true},               {"cert.pfx", true},
      {".aws/credentials", true}, {"credentials.json", true},     {".netrc", true},
      {"secrets.yaml", true},  {"environment.ts", false},         {"monkey.py", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeSecret(c.path), c.secret) << c.path;
}

}  // namespace
}  // namespace kestrova
