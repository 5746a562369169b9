/*
 * Replaces a copy of the built program in a temporary app folder with a release fetched from a
 * local HTTP server, and judges the result mostly by what is left on disk. Some tests call the
 * update mode inside the test process, where recorders catch its notices and opened pages; others
 * run updater copies as processes of their own, and one goes through the whole hand-over. The
 * program started after a swap is detached and finishes in its own time, so tests poll for its
 * effects and the fixture waits for it to end before it gives up the home.
 */
#include "update/update_modes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <signal.h>
#include <thread>

#include "platform/path.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "service/update_launch.h"
#include "support/http_test_server.h"
#include "support/isolated_home.h"
#include "support/recorder.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"
#include "support/shared_library.h"
#include "update/release_install.h"

namespace kestrova {
namespace {

using testing::HttpTestServer;
using testing::ReadFileOrFail;
using Notice = std::pair<std::string, std::string>;

// Only recorded and compared: the openURL callback of the fixture opens nothing.
constexpr std::string_view kDownloadPage = "https://maker.example/download";
// The last element is also the name of the file in the download folder, which the test with a
// leftover download relies on.
constexpr std::string_view kReleasePath = "/files/kestrova-1.0.4";

std::string Sha256Of(std::string_view data) {
  auto hasher = Sha256::Create();
  EXPECT_TRUE(hasher.has_value());
  EXPECT_TRUE(hasher->Update(data).has_value());
  auto hex = hasher->FinalHex();
  return hex ? *hex : std::string();
}

// The identifier of a process that has already ended.
int EndedProcessId() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and buffered output that the child has copied from the test
  // process.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child has been reaped by now, so not even a zombie keeps the identifier in use.
  return pid;
}

// An inode stays the same through a rename or a hard link, so it tells the original program file
// from another one at the same path. A failed stat fails the test and gives 0.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// Records every file that appears at a path, by inode, until destroyed: a file that is there
// only for a moment is seen too.
class PathWatch {
 public:
  explicit PathWatch(std::string path)
      : path_(std::move(path)), thread_([this] {
          // Looks about once a millisecond; a path that does not exist at that moment adds
          // nothing, and a file seen again is kept once.
          while (!stop_) {
            struct stat st {};
            if (::stat(path_.c_str(), &st) == 0) seen_.insert(st.st_ino);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  // Stops watching and returns what was seen.
  std::set<ino_t> Seen() {
    // The set has no lock, so it may be read only after the thread has been joined. A second call
    // finds nothing to join and returns the same set.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }
  // Destroying a thread that is still joinable would end the whole test program, so the join must
  // happen here if no one asked for the result.
  ~PathWatch() { (void)Seen(); }

 private:
  std::string path_;
  std::atomic<bool> stop_ = false;
  std::set<ino_t> seen_;
  // Must stay the last member: the thread starts in the constructor and uses the path, the flag
  // and the set at once, so they have to be built before it.
  std::thread thread_;
};

// A copy of the built program in a temporary folder stands in for the installed one; the
// release is the same program with a marker appended, so it runs and can be told apart.
class UpdateModeTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    program_ = ReadFileOrFail(KESTROVA_BIN);
    release_ = program_ + "\nrelease 1.0.4\n";
    old_ = WriteFile("app/kestrova", program_);
    // A mode unlike the 0755 of the updater copies, so the first test can see that the release
    // takes over the mode of the program it replaces.
    ASSERT_TRUE(platform::Chmod(old_, 0750).has_value());
    updater_ = updaterPath(old_);
    WriteFile("app/kestrova_update", program_);  // what the hand-over copies
    // The replaced program opens no window here: its desktop start fails without a display.
    display_.emplace("DISPLAY", std::nullopt);
    // Cleared along with DISPLAY, since either variable could give the program a desktop to open a
    // window on.
    wayland_.emplace("WAYLAND_DISPLAY", std::nullopt);
  }
  void TearDown() override {
    // The replaced program, started detached, may still be starting up in this home.
    EXPECT_TRUE(WaitUntilNothingRuns(old_));
    display_.reset();
    wayland_.reset();
    // Comes last, once no process uses the home any more and the display variables have been let
    // go.
    IsolatedHomeTest::TearDown();
  }

  // The callbacks hold a pointer to the fixture, so the returned value must not outlive it. They
  // replace the message window and the browser with recorders, and opening a page reports success.
  UpdateModeUi Ui() {
    return UpdateModeUi{
        .showFailure = [this](std::string_view caption,
                              std::string_view text) { notices_.Add({std::string(caption), std::string(text)}); },
        .openURL = [this](const std::string& url) -> Status {
          opened_.Add(url);
          return Ok();
        },
        .downloadPage = std::string(kDownloadPage)};
  }
  std::string ReleaseURL() const { return server_.BaseURL() + std::string(kReleasePath); }
  // A finished update removes this folder, and a refused release must leave no file in it.
  std::string DownloadFolder() const { return PathIn("app/download"); }

  Status RunUpdate(const std::string& url, const std::string& sha256 = "") {
    // Runs inside the test process, which makes the returned error and the recorders available.
    // The process to wait for has already ended, so the update has no reason to hold back.
    return RunUpdateMode({url, old_, updater_, std::to_string(EndedProcessId()), sha256}, Ui(),
                         limits_);
  }

  // Starts a copy of the old program at `relative` as an updater of the old program.
  std::unique_ptr<testing::StartedProgram> StartUpdater(std::string_view relative,
                                                        const std::vector<std::string>& env = {}) {
    // Each updater running at the same time needs a file name of its own, because the system
    // refuses to write to a program file that is being executed.
    const std::string copy = WriteFile(relative, program_);
    EXPECT_TRUE(platform::Chmod(copy, 0755).has_value());
    // Takes the same arguments as RunUpdate after the mode's name, but without a digest. The copy
    // is named as the updater, so it is the file to be cleaned up afterwards.
    return std::make_unique<testing::StartedProgram>(
        copy,
        std::vector<std::string>{"update", ReleaseURL(), old_, copy,
                                 std::to_string(EndedProcessId())},
        env);
  }

  // The updated mode removes the updater copy once the new program runs.
  bool WaitForUpdaterRemoved() const {
    // The removal happens in another process that the test cannot join, so it is polled. It
    // returns true at once if no copy is there, and proves a removal only when one existed before.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (platform::Exists(updater_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Whether no process runs the program file at `program` any more, within a minute.
  static bool WaitUntilNothingRuns(const std::string& program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      bool running = false;
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::error_code linkError;
        // Entries that are no process, or one that has ended or may not be read, give an empty
        // path and count as not running. The system appends a note to the path of a deleted file,
        // so a process running one does not match either.
        running |= std::filesystem::read_symlink(entry.path() / "exe", linkError) == program;
      }
      if (!running) return true;
      // Checked after the scan, so the processes are looked at least once however late it is.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void ExpectOldProgramUntouched() const {
    EXPECT_EQ(ReadFileOrFail(old_), program_);
    // A swap keeps the replaced program under this name, so its absence shows that no half-done
    // swap was left behind.
    EXPECT_FALSE(platform::Exists(previousExecutablePath(old_)));
  }

  HttpTestServer server_;
  // The full contents of both programs; comparing them with the file at old_ tells which one is
  // installed.
  std::string program_;
  std::string release_;
  std::string old_;
  std::string updater_;
  // Both recorders add up over a whole test, so a test with several failures has to count on from
  // the last one.
  testing::Recorder<Notice> notices_;
  testing::Recorder<std::string> opened_;
  // Short enough that a dripping server is given up within seconds.
  UpdateModeLimits limits_{.download = {.maxBodyBytes = int64_t{512} << 20,
                                        .minBytesPerSecond = 1000,
                                        .stallTime = std::chrono::seconds(3),
                                        .deadline = std::chrono::seconds(30)}};

 private:
  std::optional<testing::ScopedEnv> display_;
  std::optional<testing::ScopedEnv> wayland_;
};

TEST_F(UpdateModeTest, AReleaseReplacesTheProgramWhichStartsUpdatedAndRemovesTheUpdater) {
  server_.SetReply(std::string(kReleasePath), {.body = release_});
  // This text cannot run, so the update gets going only if the hand-over overwrites it.
  WriteFile("app/kestrova_update", "a stale copy from an earlier update");
  const pid_t oldProcess = ::fork();  // stands in for the program that hands over and exits
  if (oldProcess == 0) {
    // pause returns after a handled signal, hence the loop; the child stays alive until it is
    // killed below.
    for (;;) ::pause();
  }
  const UpdateCheckInfo info{.Version = "1.0.4", .URL = ReleaseURL(), .SHA256 = Sha256Of(release_)};
  const Status started = startUpdateProcess(
      info, UpdateLaunch{.executable = old_,
                         .processId = oldProcess,
                         .openURL = Ui().openURL,
                         .downloadPage = std::string(kDownloadPage)});
  ::kill(oldProcess, SIGKILL);
  ::waitpid(oldProcess, nullptr, 0);
  // Checked only after the child has been killed and reaped, so a failed start leaves no paused
  // process behind.
  ASSERT_TRUE(started.has_value()) << started.error().Message();

  // The new program removes the updater, so once it is gone the swap is over and the files can be
  // read.
  ASSERT_TRUE(WaitForUpdaterRemoved());
  EXPECT_EQ(ReadFileOrFail(old_), release_);
  auto mode = platform::PermissionBits(old_);
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(*mode, 0750u);
  EXPECT_FALSE(platform::Exists(DownloadFolder()));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kReleasePath);
  EXPECT_TRUE(opened_.Items().empty());
  // The kept previous program goes once the new one has started.
  for (int i = 0; i < 500 && platform::Exists(previousExecutablePath(old_)); ++i) {
    // 500 rounds of 20 milliseconds give the new program about ten seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(platform::Exists(previousExecutablePath(old_)));
}

TEST_F(UpdateModeTest, ACompleteDownloadLeftFromBeforeIsInstalledWithoutFetchingAgain) {
  WriteFile("app/download/kestrova-1.0.4", release_);
  WriteFile("app/kestrova_update", program_);
  // The server has no reply for this path and would answer 404, so the update can succeed only
  // with the file already in the folder.
  const Status updated = RunUpdate(ReleaseURL());
  ASSERT_TRUE(updated.has_value()) << updated.error().Message();
  EXPECT_EQ(ReadFileOrFail(old_), release_);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(WaitForUpdaterRemoved());
}

TEST_F(UpdateModeTest, AReleaseWithoutAnnouncedLengthIsInstalledWhenItsDigestMatches) {
  server_.SetReply(std::string(kReleasePath), {.body = release_, .lengthUnknown = true});
  // The digest makes up for the missing length: without one, the unannounced-cut case of the next
  // test is refused.
  const Status updated = RunUpdate(ReleaseURL(), Sha256Of(release_));
  ASSERT_TRUE(updated.has_value()) << updated.error().Message();
  EXPECT_EQ(ReadFileOrFail(old_), release_);
  EXPECT_TRUE(WaitForUpdaterRemoved());
}

TEST_F(UpdateModeTest, AReleaseThatCannotBeHadReplacesNothingAndSendsTheUserToTheDownloadPage) {
  // Announces the whole size but sends 4,096 bytes, so the transfer itself shows the loss.
  server_.SetReply("/cut", {.body = release_.substr(0, 4096),
                            .announcedLength = static_cast<int64_t>(release_.size())});
  // Nothing in this transfer tells that two thirds are missing, which is why a release with
  // neither length nor digest is refused.
  server_.SetReply("/unannounced-cut",
                   {.body = release_.substr(0, release_.size() / 3), .lengthUnknown = true});
  server_.SetReply("/text", {.body = "<html>not a program</html>"});
  server_.SetReply("/library", {.body = ReadFileOrFail(testing::LoadedSharedLibrary())});
  // A real program that runs and ends well, so only its answer to the version question gives it
  // away.
  server_.SetReply("/other-program", {.body = ReadFileOrFail("/bin/true")});
  server_.SetReply("/drip", {.body = release_, .dripPause = std::chrono::milliseconds(100)});
  server_.SetReply(std::string(kReleasePath), {.body = release_});
  const std::string base = server_.BaseURL();
  struct Case {
    std::string name;
    std::string url;
    std::string sha256;
    std::string message;  // the start of the error's message
  };
  const Case cases[] = {
      {"cut midway", base + "/cut", "", "transfer closed with"},
      {"cut midway, no length announced", base + "/unannounced-cut", "",
       "download refused: the server did not announce the release's length"},
      {"not found", base + "/missing", "", "download failed: 404 Not Found"},
      {"sha-256 mismatch", ReleaseURL(), Sha256Of("another release"),
       "downloaded release does not match its SHA-256: expected " + Sha256Of("another release") +
           ", got " + Sha256Of(release_)},
      {"not a program", base + "/text", "", "not an executable program: "},
      {"a shared library", base + "/library", "",
       "not an executable program (a shared library): "},
      {"another program", base + "/other-program", "",
       "the downloaded release is not Kestrova: asked for its version it answered \"true"},
      {"dripping server", base + "/drip", "",
       "transfer too slow: less than 1000 bytes a second for 3 seconds"},
      {"plain http elsewhere", "http://updates.invalid/kestrova", "",
       "refused insecure address http://updates.invalid/kestrova: only https is allowed"},
  };
  // Each case must add exactly one notice and one opened page; a second one for the same failure
  // would break the count.
  size_t failures = 0;
  for (const Case& c : cases) {
    const Status updated = RunUpdate(c.url, c.sha256);
    ASSERT_FALSE(updated.has_value()) << c.name;
    EXPECT_TRUE(updated.error().Message().starts_with(c.message))
        << c.name << ": " << updated.error().Message();
    ExpectOldProgramUntouched();
    // A file left here could be taken for a complete download by the next run, as the leftover
    // test above shows.
    auto left = platform::ReadDir(DownloadFolder());
    ASSERT_TRUE(left.has_value());
    // The name is read only when the check fails, and then the list has an entry.
    EXPECT_TRUE(left->empty()) << c.name << ": " << left->front().name;
    ++failures;
    EXPECT_EQ(notices_.Items().size(), failures) << c.name;
    EXPECT_EQ(opened_.Items().size(), failures) << c.name;
  }
  EXPECT_EQ(notices_.Items().front(), Notice("更新失败", "更新失败，请手动下载更新！"));
  EXPECT_EQ(opened_.Items().front(), kDownloadPage);
}

TEST_F(UpdateModeTest, ArgumentsThatNameNoUpdateAreErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"https://a.example/k", old_}, "update requires url, old path and new path"},
      {{"https://a.example/k", " ", updater_, "1"}, "invalid update paths"},
      // The updated mode would delete the program it runs.
      {{ReleaseURL(), old_, PathIn("app/./kestrova"), "1"},
       "the updater copy and the program to replace are the same file: " + old_},
  };
  for (const Case& c : cases) {
    // Called directly because RunUpdate fills in all five arguments and could not pass too few.
    const Status updated = RunUpdateMode(c.args, Ui(), limits_);
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error().Message(), c.message);
  }
  const Status updated = RunUpdatedMode({});
  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error().Message(), "updated requires path");
  ExpectOldProgramUntouched();
  // Bad arguments must be found before anything is fetched.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateModeTest, TheUpdatedModeNeverDeletesTheProgramItRuns) {
  ASSERT_TRUE(platform::MakeDirs(PathIn("links")).has_value());
  // The link gives a spelling of the same file that tidying the text of the path cannot reveal;
  // the links have to be followed.
  ASSERT_EQ(::symlink(PathIn("app").c_str(), PathIn("links/app").c_str()), 0);
  for (const std::string& self :
       {old_, PathIn("app/./kestrova"), PathIn("links/app/kestrova")}) {
    const auto result = testing::RunProgram(old_, {"updated", self});
    EXPECT_EQ(result.exitCode, 1) << self;
    EXPECT_EQ(result.err, "error: updated: refused to delete the running program itself: " +
                              self + "\n");
    // Stops the test here, as the next spelling would have no program left to run.
    ASSERT_TRUE(platform::Exists(old_)) << self;
  }
  ExpectOldProgramUntouched();
}

// "<name>.previous" must only ever hold the program that ran before: a second updater, at the
// same time or after the first has finished, replaces nothing.
TEST_F(UpdateModeTest, UpdatersAtOnceOrOneAfterAnotherReplaceTheProgramOnce) {
  server_.SetReply(std::string(kReleasePath), {.body = release_});
  // Taken before the updaters start: after the swap this path leads to another file.
  const ino_t oldProgram = InodeOf(old_);
  PathWatch previous(previousExecutablePath(old_));

  auto first = StartUpdater("app/kestrova_update_a");
  auto second = StartUpdater("app/kestrova_update_b");
  const testing::ProcessOutput atOnce[] = {first->Wait(), second->Wait()};
  // One success and one refusal add up to 1; two successes would give 0 and two refusals 2.
  EXPECT_EQ(atOnce[0].exitCode + atOnce[1].exitCode, 1)
      << atOnce[0].err << "\n" << atOnce[1].err;
  for (const auto& result : atOnce) {
    if (result.exitCode != 0) {
      // The loser may come during the swap or after it, so only the words common to both messages
      // are expected.
      EXPECT_THAT(result.err, ::testing::HasSubstr("another update"));
    }
  }
  const testing::ProcessOutput later = StartUpdater("app/kestrova_update_c")->Wait();
  EXPECT_EQ(later.exitCode, 1);
  EXPECT_THAT(later.err, ::testing::HasSubstr("another update has replaced it"));

  EXPECT_EQ(ReadFileOrFail(old_), release_);
  // Seen ends the watch first. Any other inode would mean that a second swap had put the new
  // release here, losing the program that ran before.
  EXPECT_THAT(previous.Seen(), ::testing::Each(oldProgram));
  // The refused updaters gave up before downloading: three ran, one fetched.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// A termination that arrives while the updater changes files is held until the program is
// replaced: the update ends whole instead of half-way.
TEST_F(UpdateModeTest, ATerminationDuringTheSwapWaitsForItToEnd) {
  server_.SetReply(std::string(kReleasePath), {.body = release_});
  // This library sends SIGTERM just before the first hard link is made, so the signal lands inside
  // the swap each time instead of by luck.
  const std::string preload = std::string(KESTROVA_TEST_HELPERS) + "/update_signal_at_link_preload.so";
  const testing::ProcessOutput ended =
      StartUpdater("app/kestrova_update_t",
                   {"LD_PRELOAD=" + preload,
                    // A sanitizer build wants its runtime first; this library only signals.
                    "ASAN_OPTIONS=verify_asan_link_order=0"})
          ->Wait();
  EXPECT_EQ(ended.exitCode, 0) << "-1: killed by the signal half-way\n" << ended.err;
  // Compared as a condition, so a failure does not print two whole programs.
  EXPECT_TRUE(ReadFileOrFail(old_) == release_);
}

}  // namespace
}  // namespace kestrova
