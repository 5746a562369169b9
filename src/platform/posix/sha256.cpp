/*
 * Hashes data piece by piece through an OpenSSL digest context and returns the digest as
 * hexadecimal text. Create allocates and initialises the context, Update then feeds it as often as
 * needed, and FinalHex ends the sequence. A failed OpenSSL call becomes an error that names the
 * step.
 */
#include "platform/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>

namespace kestrova {
namespace {

Error CryptoError(std::string_view operation) {
  std::array<char, 256> text{};
  // ERR_get_error takes the earliest entry off this thread's queue, so a second call would not
  // return the same reason.
  ERR_error_string_n(ERR_get_error(), text.data(), text.size());
  return Error("sha-256 " + std::string(operation) + ": " + text.data());
}

}  // namespace

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  // EVP_MD_CTX_free accepts null, which covers a failed allocation in Create.
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256(std::unique_ptr<Context> context) : context_(std::move(context)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::Create() {
  auto context = std::make_unique<Context>();
  context->md = EVP_MD_CTX_new();
  if (context->md == nullptr) return Fail(CryptoError("context"));
  if (EVP_DigestInit_ex(context->md, EVP_sha256(), nullptr) != 1) return Fail(CryptoError("init"));
  return Sha256(std::move(context));
}

Status Sha256::Update(std::string_view data) {
  if (EVP_DigestUpdate(context_->md, data.data(), data.size()) != 1) {
    return Fail(CryptoError("update"));
  }
  return Ok();
}

Result<std::string> Sha256::FinalHex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1) {
    return Fail(CryptoError("final"));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * length, '\0');
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes 'a', then '7'.
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace kestrova
