#pragma once
// Runs a read that must not wait on a named pipe. Should it wait all the same, the test fails
// and the pipe gets a writer, so that the read ends and the test program goes on.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "support/named_pipe.h"

namespace kestrova::testing {

template <typename Read>
auto ReturnsWithoutWaitingOn(const std::string& fifo, Read read) -> decltype(read()) {
  auto result = std::async(std::launch::async, std::move(read));
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the read waits on the pipe " << fifo;
    OpenAndCloseForWriting(fifo);
  }
  return result.get();
}

}  // namespace kestrova::testing
