/*
 * Compares each project list with what was remembered from the one before and returns the notices
 * that the differences call for. Update must see the lists in order, because every call replaces
 * the memory it compares with.
 */
#include "gui/models/health_notices.h"

#include <QLocale>

#include "gui/models/project_row_text.h"
#include "gui/widgets/qt_text.h"

namespace kestrova::gui {

// The locale is fixed, so the grouping does not follow the system's language.
QString groupedCount(int64_t count) { return QLocale(QLocale::English).toString(qint64{count}); }

std::vector<HealthNotice> HealthNotices::Update(const std::vector<ProjectListItem>& items,
                                                Timestamp now) {
  std::vector<HealthNotice> notices;
  std::map<std::string, Seen> next;
  for (const ProjectListItem& item : items) {
    const ProjectHealth& health = item.Health;
    const auto found = seen_.find(item.Name);
    // Losses already recorded in the very first list count as seen. A project that turns up in a
    // later list starts at 0, so its kept versions are all announced.
    Seen seen = found != seen_.end() ? found->second : Seen{.kept = first_ ? health.Kept.size() : 0};
    const QString name = toQString(item.Name);
    if (health.Failing()) {
      // A repeat needs a failure count above that of the previous list and an hour since the last
      // failure notice. Told at second 1000, a project is due again from second 4600, once a list
      // shows a higher count.
      const bool repeat = health.ConsecutiveFailures > seen.failures &&
                          now.unixSeconds - seen.toldAt.unixSeconds >= kRepeatAfter.count();
      if (!seen.failing || repeat) {
        notices.push_back({HealthNotice::Kind::kFailed, item.Name,
                           QStringLiteral("项目 %1 备份失败：%2").arg(name, failureSentence(health))});
        seen.toldAt = now;
      }
    } else if (seen.failing) {
      notices.push_back({HealthNotice::Kind::kRecovered, item.Name,
                         QStringLiteral("项目 %1 已恢复正常备份。").arg(name)});
    }
    // With 2 seen and 4 now, entries 2 and 3 are announced. If the list shrank, the loop does not
    // run and the lower count is remembered.
    for (size_t i = seen.kept; i < health.Kept.size(); ++i) {
      const KeptBeforeLoss& kept = health.Kept[i];
      const auto keptAt = ParseSnapshotID(kept.KeptID);
      // An id that does not parse as a time is shown as it is.
      notices.push_back(
          {HealthNotice::Kind::kLossKept, item.Name,
           QStringLiteral("项目 %1 检测到大量文件被删除（%2 个），已自动保留之前的版本 %3，"
                          "它不会被自动清理。")
               .arg(name, groupedCount(kept.Lost),
                    keptAt ? recentVersionText(*keptAt, now) : toQString(kept.KeptID))});
    }
    seen.failing = health.Failing();
    seen.failures = health.ConsecutiveFailures;
    seen.kept = health.Kept.size();
    next[item.Name] = seen;
  }
  // Projects missing from this list are forgotten; one that returns is treated as new.
  seen_ = std::move(next);
  first_ = false;
  return notices;
}

}  // namespace kestrova::gui
