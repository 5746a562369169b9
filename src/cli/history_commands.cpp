// The commands about the versions of files: history, find and diff.

#include <fmt/format.h>

#include <cstdio>

#include "base/text.h"
#include "cli/app.h"
#include "cli/command_progress.h"
#include "cli/diff_output.h"
#include "cli/flag_set.h"
#include "platform/console.h"
#include "platform/file.h"
#include "service/error_kinds.h"
#include "service/service.h"

namespace kestrova {
namespace {

std::string_view changeWord(FileChange change) {
  switch (change) {
    case FileChange::kAdded: return "added";
    case FileChange::kChanged: return "changed";
    case FileChange::kDeleted: return "deleted";
    case FileChange::kRecreated: return "recreated";
  }
  return "changed";
}

// A path from the command line as the versions hold it: relative to the project folder, or
// to the current folder when that lies in it, or absolute inside it.
Result<std::string> projectPathOf(Service& service, std::string_view project,
                                  std::string_view path) {
  const auto current = platform::CurrentDir();
  return service.ProjectPath(project, path, current ? *current : std::string());
}

struct ProjectArgument {
  std::string project;
  std::string argument;
};

// The --project flag and the one argument after the flags of `command`; `what` names that
// argument in its errors.
Result<ProjectArgument> projectAndArgument(const std::vector<std::string>& args,
                                           std::string_view command, std::string_view what) {
  FlagSet flags{std::string(command)};
  flags.String("project", "", "project name");
  TRY(flags.Parse(args));
  if (flags.GetString("project").empty() || flags.Rest().empty()) {
    return Fail(fmt::format("{} requires --project and {}", command, what));
  }
  if (flags.Rest().size() > 1) return Fail(fmt::format("{} takes only {}", command, what));
  return ProjectArgument{flags.GetString("project"), flags.Rest().front()};
}

// Newest first, one line per version in which the file's content changed; the reason, free
// text, ends the line.
Status history(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  TRY_ASSIGN(const ProjectArgument given, projectAndArgument(args, "history", "a file path"));
  const std::string& project = given.project;
  TRY_ASSIGN(const std::string path, projectPathOf(service, project, given.argument));
  TRY_ASSIGN(const FileHistory found,
             WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
               return service.History(project, path, control);
             }));
  if (found.Versions.empty()) {
    return Fail(Error::Of(ErrNotFound, fmt::format("no snapshot of project {} holds {}",
                                                   Quote(project), Quote(path))));
  }
  fmt::print("{} ({})\n", EscapeControls(found.Path),
             found.ExistsNow ? "in the project folder now" : "not in the project folder now");
  for (const FileVersion& v : found.Versions) {
    fmt::print("{}  {}  {:<9}  size={}  {}  reason={}\n", v.SnapshotID, localTimeText(v.CreatedAt),
               changeWord(v.Change), v.Size, v.Hash.empty() ? std::string(12, '-') : v.Hash.substr(0, 12),
               EscapeControls(v.Reason));
  }
  return Ok();
}

// One line per path any version held: whether the folder holds it now, the first and last
// version that held it, how many did, and the path, which ends the line.
Status find(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  TRY_ASSIGN(const ProjectArgument given,
             projectAndArgument(args, "find", "a pattern (part of a path, or a quoted glob)"));
  const std::string& project = given.project;
  TRY_ASSIGN(const std::vector<FoundFile> found,
             WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
               return service.FindFiles(project, given.argument, control);
             }));
  if (found.empty()) fmt::print("(no version holds a matching path)\n");
  for (const FoundFile& f : found) {
    fmt::print("{:<7}  first={}  last={}  versions={}  {}\n", f.ExistsNow ? "present" : "deleted",
               f.FirstID, f.LastID, f.Versions, EscapeControls(f.Path));
  }
  return Ok();
}

Status diff(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  FlagSet flags("diff");
  flags.String("project", "", "project name");
  flags.String("snapshot", "", "the snapshot compared from");
  flags.String("to", "", "the snapshot compared to (default: the project folder now)");
  flags.Bool("name-status", false, "only the files that differ, with their sizes");
  TRY(flags.Parse(args));
  const std::string& project = flags.GetString("project");
  if (project.empty() || flags.GetString("snapshot").empty()) {
    return Fail("diff requires --project and --snapshot");
  }
  CompareRequest request{.Project = project,
                         .From = flags.GetString("snapshot"),
                         .To = flags.GetString("to"),
                         .Lines = !flags.GetBool("name-status")};
  for (const std::string& path : flags.Rest()) {
    TRY_ASSIGN(request.Paths.emplace_back(), projectPathOf(service, project, path));
  }
  TRY_ASSIGN(const Comparison comparison,
             WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
               return service.Compare(request, control);
             }));
  const bool colour = platform::IsTerminal(stdout);
  for (const FileDifference& difference : comparison.Files) {
    const std::string text =
        request.Lines ? FormatFileDiff(difference, colour) : FormatNameStatus(difference);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return Ok();
}

}  // namespace

Status App::History(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, history(*service, args, std::move(token)));
}
Status App::Find(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, find(*service, args, std::move(token)));
}
Status App::Diff(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, diff(*service, args, std::move(token)));
}

}  // namespace kestrova
