// The instance lock is a named mutex of the logon session, and a second start reaches the
// running instance through a named pipe.
#include "platform/single_instance.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

TEST(SingleInstanceNames, AMutexOfTheSessionAndAPipe) {
  EXPECT_EQ(SingleInstanceLockPath(), "Local\\Kestrova_ZerrinAutoBackup_SingleInstance");
  EXPECT_TRUE(ActivationSocketPath().starts_with(
      "\\\\.\\pipe\\Kestrova_ZerrinAutoBackup_SingleInstance"))
      << ActivationSocketPath();
}

TEST(SingleInstanceLock, TheMutexIsHeldUntilClosed) {
  auto first = AcquireSingleInstance();
  ASSERT_TRUE(first.has_value() && first->acquired);
  const std::wstring name = windows::Widen(SingleInstanceLockPath());
  // OpenMutexW opens an existing mutex and does not create one, so a handle proves that the lock
  // holds it.
  HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(seen, nullptr);
  // A handle left open here would keep the mutex alive and make the last check fail.
  if (seen != nullptr) CloseHandle(seen);
  ASSERT_TRUE(first->lock->Close().has_value());
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);  // gone with its handle
}

// Plays the running instance: takes one request on the activation pipe and answers `reply`.
class FakeInstance {
 public:
  explicit FakeInstance(std::string reply) : reply_(std::move(reply)) {
    // The pipe exists before the thread starts, so a client can connect as soon as the constructor
    // returns.
    pipe_ = CreateNamedPipeW(windows::Widen(ActivationSocketPath()).c_str(), PIPE_ACCESS_DUPLEX,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                             nullptr);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeInstance() {
    // Joins before closing the handle that the thread uses. With a valid pipe, Serve waits for a
    // client, so a test must make its request before this object goes out of scope.
    if (thread_.joinable()) thread_.join();
    CloseHandle(pipe_);
  }
  bool Listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
  // What the client sent, once the exchange is over.
  std::string Finish() {
    // The join also makes request_ safe to read here, as the thread has finished writing it. A
    // second call would throw, the thread being no longer joinable.
    thread_.join();
    return request_;
  }

 private:
  void Serve() {
    if (pipe_ == INVALID_HANDLE_VALUE) return;
    // ERROR_PIPE_CONNECTED means that the client connected before this call, which counts as
    // success.
    if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char buffer[64];
    DWORD got = 0;
    // A byte pipe may deliver the request in pieces, so reading goes on to the newline, a failure
    // or an empty read.
    while (!request_.ends_with('\n') && ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
      request_.append(buffer, got);
    }
    DWORD written = 0;
    WriteFile(pipe_, reply_.data(), static_cast<DWORD>(reply_.size()), &written, nullptr);
    // Waits until the client has read the reply; disconnecting discards whatever is still unread.
    FlushFileBuffers(pipe_);
    DisconnectNamedPipe(pipe_);
  }

  std::string reply_;
  std::string request_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::thread thread_;
};

// With no window to find by title, success can come just from the answer on the pipe.
constexpr std::string_view kNoSuchWindow = "Kestrova test: no window has this title";

TEST(ActivateWindowByTitle, TheRunningInstanceIsAskedThroughItsPipe) {
  FakeInstance instance{std::string(kActivatedReply)};
  ASSERT_TRUE(instance.Listening());
  EXPECT_TRUE(ActivateWindowByTitle(kNoSuchWindow));
  EXPECT_EQ(instance.Finish(), kActivateRequest);
}

TEST(ActivateWindowByTitle, AnotherAnswerOrNoInstanceIsNoSuccess) {
  {
    // The inner scope destroys the instance and its pipe before the last call, which then finds
    // neither.
    FakeInstance instance("busy\n");
    ASSERT_TRUE(instance.Listening());
    EXPECT_FALSE(ActivateWindowByTitle(kNoSuchWindow));
  }
  EXPECT_FALSE(ActivateWindowByTitle(kNoSuchWindow));  // no pipe, no window
}

}  // namespace
}  // namespace kestrova::platform
