#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace kestrova::platform {
namespace {

// Windows delivers Ctrl+C and Ctrl+Break, and the closing of the console window, the user's
// logoff and the shutdown, to a handler on a thread of its own. Ctrl+C counts as an interrupt
// (SIGINT); the others as a termination (SIGTERM): Ctrl+Break is also what one program sends
// another to ask it to end (ChildProcess::Terminate). After the handler returns from a close,
// logoff or shutdown, the system ends the process; the handler therefore holds on until the
// cancellation is destroyed (the work has stopped at its safe point) or the system's own grace
// time runs out.
struct Installed {
  explicit Installed(std::stop_source stop)
      : source(std::move(stop)), finished(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Installed() {
    if (finished != nullptr) CloseHandle(finished);
  }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

  std::stop_source source;
  std::atomic<int> received{0};
  HANDLE finished;  // manual-reset event, set when the cancellation is destroyed
};

std::mutex activeMutex;
std::shared_ptr<Installed> active;  // the one the handler serves

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  std::shared_ptr<Installed> installed;
  {
    const std::lock_guard lock(activeMutex);
    installed = active;
  }
  if (!installed) return FALSE;  // the default: the process ends
  int none = 0;
  installed->received.compare_exchange_strong(none, signal);
  installed->source.request_stop();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && installed->finished != nullptr) {
    WaitForSingleObject(installed->finished, INFINITE);
  }
  return TRUE;
}

}  // namespace

struct SignalCancellation::State {
  std::shared_ptr<Installed> installed;
};

int SignalCancellation::Received() const { return state_->installed->received.load(); }

SignalCancellation::SignalCancellation() : state_(std::make_unique<State>()) {
  state_->installed = std::make_shared<Installed>(source_);
  {
    const std::lock_guard lock(activeMutex);
    active = state_->installed;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

SignalCancellation::~SignalCancellation() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  {
    const std::lock_guard lock(activeMutex);
    if (active == state_->installed) active.reset();
  }
  // A handler waiting for the end may now let the system end the process.
  if (state_->installed->finished != nullptr) SetEvent(state_->installed->finished);
}

}  // namespace kestrova::platform
