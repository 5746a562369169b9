#pragma once
// Which balloons the project list calls for: a project whose backups fail (once, then again
// at most once an hour while the failures go on), its recovery (once), and a version kept
// before a mass loss.

#include <QString>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "base/time.h"
#include "service/service_types.h"

namespace kestrova::gui {

struct HealthNotice {
  enum class Kind { kFailed, kRecovered, kLossKept };
  Kind What = Kind::kFailed;
  std::string Project;
  QString Text;
};

class HealthNotices {
 public:
  static constexpr std::chrono::seconds kRepeatAfter{3600};

  // The notices the list `items` read at `now` calls for, compared with the list before. A
  // project failing when first seen is told of too; losses recorded before are not.
  std::vector<HealthNotice> Update(const std::vector<ProjectListItem>& items, Timestamp now);

 private:
  struct Seen {
    bool failing = false;
    int64_t failures = 0;
    Timestamp toldAt;  // the last failure balloon
    size_t kept = 0;
  };
  std::map<std::string, Seen> seen_;
  bool first_ = true;
};

// "1,204" for 1204: the long counts of a balloon are easier to read grouped.
QString groupedCount(int64_t count);

}  // namespace kestrova::gui
