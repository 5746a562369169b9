// The commands about a project's rules: explain and exclude, and the rules preview of
// add --dry-run.

#include <fmt/format.h>

#include <cstdio>

#include "base/byte_size.h"
#include "base/text.h"
#include "cli/app.h"
#include "cli/flag_set.h"
#include "platform/file.h"

namespace kestrova {
namespace {

// What a reader calls the group: the extension, or the folder's name for folders not entered.
std::string groupLabel(const RulesPreview::Group& group) {
  // Folders above zero marks a group of folders, and Key is then a folder's name: Folders 3 with
  // Key "build" gives "folder build". With Folders at 0, an empty Key stands for files without an
  // extension. Keys pass through EscapeControls because they go straight to the terminal.
  if (group.Folders > 0) return "folder " + EscapeControls(group.Key);
  return group.Key.empty() ? std::string("(no extension)") : EscapeControls(group.Key);
}

// Only kPattern draws on Detail, to show which pattern matched. A reason without a case of its own
// prints as plain "excluded", so a new SelectionReason needs a line here to be told apart.
std::string groupReason(const RulesPreview::Group& group) {
  switch (group.Reason) {
    case SelectionReason::kExcludedFolder: return "excluded folder";
    case SelectionReason::kBackupFolder: return "backup or program folder";
    case SelectionReason::kPattern: return "pattern " + EscapeControls(group.Detail);
    case SelectionReason::kExtensionNotSelected: return "extension not selected";
    case SelectionReason::kGitIgnored: return "ignored by git";
    case SelectionReason::kTooLarge: return "larger than the size limit";
    case SelectionReason::kLinkNotFollowed: return "symbolic link, not followed";
    case SelectionReason::kLinkLeadsNowhere: return "symbolic link to no regular file";
    case SelectionReason::kSpecialFile: return "not a regular file";
    case SelectionReason::kInvalidName: return "name not UTF-8";
    default: return "excluded";
  }
}

// The paths after the flags, each relative to the project folder as ProjectPath resolves it
// from the working folder.
Result<std::vector<std::string>> projectPaths(Service& service, const FlagSet& flags,
                                              std::string_view command) {
  // An empty --project counts as missing, since the flag's default is the empty string too. The
  // check comes first, so the service isn't asked anything for an incomplete command line.
  if (flags.GetString("project").empty() || flags.Rest().empty()) {
    return Fail(fmt::format("{} requires --project and at least one PATH", command));
  }
  // A working folder that can't be read doesn't end the command here; ProjectPath is handed an
  // empty string instead.
  const std::string cwd = platform::CurrentDir().value_or(std::string());
  std::vector<std::string> paths;
  for (const std::string& given : flags.Rest()) {
    // The first path that fails to resolve ends the command, so exclude adds no pattern for the
    // paths before it either.
    TRY_ASSIGN(paths.emplace_back(), service.ProjectPath(flags.GetString("project"), given, cwd));
  }
  return paths;
}

// Prints one line for each answer, then fails if one of them has no Decision. With three answers
// and the second undecided, all three lines appear, the second as "error: ...", and the command
// still returns a failure.
Status explain(Service& service, const std::vector<std::string>& args) {
  FlagSet flags("explain");
  flags.String("project", "", "project name");
  TRY(flags.Parse(args));
  TRY_ASSIGN(const std::vector<std::string> paths, projectPaths(service, flags, "explain"));
  TRY_ASSIGN(const std::vector<PathExplanation> answers,
             service.ExplainPaths(flags.GetString("project"), paths));
  bool allDecided = true;
  for (const PathExplanation& answer : answers) {
    allDecided = allDecided && answer.Decision.has_value();
    fmt::print("{}: {}\n", EscapeControls(answer.Path),
               answer.Decision ? answer.Description : "error: " + answer.Description);
  }
  if (!allDecided) return Fail("some paths could not be explained");
  return Ok();
}

// The whole list goes to ExcludeFiles in one call, after every path has been resolved. What is
// printed is the patterns it reports as added, which may be fewer than the paths given.
Status exclude(Service& service, const std::vector<std::string>& args) {
  FlagSet flags("exclude");
  flags.String("project", "", "project name");
  TRY(flags.Parse(args));
  TRY_ASSIGN(const std::vector<std::string> paths, projectPaths(service, flags, "exclude"));
  TRY_ASSIGN(const std::vector<std::string> added,
             service.ExcludeFiles(flags.GetString("project"), paths));
  if (added.empty()) fmt::print("nothing to add: every path is excluded by a pattern already\n");
  for (const std::string& pattern : added) {
    fmt::print("excluded file pattern added: {}\n", EscapeControls(pattern));
  }
  return Ok();
}

}  // namespace

// Prints the groups and files in the order the preview holds them; nothing is sorted here, so the
// "largest" headings rely on whoever filled the lists. A heading is left out when its list is
// empty.
void PrintRulesPreview(const RulesPreview& preview) {
  fmt::print("rules preview (nothing was written)\n");
  if (preview.FollowsGit) fmt::print("selection: what git does not ignore\n");
  fmt::print("selected: {} files, {}\n", preview.SelectedFiles, formatBytes(preview.SelectedBytes));
  fmt::print("skipped: {} files, {}; {} folders not entered\n", preview.SkippedFiles,
             formatBytes(preview.SkippedBytes), preview.SkippedFolders);
  if (!preview.SkippedGroups.empty()) fmt::print("largest skipped groups:\n");
  for (const RulesPreview::Group& group : preview.SkippedGroups) {
    // This is the same test as in groupLabel, so label and counts agree. Folder groups show no
    // size, as their contents were not entered.
    if (group.Folders > 0) {
      fmt::print("  {:<16} {} folders, not entered  ({})\n", groupLabel(group), group.Folders,
                 groupReason(group));
    } else {
      // The label is padded to 16 columns but not cut: "(no extension)" has 14 characters and gets
      // two spaces, while a longer label pushes the rest of its line to the right.
      fmt::print("  {:<16} {} files, {}  ({})\n", groupLabel(group), group.Files,
                 formatBytes(group.Bytes), groupReason(group));
    }
  }
  if (!preview.LargestSelected.empty()) fmt::print("largest selected files:\n");
  for (const RulesPreview::File& file : preview.LargestSelected) {
    fmt::print("  {:>10}  {}\n", formatBytes(file.Size), EscapeControls(file.RelPath));
  }
  if (!preview.PossibleSecrets.empty()) {
    fmt::print("possible secrets (backups are not encrypted):\n");
    for (const std::string& secret : preview.PossibleSecrets) {
      fmt::print("  {}\n", EscapeControls(secret));
    }
  }
}

Status App::Explain(const std::vector<std::string>& args) {
  // The command's work and printing are done before closing is entered, because the resulting
  // Status is its argument. The service is dereferenced here, so it must be set by then.
  return closing(*this, explain(*service, args));
}
Status App::Exclude(const std::vector<std::string>& args) {
  return closing(*this, exclude(*service, args));
}

}  // namespace kestrova
