#include "platform/child_process.h"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/windows/command_line.h"
#include "platform/windows/os_error.h"

namespace kestrova::platform {
namespace {

using Clock = std::chrono::steady_clock;
using windows::LastOsError;

// What Wait reports for a child ended by Kill or by Terminate's fallback: 128 plus the signal
// of the same meaning, as a shell shows it.
constexpr UINT kKilledStatus = 128 + 9;
constexpr UINT kTerminatedStatus = 128 + 15;

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    DeleteProcThreadAttributeList(list);
    ::operator delete(list);
  }
};
using AttributeList = std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter>;

// A handle the child may inherit; only those listed for it at its start are passed on.
Result<OwnedHandle> OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                  .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
  HANDLE nul = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (nul == INVALID_HANDLE_VALUE) return Fail(LastOsError("open", "NUL"));
  return OwnedHandle(nul);
}

// The standard handles of a child that gets no input, writes its output to `output` and has
// its errors discarded. The handles are passed through an explicit list, so that another
// thread's child started at the same moment inherits none of them (which would hold the
// output pipe open).
class StandardHandles {
 public:
  static Result<StandardHandles> Make(HANDLE output) {
    StandardHandles handles;
    TRY_ASSIGN(handles.input_, OpenNul(GENERIC_READ));
    TRY_ASSIGN(handles.error_, OpenNul(GENERIC_WRITE));
    handles.list_ = std::make_unique<HANDLE[]>(kCount);
    handles.list_[0] = handles.input_.get();
    handles.list_[1] = output;
    handles.list_[2] = handles.error_.get();
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    auto* raw = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(::operator new(size));
    if (!InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
      ::operator delete(raw);
      return Fail(LastOsError("prepare program handles"));
    }
    handles.attributes_.reset(raw);
    if (!UpdateProcThreadAttribute(raw, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   handles.list_.get(), kCount * sizeof(HANDLE), nullptr,
                                   nullptr)) {
      return Fail(LastOsError("prepare program handles"));
    }
    return handles;
  }

  void Fill(STARTUPINFOEXW& startup) const {
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = list_[0];
    startup.StartupInfo.hStdOutput = list_[1];
    startup.StartupInfo.hStdError = list_[2];
    startup.lpAttributeList = attributes_.get();
  }

 private:
  static constexpr size_t kCount = 3;
  OwnedHandle input_;
  OwnedHandle error_;
  // On the heap: the attribute list points to it, and the object may move.
  std::unique_ptr<HANDLE[]> list_;
  AttributeList attributes_;
};

// Starts argv (no PATH look-up: the program is the file argv[0] names) in a process group of
// its own, so that Terminate can address it alone. `handles` set gives its standard handles.
Result<HANDLE> Spawn(const std::vector<std::string>& argv, const StandardHandles* handles) {
  TRY_ASSIGN(std::wstring line, windows::CommandLine(argv));
  const std::wstring program = windows::ProgramPath(argv[0]);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = CREATE_NEW_PROCESS_GROUP;
  if (handles != nullptr) {
    handles->Fill(startup);
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, handles != nullptr, flags,
                      nullptr, nullptr, &startup.StartupInfo, &started)) {
    return Fail(LastOsError("start", argv[0]));
  }
  CloseHandle(started.hThread);
  return started.hProcess;
}

// The read end of the pipe that carries a child's standard output, and the write end that the
// child inherits.
class OutputPipe {
 public:
  Status Open() {
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                    .lpSecurityDescriptor = nullptr,
                                    .bInheritHandle = TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) return Fail(LastOsError("create pipe"));
    read_.reset(read);
    write_.reset(write);
    // Only the child's end may be inherited.
    if (!SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) {
      return Fail(LastOsError("create pipe"));
    }
    return Ok();
  }
  HANDLE WriteEnd() const { return write_.get(); }
  // The child holds its own copy of the write end: ours must go for the end to be seen.
  void CloseWriteEnd() { write_.reset(); }

  // Reads until the writers have all closed it; false when `deadline` came first. An
  // anonymous pipe cannot be waited on, so it is polled for what is ready.
  Result<bool> Collect(std::string& output, Clock::time_point deadline) const {
    char buffer[4096];
    for (;;) {
      DWORD ready = 0;
      if (!PeekNamedPipe(read_.get(), nullptr, 0, nullptr, &ready, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return true;
        return Fail(LastOsError("wait for program output"));
      }
      if (ready == 0) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      DWORD n = 0;
      if (!ReadFile(read_.get(), buffer, std::min<DWORD>(ready, sizeof buffer), &n, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return true;
        return Fail(LastOsError("read program output"));
      }
      if (output.size() < ChildProcess::kMaxCollectedOutput) {
        output.append(buffer, std::min(static_cast<size_t>(n),
                                       ChildProcess::kMaxCollectedOutput - output.size()));
      }
    }
  }

 private:
  OwnedHandle read_;
  OwnedHandle write_;
};

HANDLE AsHandle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Whether the process `id` is attached to our console, where a console event reaches it.
bool SharesOurConsole(DWORD id) {
  std::vector<DWORD> ids(64);
  for (;;) {
    const DWORD count = GetConsoleProcessList(ids.data(), static_cast<DWORD>(ids.size()));
    if (count == 0) return false;  // we have no console
    if (count <= ids.size()) {
      ids.resize(count);
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    ids.resize(count);
  }
}

// The exit code of an ended process; codes of 2^31 and above (NTSTATUS values such as an
// access violation's) come out negative.
Result<int> ExitCode(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return Fail(LastOsError("wait process"));
  return static_cast<int>(code);
}

}  // namespace

Result<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
  TRY_ASSIGN(const HANDLE process, Spawn(argv, nullptr));
  return ChildProcess(reinterpret_cast<NativeHandle>(process));
}

Result<FinishedProgram> ChildProcess::RunToEnd(const std::vector<std::string>& argv,
                                               std::chrono::milliseconds timeLimit) {
  const auto deadline = Clock::now() + timeLimit;
  OutputPipe pipe;
  TRY(pipe.Open());
  TRY_ASSIGN(const StandardHandles handles, StandardHandles::Make(pipe.WriteEnd()));
  TRY_ASSIGN(const HANDLE process, Spawn(argv, &handles));
  ChildProcess child(reinterpret_cast<NativeHandle>(process));  // killed on every way out
  pipe.CloseWriteEnd();
  FinishedProgram finished;
  TRY_ASSIGN(const bool closed, pipe.Collect(finished.output, deadline));
  // The output ends when the program closes it, which is usually when it exits.
  if (closed) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const auto wait = static_cast<DWORD>(std::max<int64_t>(left.count(), 0));
    if (WaitForSingleObject(process, wait) == WAIT_OBJECT_0) {
      TRY_ASSIGN(finished.status, child.Wait());
      return finished;
    }
  }
  return Fail(fmt::format("{} did not end within {} ms", argv[0], timeLimit.count()));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : process_(other.process_) {
  other.process_ = kNoHandle;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (process_ != kNoHandle) {
      (void)Kill();
      (void)Wait();
    }
    process_ = other.process_;
    other.process_ = kNoHandle;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (process_ != kNoHandle) {
    (void)Kill();
    (void)Wait();
  }
}

// A program on our console is asked to end with a Ctrl+Break event to its process group (it
// was started in one of its own), which it takes as a termination request. Windows has no
// request to end that reaches a program without our console: that one is ended at once, with
// the status a termination signal gives on POSIX.
Status ChildProcess::Terminate() {
  if (process_ == kNoHandle) return Ok();
  const HANDLE process = AsHandle(process_);
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return Ok();
  const DWORD id = GetProcessId(process);
  if (SharesOurConsole(id) && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, id)) return Ok();
  if (!TerminateProcess(process, kTerminatedStatus) &&
      WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    return Fail(LastOsError("terminate process"));
  }
  return Ok();
}

Status ChildProcess::Kill() {
  if (process_ == kNoHandle) return Ok();
  const HANDLE process = AsHandle(process_);
  // Killing one that has ended already is refused (access denied) but is no failure.
  if (!TerminateProcess(process, kKilledStatus) &&
      WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    return Fail(LastOsError("kill process"));
  }
  return Ok();
}

Result<int> ChildProcess::Wait() {
  if (process_ == kNoHandle) return Fail("wait process: not running");
  const HANDLE process = AsHandle(process_);
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
    return Fail(LastOsError("wait process"));
  }
  TRY_ASSIGN(const int status, ExitCode(process));
  CloseHandle(process);
  process_ = kNoHandle;
  return status;
}

Result<std::optional<int>> ChildProcess::TryWait() {
  if (process_ == kNoHandle) return Fail("wait process: not running");
  const HANDLE process = AsHandle(process_);
  const DWORD waited = WaitForSingleObject(process, 0);
  if (waited == WAIT_TIMEOUT) return std::optional<int>();
  if (waited != WAIT_OBJECT_0) return Fail(LastOsError("wait process"));
  TRY_ASSIGN(const int status, ExitCode(process));
  CloseHandle(process);
  process_ = kNoHandle;
  return std::optional<int>(status);
}

}  // namespace kestrova::platform
