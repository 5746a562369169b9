/*
 * Makes named pipes with mkfifo and releases their waiting readers, failing the test with the
 * system's error text.
 */
#include "support/named_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrova::testing {

void MakeNamedPipe(const std::string& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << "mkfifo " << path << ": " << std::strerror(errno);
}

void OpenAndCloseForWriting(const std::string& path) {
  // Opened without O_NONBLOCK, so this blocks until a reader has the pipe open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << "open " << path << " for writing: " << std::strerror(errno);
  ::close(fd);
}

}  // namespace kestrova::testing
