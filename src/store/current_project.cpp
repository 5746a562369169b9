#include "store/current_project.h"

#include "platform/path.h"

namespace kestrova {
namespace {

bool sameFolder(std::string_view a, std::string_view b) { return path::Clean(a) == path::Clean(b); }

// Each round follows one move of the folder, or one folder made and removed again by someone
// else before it could be locked; more than a few in a row mean something keeps removing it.
constexpr int kMaxRounds = 8;

}  // namespace

Result<std::optional<LockedProject>> LockCurrentProject(const ProjectConfig& seen,
                                                        const ProjectLookup& lookup,
                                                        const OperationControl& control) {
  std::string dir = seen.BackupDir;
  for (int round = 1;; ++round) {
    if (!dir.empty()) {  // a record never normalised names no folder yet
      auto lock = ProjectLock::Acquire(dir, control, seen.Name);
      if (lock) {
        TRY_ASSIGN(std::optional<ProjectConfig> now, lookup.current(seen.Name));
        if (!now) return std::optional<LockedProject>();
        // A mover takes this lock before it moves the folder and names the new place only
        // after the move: while the lock is held, the answer stays true.
        if (sameFolder(now->BackupDir, dir)) {
          return std::optional<LockedProject>(LockedProject{std::move(*lock), std::move(*now)});
        }
      } else if (!lock.error().IsNotExist()) {
        return Fail(lock.error());
      }
    }  // released: never wait for the configuration's moves while holding a project lock
    TRY_ASSIGN(std::optional<ProjectConfig> now, lookup.currentWithFolder(seen.Name, control));
    if (!now) return std::optional<LockedProject>();
    dir = now->BackupDir;
    if (round == kMaxRounds) return Fail("backup directory keeps moving: " + dir);
  }
}

}  // namespace kestrova
