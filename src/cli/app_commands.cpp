// The commands add, snapshot, snapshots, cleanup, restore and doctor: flags, one Service
// operation, the printed outcome.

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/csv.h"
#include "base/text.h"
#include "cli/app.h"
#include "cli/command_progress.h"
#include "cli/flag_set.h"
#include "service/error_kinds.h"
#include "service/service.h"

namespace kestrova {

// The status of Close is dropped, so the caller sees how the command itself ended.
Status closing(App& app, Status result) {
  (void)app.Close();
  return result;
}

namespace {

// Paths are printed as they are, except that control characters are escaped: a file name
// must not be able to move the cursor or forge a line of its own.
void printPreview(const restore::Preview& preview) {
  // Prints the count even when it is zero, then one indented line per path, with the word repeated
  // so that each line can be understood alone: "overwrite: 1", then "  overwrite a.txt".
  const auto list = [](std::string_view word, const std::vector<std::string>& paths) {
    fmt::print("{}: {}\n", word, paths.size());
    for (const std::string& p : paths) fmt::print("  {} {}\n", word, EscapeControls(p));
  };
  list("overwrite", preview.Overwrite);
  list("create", preview.Create);
  list("delete", preview.Delete);
}

// Builds one set of rules from the flags, then either previews what they select or adds the
// project with them.
Status add(Service& service, const std::vector<std::string>& args) {
  FlagSet flags("add");
  flags.String("name", "", "project name");
  flags.String("root", "", "project root path");
  // The Service's defaults are joined into text to serve as the flags' defaults. A flag that is
  // left out therefore goes through the same splitting below as one that was typed.
  const ProjectSettings defaults = Service::NewProjectDefaults();
  flags.String("ext", Join(defaults.IncludeExt, ","), "comma separated extensions");
  flags.String("exclude-dirs", Join(defaults.ExcludeDirs, ","),
               "comma separated excluded directories");
  // IncludeNames is dereferenced here, so the defaults for new projects must hold a value in it.
  flags.String("name-files", Join(*defaults.IncludeNames, ","),
               "comma separated file names selected whatever their extension");
  flags.Bool("gitignore", false,
             "select what git does not ignore (any extension) when the folder is a git work tree");
  flags.String("exclude-globs", "", "comma separated excluded file globs");
  flags.Int("max-file-mb", defaults.MaxFileMB, "max file size in MB");
  flags.Bool("follow-symlinks", false, "follow symlinks");
  flags.Int("format", 0, "repository format of the backup folder (1 or 2; default: the setting)");
  flags.Bool("allow-overlap", false,
             "add a folder that is another project's, or inside or around one (backed up twice)");
  flags.Bool("dry-run", false, "show what the rules would select, and write nothing");
  TRY(flags.Parse(args));
  // A flag given with an empty value counts as missing. The check also covers --dry-run, although
  // the preview uses only the root.
  if (flags.GetString("name").empty() || flags.GetString("root").empty()) {
    return Fail("add requires --name and --root");
  }
  const auto list = [&flags](std::string_view flag) {
    const std::string& value = flags.GetString(flag);
    // An empty value means an empty list, not the defaults: giving --ext an empty text clears the
    // extensions, while leaving --ext out keeps the default ones.
    return value.empty() ? std::vector<std::string>{} : cleanStringsFromCSV(value);
  };
  // Shared by the preview and the real add, so that --dry-run shows the effect of the same rules
  // that would be stored.
  const ProjectSettings settings{.IncludeExt = list("ext"),
                                 .IncludeNames = list("name-files"),
                                 .FollowGitignore = flags.GetBool("gitignore"),
                                 .ExcludeDirs = list("exclude-dirs"),
                                 .ExcludeFileGlobs = list("exclude-globs"),
                                 .MaxFileMB = flags.GetInt("max-file-mb"),
                                 .FollowSymlinks = flags.GetBool("follow-symlinks")};
  // Returns before AddProject is reached. --format and --allow-overlap have no effect on a
  // preview.
  if (flags.GetBool("dry-run")) {
    TRY_ASSIGN(const RulesPreview preview,
               service.PreviewRules(RulesDraft{.Root = flags.GetString("root"), .Settings = settings}));
    PrintRulesPreview(preview);
    return Ok();
  }
  // Kept as a result instead of being unwrapped at once, because one kind of error gets extra
  // advice below.
  auto result = service.AddProject(AddProjectOptions{.Name = flags.GetString("name"),
                                                     .Root = flags.GetString("root"),
                                                     .Settings = settings,
                                                     .Format = flags.GetInt("format"),
                                                     .AllowOverlap = flags.GetBool("allow-overlap")});
  // The Service reports the overlap; the name of the flag that permits it belongs to the command
  // line, so it is added here.
  if (!result && result.error().Is(ErrOverlapsProject)) {
    return Fail(result.error().Message() + "; add --allow-overlap to back it up twice");
  }
  // Every other error leaves the function here with its own message.
  TRY_ASSIGN(const AddedProject added, std::move(result));
  // Warnings go to stderr, so that standard output holds just the three result lines.
  for (const std::string& warning : added.Warnings) fmt::print(stderr, "warning: {}\n", warning);
  fmt::print("project added: {}\nconfig: {}\nbackup: {}\n", added.Project.Name, added.ConfigPath,
             added.Project.BackupDir);
  return Ok();
}

// An empty --project is handed to the Service as it is. The answer is a list, and each snapshot in
// it gets its own line.
Status snapshot(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  FlagSet flags("snapshot");
  flags.String("project", "", "project name");
  flags.String("reason", "manual", "snapshot reason");
  TRY(flags.Parse(args));
  // The Service call sits in a callback because it needs the control, with its stop token and
  // progress sink, that WithCommandProgress passes in. The callback refers to `flags` in this
  // frame.
  TRY_ASSIGN(const auto snapshots,
             WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
               return service.Snapshot(flags.GetString("project"), flags.GetString("reason"),
                                       control);
             }));
  for (const Snapshot& s : snapshots) {
    fmt::print("snapshot created: project={} id={} files={} added={} changed={} deleted={}\n",
               s.ProjectName, s.ID, s.Summary.FileCount, s.Summary.AddedCount,
               s.Summary.ChangedCount, s.Summary.DeletedCount);
  }
  return Ok();
}

// "git=<branch>@<commit> uncommitted=N": the branch, or "detached", and the first digits of
// the HEAD commit ("-" before the first commit); "git=-" for a version taken without it.
std::string gitColumn(const std::optional<GitContext>& git) {
  // Both forms end in two blanks, which separate this column from the reason; the caller adds no
  // spacing of its own. Branch main at commit abcdef1234 with three changes gives
  // "git=main@abcdef1 uncommitted=3  ".
  if (!git) return "git=-  ";
  return fmt::format("git={}@{} uncommitted={}  ",
                     git->Branch.empty() ? "detached" : EscapeControls(git->Branch),
                     git->Head.empty() ? "-" : git->Head.substr(0, 7), git->Uncommitted);
}

// One line per snapshot: ID, local time, the counts, the word "pinned" for a snapshot that the
// watch's cleanups spare, how many files the version after it found lost when it was kept for
// that, where git stood when any version of the list says so, and last the reason as it was
// given: free text, so it ends the line.
void printSnapshotList(const std::vector<SnapshotSummaryView>& views) {
  if (views.empty()) fmt::print("(no snapshots)\n");
  // The git column is shown on every line or on none. One version with git data is enough to turn
  // it on, and the versions without any then show "git=-".
  const bool withGit = std::any_of(views.begin(), views.end(),
                                   [](const SnapshotSummaryView& v) { return v.Git.has_value(); });
  for (const SnapshotSummaryView& v : views) {
    // A count of zero yields an empty string, so the field disappears; a count of 12 yields
    // "kept-before-loss=12  ".
    const std::string kept =
        v.LostAfter > 0 ? fmt::format("kept-before-loss={}  ", v.LostAfter) : std::string();
    // The three optional fields bring their own trailing blanks, so leaving one out does not leave
    // a gap. The format itself puts nothing between them.
    fmt::print("{}  {}  files={} added={} changed={} deleted={}  {}{}{}reason={}\n", v.ID,
               v.CreatedAt, v.FileCount, v.AddedCount, v.ChangedCount, v.DeletedCount,
               v.Pinned ? "pinned  " : "", kept, withGit ? gitColumn(v.Git) : std::string(),
               EscapeControls(v.RecordedReason));
  }
}

// One project's list alone; without --project every project's, each behind a "[name]" line
// and apart by an empty line. Nothing is printed unless every list could be read.
Status snapshots(Service& service, const std::vector<std::string>& args) {
  FlagSet flags("snapshots");
  flags.String("project", "", "project name");
  flags.Bool("uncommitted", false, "only versions taken while git saw uncommitted changes");
  TRY(flags.Parse(args));
  // One filter serves both the single list and the lists of all projects.
  const SnapshotListFilter filter{.UncommittedOnly = flags.GetBool("uncommitted")};
  // A named project needs no heading, and an error needs no project name added, since the user
  // typed it.
  if (const std::string& name = flags.GetString("project"); !name.empty()) {
    TRY_ASSIGN(const std::vector<SnapshotSummaryView> views, service.ListSnapshots(name, filter));
    printSnapshotList(views);
    return Ok();
  }
  TRY_ASSIGN(const std::vector<ProjectConfig> projects, service.ListProjects());
  // Runs parallel to `projects`: lists[i] belongs to projects[i]. The printing loop depends on
  // this.
  std::vector<std::vector<SnapshotSummaryView>> lists;
  lists.reserve(projects.size());
  for (const ProjectConfig& project : projects) {
    // Each list goes into a new slot at the end, which keeps the two vectors in step. The
    // project's name is added to the error because the user did not say which project to read. A
    // failure returns before the first heading is printed.
    TRY_ASSIGN_WRAP(lists.emplace_back(), "list snapshots of " + project.Name,
                    service.ListSnapshots(project.Name, filter));
  }
  for (size_t i = 0; i < projects.size(); ++i) {
    // The separating line break comes before each heading but the first, so the output neither
    // starts nor ends with an empty line.
    fmt::print("{}[{}]\n", i == 0 ? "" : "\n", EscapeControls(projects[i].Name));
    printSnapshotList(lists[i]);
  }
  return Ok();
}

Status cleanup(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  FlagSet flags("cleanup");
  flags.String("project", "", "project name");
  flags.Int("keep", 0,
            "how many recent snapshots to keep; 0 means remove all snapshots and collect orphan "
            "blobs");
  TRY(flags.Parse(args));
  // Read once, so the number passed to the Service is also the one printed in the result lines.
  const int64_t keep = flags.GetInt("keep");
  TRY_ASSIGN(const auto removed,
             WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
               return service.CleanupProjects(flags.GetString("project"), keep, control);
             }));
  // Reached only when the whole operation succeeded; a failure returns above without printing any
  // of these lines.
  for (const auto& [name, count] : removed) {
    fmt::print("cleanup finished: project={} deleted_snapshots={} keep={}\n", name, count, keep);
  }
  return Ok();
}

// Works in two steps: PlanRestore finds out what would change, and ApplyRestore carries out that
// plan. A preview ends after the first step.
Status restoreCommand(Service& service, const std::vector<std::string>& args,
                      std::stop_token token) {
  FlagSet flags("restore");
  flags.String("project", "", "project name");
  flags.String("snapshot", "", "snapshot id");
  flags.String("file", "", "relative file path to restore");
  flags.String("dest", "", "restore target path");
  flags.Bool("preview", false, "preview only");
  flags.Bool("delete", false, "delete files absent from snapshot when restoring a full project");
  TRY(flags.Parse(args));
  // Only these two are required. Without --file the scope is the whole project, and --dest is
  // passed on even when it is empty.
  if (flags.GetString("project").empty() || flags.GetString("snapshot").empty()) {
    return Fail("restore requires --project and --snapshot");
  }
  const bool previewOnly = flags.GetBool("preview");
  // A copy that is used twice: it selects the scope of the request here and the form of the undo
  // command at the end.
  const std::string file = flags.GetString("file");
  const RestoreRequest request{
      .Project = flags.GetString("project"),
      .SnapshotID = flags.GetString("snapshot"),
      .Scope = file.empty() ? RestoreScope::kWhole : RestoreScope::kOneFile,
      .File = file,
      .Destination = flags.GetString("dest"),
      .DeleteExtra = flags.GetBool("delete")};
  // Declared outside the callback because the callback returns only a Status. It fills this
  // variable by reference, and the printing below reads it.
  RestoreOutcome outcome;
  TRY(WithCommandProgress(service, std::move(token), [&](const OperationControl& control) -> Status {
    // Planning and applying share one control, so a stop request can end either step and both
    // report progress to the same sink.
    TRY_ASSIGN(const RestorePlan plan, service.PlanRestore(request, control));
    if (previewOnly) {
      // Only the preview is filled in. KeptID stays empty, which also keeps the undo advice from
      // being printed.
      outcome.Preview = plan.Preview;
      return Ok();
    }
    // Work in the project folder that no version holds is kept first, so this can be undone.
    TRY_ASSIGN(outcome, service.ApplyRestore(plan, true, control));
    return Ok();
  }));
  // A failed or stopped restore has already returned above, so these lists are printed only after
  // success.
  printPreview(outcome.Preview);
  if (previewOnly) fmt::print("preview only, no files written\n");
  // An empty KeptID means no snapshot was made beforehand, so there is nothing to offer for an
  // undo.
  if (!outcome.KeptID.empty()) {
    fmt::print("kept the current files first as snapshot {}\n", outcome.KeptID);
    // Undoing a whole restore needs --delete, because files the restore created are absent from
    // the kept snapshot and would otherwise stay behind. Undoing a single file names just that
    // file. Quote keeps a name with blanks together: project "my site" is printed in quotes as one
    // argument.
    fmt::print("undo with: kestrova restore --project {} --snapshot {}{}\n",
               Quote(request.Project), outcome.KeptID,
               file.empty() ? " --delete" : " --file " + Quote(file));
  }
  return Ok();
}

// The backups' health as the watch and manual backups left it, in local time.
void printHealth(const ProjectHealth& health) {
  // A zero time stands for an event that has not happened, so it is worded as "never" instead of
  // being shown as a date in the year 1.
  const auto when = [](Timestamp t) { return t.IsZero() ? std::string("never") : localTimeText(t); };
  fmt::print("last_backup: {}\n", when(health.LastSuccess));
  // Without a recorded attempt the line is left out. Otherwise it ends in "ok" or in the error,
  // whose control characters are escaped so that it stays on one line.
  if (!health.LastAttempt.IsZero()) {
    fmt::print("last_attempt: {} reason={} {}\n", when(health.LastAttempt),
               EscapeControls(health.LastReason),
               health.Failing() ? "failed: " + EscapeControls(health.LastError) : "ok");
  }
  if (health.Failing()) fmt::print("consecutive_failures: {}\n", health.ConsecutiveFailures);
  // Each line names both sides of a loss: the snapshot that was kept from before it and the
  // snapshot in which the files were found deleted or emptied.
  for (const KeptBeforeLoss& kept : health.Kept) {
    fmt::print("kept_before_loss: {} ({} files deleted or emptied in {})\n", kept.KeptID,
               kept.Lost, kept.LossID);
  }
  for (const std::string& secret : health.PossibleSecrets) {
    fmt::print("possible_secret: {} (backups are not encrypted; leave it out with "
               "kestrova exclude)\n", EscapeControls(secret));
  }
}

// Prints the general settings first and then one block per project. An empty --project is passed
// to the Service unchanged.
Status doctor(Service& service, const std::vector<std::string>& args) {
  FlagSet flags("doctor");
  flags.String("project", "", "project name");
  TRY(flags.Parse(args));
  TRY_ASSIGN(const DoctorReport report, service.Doctor(flags.GetString("project")));
  fmt::print("config: {}\nbackup_root: {}\nprojects: {}\n", report.ConfigPath,
             report.Loaded.BackupRoot, report.Loaded.Projects.size());
  for (const std::string& note : report.Notes) fmt::print("note: {}\n", note);
  for (const ProjectStatus& status : report.Statuses) {
    // The leading line break sets each block apart from what was printed before it, including the
    // general part.
    fmt::print("\n[{}]\nroot: {}\nbackup: {}\n", status.Name, status.Root, status.BackupDir);
    fmt::print("source_dir: {}\n", status.SourceOK ? "ok" : "missing");
    fmt::print("backup_dir: {}\n", status.BackupOK ? "ok" : "missing");
    fmt::print("snapshots: {}\n", status.Snapshots);
    // Printed only when there is an error text, so a project without one has no "status" line.
    if (!status.LastError.empty()) fmt::print("status: {}\n", status.LastError);
    printHealth(status.Health);
    for (const std::string& note : status.Notes) fmt::print("note: {}\n", note);
  }
  // Missing folders and failing backups are findings in the report and do not make the command
  // fail. Only bad flags or an error from the Service's Doctor call do.
  return Ok();
}

}  // namespace

// The command is an argument of closing, so it runs to its end and prints its output before the
// Service is closed. This and the methods below dereference `service`, so the App must hold one.
Status App::Add(const std::vector<std::string>& args) { return closing(*this, add(*service, args)); }
Status App::Snapshot(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, snapshot(*service, args, std::move(token)));
}
Status App::Snapshots(const std::vector<std::string>& args) {
  return closing(*this, snapshots(*service, args));
}
Status App::Cleanup(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, cleanup(*service, args, std::move(token)));
}
Status App::Restore(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, restoreCommand(*service, args, std::move(token)));
}
Status App::Doctor(const std::vector<std::string>& args) {
  return closing(*this, doctor(*service, args));
}

}  // namespace kestrova
