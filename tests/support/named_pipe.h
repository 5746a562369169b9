#pragma once
// Named pipes as folder entries, for tests of what meets one in a project. Where the system has
// none in folders (see platform::HasNamedPipesInFolders) each call fails the test: such tests
// start with KESTROVA_SKIP_WITHOUT_NAMED_PIPES().

#include <string>

namespace kestrova::testing {

// A named pipe at `path`.
void MakeNamedPipe(const std::string& path);

// Opens the pipe at `path` for writing, waiting for a reader, and closes it again: a reader
// waiting on the pipe then reads its end and goes on.
void OpenAndCloseForWriting(const std::string& path);

}  // namespace kestrova::testing
