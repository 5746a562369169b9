/*
 * Turns inotify events into calls of the caller's handlers. Open creates the inotify descriptor,
 * an eventfd for waking and one reading thread; Add registers folders under the watch descriptors
 * the kernel returns. The thread polls both descriptors, looks up each event's folder and calls
 * onEvent with the full path. The folder map is shared between Add and the thread under a mutex,
 * and Close must join the thread before the descriptors are closed.
 */
#include "platform/change_notify.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/path.h"
#include "platform/posix/inotify_limits.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {

const Error ErrEventsLost = Error::Sentinel(
    "change notification queue overflowed, events were lost");

namespace {

// IN_ONLYDIR makes adding a non-folder fail, and IN_DONT_FOLLOW keeps a link at the end of the
// path from being followed.
constexpr uint32_t kWatchMask = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_DELETE | IN_DELETE_SELF |
                                IN_MOVED_FROM | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR |
                                IN_DONT_FOLLOW;

// Bits without a counterpart, such as IN_ISDIR, are dropped; a result of 0 means there is nothing
// to report.
unsigned flagsOf(uint32_t mask) {
  unsigned flags = 0;
  // A name moved in is new to this folder, as if it had been created here.
  if (mask & (IN_CREATE | IN_MOVED_TO)) flags |= kChangeCreate;
  if (mask & IN_MODIFY) flags |= kChangeWrite;
  if (mask & (IN_DELETE | IN_DELETE_SELF)) flags |= kChangeRemove;
  if (mask & (IN_MOVED_FROM | IN_MOVE_SELF)) flags |= kChangeRename;
  if (mask & IN_ATTRIB) flags |= kChangeAttribute;
  return flags;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// The reading thread holds a bare pointer to this state, so it has to end before the state is
// destroyed.
struct ChangeNotifier::State {
  ChangeHandlers handlers;
  int inotifyFd = -1;
  int wakeFd = -1;  // written by Close to end the reading task
  std::mutex mu;    // guards `folders`
  std::unordered_map<int, std::string> folders;  // watch descriptor -> folder path
  std::jthread reader;

  ~State() {
    closeFd(inotifyFd);
    closeFd(wakeFd);
  }

  // Returns a copy, so the lock is released before a handler runs and a handler can call Add
  // without deadlock.
  std::string folderOf(int wd) {
    const std::lock_guard lock(mu);
    const auto found = folders.find(wd);
    return found == folders.end() ? std::string() : found->second;
  }

  void forget(int wd) {
    const std::lock_guard lock(mu);
    folders.erase(wd);
  }

  // Hands every event of one read to the handlers.
  void deliver(const char* buffer, ssize_t length) {
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // Records vary in length with their names; stepping on first lets every continue below reach
      // the next one.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        handlers.onError(ErrEventsLost);
        continue;
      }
      if (event->mask & IN_IGNORED) {  // the folder is gone or no longer watched
        forget(event->wd);
        continue;
      }
      const unsigned flags = flagsOf(event->mask);
      if (flags == 0) continue;
      std::string folder = folderOf(event->wd);
      if (folder.empty()) continue;  // a watch that ended while its events were queued
      // The name is padded with NULs to an aligned length.
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : "";
      // An event without a name concerns the watched folder itself.
      handlers.onEvent(ChangeEvent{name.empty() ? std::move(folder) : path::Join(folder, name),
                                   flags});
    }
  }

  void readLoop() {
    // Large enough for many events at once; aligned for the event records.
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        handlers.onError(OsError(errno, "wait for change notifications"));
        handlers.onEnded();
        return;
      }
      // Checked before the events, so a steady stream of changes cannot delay Close. This way out
      // does not call onEnded, which reports only a failed wait or read.
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
      if (length < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        handlers.onError(OsError(errno, "read change notifications"));
        handlers.onEnded();
        return;
      }
      deliver(buffer, length);
    }
  }
};

ChangeNotifier::ChangeNotifier(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChangeNotifier::~ChangeNotifier() { Close(); }

Result<std::unique_ptr<ChangeNotifier>> ChangeNotifier::Open(ChangeHandlers handlers) {
  auto state = std::make_unique<State>();
  state->handlers = std::move(handlers);
  state->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->inotifyFd < 0) return Fail(CreateNotifierError(errno));
  state->wakeFd = ::eventfd(0, EFD_CLOEXEC);
  // On this failure the state's destructor closes the inotify descriptor.
  if (state->wakeFd < 0) return Fail(OsError(errno, "create change notifier"));
  state->reader = std::jthread([s = state.get()] { s->readLoop(); });
  return std::unique_ptr<ChangeNotifier>(new ChangeNotifier(std::move(state)));
}

Status ChangeNotifier::Add(const std::string& folder) {
  // Held across both the system call and the insertion, so the thread cannot look up a new watch
  // before its folder is recorded.
  const std::lock_guard lock(state_->mu);
  if (state_->inotifyFd < 0) return Fail(OsError(EBADF, "watch", folder));
  const int wd = ::inotify_add_watch(state_->inotifyFd, folder.c_str(), kWatchMask);
  if (wd < 0) return Fail(AddWatchError(errno, folder));
  // Watching the same folder again yields the same descriptor, so its entry is replaced.
  state_->folders.insert_or_assign(wd, folder);
  return Ok();
}

// Wakes the thread, waits for it and only then closes the descriptors it uses. A later call finds
// nothing to join or close. Handlers run on the thread joined here, so they must not call this.
void ChangeNotifier::Close() {
  if (state_->reader.joinable()) {
    const uint64_t one = 1;
    (void)!::write(state_->wakeFd, &one, sizeof one);
    state_->reader.join();
  }
  const std::lock_guard lock(state_->mu);
  closeFd(state_->inotifyFd);
  closeFd(state_->wakeFd);
}

}  // namespace kestrova::platform
