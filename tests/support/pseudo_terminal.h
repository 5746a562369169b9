#pragma once
// A pseudo-terminal for tests of what a program does on a terminal: the program writes to the
// follower side and believes it writes to a terminal; the test reads the leader side, byte for
// byte (no line-feed translation), on a thread of its own so the program never blocks.

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kestrova::testing {

class PseudoTerminal {
 public:
  // Whether this system offers pseudo-terminals to tests (Windows' pseudo-consoles are not
  // descriptors a program's standard streams can take, so tests there skip).
  static bool Available();
  // Fails the test when no pseudo-terminal can be opened.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The follower side, to hand to a program as one of its standard streams.
  int Follower() const { return follower_; }
  // Closes the test's own follower descriptor, once the program has its copy: the output ends
  // when the program's copies are closed too.
  void CloseFollower();
  // Everything written up to the end of the output (or up to `timeout`).
  std::string ReadToEnd(std::chrono::seconds timeout = std::chrono::seconds(60));

 private:
  void collect(std::stop_token stop);

  int leader_ = -1;
  int follower_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;  // guarded by mutex_
  bool ended_ = false;  // guarded by mutex_
  std::jthread reader_;
};

}  // namespace kestrova::testing
