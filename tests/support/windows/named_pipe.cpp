#include "support/named_pipe.h"

#include <gtest/gtest.h>

// Windows keeps its named pipes apart from the file system: no folder holds one.

namespace kestrova::testing {

void MakeNamedPipe(const std::string& path) {
  ADD_FAILURE() << "cannot make the named pipe " << path
                << ": named pipes are no folder entries on this system";
}

void OpenAndCloseForWriting(const std::string& path) {
  ADD_FAILURE() << "cannot open the named pipe " << path
                << ": named pipes are no folder entries on this system";
}

}  // namespace kestrova::testing
