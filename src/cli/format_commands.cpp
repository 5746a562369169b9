// The commands about repository formats: migrate and verify.

#include <fmt/format.h>

#include "base/text.h"
#include "cli/app.h"
#include "cli/command_progress.h"
#include "cli/flag_set.h"

namespace kestrova {
namespace {

// Checks the flags before any progress is shown. A format of 0, the default, counts as not given;
// other numbers go on to MigrateFormat unchecked here.
Status migrate(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  FlagSet flags("migrate");
  flags.String("project", "", "project name");
  flags.Int("format", 0, "repository format to migrate to (1 or 2)");
  TRY(flags.Parse(args));
  if (flags.GetString("project").empty() || flags.GetInt("format") == 0) {
    return Fail("migrate requires --project and --format");
  }
  // The lambda borrows flags by reference, which holds because it runs before this statement ends.
  // The progress line is erased by then, so the success message starts on a clean line.
  TRY(WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
    return service.MigrateFormat(flags.GetString("project"), flags.GetInt("format"), control);
  }));
  fmt::print("project {} now holds format {}\n", flags.GetString("project"), flags.GetInt("format"));
  return Ok();
}

void printReport(const ProjectVerification& verified) {
  const VerifyReport& report = verified.Report;
  fmt::print("[{}]\nbackup: {}\nsnapshots checked: {}\nblobs checked: {}\n", verified.Project,
             verified.BackupDir, report.SnapshotsChecked, report.BlobsChecked);
  for (const DamagedList& list : report.Lists) {
    fmt::print("damaged snapshot {}: {}\n", list.SnapshotID, list.Problem);
  }
  for (const DamagedBlob& blob : report.Blobs) {
    // A damaged blob that no listed snapshot refers to is still reported, with "none readable" in
    // place of the IDs.
    fmt::print("damaged blob {}: {}; snapshots: {}\n", blob.Hash, blob.Problem,
               blob.Snapshots.empty() ? std::string("none readable") : Join(blob.Snapshots, ", "));
  }
  fmt::print("status: {}\n", report.Sound() ? "ok" : "damaged");
}

Status verify(Service& service, const std::vector<std::string>& args, std::stop_token token) {
  FlagSet flags("verify");
  flags.String("project", "", "project name");
  TRY(flags.Parse(args));
  TRY_ASSIGN(const std::vector<ProjectVerification> verified,
             WithCommandProgress(service, std::move(token), [&](const OperationControl& control) {
               return service.Verify(flags.GetString("project"), control);
             }));
  // Damage becomes an error only after each report was printed, so one damaged project does not
  // hide those after it. Two damaged projects out of three give "damage found in 2 project(s)".
  size_t damaged = 0;
  for (size_t i = 0; i < verified.size(); ++i) {
    if (i > 0) fmt::print("\n");
    printReport(verified[i]);
    if (!verified[i].Report.Sound()) ++damaged;
  }
  if (damaged > 0) return Fail(fmt::format("damage found in {} project(s)", damaged));
  return Ok();
}

}  // namespace

// The command is an argument of closing, so it has finished and printed its result before closing
// receives its status.
Status App::Migrate(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, migrate(*service, args, std::move(token)));
}
Status App::Verify(const std::vector<std::string>& args, std::stop_token token) {
  return closing(*this, verify(*service, args, std::move(token)));
}

}  // namespace kestrova
