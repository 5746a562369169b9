#pragma once
// Interrupt and termination signals as a cancellation token.

#include <memory>
#include <stop_token>

namespace kestrova::platform {

// While alive, an interrupt or termination signal requests a stop on `Token()` instead of
// ending the process. Create it before starting other threads, so they inherit the mask.
class SignalCancellation {
 public:
  SignalCancellation();
  ~SignalCancellation();
  SignalCancellation(const SignalCancellation&) = delete;
  SignalCancellation& operator=(const SignalCancellation&) = delete;

  std::stop_token Token() const { return source_.get_token(); }
  // The first signal received (SIGINT or SIGTERM), or 0.
  int Received() const;

 private:
  struct State;
  std::stop_source source_;
  std::unique_ptr<State> state_;
};

}  // namespace kestrova::platform
