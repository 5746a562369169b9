// The desktop mode as the executable runs it: a second start brings the running window
// forward, `run` is refused beside it, no display is a clear error, and a termination
// signal ends the window the way its exit does.
#include <csignal>
#include <thread>

#include "platform/single_instance.h"
#include "support/run_binary.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

using DesktopEntryTest = WindowTest;

TEST_F(DesktopEntryTest, SecondStartShowsTheRunningWindowOverTheSocket) {
  auto held = platform::AcquireSingleInstance();  // as the entry does before the window
  ASSERT_TRUE(held.has_value() && held->acquired);
  StartWindow(/*startHidden=*/true, /*tray=*/true, /*listen=*/true);
  ASSERT_FALSE(window->isVisible());

  // In-process first: the request is answered once the window is shown.
  bool shown = false;
  std::thread second([&shown] { shown = platform::ActivateWindowByTitle("Zerrin自动备份工具"); });
  EXPECT_TRUE(WaitFor([&] { return window->isVisible(); }));
  second.join();
  EXPECT_TRUE(shown);

  // Then the executable: the desktop start exits 0 quietly, `run` is refused.
  window->hideToTray(false);
  StartedProgram desktop(KESTROVA_BIN, {});
  EXPECT_TRUE(WaitFor([&] { return window->isVisible(); }));
  const ProcessOutput desktopOut = desktop.Wait();
  EXPECT_EQ(desktopOut.exitCode, 0);
  EXPECT_EQ(desktopOut.err, "");

  window->hideToTray(false);
  StartedProgram run(KESTROVA_BIN, {"run"});
  EXPECT_TRUE(WaitFor([&] { return window->isVisible(); }));  // `run` also asks for the window
  const ProcessOutput runOut = run.Wait();
  EXPECT_EQ(runOut.exitCode, 1);
  EXPECT_EQ(runOut.err, "error: kestrova is already running\n");
}

TEST_F(DesktopEntryTest, NoInstanceListeningMeansNoWindowShown) {
  EXPECT_FALSE(platform::ActivateWindowByTitle("Zerrin自动备份工具"));
}

TEST_F(DesktopEntryTest, NoDisplayIsOneClearLine) {
  const ProcessOutput out =
      RunKestrova({}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.err,
            "error: no graphical display available; run a command instead (kestrova help)\n");
  // A display that nobody serves is no display either.
  const ProcessOutput dead = RunKestrova({"tray"}, {"DISPLAY=:93", "QT_QPA_PLATFORM="});
  EXPECT_EQ(dead.exitCode, 1);
  EXPECT_EQ(dead.err, out.err);
}

TEST_F(DesktopEntryTest, TerminationSignalEndsTheDesktopLikeExit) {
  StartedProgram desktop(KESTROVA_BIN, {"tray"}, {"QT_QPA_PLATFORM=offscreen"});
  // Up once the instance answers on its socket.
  ASSERT_TRUE(WaitFor([] { return platform::ActivateWindowByTitle("Zerrin自动备份工具"); }));
  desktop.Signal(SIGTERM);
  const ProcessOutput out = desktop.Wait();
  EXPECT_EQ(out.exitCode, 0) << out.err;
  EXPECT_FALSE(platform::Exists(platform::ActivationSocketPath()));
}

}  // namespace
}  // namespace kestrova::testing
