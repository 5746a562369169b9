/*
 * Maps the first argument to one method of App and passes it the remaining arguments, plus the
 * stop token for commands that can be ended early. The service is opened once before the dispatch,
 * so the help text needs it too, while the version is answered without it. Paths that reach no
 * command method of App close the app here.
 */
#include "cli/commands.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "base/text.h"
#include "cli/app.h"
#include "platform/console.h"
#include "platform/single_instance.h"
#include "service/product.h"
#include "service/service.h"

namespace kestrova {
namespace {

constexpr std::string_view kHelpText =
    "Kestrova - local backup tool for code projects\n"
    "\n"
    "Usage:\n"
    "  kestrova run\n"
    "  kestrova add --name NAME --root PATH [--ext .go,.ts] [--exclude-dirs .git,node_modules] "
    "[--format 1|2]\n"
    "  kestrova add ... [--name-files Makefile,go.mod] [--gitignore] [--dry-run]\n"
    "  kestrova explain --project NAME PATH...\n"
    "  kestrova exclude --project NAME PATH...\n"
    "  kestrova snapshot [--project NAME] [--reason manual]\n"
    "  kestrova cleanup [--project NAME] [--keep N]\n"
    "  kestrova restore --project NAME --snapshot SNAPSHOT_ID [--file RELPATH] [--dest PATH] "
    "[--preview] [--delete]\n"
    "  kestrova snapshots [--project NAME] [--uncommitted]\n"
    "  kestrova history --project NAME PATH\n"
    "  kestrova find --project NAME PATTERN\n"
    "  kestrova diff --project NAME --snapshot SNAPSHOT_ID [--to SNAPSHOT_ID] [--name-status] "
    "[PATH...]\n"
    "  kestrova doctor [--project NAME]\n"
    "  kestrova migrate --project NAME --format 1|2\n"
    "  kestrova verify [--project NAME]\n"
    "  kestrova --version\n";

}  // namespace

Status RunCommand(const std::vector<std::string>& args, std::stop_token token) {
  platform::AttachConsole();
  // Only the command name is lower-cased, so "Snapshot" and "snapshot" are the same command while
  // names and paths in the remaining arguments keep their case. args must not be empty.
  const std::string command = ToLower(args.front());
  // Answered before anything is opened: the updater asks a downloaded release this.
  if (command == "--version") {
    fmt::print("{} {}\n", kProductName, kAppVersion);
    return Ok();
  }
  // A service that cannot be opened ends the command here, before an App exists that would have to
  // be closed.
  TRY_ASSIGN(std::unique_ptr<Service> service, Service::NewService());
  App app(std::move(service));
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "-h" || command == "help" || command == "--help") {
    std::fwrite(kHelpText.data(), 1, kHelpText.size(), stdout);
    std::fputc('\n', stdout);
    return app.Close();
  }
  if (command == "add") return app.Add(rest);
  if (command == "explain") return app.Explain(rest);
  if (command == "exclude") return app.Exclude(rest);
  if (command == "snapshot") return app.Snapshot(rest, token);
  if (command == "cleanup") return app.Cleanup(rest, token);
  if (command == "restore") return app.Restore(rest, token);
  if (command == "snapshots") return app.Snapshots(rest);
  if (command == "doctor") return app.Doctor(rest);
  if (command == "history") return app.History(rest, token);
  if (command == "find") return app.Find(rest, token);
  if (command == "diff") return app.Diff(rest, token);
  if (command == "migrate") return app.Migrate(rest, token);
  if (command == "verify") return app.Verify(rest, token);
  if (command == "run") {
    // Held in a local of this branch, so that the instance outlives the whole of app.Run.
    TRY_ASSIGN(platform::SingleInstance instance, platform::AcquireSingleInstance());
    // Another process already runs: this one closes its own app, asks for the existing main window
    // to be activated and still returns an error.
    if (!instance.acquired) {
      (void)app.Close();
      platform::ActivateWindowByTitle(kMainWindowTitle);
      return Fail("kestrova is already running");
    }
    return app.Run(token);
  }
  (void)app.Close();
  // Reports the argument as it was typed, not the lower-cased copy: "Foo" gives "unknown command:
  // Foo".
  return Fail("unknown command: " + args.front());
}

}  // namespace kestrova
