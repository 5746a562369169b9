// The version list's comparisons and git context over a real project: a version against the
// folder now, two chosen versions against each other, each changed file opening its
// comparison; the git column and the filter on uncommitted work.
#include <QCheckBox>
#include <QTableView>
#include <cstdlib>

#include "dialog_fixture.h"
#include "gui/dialogs/snapshots_dialog.h"
#include "gui/dialogs/version_compare_dialog.h"
#include "gui/models/snapshot_list_model.h"
#include "gui/widgets/diff_view.h"

namespace kestrova::testing {
namespace {

// Builds the versions dialog directly over the service's stored versions of "alpha". The dialog is
// handed the list as read in Open, so a test writes its files and takes its snapshots first.
class VersionCompareTest : public DialogTest {
 protected:
  // The dialog was built on the window and its context, so it goes before the base class takes
  // down its own objects.
  void TearDown() override {
    dialog.reset();
    DialogTest::TearDown();
  }

  // A failed ASSERT leaves only this helper, not the test that called it; the row count checked
  // after Open then shows the missing version.
  void Snapshot() {
    auto made = service->Snapshot("alpha", "manual");
    ASSERT_TRUE(made.has_value()) << made.error().Message();
  }

  // The window has to be started first, since the dialog takes both it and its context. The
  // project row comes from the first item listed, which is "alpha" as long as a test adds no other
  // project.
  void Open() {
    StartWindow();
    auto versions = service->ListSnapshots("alpha");
    auto items = service->ListProjectItems();
    ASSERT_TRUE(versions && items && !items->empty());
    dialog = std::make_unique<gui::SnapshotsDialog>(window.get(), window->Context(),
                                                    gui::projectRow::FromItem(items->front()),
                                                    std::move(*versions));
    dialog->show();
  }

  QTableView* VersionTable() const { return dialog->findChildren<QTableView*>().at(0); }
  gui::snapshotListModel* Versions() const {
    return qobject_cast<gui::snapshotListModel*>(VersionTable()->model());
  }

  // The rows of the comparison dialog that `press` opens, as "path|change|lines", and what
  // its pane shows once the row `show` is chosen.
  struct Shown {
    QStringList rows;
    QString heading;
    QString pane;
  };
  // WhenShown only sets a timer, so it must come before the click: the comparison runs modally
  // inside ClickIn, and the timer fires in that nested event loop. The locals captured by
  // reference are filled by the time the click returns. `seen` tells a comparison that never
  // opened from one without rows.
  Shown CompareBy(const char* press, int show = 0) {
    Shown shown;
    bool seen = false;
    WhenShown<gui::VersionCompareDialog>([&](gui::VersionCompareDialog& compare) {
      seen = true;
      const QAbstractItemModel* model = compare.findChild<QTableView*>()->model();
      for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column) cells << model->index(row, column).data().toString();
        shown.rows << cells.join(QLatin1Char('|'));
      }
      // The file has to be chosen before the pane is read; `show` is a row of the same table,
      // counted from 0.
      compare.ShowFile(show);
      shown.pane = compare.findChild<gui::DiffView*>()->ShownText();
      shown.heading = compare.findChildren<QLabel*>().at(0)->text();
      // Closing the comparison ends its modal loop and lets ClickIn return.
      compare.reject();
    });
    ClickIn(*dialog, QString::fromUtf8(press));
    EXPECT_TRUE(seen) << press;
    return shown;
  }

  std::unique_ptr<gui::SnapshotsDialog> dialog;
};

TEST_F(VersionCompareTest, AVersionAgainstTheFolderAndTwoChosenVersions) {
  Add("alpha", Tree("alpha", {{"a.md", "one\ntwo\n"}, {"b.md", "b\n"}}));
  Snapshot();
  // One change of each kind between the two versions: a.md edited, b.md removed, c.md added.
  WriteFile("alpha/a.md", "one\nTWO\nthree\n");
  ASSERT_TRUE(platform::Remove(PathIn("alpha/b.md")).has_value());
  WriteFile("alpha/c.md", "c\n");
  Snapshot();
  WriteFile("alpha/c.md", "c\nmore\n");
  Open();
  ASSERT_EQ(Versions()->RowCount(), 2);
  // The newest version is in row 0, so the first snapshot is in row 1; column 0 holds the name
  // that the headings use.
  const QString older = QString::fromStdString(Versions()->Value(1, 0));
  const QString newer = QString::fromStdString(Versions()->Value(0, 0));

  VersionTable()->selectRow(0);
  Shown now = CompareBy("🔍 与当前比较");
  EXPECT_EQ(now.heading, QStringLiteral("版本 %1 → 当前目录").arg(newer));
  // Only the line written after the second snapshot differs from the folder. The changes to a.md
  // and b.md are already in that version and give no row.
  EXPECT_EQ(now.rows, QStringList{QStringLiteral("c.md|修改|+1 / -0")});
  EXPECT_TRUE(now.pane.contains(QStringLiteral("more"))) << now.pane.toStdString();

  // Both chosen: older to newer, whichever was chosen first.
  VersionTable()->selectAll();
  Shown between = CompareBy("⇄ 比较所选版本", 1);
  EXPECT_EQ(between.heading, QStringLiteral("版本 %1 → 版本 %2").arg(older, newer));
  // In a.md "two" gives way to "TWO" and "three", hence +2 / -1. c.md counts one line, as "more"
  // came after the newer version.
  EXPECT_EQ(between.rows, (QStringList{QStringLiteral("a.md|修改|+2 / -1"),
                                       QStringLiteral("b.md|删除|+0 / -1"),
                                       QStringLiteral("c.md|新增|+1 / -0")}));
  EXPECT_TRUE(between.pane.startsWith(QStringLiteral("b.md："))) << between.pane.toStdString();

  // Anything but two chosen versions is refused.
  VersionTable()->clearSelection();
  VersionTable()->selectRow(0);
  // Forgets earlier prompts, so that the count below is this click's alone.
  prompts.clear();
  ClickIn(*dialog, QStringLiteral("⇄ 比较所选版本"));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("请按住 Ctrl 选择两个版本。"));
}

TEST_F(VersionCompareTest, GitColumnAndTheFilterOnUncommittedWork) {
  const std::string root = Tree("alpha", {{"a.md", "one\n"}});
  const auto git = [&](const std::string& args) {
    const std::string command = "git -C '" + root + "' " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  // The branch is named here because the expected column text starts with "main", whatever default
  // the machine's git has.
  git("init -q -b main");
  // A commit needs an identity; setting it in the repository keeps the test independent of the
  // machine's git settings.
  git("config user.email dev@example.com");
  git("config user.name dev");
  git("add .");
  git("commit -q -m first");
  Add("alpha", root);
  Snapshot();
  // Left uncommitted, so the second version records the same commit as the first plus one changed
  // file.
  WriteFile("alpha/a.md", "one\ntwo\n");
  Snapshot();
  Open();
  ASSERT_EQ(Versions()->RowCount(), 2);
  // The commit id differs from run to run, so it is cut from the older row. The prefix is measured
  // in bytes, as the middle dot takes more than one in UTF-8.
  const std::string head = Versions()->Value(1, 4).substr(std::string("main · ").size());
  EXPECT_EQ(head.size(), 7u);
  // The cut above goes by length alone; this checks that the prefix really is "main · ".
  EXPECT_EQ(Versions()->Value(1, 4), "main · " + head);
  EXPECT_EQ(Versions()->Value(0, 4), "main · " + head + " · 1 个未提交");
  EXPECT_EQ(Versions()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Git 状态"));

  auto* filter = dialog->findChild<QCheckBox*>();
  ASSERT_EQ(filter->text(), QStringLiteral("仅显示有未提交修改的版本"));
  filter->setChecked(true);
  // The list may be refilled after the click has returned, so the row count is waited for.
  ASSERT_TRUE(WaitFor([&] { return Versions()->RowCount() == 1; }));
  EXPECT_EQ(Versions()->Value(0, 4), "main · " + head + " · 1 个未提交");
  filter->setChecked(false);
  EXPECT_TRUE(WaitFor([&] { return Versions()->RowCount() == 2; }));
}

}  // namespace
}  // namespace kestrova::testing
