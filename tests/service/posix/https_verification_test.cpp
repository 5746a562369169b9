// The update client verifies the server's certificate: a loopback HTTPS server with a
// self-signed certificate is refused.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/http_client.h"
#include "support/isolated_home.h"
#include "support/loopback_socket.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

constexpr const char* kOpenSSL = "/usr/bin/openssl";

class HttpsVerificationTest : public testing::IsolatedHomeTest {};

TEST_F(HttpsVerificationTest, AServerWhoseCertificateNoAuthorityVouchesForIsRefused) {
  const std::string key = PathIn("key.pem");
  const std::string cert = PathIn("cert.pem");
  const auto made = testing::RunProgram(
      kOpenSSL, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                 "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The port is picked up front because the server's arguments and the URL both need it.
  const int port = testing::FreeLoopbackPort();
  testing::StartedProgram server(kOpenSSL, {"s_server", "-quiet", "-www", "-accept",
                                            "127.0.0.1:" + std::to_string(port), "-cert", cert,
                                            "-key", key});
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  const auto ignore = [](std::string_view) -> Status { return Ok(); };
  const http::Limits limits{.maxBodyBytes = 1 << 20, .stallTime = std::chrono::seconds(10)};

  // Until the server listens, the attempt fails to connect; then it fails on the certificate.
  std::string message;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    auto got = http::Get(url, ignore, limits);
    // Any response at all ends the test as a failure, even while the loop is still waiting for the
    // server.
    ASSERT_FALSE(got.has_value()) << "a self-signed certificate was accepted";
    message = got.error().Message();
    // The missing first letter lets the search match both "Connect" and "connect". An error
    // without it is taken as the final one.
    if (message.find("onnect") == std::string::npos) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << message;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(message.find("certificate"), std::string::npos) << message;
}

}  // namespace
}  // namespace kestrova
