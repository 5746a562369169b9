#pragma once
// The records the Service takes and hands back to its two front ends, with the records of the
// layers below that they carry (projects, snapshots, restore previews and change plans).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_state.h"
#include "config/config.h"
#include "git/text_diff.h"
#include "restore/change_plan.h"
#include "service/runtime_status.h"
#include "service/text_decoding.h"
#include "restore/restore.h"
#include "scan/rules_preview.h"
#include "scan/selection.h"
#include "store/snapshot.h"
#include "store/verify.h"

namespace kestrova {

// Blank list items are dropped; an empty extension or folder list, and numbers below 1, stand
// for the defaults (the global timing for the two delays).
struct AddProjectOptions {
  std::string Name;
  std::string Root;
  ProjectSettings Settings;
  // The repository format of its backup folder; 0: the global setting for new projects.
  int64_t Format = 0;
  // A folder that is another project's, or inside or around one, is refused unless the person
  // agreed to back it up twice.
  bool AllowOverlap = false;
};

// A project whose folder meets the folder of a project being added or edited.
struct ProjectOverlap {
  enum class Relation {
    kSame,    // the same folder
    kInside,  // the folder given lies inside that project's
    kAround,  // the folder given holds that project's
  };
  std::string Project;
  std::string Root;
  Relation How = Relation::kSame;
};

// Without settings the project's stay as they are. With them, an empty extension list and
// numbers below 1 keep the project's current values; the other lists and the link choice are
// replaced.
struct UpdateProjectOptions {
  std::string Name;  // the project's current name
  std::string NewName;
  std::string Root;
  std::optional<ProjectSettings> Settings;
  bool AllowOverlap = false;  // as in AddProjectOptions, for a new folder
};

// What became of one folder dropped onto the project list.
struct DroppedFolder {
  enum class Outcome {
    kAdded,
    kNotAFolder,          // missing, or a file
    kAlreadyAProject,     // some project's folder already
    kOverlapsBackupRoot,  // the backup root, inside it or around it
    kFailed,
  };
  std::string Folder;  // as dropped, trimmed
  Outcome Result = Outcome::kFailed;
  std::string Project;  // kAdded: the new project's name
  std::string Error;    // kFailed: why
};

struct AddedProject {
  ProjectConfig Project;
  std::string ConfigPath;
  // What the person should check, one sentence each (an extension given without its dot).
  std::vector<std::string> Warnings;
};

// One row of the project list.
struct ProjectListItem {
  std::string Name;
  int64_t Format = 1;  // the repository format its backup folder holds
  std::string Root;
  std::string BackupDir;
  std::string LastSnapshot;  // empty when there is none or the folder cannot be read
  Timestamp LastSnapshotAt;  // the time LastSnapshot names; zero when there is none
  int64_t Snapshots = 0;
  std::string Status;
  bool Paused = false;
  ProjectHealth Health;
  ProjectActivity Activity;  // of the current watch run
};

// A project's folder and rules before they are saved: what the add form shows a preview of.
struct RulesDraft {
  std::string Root;
  ProjectSettings Settings;  // as AddProjectOptions takes them
  // Read as an edit saves them (an empty folder list stays empty), not as an add does (it
  // stands for the default folders).
  bool Edit = false;
};

// Why one path is, or is not, backed up.
struct PathExplanation {
  std::string Path;  // below the project's root, "/"-separated
  std::optional<SelectionDecision> Decision;  // none when the path could not be decided
  std::string Description;  // the decision in English, or why there is none
  std::string ErrorKind;    // when there is no decision: its kind by name (error_kinds.h)
};

// One row of a project's snapshot list.
struct SnapshotSummaryView {
  std::string ID;
  std::string CreatedAt;  // local time, YYYY-MM-DD hh:mm:ss
  std::string Reason;     // localised
  int64_t FileCount = 0;
  int64_t AddedCount = 0;
  int64_t ChangedCount = 0;
  int64_t DeletedCount = 0;
  bool Pinned = false;  // retention spares it
  // Files the version after it found deleted or emptied, when it was kept for that; else 0.
  int64_t LostAfter = 0;
  std::string RecordedReason;  // as the manifest holds it, for lists that show the reason given
  // Where the project stood in git then; none when it was no git work tree or the version is
  // older than this record.
  std::optional<GitContext> Git;
};

// Which versions a snapshot list shows.
struct SnapshotListFilter {
  // Only versions taken while git saw files that differ from HEAD.
  bool UncommittedOnly = false;
};

// How one version holds a file compared with the version before it.
enum class FileChange {
  kAdded,      // absent from every earlier version
  kChanged,    // other content than before
  kDeleted,    // present before, absent now
  kRecreated,  // absent before, present in some earlier version
};

// One version in which a file's content differs from the version before.
struct FileVersion {
  std::string SnapshotID;
  Timestamp CreatedAt;
  std::string Reason;  // as recorded
  FileChange Change = FileChange::kAdded;
  int64_t Size = 0;  // kDeleted: 0
  std::string Hash;  // kDeleted: empty
};

// A file's history across the versions of a project.
struct FileHistory {
  std::string Path;  // relative to the project folder, "/" separators
  bool ExistsNow = false;  // in the project folder at the time of the call
  std::vector<FileVersion> Versions;  // newest first; empty when no version held the file
};

// A path that versions of a project held, for a search across versions.
struct FoundFile {
  std::string Path;
  std::string FirstID;  // the oldest version holding it
  Timestamp FirstAt;
  std::string LastID;   // the newest version holding it
  Timestamp LastAt;
  int64_t Versions = 0;   // how many versions held it
  bool InNewest = false;  // the project's newest version holds it
  bool ExistsNow = false;  // in the project folder at the time of the call
};

// Two versions to compare, or a version and the project folder as it is now.
struct CompareRequest {
  std::string Project;
  std::string From;  // a snapshot ID
  std::string To;    // a snapshot ID; empty: the project folder now
  // Paths relative to the project folder ("/" separators): these files and everything below
  // these folders; empty: every file.
  std::vector<std::string> Paths;
  // Also the line differences of text files; without, only which files differ.
  bool Lines = true;
};

// What the content of a compared file was taken for.
enum class ContentKind {
  kText,
  kBinary,    // neither UTF-8 nor GB18030 text, or holding a zero byte
  kTooLarge,  // over kMaxLineDiffBytes on either side
};

struct FileDifference {
  std::string Path;
  FileChange Change = FileChange::kChanged;  // kAdded, kChanged or kDeleted
  int64_t OldSize = 0;  // kAdded: 0
  int64_t NewSize = 0;  // kDeleted: 0
  ContentKind Content = ContentKind::kText;
  TextEncoding OldEncoding = TextEncoding::kUtf8;
  TextEncoding NewEncoding = TextEncoding::kUtf8;
  std::vector<DiffHunk> Hunks;  // with CompareRequest::Lines, for text
};

struct Comparison {
  std::string From;
  std::string To;  // empty: the project folder now
  std::vector<FileDifference> Files;  // path order
};

// Larger files are compared by their digests only.
inline constexpr int64_t kMaxLineDiffBytes = 4 * 1024 * 1024;

// What the snapshot listener learns of a new automatic snapshot.
struct SnapshotNotice {
  std::string Project;
  std::string ID;
  std::string Reason;
  SnapshotSummary Summary;
};

// One project of the health report.
struct ProjectStatus {
  std::string Name;
  std::string Root;
  std::string BackupDir;
  int64_t Snapshots = 0;
  bool SourceOK = false;
  bool BackupOK = false;
  std::string LastError;
  std::vector<std::string> IncludeExt;
  std::vector<std::string> ExcludeDirs;
  bool Paused = false;
  // What the user should know that is no error, one sentence each.
  std::vector<std::string> Notes;
  ProjectHealth Health;
};

struct DoctorReport {
  std::vector<ProjectStatus> Statuses;
  // What concerns no configured project (a move whose project is gone), one sentence each.
  std::vector<std::string> Notes;
  std::string ConfigPath;
  Config Loaded;
};

struct SettingsView {
  std::string BackupRoot;
  bool MinimizeToTrayOnClose = false;
  bool StartOnBoot = false;
  bool ResumeWatchingOnLaunch = false;
  int64_t ScanIntervalSeconds = 0;
  int64_t DebounceSeconds = 0;
  // What a new project starts with.
  ProjectSettings NewProject;
  int64_t NewProjectFormat = 1;  // the repository format of a new project's backup folder

  friend bool operator==(const SettingsView&, const SettingsView&) = default;
};

struct UpdateSettingsOptions {
  std::string BackupRoot;  // blank keeps the current root
  bool MigrateBackupRoot = false;
  bool MinimizeToTrayOnClose = false;
  bool StartOnBoot = false;
  bool ResumeWatchingOnLaunch = false;
  int64_t ScanIntervalSeconds = 0;  // below 1 keeps the current value
  int64_t DebounceSeconds = 0;
  int64_t NewProjectFormat = 0;  // 1 or 2; 0 keeps the current value
};

// What to restore: a whole version, one file, only what differs, or chosen files.
enum class RestoreScope { kWhole, kOneFile, kChanges, kChosenFiles };

struct RestoreRequest {
  std::string Project;
  std::string SnapshotID;
  RestoreScope Scope = RestoreScope::kWhole;
  std::string File;                // kOneFile: the file's path in the version
  std::vector<std::string> Files;  // kChosenFiles: paths in the version, used exactly as given
  // Blank: the project folder (kOneFile: the file's own place there). Else the folder to write
  // into (kOneFile: the file to write).
  std::string Destination;
  // kWhole: also delete the files the rules select that the version lacks.
  bool DeleteExtra = false;
};

// What a restore would do, found without writing anything or taking a lock.
struct RestorePlan {
  RestoreRequest Request;
  std::string Target;       // the folder written into (kOneFile: the file)
  bool IntoProject = false;  // the target is the project folder or lies in it
  restore::Preview Preview;  // kWhole and kOneFile: full target paths
  // kWhole: how many of Preview.Overwrite already hold the version's content, judged as a
  // change restore judges (size and time as recorded, else the content); left as they are.
  int64_t Unchanged = 0;
  SnapshotChangePlan Changes;  // kChanges: relative paths to restore and delete
  std::vector<std::string> Chosen;  // kChosenFiles: the chosen files the version holds
  // The project folder holds work that its newest version lacks (only looked at when the
  // target lies in the project folder). Applying the plan with `keepFirst` stores that work as
  // a "before-restore" version first, so the restore can be undone.
  bool UnsavedWork = false;

  // A change restore into a folder that already equals the version.
  bool NothingToDo() const {
    return Request.Scope == RestoreScope::kChanges && Changes.Restore.empty() &&
           Changes.Delete.empty();
  }
};

struct RestoreOutcome {
  std::string KeptID;  // the "before-restore" version stored first; empty when none was
  restore::Preview Preview;  // kWhole and kOneFile: what was written and deleted
  SnapshotChangePlan Changes;  // kChanges: what was restored and deleted
  size_t ChosenRestored = 0;   // kChosenFiles: files restored
};

// The reason recorded for the version a restore keeps of the work it would overwrite.
inline constexpr std::string_view kBeforeRestoreReason = "before-restore";

// What verifying one project's backup folder found.
struct ProjectVerification {
  std::string Project;
  std::string BackupDir;
  VerifyReport Report;
};

}  // namespace kestrova
