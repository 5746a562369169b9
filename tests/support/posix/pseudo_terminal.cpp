/*
 * Opens a pseudo-terminal pair and has a background thread, collect, move what arrives at the
 * leader into output_ until the output ends or a stop is requested. ReadToEnd sleeps on changed_
 * until that thread sets ended_. The end comes once every follower descriptor is closed, so call
 * CloseFollower after starting the program and before ReadToEnd.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrova::testing {

PseudoTerminal::PseudoTerminal() {
  // O_NOCTTY keeps this from becoming the test process's controlling terminal, and O_CLOEXEC keeps
  // spawned programs from inheriting a descriptor that would hold the terminal open.
  leader_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (leader_ < 0 || ::grantpt(leader_) != 0 || ::unlockpt(leader_) != 0) {
    ADD_FAILURE() << "open a pseudo-terminal: " << std::strerror(errno);
    return;
  }
  const char* name = ::ptsname(leader_);
  follower_ = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (follower_ < 0) {
    ADD_FAILURE() << "open the follower side: " << std::strerror(errno);
    return;
  }
  // Output exactly as written: no carriage return added before each line feed.
  termios mode{};
  if (::tcgetattr(follower_, &mode) == 0) {
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(follower_, TCSANOW, &mode);
  }
  reader_ = std::jthread([this](std::stop_token stop) { collect(stop); });
}

PseudoTerminal::~PseudoTerminal() {
  // The reader uses leader_, so it is joined before that descriptor is closed; the 50 ms poll
  // timeout lets it notice the stop.
  reader_.request_stop();
  if (reader_.joinable()) reader_.join();
  CloseFollower();
  if (leader_ >= 0) ::close(leader_);
}

void PseudoTerminal::CloseFollower() {
  if (follower_ >= 0) ::close(follower_);
  // With -1 stored, a second call, such as the destructor's, does nothing.
  follower_ = -1;
}

void PseudoTerminal::collect(std::stop_token stop) {
  char buffer[4096];
  while (!stop.stop_requested()) {
    pollfd ready{leader_, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    // Once every follower descriptor is closed, the leader reads an end (EIO on Linux).
    const ssize_t n = ::read(leader_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    const std::lock_guard lock(mutex_);
    if (n <= 0) {
      ended_ = true;
      changed_.notify_all();
      return;
    }
    output_.append(buffer, static_cast<size_t>(n));
    changed_.notify_all();
  }
}

std::string PseudoTerminal::ReadToEnd(std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return ended_; })) {
    ADD_FAILURE() << "the terminal's output did not end";
  }
  return output_;
}

}  // namespace kestrova::testing
