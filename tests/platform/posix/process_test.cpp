/*
 * Checks detached starts, waiting for a process to end, and telling apart runnable programs, other
 * files and the running program itself. The detached start is observed through a shell script that
 * writes a report about itself, which the test polls for. The wait test forks a sleeper that it
 * must reap itself. The executable tests load the bytes of the test program and change single
 * header bytes, or copy and link the file, to make their candidates.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/text.h"
#include "platform/executable.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/shared_library.h"

namespace kestrova::platform {
namespace {

using std::chrono::milliseconds;

class ProcessTest : public testing::IsolatedHomeTest {
 protected:
  std::string WaitForFile(const std::string& path) const {
    // At most 500 polls of 10 ms, about five seconds; if the file is still missing, the read
    // reports it.
    for (int i = 0; i < 500 && !Exists(path); ++i) std::this_thread::sleep_for(milliseconds(10));
    return testing::ReadFileOrFail(path);
  }
  std::string Script(std::string_view name, std::string_view body) const {
    const std::string script = WriteFile(name, std::string("#!/bin/sh\n") + std::string(body));
    EXPECT_TRUE(Chmod(script, 0755).has_value());
    return script;
  }
};

// A child that only waits to be ended.
pid_t StartSleeper() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // pause returns after a handled signal, so the loop keeps the child from running on into the
    // test's code.
    for (;;) ::pause();
  }
  return pid;
}

TEST_F(ProcessTest, ADetachedProgramGetsItsArgumentsACleanSignalStateAndASessionOfItsOwn) {
  const std::string out = PathIn("report");
  // Here /proc/self is grep, which inherits its blocked and ignored signals from the script's
  // shell. Field 6 of stat is the session id, equal to the process id just for a session leader. A
  // parent other than this test shows that the program is not its direct child. The final rename
  // makes the report appear whole.
  const std::string script = Script("report.sh",
                                    "{ printf '%s\\n' \"$@\"\n"
                                    "  grep -E '^Sig(Blk|Ign):' /proc/self/status\n"
                                    "  [ \"$(awk '{print $6}' /proc/$$/stat)\" = \"$$\" ] && echo leader\n"
                                    "  [ \"$PPID\" != \"" + std::to_string(::getpid()) + "\" ] && echo adopted\n"
                                    "} > \"$HOME/report.tmp\"\n"
                                    "mv \"$HOME/report.tmp\" \"$HOME/report\"\n");
  // What a process with interrupt handling passes on unless the start cleans it.
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  struct sigaction ignore {}, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &oldPipe), 0);
  // The literal $HOME must arrive unexpanded. The signal state is put back before the result is
  // asserted, so a failed start does not leave later tests with blocked signals.
  const Status started = StartDetached({script, "one two", "$HOME"});
  ::sigaction(SIGHUP, &oldPipe, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(started.has_value()) << started.error().Message();

  const std::string report = WaitForFile(out);
  EXPECT_TRUE(report.starts_with("one two\n$HOME\nSigBlk:\t0000000000000000\n")) << report;
  EXPECT_TRUE(report.ends_with("leader\nadopted\n")) << report;
  // Signals 1 to 31; the C library keeps two of its own above them ignored in every child.
  const size_t ignored = report.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos) << report;
  // The label with its tab is 8 characters long, and 16 hex digits follow. Signal n is bit n - 1,
  // so an inherited SIGHUP, signal 1, would show as bit 0.
  const uint64_t mask = std::stoull(report.substr(ignored + 8, 16), nullptr, 16);
  EXPECT_EQ(mask & 0x7fffffffu, 0u) << report;
}

TEST(WaitForProcessExit, WaitsUntilTheProcessEndsOrTheLimitPasses) {
  const pid_t sleeper = StartSleeper();
  ASSERT_GT(sleeper, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForProcessExit(sleeper, milliseconds(150)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));

  // The kill comes from another thread so that it can arrive while the wait below is under way.
  std::jthread ender([sleeper] { ::kill(sleeper, SIGKILL); });
  // Ended but not yet reaped by its parent counts as ended.
  EXPECT_TRUE(WaitForProcessExit(sleeper, std::chrono::seconds(30)));
  ender.join();
  int status = 0;
  // Reaping removes the process entry, so the next wait asks about a pid that no longer exists.
  ASSERT_EQ(::waitpid(sleeper, &status, 0), sleeper);
  EXPECT_TRUE(WaitForProcessExit(sleeper, std::chrono::seconds(30)));  // gone altogether
  EXPECT_TRUE(WaitForProcessExit(0, std::chrono::seconds(30)));
}

class ExecutableKindTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can index into bytes_
    // without checking it.
    IsolatedHomeTest::SetUp();
    auto self = ExecutablePath();
    ASSERT_TRUE(self.has_value());
    self_ = *self;
    auto bytes = ReadFile(self_);
    ASSERT_TRUE(bytes.has_value());
    bytes_ = *bytes;
  }
  std::string self_;
  std::string bytes_;
};

TEST_F(ExecutableKindTest, OnlyAProgramForThisProcessorQualifies) {
  EXPECT_TRUE(CheckSameExecutableKind(self_, self_).has_value());
  // Another position-independent program qualifies; a library has no loader to run it.
  EXPECT_TRUE(CheckSameExecutableKind("/bin/true", self_).has_value());
  const std::string sharedLibrary = testing::LoadedSharedLibrary();
  const Status checked = CheckSameExecutableKind(sharedLibrary, self_);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().Message(),
            "not an executable program (a shared library): " + sharedLibrary);

  std::string otherMachine = bytes_;
  // XOR with a nonzero value is sure to change the byte: 0x3e, for x86-64, becomes 0x41.
  otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7f);  // e_machine
  std::string library = bytes_;
  library[16] = 1;  // e_type ET_REL: an object file, not a program
  struct Case {
    std::string content;
    std::string message;
  };
  // The ELF literal is in two parts because the E would otherwise be read as a further digit of
  // the hex escape. It holds the magic alone, with no header behind it.
  const Case cases[] = {
      {"#!/bin/sh\necho hi\n", "not an executable program"},
      {"\x7f" "ELF", "not an executable program"},
      {"", "not an executable program"},
      {library, "not an executable program"},
      {otherMachine, "not a program for this system"},
  };
  for (const Case& c : cases) {
    const std::string file = WriteFile("candidate", c.content);
    const Status checked = CheckSameExecutableKind(file, self_);
    ASSERT_FALSE(checked.has_value()) << c.message;
    EXPECT_EQ(checked.error().Message(), c.message + ": " + file);
  }
}

TEST_F(ExecutableKindTest, TheRunningProgramIsKnownByItsFileNotItsPath) {
  // Same bytes but a file of its own: comparing contents would wrongly take the copy for the
  // running program.
  const std::string copy = WriteFile("copy", bytes_);
  ASSERT_EQ(::symlink(self_.c_str(), PathIn("link").c_str()), 0);
  const struct {
    std::string path;
    bool running;
  } cases[] = {
      {self_, true},
      {PathIn("link"), true},
      {copy, false},
      {PathIn("missing"), false},
  };
  // A missing file must give a plain false, not an error, so has_value is asserted for it too.
  for (const auto& c : cases) {
    auto running = IsRunningExecutable(c.path);
    ASSERT_TRUE(running.has_value()) << c.path;
    EXPECT_EQ(*running, c.running) << c.path;
  }
}

}  // namespace
}  // namespace kestrova::platform
