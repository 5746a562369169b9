#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>

namespace kestrova::platform {
namespace {

constexpr std::array<DWORD, 3> kStandardHandles = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                                   STD_ERROR_HANDLE};

// Which standard handles led to the console that FreeConsoleWindow released: they still hold
// values, but nothing written to them arrives any more.
std::array<bool, 3> releasedConsoleHandles = {};

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A standard handle that leads somewhere: a file, a pipe or a console we still have.
bool StandardHandleUsable(size_t index) {
  const HANDLE handle = GetStdHandle(kStandardHandles[index]);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && !releasedConsoleHandles[index];
}

// Points the standard handle and the C stream `stream` at the console device `name`; leaves
// both as they were when the device cannot be opened.
void AttachStandardStream(DWORD standard, std::FILE* stream, const wchar_t* name,
                          const wchar_t* mode, DWORD access) {
  const HANDLE handle = CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  if (!SetStdHandle(standard, handle)) {
    CloseHandle(handle);
    return;
  }
  // The C runtime's stream keeps its own descriptor: it is reopened on the console device.
  (void)_wfreopen(name, mode, stream);
}

}  // namespace

bool FreeConsoleWindow() {
  for (size_t i = 0; i < kStandardHandles.size(); ++i) {
    releasedConsoleHandles[i] = IsConsoleHandle(GetStdHandle(kStandardHandles[i]));
  }
  const bool released = FreeConsole() != 0;
  if (!released) releasedConsoleHandles = {};
  if (const HWND window = GetConsoleWindow(); window != nullptr) ShowWindow(window, SW_HIDE);
  return released;
}

void HideConsoleWindow() {
  if (const HWND window = GetConsoleWindow(); window != nullptr) ShowWindow(window, SW_HIDE);
}

namespace {

// Lines end in "\n" as on every other system, in every mode of the program, so that what reads
// the output through a pipe gets the same bytes everywhere (the console starts a new line at
// "\n" all the same). Set once when the program starts.
[[maybe_unused]] const bool kBinaryStandardStreams = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace

bool AttachConsole() {
  // Output redirected to a file or a pipe stays there.
  if (!StandardHandleUsable(1) && !StandardHandleUsable(2)) {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole()) return false;
    AttachStandardStream(STD_OUTPUT_HANDLE, stdout, L"CONOUT$", L"w", GENERIC_WRITE);
    AttachStandardStream(STD_ERROR_HANDLE, stderr, L"CONOUT$", L"w", GENERIC_WRITE);
    AttachStandardStream(STD_INPUT_HANDLE, stdin, L"CONIN$", L"r", GENERIC_READ);
    releasedConsoleHandles = {};
  }
  // The program writes UTF-8; the console shows it as such (Chinese names included).
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

bool IsTerminal(std::FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return false;
  return IsConsoleHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

}  // namespace kestrova::platform
