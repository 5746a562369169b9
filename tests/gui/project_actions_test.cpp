// The project list's actions on real projects: the context menu, right-click selection,
// opening folders, manual snapshots, pausing, folders dropped from a file manager, deletion,
// possible secrets left out.
#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include "gui/models/project_table_model.h"
#include "gui/widgets/palette.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

// Drives the project table the way a user would and checks the outcome in the configuration, the
// table, the log pane and on disk. The helpers look up the table, model and menu in the window at
// each call, so StartWindow has to come first. Message boxes land in prompts and yes/no questions
// in questions, where questionReply gives the answer, so both that and AnswerDeletion must be set
// before the action that asks. Some effects are there when the action returns and others follow
// later, which is why some checks wait and others do not.
class ProjectActionsTest : public WindowTest {
 protected:
  QTableView* Table() const { return window->findChild<QTableView*>(); }
  gui::projectTableModel* Model() const {
    return qobject_cast<gui::projectTableModel*>(Table()->model());
  }
  // Gives -1 when nothing is selected, the row of an invalid index.
  int CurrentRow() const { return Table()->currentIndex().row(); }
  // Gives an empty name when the model has no such row, so a comparison fails instead of reading
  // through null.
  std::string CurrentName() const {
    const gui::projectRow* row = Model()->Row(CurrentRow());
    return row != nullptr ? row->Name : std::string();
  }

  // Finds the menu by an item of its own, as the window may hold other menus. Gives null when none
  // has it.
  QMenu* ProjectMenu() const {
    for (QMenu* menu : window->findChildren<QMenu*>()) {
      for (const QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("✏ 编辑项目")) return menu;
      }
    }
    return nullptr;
  }
  // The ASSERT leaves this helper only, and a missing item is recorded as a failure; in both cases
  // the calling test goes on.
  void Choose(const char* text) const {
    QMenu* menu = ProjectMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromUtf8(text)) {
        action->trigger();
        return;
      }
    }
    ADD_FAILURE() << "no menu item " << text;
  }

  // A right click; the context menu it may open is closed again.
  void RightClickAt(QPoint at) const {
    // The cells belong to the viewport, not to the table widget itself, so the click has to go
    // there.
    QTest::mouseClick(Table()->viewport(), Qt::RightButton, {}, at);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  void RightClickRow(int row) const {
    // visualRect is in viewport coordinates, which is what the click expects.
    RightClickAt(Table()->visualRect(Model()->index(row, 0)).center());
  }

  // Plays the two events of a drag in their order. sendEvent returns only after the event was
  // handled, so the data on the stack outlives both.
  void Drop(const QList<QUrl>& urls) const {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = Table()->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Table()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Table()->viewport(), &drop);
  }

  // Answers the deletion dialog: confirm (with or without the backups) or close it.
  static void AnswerDeletion(bool confirm, bool removeBackups) {
    // Captures by value, because the handler runs when the dialog opens, after this function has
    // returned.
    OnNextDialog([=](QDialog& dialog) {
      EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("删除项目 — ")));
      auto* box = dialog.findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      // Keeping the backups is the default; removing them takes a tick.
      EXPECT_FALSE(box->isChecked());
      // Set in the closing case too, so a test can show that a ticked box means nothing without
      // the confirmation.
      box->setChecked(removeBackups);
      if (confirm) {
        ButtonIn(dialog, QStringLiteral("🗑 确认删除"))->click();
      } else {
        dialog.close();  // the close box
      }
    });
  }

  // Asks the configuration rather than the table, which may catch up later.
  bool Configured(std::string_view name) const { return Loaded().ProjectByName(name) != nullptr; }
};

TEST_F(ProjectActionsTest, MenuItemsInOrderAndEveryActionNeedsASelection) {
  // No project is added, so the table is empty and nothing can be selected.
  StartWindow();
  QMenu* menu = ProjectMenu();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    texts << action->text();
    EXPECT_TRUE(action->isEnabled());
  }
  // The empty text is the separator before the items that change the project.
  EXPECT_EQ(texts, (QStringList{"📁 项目位置", "🗂 备份位置", "🕘 版本列表", "📜 文件历史",
                                "📝 日志目录", "📸 立即备份", "🩺 校验备份", "🔁 转换存储格式…",
                                "🔑 排除可能的密钥…", "",
                                "⏯ 暂停/恢复项目", "✏ 编辑项目", "🗑 删除项目"}));
  bool countShown = false;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    countShown = countShown || label->text() == QStringLiteral("0 个项目");
  }
  EXPECT_TRUE(countShown);
  EXPECT_EQ(CurrentRow(), -1);

  // The version list and the log folder are left out here, as they behave differently and are
  // checked below.
  for (const char* item : {"📁 项目位置", "🗂 备份位置", "📜 文件历史", "📸 立即备份", "🩺 校验备份",
                           "🔁 转换存储格式…", "🔑 排除可能的密钥…", "⏯ 暂停/恢复项目", "✏ 编辑项目",
                           "🗑 删除项目"}) {
    // Emptied in each round, so the one prompt counted belongs to this item.
    prompts.clear();
    Choose(item);
    ASSERT_EQ(prompts.size(), 1u) << item;
    EXPECT_EQ(prompts[0].text, QStringLiteral("请先选择一个项目。")) << item;
  }
  EXPECT_TRUE(opened.empty());
  // "🕘 版本列表" presses the button that the snapshots dialog is connected to.
  QSignalSpy snapshotsPressed(Button(QStringLiteral("🕘 版本列表")), &QPushButton::clicked);
  Choose("🕘 版本列表");
  EXPECT_EQ(snapshotsPressed.size(), 1);
  // Whatever the version list item left behind does not count against the next one.
  prompts.clear();
  Choose("📝 日志目录");  // needs no project
  // The log folder may open a moment later, so this waits, unlike the project folders.
  ASSERT_TRUE(WaitFor([&] { return opened.size() == 1u; }));
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(opened[0].toStdString(), *service->LogsDir());
}

TEST_F(ProjectActionsTest, PossibleSecretsShowInTheRowAndAreExcludedOnlyAfterYes) {
  // Two files have names that suggest secrets and main.go does not, so the notice has to name
  // exactly those two.
  Add("alpha", Tree("alpha", {{"main.go", "x"},
                              {"config/credentials.json", "{}"},
                              {"deploy/secrets.yml", "key"}}));
  // The notice is about the files of the latest version, so there has to be one.
  ASSERT_TRUE(service->Snapshot("alpha", "manual").has_value());
  StartWindow();
  // Reads the model again at each call, so the same check works after the row has been refreshed.
  const auto tip = [&] { return QString::fromStdString(Model()->ToolTip(0, 1)); };
  const QString notice =
      QStringLiteral("可能包含密钥：config/credentials.json、deploy/secrets.yml（备份不加密）");
  // Only the beginning is fixed; the tooltip may go on after the notice.
  EXPECT_TRUE(tip().startsWith(notice)) << tip().toStdString();
  EXPECT_EQ(Model()->data(Model()->index(0, 1), Qt::ForegroundRole).value<QColor>(),
            gui::colorWarning);
  RightClickRow(0);
  // Kept as text, so that any change to the configuration after "no" would show.
  const std::string configBefore = ConfigText();

  // No: nothing is excluded.
  questionReply = false;
  Choose("🔑 排除可能的密钥…");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, QStringLiteral("排除可能的密钥"));
  // The question has to list both files, name the setting that will change and say that backups
  // are not encrypted.
  for (const QString& part : {QStringLiteral("· config/credentials.json"),
                              QStringLiteral("· deploy/secrets.yml"),
                              QStringLiteral("“排除文件模式”"), QStringLiteral("备份不加密")}) {
    EXPECT_TRUE(questions[0].text.contains(part)) << part.toStdString();
  }
  // Gives a change made in the background time to reach the file before the comparison.
  QTest::qWait(50);
  EXPECT_EQ(ConfigText(), configBefore);

  // Yes: a pattern for each, and the row loses its notice.
  questionReply = true;
  Choose("🔑 排除可能的密钥…");
  ASSERT_TRUE(WaitFor([&] { return !tip().contains(QStringLiteral("可能包含密钥")); }))
      << tip().toStdString();
  std::vector<std::string> globs = Loaded().ProjectByName("alpha")->ExcludeFileGlobs;
  // Sorted because the order of the patterns does not matter here.
  std::sort(globs.begin(), globs.end());
  // Each pattern is the file's path within the project, so a file of the same name elsewhere is
  // not what was asked about.
  EXPECT_EQ(globs, (std::vector<std::string>{"config/credentials.json", "deploy/secrets.yml"}));
  // An invalid value means the model asks for no colour, so the warning is gone.
  EXPECT_FALSE(Model()->data(Model()->index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_TRUE(WaitFor([&] {
    return UserPane().contains(QStringLiteral(
        "已排除项目 alpha 中可能包含密钥的文件：config/credentials.json、deploy/secrets.yml"));
  }));

  // With nothing left to exclude, the item says so and asks nothing.
  questions.clear();
  Choose("🔑 排除可能的密钥…");
  EXPECT_TRUE(questions.empty());
  // Guards back(), which must not be called on an empty list.
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back().text, QStringLiteral("项目“alpha”的最新版本中没有发现可能包含密钥的文件。"));
}

TEST_F(ProjectActionsTest, FoldersGoToTheDesktopOpener) {
  const ProjectConfig alpha = Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  StartWindow();
  Choose("📁 项目位置");
  Choose("🗂 备份位置");
  Click(QStringLiteral("📁 项目位置"));  // the buttons do the same
  // Also guards the indexes below: the menu gives the root and the backup folder, then the button
  // gives the root again.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].toStdString(), alpha.Root);
  EXPECT_EQ(opened[1].toStdString(), alpha.BackupDir);
  EXPECT_EQ(opened[2].toStdString(), alpha.Root);

  // Returning false plays an opener that failed, which must lead to a message with the path.
  gui::Opener::SetRecorder([](const QString&) { return false; });  // no opener works
  Choose("📁 项目位置");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text.toStdString(), "无法打开目录：" + alpha.Root);
}

TEST_F(ProjectActionsTest, RightClickSelectsTheRowThatPauseThenActsOn) {
  // With three projects the right click on row 2 moves the selection away from row 0, where it
  // starts.
  for (const char* name : {"a", "b", "c"}) Add(name, Tree(name, {{"main.go", "x"}}));
  StartWindow();
  ASSERT_EQ(CurrentName(), "a");
  RightClickRow(2);
  EXPECT_EQ(CurrentName(), "c");
  // The lower right corner lies below the three rows, where there is no cell.
  RightClickAt(Table()->viewport()->rect().bottomRight() - QPoint(2, 2));
  EXPECT_EQ(CurrentName(), "c");  // outside the rows nothing changes

  ASSERT_TRUE(AndProjectsShown([&] { Choose("⏯ 暂停/恢复项目"); }));
  EXPECT_TRUE(Loaded().ProjectByName("c")->Paused);
  // "a" was selected at start; pausing it would mean the right click had not moved the selection.
  EXPECT_FALSE(Loaded().ProjectByName("a")->Paused);
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("已暂停项目：c")));
  EXPECT_EQ(CurrentName(), "c");  // the refresh keeps the selection
  // The button's text follows the selected project: it offers to resume while that project is
  // paused.
  EXPECT_NE(Button(QStringLiteral("▶ 恢复项目")), nullptr);

  ASSERT_TRUE(AndProjectsShown([&] { Click(QStringLiteral("▶ 恢复项目")); }));
  EXPECT_FALSE(Loaded().ProjectByName("c")->Paused);
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("已恢复项目：c")));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(ProjectActionsTest, SnapshotNowWritesEvenWithoutChanges) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  StartWindow();
  Choose("📸 立即备份");
  // Nothing changed since the first backup, yet a manual one must not be skipped.
  Choose("📸 立即备份");
  EXPECT_TRUE(prompts.empty());
  // Read without waiting: both versions are stored when the menu action returns. Only the table's
  // count follows later.
  auto snapshots = service->ListSnapshots("alpha");
  ASSERT_TRUE(snapshots.has_value());
  ASSERT_EQ(snapshots->size(), 2u);
  EXPECT_TRUE(WaitFor([&] { return Model()->Value(0, 2) == "2"; }));
  const QString pane = UserPane();
  // Each version gets its own line with its own ID.
  EXPECT_TRUE(pane.contains(QString::fromStdString("已备份 alpha：" + (*snapshots)[0].ID)));
  EXPECT_TRUE(pane.contains(QString::fromStdString("已备份 alpha：" + (*snapshots)[1].ID)));
}

TEST_F(ProjectActionsTest, DroppedFoldersBecomeProjectsAndTheRestIsSkipped) {
  const std::string registered = Tree("work/registered", {{"a.go", "x"}});
  // The name differs from the folder's on purpose: "Demo" is what the folder "demo" will clash
  // with below.
  Add("Demo", registered);
  const std::string first = Tree("work/first", {{"a.go", "x"}});
  const std::string demo = Tree("other/demo", {{"a.go", "x"}});
  const std::string file = WriteFile("work/notes.txt", "x");
  // A folder inside the backup area, which must not become a project, or backups would be backed
  // up.
  const std::string insideBackups = Tree("CodeBackups/stray", {});
  StartWindow();

  const auto url = [](const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  };
  // The registered root differs by a trailing separator only.
  Drop({url(first), url(file), url(registered + "/"), QUrl(QStringLiteral("https://example.com/x")),
        url(insideBackups), url(demo)});
  // The folders are added off the UI thread; the list follows a moment later.
  ASSERT_TRUE(WaitFor([&] { return Model()->RowCount() == 3; }));

  const Config cfg = Loaded();
  // The one registered before plus two of the six dropped items: first and demo.
  ASSERT_EQ(cfg.Projects.size(), 3u);
  ASSERT_NE(cfg.ProjectByName("first"), nullptr);
  EXPECT_EQ(cfg.ProjectByName("first")->Root, first);
  // A dropped folder passes no dialog, so it gets these values by default.
  EXPECT_EQ(cfg.ProjectByName("first")->KeepRecent, 200);
  EXPECT_EQ(cfg.ProjectByName("first")->MaxFileMB, 50);
  ASSERT_NE(cfg.ProjectByName("demo-2"), nullptr);  // "Demo" is taken, whatever the case
  EXPECT_EQ(cfg.ProjectByName("demo-2")->Root, demo);

  const QString pane = UserPane();
  // The three skipped are the text file, the registered folder and the web address. The folder
  // inside the backups is not among them and gets a line of its own.
  for (const QString& line :
       {QStringLiteral("已拖入添加项目：first"), QStringLiteral("已拖入添加项目：demo-2"),
        QStringLiteral("已跳过 3 个非文件夹或已存在的项目目录"),
        QString::fromStdString("已跳过与备份目录重叠的文件夹：" + insideBackups)}) {
    EXPECT_TRUE(pane.contains(line)) << line.toStdString() << "\n" << pane.toStdString();
  }
  // The last added project is selected.
  EXPECT_EQ(CurrentName(), "demo-2");
  EXPECT_TRUE(prompts.empty());
}

TEST_F(ProjectActionsTest, DeletionKeepsOrRemovesTheBackups) {
  const ProjectConfig alpha = Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  const ProjectConfig beta = Add("beta", Tree("beta", {{"main.go", "x"}}));
  // Each project gets one version, so there are backups to keep for alpha and to remove for beta.
  ASSERT_TRUE(service->Snapshot("alpha", "manual").has_value());
  ASSERT_TRUE(service->Snapshot("beta", "manual").has_value());
  StartWindow();

  AnswerDeletion(/*confirm=*/false, /*removeBackups=*/true);  // closed: nothing happens
  Choose("🗑 删除项目");
  EXPECT_TRUE(Configured("alpha"));

  AnswerDeletion(true, false);
  ASSERT_TRUE(AndProjectsShown([&] { Choose("🗑 删除项目"); }));
  EXPECT_FALSE(Configured("alpha"));
  // Only the project's entry goes; its versions stay on disk.
  EXPECT_TRUE(platform::Exists(alpha.BackupDir));
  EXPECT_TRUE(questions.empty());  // keeping the backups needs no second question
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("已删除项目：alpha")));
  EXPECT_EQ(CurrentRow(), -1);  // the selected project is gone
  // With no project selected the button shows its neutral text, neither pause nor resume.
  EXPECT_NE(Button(QStringLiteral("⏯ 暂停/恢复")), nullptr);
  // Deleting left nothing selected, so beta has to be selected before the button can act on it.
  Table()->setCurrentIndex(Model()->index(0, 0));
  ASSERT_EQ(CurrentName(), "beta");

  // With the backups: a second question names what goes; "no" keeps everything.
  questionReply = false;
  AnswerDeletion(true, true);
  Click(QStringLiteral("🗑 删除项目"));
  ASSERT_EQ(questions.size(), 1u);
  // The count comes from the stored versions: beta has the one made above.
  EXPECT_TRUE(questions[0].text.contains(QStringLiteral("“beta”的 1 个版本")))
      << questions[0].text.toStdString();
  EXPECT_TRUE(Configured("beta"));
  EXPECT_TRUE(platform::Exists(beta.BackupDir));

  // The same steps again with "yes", so the answer alone makes the difference.
  questionReply = true;
  AnswerDeletion(true, true);
  Click(QStringLiteral("🗑 删除项目"));
  EXPECT_FALSE(Configured("beta"));
  // The folder is gone from its place at once, even though the message speaks of a clean-up still
  // running in the background.
  EXPECT_FALSE(platform::Exists(beta.BackupDir));
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("已删除项目，备份正在后台清理：beta")));
  EXPECT_TRUE(WaitFor([&] { return Model()->RowCount() == 0; }));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(ProjectActionsTest, DeletionWhileWatchingRestartsTheWatchWithoutTheProject) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  Add("beta", Tree("beta", {{"main.go", "x"}}));
  StartWindow();
  ASSERT_TRUE(StartWatching());

  AnswerDeletion(true, true);
  Choose("🗑 删除项目");
  EXPECT_FALSE(Configured("alpha"));
  // beta remains, so the watch must be running again and the button offers to stop it.
  EXPECT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  // The restart's line may follow the button's change on a loaded machine.
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("监控配置已更新，正在重启监控")); }));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(ProjectActionsTest, VerifyNamesTheDamagedVersionsInChinese) {
  Add("web", Tree("web", {{"main.go", "package main"}}));
  // Kept for later: it tells which stored file to damage and which version the report must name.
  auto made = service->Snapshot("web", "manual");
  ASSERT_TRUE(made.has_value());
  StartWindow();
  Choose("🩺 校验备份");
  // The check runs in the background and reports through a box, so the box is what to wait for.
  ASSERT_TRUE(WaitFor([&] { return !prompts.empty(); }));
  EXPECT_EQ(prompts[0].title, QStringLiteral("校验备份 — web"));
  EXPECT_EQ(prompts[0].icon, QMessageBox::Information);
  EXPECT_EQ(prompts[0].text, QStringLiteral("备份完好：检查了 1 个版本和 1 份文件内容，没有发现损坏。"));

  // The stored path is relative to the project's blobs folder. The project has a single file, so
  // this is its only content.
  const std::string blob = path::Join(BackupRoot(), "web/blobs", made->front().Files.at(0).BlobPath);
  // The file still exists but no longer holds the content it was stored for, so looking for
  // missing files alone would not notice.
  ASSERT_TRUE(platform::WriteFileAtomic(blob, "damaged").has_value());
  // Without this the wait below would end at once on the first report.
  prompts.clear();
  Choose("🩺 校验备份");
  ASSERT_TRUE(WaitFor([&] { return !prompts.empty(); }));
  EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
  // The counts stay 1 and 1, as damaged content is still content that was checked. The version is
  // named by its ID.
  EXPECT_EQ(prompts[0].text,
            QString::fromStdString("发现损坏（检查了 1 个版本和 1 份文件内容）：\n· 一份文件内容已损坏或缺失，涉及版本：" +
                                   made->front().ID));
  EXPECT_FALSE(prompts[0].detail.isEmpty());
}

TEST_F(ProjectActionsTest, FormatConversionAsksFirstAndKeepsTheVersions) {
  Add("web", Tree("web", {{"main.go", "package main"}}));
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  StartWindow();
  questionReply = false;
  Choose("🔁 转换存储格式…");
  ASSERT_EQ(questions.size(), 1u);
  // The question names both formats, the present one and the one to come.
  EXPECT_TRUE(questions[0].text.contains(QStringLiteral("从格式 1（兼容）转换为格式 2（压缩，节省空间）")))
      << questions[0].text.toStdString();
  // After "no" the project stays in format 1.
  EXPECT_EQ(Model()->Row(0)->Format, 1);

  questionReply = true;
  // The same item again, now answered with "yes".
  ASSERT_TRUE(AndProjectsShown([&] { Choose("🔁 转换存储格式…"); }));
  EXPECT_TRUE(WaitFor([&] { return Model()->Row(0)->Format == 2; }));
  // Converting rewrites how the versions are stored; the one version must still be listed.
  EXPECT_EQ(service->ListSnapshots("web")->size(), 1u);
  EXPECT_TRUE(UserPane().contains(QStringLiteral("项目 web 的备份已转换为格式 2（压缩，节省空间）。")));
}

}  // namespace
}  // namespace kestrova::testing
