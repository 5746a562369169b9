#pragma once
// The texts of a project row that depend on the moment they are shown: the newest version's
// time and age, what the watch is doing, and the backups' health.

#include <QString>
#include <string_view>

#include "base/time.h"
#include "service/service_types.h"

namespace kestrova::gui {

// "12-16 11:19 · 5 分钟前": local time and age at `now`.
QString recentVersionText(Timestamp at, Timestamp now);
// "刚刚", "5 分钟前", "3 小时前", "2 天前".
QString ageText(Timestamp at, Timestamp now);
// "⚠ 备份失败" while the backups fail, else "备份中 40%" while an automatic backup runs,
// "等待变更稳定 (12 秒)" while a change waits out the debounce, else the watch's status.
QString projectStatusText(std::string_view watchStatus, const ProjectHealth& health,
                          const ProjectActivity& activity, Timestamp now);
// Why the backups fail, when they do: the last attempt's time, reason and failure in the
// window's words, the count, the last success and the failure in full. Empty otherwise.
QString healthToolTip(const ProjectHealth& health, Timestamp now);
// The last failure of `health` in the window's words.
QString failureSentence(const ProjectHealth& health);

}  // namespace kestrova::gui
