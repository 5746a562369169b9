// Change notifications from the kernel: what each kind of change reports, single-folder
// watches, closing, moved folders, lost events and the errors that name a kernel limit.

#include "platform/change_notify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fmt/format.h>
#include <latch>

#include "platform/path.h"
#include "platform/file.h"
#include "support/recorder.h"

namespace kestrova::platform {
namespace {

using testing::Recorder;

// The file is closed when the function returns. A failed assertion leaves only this helper, and
// the calling test goes on.
void WriteText(const std::string& path, std::string_view content) {
  auto file = File::OpenTruncate(path, 0644);
  ASSERT_TRUE(file.has_value()) << file.error().Message();
  ASSERT_TRUE(file->Write(content).has_value());
}

// Whether `events` hold one on `path` that carries every bit of `flags`.
bool HasEvent(const std::vector<ChangeEvent>& events, const std::string& path, unsigned flags) {
  // Bits beyond those asked for do not matter, as one event may carry several kinds of change.
  for (const auto& e : events) {
    if (e.path == path && (e.flags & flags) == flags) return true;
  }
  return false;
}

// Gives each test its own folder and collects the events in events_. The handlers keep a pointer
// to the fixture, so a notifier from Open must be gone before the fixture is; the tests hold it in
// a local variable.
class ChangeNotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = MakeTempDir("kestrova-notify-");
    ASSERT_TRUE(dir.has_value());
    dir_ = *dir;
  }
  void TearDown() override { (void)RemoveAll(dir_); }

  std::unique_ptr<ChangeNotifier> Open() {
    auto notifier = ChangeNotifier::Open(ChangeHandlers{
        [this](ChangeEvent event) { events_.Add(std::move(event)); },
        [](Error) {},
        [] {}});
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and a
    // null pointer returned.
    EXPECT_TRUE(notifier.has_value()) << notifier.error().Message();
    return notifier ? std::move(*notifier) : nullptr;
  }

  std::string In(std::string_view name) const { return path::Join(dir_, name); }

  // The whole list is searched on each try, so an event that came before the call counts too.
  bool WaitForEvent(const std::string& path, unsigned flags) {
    return events_.WaitUntil(
        [&](const std::vector<ChangeEvent>& events) { return HasEvent(events, path, flags); });
  }

  std::string dir_;
  Recorder<ChangeEvent> events_;
};

// Each case runs in a fresh folder. The preparation is done before the notifier opens, so that its
// changes are not taken for the one under test. A rename is checked from both sides: the old name
// reports a rename, the new name a creation.
TEST(ChangeNotifyKindsTest, EachKindOfChangeReportsItsFlags) {
  using Step = std::function<void(const std::string& dir)>;
  const auto in = [](const std::string& dir, std::string_view name) {
    return path::Join(dir, name);
  };
  const Step makeFile = [&](const std::string& dir) { WriteText(in(dir, "a.txt"), "x"); };
  const Step renameFile = [&](const std::string& dir) {
    ASSERT_TRUE(Rename(in(dir, "a.txt"), in(dir, "b.txt")).has_value());
  };
  const struct {
    const char* what;
    Step prepare;
    Step change;
    const char* path;
    unsigned flags;
  } cases[] = {
      {"new file", {}, makeFile, "a.txt", kChangeCreate},
      {"written file", makeFile,
       [&](const std::string& dir) { WriteText(in(dir, "a.txt"), "changed"); }, "a.txt",
       kChangeWrite},
      {"removed file", makeFile,
       [&](const std::string& dir) { ASSERT_TRUE(Remove(in(dir, "a.txt")).has_value()); },
       "a.txt", kChangeRemove},
      {"renamed away", makeFile, renameFile, "a.txt", kChangeRename},
      {"renamed here", makeFile, renameFile, "b.txt", kChangeCreate},
      {"new folder", {},
       [&](const std::string& dir) { ASSERT_TRUE(MakeDirs(in(dir, "sub")).has_value()); }, "sub",
       kChangeCreate},
      {"removed folder",
       [&](const std::string& dir) { ASSERT_TRUE(MakeDirs(in(dir, "sub")).has_value()); },
       [&](const std::string& dir) { ASSERT_TRUE(Remove(in(dir, "sub")).has_value()); }, "sub",
       kChangeRemove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto dir = MakeTempDir("kestrova-notify-");
    ASSERT_TRUE(dir.has_value());
    // An empty function means there is nothing to prepare; calling it would throw.
    if (c.prepare) c.prepare(*dir);
    // Declared before the notifier, so it is destroyed after it and outlives the handler that
    // refers to it.
    Recorder<ChangeEvent> events;
    auto notifier = ChangeNotifier::Open(
        ChangeHandlers{[&](ChangeEvent e) { events.Add(std::move(e)); }, [](Error) {}, [] {}});
    ASSERT_TRUE(notifier.has_value());
    ASSERT_TRUE((*notifier)->Add(*dir).has_value());
    c.change(*dir);
    const std::string target = in(*dir, c.path);
    // Events arrive on their own time after the change, hence a wait and not a single look.
    EXPECT_TRUE(events.WaitUntil(
        [&](const std::vector<ChangeEvent>& all) { return HasEvent(all, target, c.flags); }));
    (*notifier)->Close();
    (void)RemoveAll(*dir);
  }
}

TEST_F(ChangeNotifyTest, PermissionChangeReportsOnlyAnAttributeChange) {
  // The file is written before the watch exists; otherwise its creation and write would be among
  // the events checked at the end.
  WriteText(In("a.txt"), "x");
  auto notifier = Open();
  ASSERT_TRUE(notifier->Add(dir_).has_value());
  ASSERT_TRUE(Chmod(In("a.txt"), 0444).has_value());  // the owner's write bit: kept everywhere
  ASSERT_TRUE(WaitForEvent(In("a.txt"), kChangeAttribute));
  // Looks at all events so far, so a write or create flag beside the attribute flag fails as well.
  for (const auto& e : events_.Items()) EXPECT_EQ(e.flags, kChangeAttribute) << e.path;
}

TEST_F(ChangeNotifyTest, WatchCoversOneFolderNotTheFoldersBelow) {
  ASSERT_TRUE(MakeDirs(In("sub")).has_value());
  auto notifier = Open();
  ASSERT_TRUE(notifier->Add(dir_).has_value());
  WriteText(In("sub/inner.txt"), "x");
  WriteText(In("marker"), "x");  // events arrive in order: once it is seen, inner.txt would be too
  ASSERT_TRUE(WaitForEvent(In("marker"), kChangeCreate));
  for (const auto& e : events_.Items()) EXPECT_NE(e.path, In("sub/inner.txt"));
}

// Both errors must name the path that was asked for. Only the missing one has to be a not-exist
// error, which lets a caller tell it from a path that is no folder.
TEST_F(ChangeNotifyTest, AddingWhatIsNotAFolderFails) {
  WriteText(In("file"), "x");
  auto notifier = Open();
  const auto missing = notifier->Add(In("missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().IsNotExist()) << missing.error().Message();
  EXPECT_NE(missing.error().Message().find(In("missing")), std::string::npos);
  const auto file = notifier->Add(In("file"));
  ASSERT_FALSE(file.has_value());
  EXPECT_NE(file.error().Message().find(In("file")), std::string::npos);
}

TEST_F(ChangeNotifyTest, NothingIsReportedAfterClose) {
  auto closed = Open();
  ASSERT_TRUE(closed->Add(dir_).has_value());
  closed->Close();
  // A second Close must do no harm, and a closed notifier must refuse new folders.
  closed->Close();
  EXPECT_FALSE(closed->Add(dir_).has_value());

  // A second notifier sees the change, so the first one had its chance to report it.
  Recorder<ChangeEvent> witnessed;
  auto witness = ChangeNotifier::Open(
      ChangeHandlers{[&](ChangeEvent e) { witnessed.Add(std::move(e)); }, [](Error) {}, [] {}});
  ASSERT_TRUE(witness.has_value());
  ASSERT_TRUE((*witness)->Add(dir_).has_value());
  WriteText(In("after-close"), "x");
  ASSERT_TRUE(witnessed.WaitForCount(1));
  (*witness)->Close();
  EXPECT_TRUE(events_.Items().empty());
}

// Linux ties a watch to the folder itself, not to its path, so adding the moved folder meets the
// watch it already has. The notifier has to replace the path it stored, or the new file would be
// reported below "old".
TEST_F(ChangeNotifyTest, FolderAddedAgainAfterAMoveReportsItsNewPath) {
  ASSERT_TRUE(MakeDirs(In("old")).has_value());
  auto notifier = Open();
  ASSERT_TRUE(notifier->Add(dir_).has_value());
  ASSERT_TRUE(notifier->Add(In("old")).has_value());
  ASSERT_TRUE(Rename(In("old"), In("new")).has_value());
  ASSERT_TRUE(notifier->Add(In("new")).has_value());
  WriteText(In("new/file.txt"), "x");
  EXPECT_TRUE(WaitForEvent(In("new/file.txt"), kChangeCreate));
}

TEST_F(ChangeNotifyTest, EventsDroppedByTheKernelAreReportedAsLost) {
  // The latch, the flag and the recorder are declared before the notifier because its handlers use
  // them until it is gone.
  std::latch release(1);
  std::atomic<bool> first = true;
  Recorder<bool> lost;
  auto notifier = ChangeNotifier::Open(ChangeHandlers{
      [&](ChangeEvent) {
        // exchange returns true once only, so the first event blocks the handler until the latch
        // opens and the later ones pass straight through.
        if (first.exchange(false)) release.wait();  // the kernel queue fills meanwhile
      },
      [&](Error error) { lost.Add(error.Is(ErrEventsLost)); }, [] {}});
  ASSERT_TRUE(notifier.has_value());
  ASSERT_TRUE((*notifier)->Add(dir_).has_value());
  // Linux queues as many events as its limit says; Windows keeps changes in a buffer of the
  // size the reader asked for (64 KiB: a few thousand events of short names).
  const auto limit = ReadFile("/proc/sys/fs/inotify/max_queued_events");
  // Where the file cannot be read, 8192 is used. stoi stops at the line feed that ends the file's
  // text.
  const int queued = limit ? std::stoi(*limit) : 8192;
  // Writes to two files in turn (the kernel merges only repeats of the latest event), twice
  // as many as the kernel queues, since the notifier may have taken a batch before blocking.
  const auto flood = [&]() -> Status {
    // The writes run in a lambda so that a failing TRY returns from it and not from the test. With
    // 8192 as the limit the loop makes 2 * 8292 = 16584 writes.
    TRY_ASSIGN(File a, File::OpenTruncate(In("a"), 0644));
    TRY_ASSIGN(File b, File::OpenTruncate(In("b"), 0644));
    for (int i = 0; i < queued + 100; ++i) {
      TRY(a.Write("x"));
      TRY(b.Write("x"));
    }
    return Ok();
  }();
  // The latch opens before the result is checked: a failed assertion would otherwise leave the
  // test with the handler still waiting.
  release.count_down();
  ASSERT_TRUE(flood.has_value()) << flood.error().Message();
  ASSERT_TRUE(lost.WaitForCount(1));
  EXPECT_TRUE(lost.Items().front());
}

}  // namespace
}  // namespace kestrova::platform
