/*
 * Blocks SIGINT and SIGTERM and lets a dedicated thread read them from a signalfd, turning them
 * into a stop request. The destructor wakes that thread through an eventfd and joins it before it
 * closes the descriptors and restores the earlier mask.
 */
#include "platform/signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace kestrova::platform {

struct SignalCancellation::State {
  sigset_t previousMask;
  int signalFd = -1;
  int wakeFd = -1;  // written on destruction to end the waiting thread
  std::thread waiter;
  std::atomic<int> received{0};
};

int SignalCancellation::Received() const { return state_->received.load(); }

SignalCancellation::SignalCancellation() : state_(std::make_unique<State>()) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A blocked signal stays pending for the signalfd to read instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, &state_->previousMask);
  state_->signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
  state_->wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (state_->signalFd < 0 || state_->wakeFd < 0) return;  // signals then stay pending
  // The raw State pointer stays valid because the destructor joins the thread before State is
  // freed. The copied source shares its stop state with source_.
  state_->waiter = std::thread([state = state_.get(), source = source_]() mutable {
    pollfd fds[2] = {{state->signalFd, POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      if (fds[0].revents != 0) {
        signalfd_siginfo info;
        if (::read(state->signalFd, &info, sizeof info) == sizeof info) {
          int none = 0;
          // Keeps the first signal: after SIGINT has stored 2, a later SIGTERM no longer finds 0
          // and changes nothing.
          state->received.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
          source.request_stop();
        }
      }
    }
  });
}

SignalCancellation::~SignalCancellation() {
  if (state_->waiter.joinable()) {
    const uint64_t one = 1;
    (void)!::write(state_->wakeFd, &one, sizeof one);
    state_->waiter.join();
  }
  if (state_->signalFd >= 0) ::close(state_->signalFd);
  if (state_->wakeFd >= 0) ::close(state_->wakeFd);
  pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

}  // namespace kestrova::platform
