// Adding and editing projects through the project form: defaults, trimming, lists, the folder
// chooser, refusals that keep the dialog open, and an edit that moves the backup folder while
// the watch runs.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "base/text.h"
#include "platform/file.h"
#include "project_form_fixture.h"
#include "service/service.h"
#include "store/repo_format.h"

namespace kestrova::testing {
namespace {

// Checks the form twice over: what it shows before any input, and what is stored after values with
// stray spaces and commas are submitted.
TEST_F(ProjectFormTest, AddShowsTheDefaultsAndSavesTrimmedValues) {
  // Set before the window starts, so the form opens with these timings.
  EditConfig([](Config& cfg) {
    cfg.ScanIntervalSeconds = 600;
    cfg.DebounceSeconds = 0;  // 30 is shown instead
  });
  const std::string root = Tree("work/app", {{"main.go", "x"}});
  // A single choice is queued. The first press of the chooser button takes it and the second
  // counts as cancelled.
  pickedFolders.push_back({QString::fromStdString(root), true});
  StartWindow();
  bool checked = false;
  OnNextDialog([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("添加项目"));
    EXPECT_EQ(Edit(dialog, "项目名称")->text(), QString());
    EXPECT_EQ(Edit(dialog, "包含后缀")->text().toStdString(), Join(Service::NewProjectDefaults().IncludeExt, ","));
    EXPECT_EQ(Edit(dialog, "排除目录")->text().toStdString(), Join(Service::NewProjectDefaults().ExcludeDirs, ","));
    EXPECT_EQ(Number(dialog, "最大文件大小(MB)")->value(), 50);
    EXPECT_EQ(Number(dialog, "保留版本数")->value(), 200);
    EXPECT_EQ(Number(dialog, "项目扫描间隔(秒)")->value(), 600);
    EXPECT_EQ(Number(dialog, "项目防抖时间(秒)")->value(), 30);
    EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isChecked());

    // The typed path should be replaced by the chosen one, yet still be handed to the chooser as
    // its starting folder; pickerCalls confirms that below.
    Edit(dialog, "项目目录")->setText(QStringLiteral("typed/by/hand"));
    ButtonIn(dialog, QStringLiteral("📁 选择目录"))->click();  // the chooser wins
    EXPECT_EQ(Edit(dialog, "项目目录")->text().toStdString(), root);
    ButtonIn(dialog, QStringLiteral("📁 选择目录"))->click();  // cancelled: unchanged
    EXPECT_EQ(Edit(dialog, "项目目录")->text().toStdString(), root);
    // Surrounding spaces must not reach the config: Root is compared with the plain path later,
    // and the name with "app".
    Edit(dialog, "项目目录")->setText(QString::fromStdString("  " + root + " "));
    Edit(dialog, "项目名称")->setText(QStringLiteral("  app  "));
    Edit(dialog, "包含后缀")->setText(QStringLiteral(" .go , .py,, .ts "));
    // The piece after the comma is only a space, so one pattern remains.
    Edit(dialog, "排除文件模式")->setText(QStringLiteral("*.log, "));
    Number(dialog, "项目扫描间隔(秒)")->setValue(120);
    Number(dialog, "项目防抖时间(秒)")->setValue(10);
    Number(dialog, "保留版本数")->setValue(20);
    checked = true;
    ButtonIn(dialog, QStringLiteral("✅ 确定"))->click();
  });
  Click(QStringLiteral("➕ 添加项目"));
  ASSERT_TRUE(checked);
  // Both presses reached the chooser, the cancelled one included.
  ASSERT_EQ(pickerCalls.size(), 2u);
  EXPECT_EQ(pickerCalls[0].first, QStringLiteral("选择项目目录"));
  EXPECT_EQ(pickerCalls[0].second, QStringLiteral("typed/by/hand"));

  const Config cfg = Loaded();
  const ProjectConfig* added = cfg.ProjectByName("app");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Name, "app");
  EXPECT_EQ(added->Root, root);
  EXPECT_EQ(added->IncludeExt, (std::vector<std::string>{".go", ".py", ".ts"}));
  EXPECT_EQ(added->ExcludeFileGlobs, (std::vector<std::string>{"*.log"}));
  EXPECT_EQ(added->KeepRecent, 20);
  EXPECT_EQ(added->ScanIntervalSecs, 120);  // the form's timings count for a new project
  EXPECT_EQ(added->DebounceSeconds, 10);
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已添加项目：app")));
  // The list may catch up later than the config, hence a wait for the new project to become the
  // selected row.
  EXPECT_TRUE(WaitFor([&] { return CurrentName() == "app"; }));
  EXPECT_TRUE(prompts.empty());
}

// All refusals are tried in one open form. Each must raise exactly one error, leave the form
// visible and keep the input as typed.
TEST_F(ProjectFormTest, RefusedSubmissionsKeepTheDialogAndTheInputAndSayWhyInChinese) {
  Add("taken", Tree("taken", {{"main.go", "x"}}));
  const std::string root = Tree("fresh", {{"main.go", "x"}});
  // A real folder inside the backup root, so that case is refused for its place and not because it
  // is missing.
  Tree("CodeBackups/inside", {{"main.go", "x"}});
  // Taken after "taken" was added, so the comparison at the end covers only the refused
  // submissions.
  const std::string configBefore = ConfigText();
  StartWindow();
  struct Case {
    const char* name;
    std::string root;
    const char* error;
  };
  // "TAKEN" differs from the existing name only in case, and "  " counts as empty. "fresh" is
  // refused as relative although a folder of that name was created above.
  const Case cases[] = {
      {"TAKEN", root, "已有同名项目，请换一个名称。"},
      {"fresh", PathIn("missing"), "项目目录不存在或不是文件夹。"},
      {"  ", root, "项目名称和项目目录不能为空。"},
      {"../escape", root, "项目名称不能包含“/”、“\\”或“..”。"},
      {"a/b", root, "项目名称不能包含“/”、“\\”或“..”。"},
      {"rel", "fresh", "请填写完整的绝对路径（例如 /home/me/code），不能用相对路径。"},
      {"inside", PathIn("CodeBackups/inside"),
       "项目目录不能是备份目录，也不能位于备份目录之内或包含备份目录。"}};
  bool checked = false;
  OnNextDialog([&](QDialog& dialog) {
    for (const Case& c : cases) {
      // Cleared for each case, so a count of 1 belongs to this submission alone.
      prompts.clear();
      Edit(dialog, "项目名称")->setText(QString::fromUtf8(c.name));
      Edit(dialog, "项目目录")->setText(QString::fromStdString(c.root));
      ButtonIn(dialog, QStringLiteral("✅ 确定"))->click();
      EXPECT_TRUE(dialog.isVisible()) << c.error;
      ASSERT_EQ(prompts.size(), 1u) << c.error;
      EXPECT_EQ(prompts[0].title, QStringLiteral("添加项目"));
      EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
      EXPECT_EQ(prompts[0].text, QString::fromUtf8(c.error));
      EXPECT_FALSE(prompts[0].detail.isEmpty()) << c.error;  // the English detail behind it
      // Compared with the raw input: even the name of two spaces must stay in the field untrimmed.
      EXPECT_EQ(Edit(dialog, "项目名称")->text(), QString::fromUtf8(c.name));
      EXPECT_EQ(Edit(dialog, "项目目录")->text().toStdString(), c.root);
    }
    // Set after the last case, so the check of `checked` below also catches an ASSERT that left
    // the handler early.
    checked = true;
    ButtonIn(dialog, QStringLiteral("取消"))->click();
  });
  Click(QStringLiteral("➕ 添加项目"));
  ASSERT_TRUE(checked);
  EXPECT_EQ(ConfigText(), configBefore);
  EXPECT_FALSE(platform::Exists(PathIn("CodeBackups/escape")));
}

// Adds one project that accepts the configured format and one that picks the other, then checks
// that editing shows no such choice.
TEST_F(ProjectFormTest, ANewProjectsFormatDefaultsToTheSettingAndCanBeChosen) {
  EditConfig([](Config& cfg) { cfg.NewProjectFormat = 2; });
  const std::string root = Tree("app", {{"main.go", "x"}});
  StartWindow();
  // Format 2 first, which is the default, then 1. Both rounds must open with format 2 selected.
  for (const int64_t chosen : {int64_t{2}, int64_t{1}}) {
    const std::string name = "app" + std::to_string(chosen);
    bool checked = false;
    OnNextDialog([&](QDialog& dialog) {
      auto* choice = Field<QComboBox>(dialog, "存储格式");
      ASSERT_NE(choice, nullptr);
      EXPECT_EQ(choice->currentText(), QStringLiteral("格式 2（压缩，节省空间）"));
      // Index 1 is format 2 and index 0 is format 1, so the index is one less than the format
      // number.
      choice->setCurrentIndex(chosen == 2 ? 1 : 0);
      Edit(dialog, "项目名称")->setText(QString::fromStdString(name));
      Edit(dialog, "项目目录")->setText(QString::fromStdString(root));
      checked = true;
      ButtonIn(dialog, QStringLiteral("✅ 确定"))->click();
    });
    Click(QStringLiteral("➕ 添加项目"));
    ASSERT_TRUE(checked);
    // Read from the project's backup folder, which shows that the choice took effect there and not
    // just in the form.
    auto format = ReadRepoFormat(PathIn("CodeBackups/" + name));
    ASSERT_TRUE(format.has_value()) << name;
    EXPECT_EQ(static_cast<int64_t>(*format), chosen);
  }
  // An edit offers no format: that is a conversion.
  bool edited = false;
  OnNextDialog([&](QDialog& dialog) {
    EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("编辑项目")));
    // Scans the labels itself, because Field would record a failure for the very absence that is
    // expected here.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      EXPECT_NE(label->text(), QStringLiteral("存储格式"));
    }
    edited = true;
    ButtonIn(dialog, QStringLiteral("取消"))->click();
  });
  EditSelected();
  EXPECT_TRUE(WaitFor([&] { return edited; }));
}

// A folder inside another project's folder is allowed, but only after a question that names the
// other project and the extra space.
TEST_F(ProjectFormTest, AFolderOfAnotherProjectIsAskedForFirstWithWhatItCosts) {
  const std::string root = Tree("mono", {{"main.go", "x"}});
  Add("mono", root);
  const std::string sub = Tree("mono/sub", {{"a.go", "x"}});
  StartWindow();
  // No comes before Yes: once "sub" has been added, a second try with that name would be refused
  // as a duplicate.
  for (const bool agree : {false, true}) {
    // The reply that the next question receives.
    questionReply = agree;
    questions.clear();
    bool checked = false;
    OnNextDialog([&](QDialog& dialog) {
      Edit(dialog, "项目名称")->setText(QStringLiteral("sub"));
      Edit(dialog, "项目目录")->setText(QString::fromStdString(sub));
      ButtonIn(dialog, QStringLiteral("✅ 确定"))->click();
      checked = true;
      // Answered No: the form stays, with nothing more to say.
      EXPECT_EQ(dialog.isVisible(), !agree);
      // After Yes the form has closed itself. After No it has to be cancelled here, or Click would
      // not get back to the test.
      if (dialog.isVisible()) ButtonIn(dialog, QStringLiteral("取消"))->click();
    });
    Click(QStringLiteral("➕ 添加项目"));
    ASSERT_TRUE(checked);
    // Exactly one question per round, since the list is emptied at the start of each.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("它位于项目“mono”的目录之内")))
        << questions[0].text.toStdString();
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("多一倍的备份空间")));
    // The project exists only in the round answered with Yes.
    EXPECT_EQ(Loaded().ProjectByName("sub") != nullptr, agree);
  }
  EXPECT_TRUE(prompts.empty());
}

// Blank fields do not all mean the same: blank extensions keep the old list, while a blank list of
// excluded folders empties it.
TEST_F(ProjectFormTest, EditAppliesTheListRulesAndFollowsARename) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  // A pattern that the edit leaves alone, to show that untouched fields survive the save.
  EditConfig([](Config& cfg) { cfg.Projects[0].ExcludeFileGlobs = {"*.tmp"}; });
  // Read before the edit, so the test does not repeat the default extensions.
  const std::vector<std::string> extensions = Loaded().Projects[0].IncludeExt;
  StartWindow();
  bool checked = false;
  OnNextDialog([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("编辑项目 — alpha"));
    EXPECT_EQ(Edit(dialog, "项目名称")->text(), QStringLiteral("alpha"));
    EXPECT_EQ(Edit(dialog, "排除文件模式")->text(), QStringLiteral("*.tmp"));
    Edit(dialog, "项目名称")->setText(QStringLiteral("gamma"));
    Edit(dialog, "包含后缀")->clear();  // keeps the extensions
    Edit(dialog, "排除目录")->setText(QStringLiteral("  "));  // empties the list
    Number(dialog, "项目防抖时间(秒)")->setValue(45);
    checked = true;
    ButtonIn(dialog, QStringLiteral("💾 保存修改"))->click();
  });
  EditSelected();
  ASSERT_TRUE(WaitFor([&] { return checked; }));
  const Config cfg = Loaded();
  // Still one project: the rename changes the entry and does not add a second.
  ASSERT_EQ(cfg.Projects.size(), 1u);
  const ProjectConfig& project = cfg.Projects[0];
  EXPECT_EQ(project.Name, "gamma");
  EXPECT_EQ(project.IncludeExt, extensions);
  EXPECT_TRUE(project.ExcludeDirs.empty());
  EXPECT_EQ(project.ExcludeFileGlobs, (std::vector<std::string>{"*.tmp"}));
  EXPECT_EQ(project.DebounceSeconds, 45);
  EXPECT_TRUE(WaitFor([&] { return CurrentName() == "gamma"; }));
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已更新项目：gamma")));
  EXPECT_TRUE(prompts.empty());
}

// Renaming must move the backup folder while the watch has it in use, then bring the watch back on
// the new one. The test proves this by changing a file afterwards and looking for the new version.
TEST_F(ProjectFormTest, RenameWhileWatchingMovesTheBackupsAndRestartsTheWatch) {
  // The returned config is kept because its BackupDir is the old folder, which has to be gone
  // later.
  const ProjectConfig alpha = Add("alpha", Tree("alpha", {{"main.go", "package main"}}));
  // A short debounce keeps the wait for the version after the change short.
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  StartWindow();
  ASSERT_TRUE(StartWatching());
  // The stop button stands for a running watch.
  ASSERT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  // The start-up snapshot of the first run.
  ASSERT_TRUE(WaitFor([&] {
    auto listed = service->ListSnapshots("alpha");
    return listed && listed->size() == 1;
  }));

  OnNextDialog([](QDialog& dialog) {
    Edit(dialog, "项目名称")->setText(QStringLiteral("renamed"));
    ButtonIn(dialog, QStringLiteral("💾 保存修改"))->click();
  });
  EditSelected();
  // This handler sets no flag; the new name in the stored config is the sign that the edit went
  // through.
  ASSERT_TRUE(WaitFor([&] { return Loaded().ProjectByName("renamed") != nullptr; }));
  const Config cfg = Loaded();
  const ProjectConfig* renamed = cfg.ProjectByName("renamed");
  ASSERT_NE(renamed, nullptr);
  EXPECT_NE(renamed->BackupDir, alpha.BackupDir);
  EXPECT_FALSE(platform::Exists(alpha.BackupDir));
  // The watch must be running again without anyone pressing start.
  EXPECT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("监控配置已更新，正在重启监控")); }));

  // The restarted watch writes into the moved folder only.
  WriteFile("alpha/main.go", "package main // changed");
  // At least 2: the version moved with the folder plus one for the change. A higher count is
  // accepted too, and the limit is longer than the default because the change must first be
  // noticed and settle.
  EXPECT_TRUE(WaitFor([&] {
    auto listed = service->ListSnapshots("renamed");
    return listed && listed->size() >= 2;
  }, 20000));
  // Checked again after the write, since a watch still using the old path could have created the
  // folder anew.
  EXPECT_FALSE(platform::Exists(alpha.BackupDir));
  EXPECT_TRUE(prompts.empty());
}

}  // namespace
}  // namespace kestrova::testing
