#pragma once
// The open files this process has written to since they were last flushed. Windows has no way
// to flush a whole file system without administrator rights, so each file written is flushed
// when it is closed (File::Close, or its destructor), and SyncFileSystem, which POSIX answers
// with one syncfs, finds nothing of this process's left to flush. The cost is one flush per
// file written, never one per file kept.
#include <windows.h>

namespace kestrova::platform::windows {

void NoteWritten(HANDLE handle);
// Whether `handle` was written to since it was last flushed; it counts as flushed afterwards.
bool TakeWritten(HANDLE handle);
// Flushes `handle` when it was written to since its last flush, then closes it.
bool FlushAndClose(HANDLE handle);

}  // namespace kestrova::platform::windows
