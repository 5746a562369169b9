#pragma once
// File-system change notifications for single folders (a watch covers one folder, not the
// folders below it). A task of the notifier's own waits for the kernel and hands each event
// or error to the handlers; nothing polls.

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace kestrova::platform {

// What happened to a path; an event may carry several.
enum ChangeFlag : unsigned {
  kChangeCreate = 1u << 0,
  kChangeWrite = 1u << 1,
  kChangeRemove = 1u << 2,
  kChangeRename = 1u << 3,
  kChangeAttribute = 1u << 4,
};

struct ChangeEvent {
  std::string path;    // the folder joined with the entry's name, or the watched folder itself
  unsigned flags = 0;  // ChangeFlag bits
};

// Reported on the error handler when the kernel dropped events because they came faster than
// they were read: any change may have been missed. Recognise it with Error::Is.
extern const Error ErrEventsLost;

// Called on the notifier's task, one call at a time; they must not call Close.
struct ChangeHandlers {
  std::function<void(ChangeEvent)> onEvent;
  std::function<void(Error)> onError;
  // The notifications ended on their own (reading from the kernel failed); not called for Close.
  std::function<void()> onEnded;
};

class ChangeNotifier {
 public:
  static Result<std::unique_ptr<ChangeNotifier>> Open(ChangeHandlers handlers);
  ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // Watches the entries of `folder`. Adding a folder again (also under a new path after it was
  // moved) keeps one watch, which then reports the new path.
  Status Add(const std::string& folder);
  // Stops the notifications; no handler runs once it has returned. A second call does nothing.
  void Close();

  struct State;

 private:
  explicit ChangeNotifier(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kestrova::platform
