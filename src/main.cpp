// Process entry: chooses the mode from the arguments and hands over to the command line, the
// desktop interface or the update modes.
#include <cstdio>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli/commands.h"
#include "gui/desktop.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "service/product.h"
#include "service/service.h"
#include "update/update_modes.h"

namespace kestrova {
namespace {

Status RunDesktopMode(bool startHidden, std::stop_token exitRequest) {
  TRY_ASSIGN(platform::SingleInstance instance, platform::AcquireSingleInstance());
  if (!instance.acquired) {
    platform::ActivateWindowByTitle(kMainWindowTitle);
    return Ok();
  }
  platform::HideConsoleWindow();
  TRY_ASSIGN(std::unique_ptr<Service> service, Service::NewService());
  Status result = RunDesktop(*service, startHidden, std::move(exitRequest));
  (void)service->Close();
  return result;
}

// `signals` turns interrupt and termination into a stop request; `stopSignal` is the signal
// that ended a command early, or 0.
Status RunModes(std::vector<std::string> args, const platform::SignalCancellation& signals,
                int& stopSignal) {
  platform::FreeConsoleWindow();
  if (!args.empty()) {
    const std::string mode = ToLower(args.front());
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (mode == "update") return RunUpdateMode(rest);
    if (mode == "updated") {
      TRY(RunUpdatedMode(rest));
      args.clear();  // the updated program opens its window, not hidden
    }
  }
  if (args.empty() || (args.size() == 1 && EqualFold(args.front(), "tray"))) {
    return RunDesktopMode(!args.empty(), signals.Token());
  }
  platform::AttachConsole();  // the command line writes to the starting shell's console
  Status result = RunCommand(args, signals.Token());
  stopSignal = signals.Received();
  return result;
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) {
  // First of all, before any thread starts or any file is written: an interrupt or termination
  // then asks the work to stop at a safe point instead of killing it half-way (an update's
  // swap included).
  const kestrova::platform::SignalCancellation signals;
  int stopSignal = 0;
  const kestrova::Status status = kestrova::RunModes(
      kestrova::platform::Utf8Arguments(argc, argv), signals, stopSignal);
  std::fflush(stdout);
  if (status) return 0;
  if (stopSignal != 0) {
    // Stopped by the user: the operation says what it did; the status follows the shell's
    // convention for a signal (130 for an interrupt).
    fmt::print(stderr, "interrupted: {}\n", status.error().Message());
    return 128 + stopSignal;
  }
  fmt::print(stderr, "error: {}\n", status.error().Message());
  return 1;
}
