#include "platform/change_notify.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/path.h"
#include "platform/windows/file_info.h"
#include "platform/windows/open_below.h"
#include "platform/windows/os_error.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {

const Error ErrEventsLost = Error::Sentinel(
    "change notification queue overflowed, events were lost");

namespace {

using windows::OwnedHandle;

// What the system keeps for a watch between two reads; more changes than fit are reported as
// lost (64 KiB is also the most a watch over the network may ask for).
constexpr DWORD kBufferBytes = 64 * 1024;

// Close wakes the reading thread with this key; every other key is a Watch.
constexpr ULONG_PTR kWakeKey = 0;

// Names, sizes and write times report creations, removals, renames and writes; attributes
// (and security) report permission changes. Windows says only "modified" for both, so each
// folder has two watches, one for each kind.
constexpr DWORD kContentFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kAttributeFilter = FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;

struct Folder {
  std::string path;
  windows::FileIdentity identity;
};

struct Watch {
  Folder* folder;
  DWORD filter;
  OwnedHandle handle;
  OVERLAPPED overlapped{};
  std::unique_ptr<DWORD[]> buffer = std::make_unique<DWORD[]>(kBufferBytes / sizeof(DWORD));

  // Asks for the next changes; they arrive at the completion port.
  DWORD Read() {
    overlapped = OVERLAPPED{};
    if (ReadDirectoryChangesW(handle.get(), buffer.get(), kBufferBytes, FALSE, filter, nullptr,
                              &overlapped, nullptr)) {
      return ERROR_SUCCESS;
    }
    return GetLastError();
  }

  unsigned FlagsOf(DWORD action) const {
    switch (action) {
      case FILE_ACTION_ADDED: return kChangeCreate;
      case FILE_ACTION_REMOVED: return kChangeRemove;
      case FILE_ACTION_RENAMED_OLD_NAME: return kChangeRename;
      // A name moved in is new to this folder, as if it had been created here.
      case FILE_ACTION_RENAMED_NEW_NAME: return kChangeCreate;
      case FILE_ACTION_MODIFIED: return filter == kAttributeFilter ? kChangeAttribute : kChangeWrite;
      default: return 0;
    }
  }
};

// Whether a watch ended because its folder went away (the folder above reports the removal when
// watched) or its read was cancelled: nothing to report of its own.
bool EndedQuietly(DWORD code) {
  return code == ERROR_OPERATION_ABORTED || code == ERROR_ACCESS_DENIED || code == ERROR_FILE_NOT_FOUND ||
         code == ERROR_PATH_NOT_FOUND || code == ERROR_DELETE_PENDING;
}

}  // namespace

struct ChangeNotifier::State {
  ChangeHandlers handlers;
  OwnedHandle port;
  std::mutex mu;  // guards folders, watches and closed
  std::vector<std::unique_ptr<Folder>> folders;
  std::unordered_map<Watch*, std::unique_ptr<Watch>> watches;
  bool closed = false;
  std::jthread reader;

  std::string pathOf(const Watch& watch) {
    const std::lock_guard lock(mu);
    return watch.folder->path;
  }

  void forget(Watch* watch) {
    const std::lock_guard lock(mu);
    Folder* folder = watch->folder;
    watches.erase(watch);
    const bool watched = std::any_of(watches.begin(), watches.end(),
                                     [&](const auto& w) { return w.second->folder == folder; });
    if (!watched) {
      std::erase_if(folders, [&](const std::unique_ptr<Folder>& f) { return f.get() == folder; });
    }
  }

  // Hands the changes of one completed read to the handlers and asks for more.
  void deliver(Watch* watch, DWORD bytes, DWORD code) {
    if (code == ERROR_SUCCESS && bytes == 0) code = ERROR_NOTIFY_ENUM_DIR;  // the buffer overflowed
    if (code == ERROR_NOTIFY_ENUM_DIR) {
      handlers.onError(ErrEventsLost);
    } else if (code != ERROR_SUCCESS) {
      if (!EndedQuietly(code)) {
        handlers.onError(windows::OsError(code, "read change notifications", pathOf(*watch)));
      }
      forget(watch);
      return;
    } else {
      const std::string folder = pathOf(*watch);
      const char* record = reinterpret_cast<const char*>(watch->buffer.get());
      for (;;) {
        const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(record);
        const unsigned flags = watch->FlagsOf(change->Action);
        if (flags != 0) {
          std::string name = windows::Narrow(
              std::wstring_view(change->FileName, change->FileNameLength / sizeof(wchar_t)));
          std::replace(name.begin(), name.end(), '\\', '/');
          handlers.onEvent(ChangeEvent{path::Join(folder, name), flags});
        }
        if (change->NextEntryOffset == 0) break;
        record += change->NextEntryOffset;
      }
    }
    const DWORD again = watch->Read();
    if (again != ERROR_SUCCESS) {
      if (!EndedQuietly(again)) {
        handlers.onError(windows::OsError(again, "watch", pathOf(*watch)));
      }
      forget(watch);
    }
  }

  // Cancels every read and waits until each has come back, so that no buffer is freed while the
  // system may still write to it.
  void cancelAll() {
    size_t pending = 0;
    {
      const std::lock_guard lock(mu);
      for (const auto& [key, watch] : watches) {
        if (CancelIoEx(watch->handle.get(), &watch->overlapped) ||
            GetLastError() != ERROR_NOT_FOUND) {
          ++pending;
        }
      }
    }
    while (pending > 0) {
      DWORD bytes;
      ULONG_PTR key;
      OVERLAPPED* overlapped;
      if (!GetQueuedCompletionStatus(port.get(), &bytes, &key, &overlapped, INFINITE) &&
          overlapped == nullptr) {
        break;  // the port itself failed: nothing more will come back
      }
      if (overlapped != nullptr) --pending;
    }
    const std::lock_guard lock(mu);
    watches.clear();
    folders.clear();
  }

  void readLoop() {
    for (;;) {
      DWORD bytes = 0;
      ULONG_PTR key = 0;
      OVERLAPPED* overlapped = nullptr;
      const BOOL ok = GetQueuedCompletionStatus(port.get(), &bytes, &key, &overlapped, INFINITE);
      if (overlapped == nullptr) {
        if (ok && key == kWakeKey) {
          cancelAll();
          return;
        }
        handlers.onError(windows::LastOsError("wait for change notifications"));
        handlers.onEnded();
        return;
      }
      deliver(reinterpret_cast<Watch*>(key), bytes, ok ? ERROR_SUCCESS : GetLastError());
    }
  }
};

ChangeNotifier::ChangeNotifier(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChangeNotifier::~ChangeNotifier() { Close(); }

Result<std::unique_ptr<ChangeNotifier>> ChangeNotifier::Open(ChangeHandlers handlers) {
  auto state = std::make_unique<State>();
  state->handlers = std::move(handlers);
  state->port.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!state->port.valid()) return Fail(windows::LastOsError("create change notifier"));
  state->reader = std::jthread([s = state.get()] { s->readLoop(); });
  return std::unique_ptr<ChangeNotifier>(new ChangeNotifier(std::move(state)));
}

Status ChangeNotifier::Add(const std::string& folder) {
  const std::lock_guard lock(state_->mu);
  if (state_->closed) return Fail(windows::OsError(ERROR_INVALID_HANDLE, "watch", folder));
  const std::wstring wide = windows::SystemPath(folder);
  // Shared for removal: a watched folder may still be renamed or removed.
  const auto open = [&] {
    return OwnedHandle(CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   windows::kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  };
  OwnedHandle first = open();
  if (!first.valid()) return Fail(windows::LastOsError("watch", folder));
  TRY_ASSIGN(const FileInfo info, windows::InfoOf(first.get(), folder));
  if (!info.IsDir()) return Fail(windows::OsError(ERROR_DIRECTORY, "watch", folder));
  TRY_ASSIGN(const windows::FileIdentity identity, windows::IdentityOf(first.get(), folder));
  for (const auto& known : state_->folders) {
    if (known->identity == identity) {
      known->path = folder;  // the same folder, perhaps moved: one watch, reporting the new path
      return Ok();
    }
  }
  OwnedHandle second = open();
  if (!second.valid()) return Fail(windows::LastOsError("watch", folder));
  auto entry = std::make_unique<Folder>(Folder{folder, identity});
  std::vector<std::unique_ptr<Watch>> made;
  for (auto& [handle, filter] : {std::pair{&first, kContentFilter}, std::pair{&second, kAttributeFilter}}) {
    auto watch = std::make_unique<Watch>(Watch{entry.get(), filter, std::move(*handle)});
    if (!CreateIoCompletionPort(watch->handle.get(), state_->port.get(),
                                reinterpret_cast<ULONG_PTR>(watch.get()), 0)) {
      return Fail(windows::LastOsError("watch", folder));
    }
    made.push_back(std::move(watch));
  }
  // Reads are asked for once both watches are made, so the reader never meets one it does not
  // know.
  Folder* added = state_->folders.emplace_back(std::move(entry)).get();
  for (auto& watch : made) {
    const DWORD code = watch->Read();
    if (code != ERROR_SUCCESS) {
      // A read already asked for is cancelled: it comes back aborted and lets its watch, and
      // with it the folder, go.
      bool pending = false;
      for (const auto& [key, known] : state_->watches) {
        if (known->folder != added) continue;
        CancelIoEx(known->handle.get(), nullptr);
        pending = true;
      }
      if (!pending) {
        std::erase_if(state_->folders,
                      [&](const std::unique_ptr<Folder>& f) { return f.get() == added; });
      }
      return Fail(windows::OsError(code, "watch", folder));
    }
    state_->watches.emplace(watch.get(), std::move(watch));
  }
  return Ok();
}

void ChangeNotifier::Close() {
  {
    const std::lock_guard lock(state_->mu);
    state_->closed = true;
  }
  if (state_->reader.joinable()) {
    PostQueuedCompletionStatus(state_->port.get(), 0, kWakeKey, nullptr);
    state_->reader.join();
  }
}

}  // namespace kestrova::platform
