/*
 * Starts a program with CreateProcessW and gathers its output through pipes. The constructor
 * prepares inheritable write ends, the command line and the environment block, then keeps the read
 * ends and the process handle as integers, with -1 for none. Wait drains the pipes before it waits
 * for the process and closes its handle, after which Signal and the destructor leave the process
 * alone. Wait also reports a failed start, through spawnError_.
 */
#include "support/run_binary.h"

#include <windows.h>

#include <csignal>
#include <thread>

#include "platform/windows/command_line.h"
#include "platform/windows/wide_text.h"

namespace kestrova::testing {
namespace {

using platform::windows::Widen;

// The search starts at index 1, so "=C:=C:\dir" gives "=C:" and "PATH=x" gives "PATH"; from index
// 0 the first would give an empty name.
std::wstring NameOf(std::wstring_view entry) {
  // "=C:=C:\..." entries of the drives' current folders start with "=".
  return std::wstring(entry.substr(0, entry.find(L'=', 1)));
}

// Windows ignores case in variable names, so an extra "PATH" has to replace an inherited "Path".
bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment with `extraEnv` ("NAME=value") set over it, as CreateProcessW
// takes it: entries ending in a zero, and a zero after the last.
std::wstring EnvironmentBlock(const std::vector<std::string>& extraEnv) {
  std::vector<std::wstring> extras;
  for (const std::string& extra : extraEnv) extras.push_back(Widen(extra));
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  // Each step skips one entry and its zero; the empty string after the last entry ends the loop.
  for (const wchar_t* at = strings; *at != L'\0'; at += wcslen(at) + 1) {
    const std::wstring entry(at);
    bool replaced = false;
    for (const std::wstring& extra : extras) replaced |= SameName(NameOf(extra), NameOf(entry));
    if (!replaced) block += entry + L'\0';
  }
  FreeEnvironmentStringsW(strings);
  for (const std::wstring& extra : extras) block += extra + L'\0';
  block += L'\0';
  return block;
}

// The exit code of a program killed outright, as a shell reports SIGKILL.
constexpr UINT kKilled = 128 + 9;

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t AsValue(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::string LastErrorText(const char* what) {
  return std::string(what) + " failed with Windows error " + std::to_string(GetLastError());
}

// Reads a pipe to its end into `sink`.
void Drain(HANDLE pipe, std::string& sink) {
  // ReadFile fails once the last write handle is closed and the pipe is empty, which is the usual
  // way out of this loop.
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) sink.append(buffer, read);
}

}  // namespace

// A program named without ".exe" is the test helper of that name.
StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& extraEnv, int errorStream) {
  std::string executable = program;
  if (GetFileAttributesW(Widen(executable).c_str()) == INVALID_FILE_ATTRIBUTES &&
      !executable.ends_with(".exe")) {
    executable += ".exe";
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    spawnError_ = LastErrorText("CreatePipe");
    return;
  }
  // Both ends were created inheritable; the program is to get the write end alone.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  if (errorStream >= 0) {
    // errRead stays null here, which leaves errFd_ at -1 and tells Wait that there is no error
    // pipe to read.
    errWrite = AsHandle(errorStream);
  } else if (CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  } else {
    spawnError_ = LastErrorText("CreatePipe");
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return;
  }
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

  std::vector<std::string> argv{executable};
  argv.insert(argv.end(), args.begin(), args.end());
  auto quoted = platform::windows::CommandLine(argv);
  if (!quoted) {
    spawnError_ = quoted.error().Message();
    // The members do not hold these handles yet, so the destructor would not close them.
    CloseHandle(nothing);
    CloseHandle(outRead);
    CloseHandle(outWrite);
    if (errorStream < 0) {
      CloseHandle(errRead);
      CloseHandle(errWrite);
    }
    return;
  }
  // CreateProcessW may write to the command line, so it gets a modifiable copy.
  std::wstring commandLine = *quoted;
  std::wstring environment = EnvironmentBlock(extraEnv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // Its own process group, so that Signal's Ctrl+Break reaches it alone.
  const BOOL started = CreateProcessW(
      platform::windows::ProgramPath(executable).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
      CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, environment.data(), nullptr,
      &startup, &process);
  // The error is read before the CloseHandle calls below, which could overwrite it.
  if (!started) spawnError_ = LastErrorText("CreateProcessW");
  CloseHandle(nothing);
  // While this process held a write end, Drain would never reach the end of the pipe.
  CloseHandle(outWrite);
  if (errorStream < 0) CloseHandle(errWrite);
  outFd_ = AsValue(outRead);
  errFd_ = errRead != nullptr ? AsValue(errRead) : -1;
  if (!started) return;
  CloseHandle(process.hThread);
  pid_ = AsValue(process.hProcess);
}

StartedProgram::~StartedProgram() {
  if (pid_ != -1) {
    TerminateProcess(AsHandle(pid_), kKilled);
    // TerminateProcess can return before the process is gone, hence the wait.
    WaitForSingleObject(AsHandle(pid_), INFINITE);
    CloseHandle(AsHandle(pid_));
  }
  if (outFd_ != -1) CloseHandle(AsHandle(outFd_));
  if (errFd_ != -1) CloseHandle(AsHandle(errFd_));
}

// An interrupt or termination becomes Ctrl+Break, which the program's console handler takes
// as a request to stop; anything else ends it at once.
void StartedProgram::Signal(int signal) {
  if (pid_ == -1) return;
  if (signal == SIGINT || signal == SIGTERM) {
    // The process leads its own group, so its id is also the group id this call expects. Ctrl+C
    // could not be aimed at a single group.
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetProcessId(AsHandle(pid_)));
  } else {
    // Signal 9, for example, gives 137, the same as kKilled.
    TerminateProcess(AsHandle(pid_), 128 + signal);
  }
}

ProcessOutput StartedProgram::Wait() {
  ProcessOutput output;
  if (pid_ == -1) {
    output.err = spawnError_;
    return output;
  }
  std::thread errors;
  // Standard error is read on a second thread, since a program blocked on one full pipe would
  // never finish writing to the other. The thread writes into output.err, so it must be joined
  // before output is returned.
  if (errFd_ != -1) errors = std::thread(Drain, AsHandle(errFd_), std::ref(output.err));
  Drain(AsHandle(outFd_), output.out);
  if (errors.joinable()) errors.join();
  WaitForSingleObject(AsHandle(pid_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(AsHandle(pid_), &code);
  CloseHandle(AsHandle(pid_));
  pid_ = -1;
  output.exitCode = static_cast<int>(code);
  return output;
}

ProcessOutput RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv) {
  return StartedProgram(program, args, extraEnv).Wait();
}

}  // namespace kestrova::testing
