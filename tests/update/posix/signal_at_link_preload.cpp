// Loaded into the updater by tests (LD_PRELOAD): raises a termination signal inside the first
// hard link the process makes, the moment the update starts changing files next to the
// program, as a logout or a shutdown might.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> raised{false};

// Sent to the process, as kill(1) and the session manager do, not to the calling thread.
void raiseOnce() {
  if (!raised.exchange(true)) ::kill(::getpid(), SIGTERM);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("link");
  raiseOnce();
  return real(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  raiseOnce();
  return real(fromDir, from, toDir, to, flags);
}
