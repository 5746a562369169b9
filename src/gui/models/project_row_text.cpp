/*
 * Builds the time-dependent texts of a project row from plain values, with the current moment
 * passed in by the caller. The status text picks one state by priority, and the tooltip explains a
 * failing backup using the same time and age helpers as the version column. Nothing is stored
 * here, so a text goes stale until it is asked for again with a later moment.
 */
#include "gui/models/project_row_text.h"

#include <algorithm>

#include "gui/widgets/error_text.h"
#include "gui/widgets/qt_text.h"
#include "platform/local_time.h"
#include "service/service.h"

namespace kestrova::gui {
namespace {

QString shortLocalTime(Timestamp t) {
  const CivilTime c = platform::ToLocalCivil(t);
  return QStringLiteral("%1-%2 %3:%4")
      .arg(c.month, 2, 10, QLatin1Char('0'))
      .arg(c.day, 2, 10, QLatin1Char('0'))
      .arg(c.hour, 2, 10, QLatin1Char('0'))
      .arg(c.minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ageText(Timestamp at, Timestamp now) {
  // A time ahead of now, as after a clock change, counts as age zero and reads as just now.
  // Division drops the remainder: 3599 seconds give 59 minutes, 90000 seconds give 1 day.
  const int64_t seconds = std::max<int64_t>(0, now.unixSeconds - at.unixSeconds);
  if (seconds < 60) return QStringLiteral("刚刚");
  if (seconds < 3600) return QStringLiteral("%1 分钟前").arg(seconds / 60);
  if (seconds < 86400) return QStringLiteral("%1 小时前").arg(seconds / 3600);
  return QStringLiteral("%1 天前").arg(seconds / 86400);
}

QString recentVersionText(Timestamp at, Timestamp now) {
  if (at.IsZero()) return QStringLiteral("-");
  return shortLocalTime(at) + QStringLiteral(" · ") + ageText(at, now);
}

QString projectStatusText(std::string_view watchStatus, const ProjectHealth& health,
                          const ProjectActivity& activity, Timestamp now) {
  if (health.Failing()) return QStringLiteral("⚠ 备份失败");
  // A negative percentage means no backup is running, so 0 already shows as progress.
  if (activity.BackupPercent >= 0) return QStringLiteral("备份中 %1%").arg(activity.BackupPercent);
  const Timestamp until = activity.PendingUntil;
  if (!until.IsZero() && until > now) {
    // Whole seconds, rounded up: "0 秒" would say the wait is over.
    const int64_t nanos = (until.unixSeconds - now.unixSeconds) * 1000000000LL +
                          (until.nanos - now.nanos);
    // With 12 seconds between the whole parts and nanos of 200000000 against 900000000, 11.3
    // seconds remain and 12 is shown.
    return QStringLiteral("等待变更稳定 (%1 秒)").arg((nanos + 999999999) / 1000000000);
  }
  return toQString(watchStatus);
}

QString failureSentence(const ProjectHealth& health) {
  return kindSentence(KindNamed(health.LastErrorKind));
}

QString healthToolTip(const ProjectHealth& health, Timestamp now) {
  if (!health.Failing()) return {};
  QString tip = QStringLiteral("最近一次备份失败（%1，%2）：%3\n连续失败 %4 次")
                    .arg(shortLocalTime(health.LastAttempt),
                         toQString(localizeSnapshotReason(health.LastReason)),
                         failureSentence(health))
                    .arg(health.ConsecutiveFailures);
  // A project that has never had a good backup has a zero time here, which would otherwise show as
  // a bare "-".
  tip += health.LastSuccess.IsZero()
             ? QStringLiteral("\n还没有成功的备份")
             : QStringLiteral("\n上次成功：%1").arg(recentVersionText(health.LastSuccess, now));
  // The raw error is appended rather than passed through arg, so a percent sign in it stays as it
  // is.
  return tip + QStringLiteral("\n\n详细信息：") + toQString(health.LastError);
}

}  // namespace kestrova::gui
