/*
 * Keeps one sink behind a mutex and hands each notice to it on the caller's thread.
 */
#include "base/diagnostics.h"

#include <mutex>

namespace kestrova {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

}  // namespace

void SetDiagnosticSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void Diagnostic(std::string_view line) {
  std::function<void(std::string_view)> sink;
  {
    // Only the copy is made under the lock: a sink that itself calls Diagnostic would otherwise
    // deadlock.
    std::lock_guard lock(SinkMutex());
    sink = Sink();
  }
  if (sink) sink(line);
}

}  // namespace kestrova
