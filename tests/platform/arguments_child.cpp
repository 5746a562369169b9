// A program the process tests start. "echo ARGS...": prints each argument as it arrived, in
// hexadecimal after a dot, separated by blanks. "record FILE ARGS...": writes the same to
// FILE. "exit CODE": exits with that status. "wait FILE": takes
// interrupts and terminations as a stop request, writes its process id to FILE, and exits
// with 128 plus the signal when asked to stop (1 when nothing asked within a minute).
#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace {

using namespace kestrova;

int WaitForStop(const std::string& file) {
  const platform::SignalCancellation signals;
  if (!platform::WriteFileAtomic(file, std::to_string(platform::CurrentProcessId()))) return 2;
  std::mutex mu;
  std::condition_variable wake;
  const std::stop_callback onStop(signals.Token(), [&] {
    const std::lock_guard lock(mu);
    wake.notify_all();
  });
  std::unique_lock lock(mu);
  if (!wake.wait_for(lock, std::chrono::minutes(1), [&] { return signals.Received() != 0; })) {
    return 1;
  }
  return 128 + signals.Received();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
  if (args.size() == 2 && args[0] == "exit") return std::stoi(args[1]);
  if (args.size() == 2 && args[0] == "wait") return WaitForStop(args[1]);
  const bool record = !args.empty() && args[0] == "record" && args.size() >= 2;
  if (!record && (args.empty() || args[0] != "echo")) return 2;
  std::string out;
  for (size_t i = record ? 2 : 1; i < args.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += '.';  // an empty argument shows as "." alone
    for (const unsigned char c : args[i]) out += fmt::format("{:02x}", c);
  }
  if (record) return platform::WriteFileAtomic(args[1], out) ? 0 : 2;
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
