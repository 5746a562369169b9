// The certificate check of the Windows client is WinHTTP's own; what is ours is that it is
// never turned off, and a server to prove it needs a TLS server program.

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(HttpsVerificationTest, AServerWhoseCertificateNoAuthorityVouchesForIsRefused) {
  GTEST_SKIP() << "the self-signed TLS server of this test is the openssl program of Linux, "
                  "which a Windows build cannot start";
}

}  // namespace
}  // namespace kestrova
