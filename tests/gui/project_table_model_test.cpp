/*
 * Feeds a Qt table model with project rows and reads them back as text by row and column, beside
 * the header and reset signal that Qt views use. Rows come from service items or are filled in
 * directly, and Set replaces the whole content.
 */
#include "gui/models/project_table_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace kestrova::gui {
namespace {

TEST(ProjectTableModelTest, RowsFromItemsAndCellsByColumn) {
  projectTableModel model;
  model.Set({projectRow::FromItem({.Name = "web", .Root = "/src/web", .BackupDir = "/b/web",
                                   .LastSnapshot = "20250309-081530.042", .Snapshots = 12,
                                   .Status = "▶ 监控中"}),
             projectRow::FromItem({.Name = "new", .Root = "/src/new", .Paused = true})});
  ASSERT_EQ(model.RowCount(), 2);
  EXPECT_EQ(model.Value(0, 0), "web");
  EXPECT_EQ(model.Value(0, 1), "▶ 监控中");
  EXPECT_EQ(model.Value(0, 2), "12");
  EXPECT_EQ(model.Value(0, 3), "20250309-081530.042");
  EXPECT_EQ(model.Value(0, 4), "/src/web");
  EXPECT_EQ(model.Value(1, 2), "0");
  EXPECT_EQ(model.Value(1, 3), "-");
  EXPECT_TRUE(model.Row(1)->Paused);
  // Columns run from 0 to 4, so -1 and 5 lie just outside and must read as empty text.
  for (int column : {-1, 5}) EXPECT_EQ(model.Value(0, column), "") << column;
  EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("快照数"));
}

TEST(ProjectTableModelTest, SetPublishesOneResetWhenEmptyAndTwoOtherwise) {
  projectTableModel model;
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  model.Set({});
  EXPECT_EQ(resets.size(), 1);
  model.Set({projectRow{.Name = "a"}});
  EXPECT_EQ(resets.size(), 2);
  model.Set({projectRow{.Name = "b"}});
  // Replacing existing rows adds two resets, not one: the running count goes 1, 2, 4.
  EXPECT_EQ(resets.size(), 4);
  EXPECT_EQ(model.Value(0, 0), "b");
}

}  // namespace
}  // namespace kestrova::gui
