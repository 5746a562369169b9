/*
 * Moves a backup folder by rename, or by copy when the rename fails, and repairs moves that were
 * cut short. A move is written to the journal before the folders are touched, then the data is put
 * in place, then the caller's callback records the new path, and a copied source is removed last.
 * Because of that order, the journal, the configuration and which of the two folders exist are
 * enough to tell how far a move got. The settling code compares these three, and needs the move
 * lock held so that it does not judge a move still in progress.
 */
#include "service/backup_move.h"

#include <fmt/format.h>

#include "service/backup_move_lock.h"
#include "platform/folder_tree.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "store/project_lock.h"

namespace kestrova {
namespace {

Result<std::string> journalPath() {
  TRY_ASSIGN(const std::string configFile, ConfigFilePath());
  return path::Join(path::Dir(configFile), "backup-moves.json");
}

// Puts the prefix before the last path component: "/data/shop" with ".kestrova-moving-" gives
// "/data/.kestrova-moving-shop". Staying in the same parent lets the folder be swapped in or out
// by a plain rename.
std::string hiddenSibling(std::string_view folder, std::string_view prefix) {
  const std::string cleaned = path::Clean(folder);
  return path::Join(path::Dir(cleaned), std::string(prefix) + path::Base(cleaned));
}

// A rename must be on disk before the configuration names its result.
Status syncParents(const std::string& a, const std::string& b) {
  TRY(platform::SyncDir(path::Dir(a)));
  // A rename changes both parent folders, so both are synced; a move from /a/shop to /a/store has
  // one parent and needs one sync.
  if (path::Dir(a) != path::Dir(b)) TRY(platform::SyncDir(path::Dir(b)));
  return Ok();
}

// Takes `folder` out of everyone's reach in one rename, then removes it; the path of what is
// left when the removal fails, else empty.
std::string retire(const std::string& folder) {
  const std::string aside = BackupMoveAsideDir(folder);
  (void)platform::RemoveAll(aside);  // a leftover of an earlier retirement
  // After a failed rename the folder still has its own name, so that is the path reported; if it
  // no longer exists, nothing is left to report.
  if (!platform::Rename(folder, aside)) return platform::Exists(folder) ? folder : std::string();
  if (!platform::RemoveAll(aside)) return aside;
  return std::string();
}

Status checkMovable(const std::string& from, const std::string& to) {
  TRY_ASSIGN(const platform::FileInfo info, platform::Stat(from));
  if (!info.IsDir()) return Fail("source is not a directory: " + from);
  std::string below;
  // Copying /b/shop to /b/shop/old would make the tree copy into itself, so such a target is
  // refused before anything is written.
  if (path::RelativeBelow(from, to, below)) {
    return Fail("target backup directory is inside the source directory: " + to);
  }
  TRY_ASSIGN(const bool occupied, platform::HasEntries(to));
  if (occupied) {
    return Fail(Error::Of(ErrNotEmpty, "target backup directory already exists and is not empty: " + to));
  }
  return Ok();
}

// The copy is assembled under the staging name, so a target that exists is always whole.
Status copyIntoPlace(const std::string& from, const std::string& to, ProgressMeter& meter) {
  const std::string staging = BackupMoveStagingDir(to);
  // Clears what an earlier interrupted copy left, so that old files do not mix with the new ones.
  TRY(platform::RemoveAll(staging));
  if (Status copied = platform::CopyTree(from, staging, &meter); !copied) {
    (void)platform::RemoveAll(staging);
    return copied;
  }
  // The copy must be on disk before the configuration names it and the source goes.
  TRY(platform::SyncFileSystem(staging));
  TRY(platform::Rename(staging, to));
  return platform::SyncDir(path::Dir(to));
}

}  // namespace

std::string BackupMoveStagingDir(std::string_view to) { return hiddenSibling(to, ".kestrova-moving-"); }
std::string BackupMoveAsideDir(std::string_view from) { return hiddenSibling(from, ".kestrova-moved-"); }

std::string EncodeBackupMoveJournal(const std::vector<BackupMove>& moves) {
  JsonWriter out;
  out.BeginObject().Key("moves").BeginArray();
  for (const BackupMove& move : moves) {
    out.BeginObject().Key("from").String(move.from).Key("to").String(move.to).EndObject();
  }
  out.EndArray().EndObject();
  return out.Take();
}

// Keys it does not know are passed over, and a text without "moves" gives an empty list. One entry
// with a blank path fails the whole reading, so a damaged journal is reported instead of being
// half applied.
Result<std::vector<BackupMove>> DecodeBackupMoveJournal(std::string_view text) {
  std::vector<BackupMove> moves;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "backup moves", [&](std::string_view key, json::Value& value) -> Status {
      if (key != "moves") return Ok();
      return json::ReadArray(value, "moves", [&](json::Value& element) -> Status {
        BackupMove move;
        TRY(json::ReadObject(element, "move", [&](std::string_view field, json::Value& v) -> Status {
          if (field == "from") return json::ReadString(v, "from", move.from);
          if (field == "to") return json::ReadString(v, "to", move.to);
          return Ok();
        }));
        if (TrimSpace(move.from).empty() || TrimSpace(move.to).empty()) {
          return Fail("backup move without from or to");
        }
        moves.push_back(std::move(move));
        return Ok();
      });
    });
  }));
  return moves;
}

Result<std::vector<BackupMove>> LoadBackupMoveJournal() {
  TRY_ASSIGN(const std::string file, journalPath());
  auto text = platform::ReadFile(file);
  if (!text) {
    // No journal means no move under way; other read errors are passed on, so an unreadable
    // journal is not mistaken for an empty one.
    if (text.error().IsNotExist()) return std::vector<BackupMove>();
    return FailWrap("read backup move journal", text.error());
  }
  TRY_ASSIGN_WRAP(auto moves, "parse backup move journal " + file, DecodeBackupMoveJournal(*text));
  return moves;
}

// Replaces the whole journal, so `moves` must hold the earlier entries that still matter as well
// as the new one.
Status SaveBackupMoveJournal(const std::vector<BackupMove>& moves) {
  TRY_ASSIGN(const std::string file, journalPath());
  if (moves.empty()) {
    if (auto removed = platform::Remove(file); !removed && !removed.error().IsNotExist()) {
      return FailWrap("remove backup move journal", removed.error());
    }
    return Ok();
  }
  TRY_WRAP("create config directory", platform::MakeDirs(path::Dir(file)));
  TRY_WRAP("write backup move journal",
           platform::WriteFileDurable(file, EncodeBackupMoveJournal(moves), 0644));
  return Ok();
}

Result<std::string> MoveBackupFolder(const BackupMove& move, std::string_view project,
                                     std::vector<BackupMove>& journal,
                                     const std::function<Status()>& recordNewPlace,
                                     const OperationControl& control) {
  const std::string from = path::Clean(TrimSpace(move.from));
  const std::string to = path::Clean(TrimSpace(move.to));
  if (TrimSpace(move.from).empty() || TrimSpace(move.to).empty()) {
    return Fail("invalid backup path");
  }
  // Nothing to move, but the callback still runs, so the caller's configuration is saved as in a
  // real move.
  if (from == to) {
    TRY(recordNewPlace());
    return std::string();
  }
  if (auto source = platform::Lstat(from); !source && source.error().IsNotExist()) {
    // A backup folder whose drive is gone: an empty folder at the new place, nothing at the old.
    TRY(platform::MakeDirs(to));
    TRY(recordNewPlace());
    return std::string();
  }
  TRY(checkMovable(from, to));
  // Waits for snapshots and retention runs of every process; the lock goes with the folder.
  auto lock = ProjectLock::Acquire(from, control, project);
  if (!lock) return Fail(lock.error());
  // Recorded only now: a target found occupied above must never be taken for a copy of ours.
  journal.push_back({from, to});
  // Must be saved before the first change to either folder; otherwise a process dying after the
  // rename would leave the configuration naming a missing folder with no record of where it went.
  TRY(SaveBackupMoveJournal(journal));
  TRY(platform::MakeDirs(path::Dir(to)));
  (void)platform::Remove(to);  // an empty folder in the way; a missing one is fine
  ProgressMeter meter(control);
  meter.Phase(ProgressPhase::kMove);

  // Any failed rename, such as one across file systems, leads to the copy below. On success the
  // source is gone at once, so there is nothing to retire.
  if (platform::Rename(from, to)) {
    TRY(syncParents(from, to));
    if (Status recorded = recordNewPlace(); !recorded) {
      (void)platform::Rename(to, from);
      return Fail(recorded.error());
    }
    return std::string();
  }
  TRY(copyIntoPlace(from, to, meter));
  // The source is still complete here, so undoing the move only means dropping the copy.
  if (Status recorded = recordNewPlace(); !recorded) {
    (void)platform::RemoveAll(to);
    return Fail(recorded.error());
  }
  return retire(from);
}

std::string UnfinishedMove::Describe() const {
  const std::string who = project.empty() ? std::string("a project") : "project " + Quote(project);
  return fmt::format("a move of the backups of {} from {} to {} was interrupted; the history "
                     "is in {}; the next backup or settings change finishes it",
                     who, move.from, move.to, historyDir);
}

namespace {

// The pointer refers into `cfg.Projects`, so it is valid only while that list is not resized or
// replaced; null when no project uses `dir`.
const ProjectConfig* projectAt(const Config& cfg, std::string_view dir) {
  for (const ProjectConfig& project : cfg.Projects) {
    if (path::Same(project.BackupDir, dir)) return &project;
  }
  return nullptr;
}

}  // namespace

// Judges each entry by which folder the configuration names and whether the old one exists. With a
// project still at `from`, an existing `from` holds the history; if it is gone, the rename
// happened without being recorded and `to` holds it.
Result<std::vector<UnfinishedMove>> FindUnfinishedMoves(const Config& cfg) {
  TRY_ASSIGN(const std::vector<BackupMove> moves, LoadBackupMoveJournal());
  std::vector<UnfinishedMove> found;
  for (const BackupMove& move : moves) {
    UnfinishedMove unfinished{.move = move};
    const bool fromThere = platform::Exists(move.from);
    if (const ProjectConfig* at = projectAt(cfg, move.to)) {
      unfinished.project = at->Name;
      unfinished.historyDir = move.to;
      if (!fromThere) continue;  // recorded, and the old folder is gone: settled
    } else if (const ProjectConfig* was = projectAt(cfg, move.from)) {
      unfinished.project = was->Name;
      unfinished.historyDir = fromThere ? move.from : move.to;
    } else {
      unfinished.historyDir = fromThere ? move.from : move.to;
    }
    found.push_back(std::move(unfinished));
  }
  return found;
}

Status SettleUnfinishedMoves(const std::function<void(const std::string&)>& log) {
  TRY_ASSIGN(const std::vector<BackupMove> moves, LoadBackupMoveJournal());
  if (moves.empty()) return Ok();
  TRY_ASSIGN(LoadedConfig loaded, Load());
  Config& cfg = loaded.config;
  bool changed = false;
  // Leftovers nobody names: a copy cut short, an old folder half removed.
  const auto removeLeftover = [&](const std::string& dir, std::string_view what) -> Status {
    if (!platform::Exists(dir)) return Ok();
    log(fmt::format("backup move settled: removing {} {}", what, dir));
    return platform::RemoveAll(dir);
  };
  for (const BackupMove& move : moves) {
    // A staging folder was not yet renamed to the target, so its source has not been retired and
    // the partial copy can go.
    TRY(removeLeftover(BackupMoveStagingDir(move.to), "partial copy"));
    TRY(removeLeftover(BackupMoveAsideDir(move.from), "rest of old folder"));
    const bool fromThere = platform::Exists(move.from);
    const bool toThere = platform::Exists(move.to);
    // Later entries are compared with `cfg` as changed by earlier ones in this loop, not with the
    // file on disk.
    if (projectAt(cfg, move.to) != nullptr) {
      // Recorded: whatever is still at the old place is a copy nobody names.
      if (fromThere && projectAt(cfg, move.from) == nullptr) {
        log(fmt::format("backup move settled: removing old folder {} (moved to {})", move.from, move.to));
        if (const std::string left = retire(move.from); !left.empty()) {
          log(fmt::format("backup move settled: could not remove {}", left));
        }
      }
    } else if (const ProjectConfig* at = projectAt(cfg, move.from); at != nullptr && toThere) {
      // Only the new folder exists, so the rename went through before the configuration was saved;
      // the move is completed by naming it.
      if (!fromThere) {
        log(fmt::format("backup move settled: project {} recorded at {}", at->Name, move.to));
        // Looked up again by name because `at` points to a const project.
        cfg.ProjectByName(at->Name)->BackupDir = move.to;
        changed = true;
      } else {
        // The copy finished but was never named; the configured folder may have newer snapshots.
        log(fmt::format("backup move undone: project {} stays at {}; removing copy {}", at->Name,
                        move.from, move.to));
        TRY(platform::RemoveAll(move.to));
      }
    }
  }
  // The configuration is saved before the journal goes; if saving fails, the journal stays and the
  // next settling can try again.
  if (changed) TRY(Save(cfg));
  return SaveBackupMoveJournal({});
}

Status SettleUnfinishedMovesIfIdle(const std::function<void(const std::string&)>& log) {
  // Looks at the journal first, so the usual case of none takes no lock. SettleUnfinishedMoves
  // reads it again under the lock, since a mover may have changed it in between.
  TRY_ASSIGN(const std::vector<BackupMove> moves, LoadBackupMoveJournal());
  if (moves.empty()) return Ok();
  TRY_ASSIGN(const std::optional<BackupMoveLock> moveLock, BackupMoveLock::TryAcquire());
  if (!moveLock) return Ok();  // a mover at work settles its own journal
  return SettleUnfinishedMoves(log);
}

}  // namespace kestrova
