#pragma once
// Moving a project's backup folder so that config.json names a complete folder at every moment,
// whenever the process dies. Before a folder moves, a journal beside config.json
// ("backup-moves.json") records it; the move copies into a staging folder that becomes the
// target in one rename, the configuration is saved naming the target, and only then is the old
// folder renamed aside and removed. Whoever next holds the backup move lock reads the journal
// and finishes or undoes what a dead mover left.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "config/config.h"

namespace kestrova {

struct BackupMove {
  std::string from;
  std::string to;
  friend bool operator==(const BackupMove&, const BackupMove&) = default;
};

// The moves recorded as under way; empty when none is.
Result<std::vector<BackupMove>> LoadBackupMoveJournal();
// Records `moves` as under way (durably); an empty list removes the journal.
Status SaveBackupMoveJournal(const std::vector<BackupMove>& moves);
// The journal's text and its reading, for tests and tools.
std::string EncodeBackupMoveJournal(const std::vector<BackupMove>& moves);
Result<std::vector<BackupMove>> DecodeBackupMoveJournal(std::string_view text);

// Where a copy is assembled before it takes the target's name, and where the old folder is
// put while it is removed: hidden names beside the target and the source.
std::string BackupMoveStagingDir(std::string_view to);
std::string BackupMoveAsideDir(std::string_view from);

// Moves `move.from` to `move.to` (which must be missing or empty) holding the project lock of
// `from`, once the move is added to `journal` and the journal saved: one rename on the same
// file system, otherwise a copy into the staging folder, synced and renamed to `to`.
// `recordNewPlace` runs once `to` is complete and durable and before `from` is touched; it
// saves the configuration naming `to`, and when it fails the move is undone. Then `from` is
// renamed aside, so nothing can lock or write it any more, and removed; a folder that could
// not be removed is returned (empty when none is left). A missing source makes an empty
// target. Stopped during a copy, the staging folder is removed and `from` stays.
// Progress: phase "move" with the files and bytes copied.
Result<std::string> MoveBackupFolder(const BackupMove& move, std::string_view project,
                                     std::vector<BackupMove>& journal,
                                     const std::function<Status()>& recordNewPlace,
                                     const OperationControl& control = {});

// What a dead mover left, found from the journal and the configuration, without changing
// anything: one sentence per unfinished move, naming the folder that holds the history.
struct UnfinishedMove {
  std::string project;  // the project whose configured folder is `from` or `to`; may be empty
  BackupMove move;
  std::string historyDir;  // the folder that holds the project's snapshots now
  std::string Describe() const;
};
Result<std::vector<UnfinishedMove>> FindUnfinishedMoves(const Config& cfg);

// Finishes or undoes every move of the journal; call it holding the backup move lock and
// before loading the configuration to change it. A folder that was renamed to its new place
// but not yet recorded is recorded in config.json; a complete copy that was never recorded is
// removed, the configured folder keeping the history; staging and aside folders are removed.
// The journal is removed once every move is settled and the configuration saved. `log` hears
// one line per action.
Status SettleUnfinishedMoves(const std::function<void(const std::string&)>& log);
// The same when a journal is left and no mover is at work (the backup move lock is free now);
// nothing otherwise. For writers, which find their folder without the move lock.
Status SettleUnfinishedMovesIfIdle(const std::function<void(const std::string&)>& log);

}  // namespace kestrova
