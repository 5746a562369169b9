/*
 * Computes SHA-256 digests with the Windows CNG library. Create makes a hash object from a
 * provider shared by the whole process, Update feeds it data in as many calls as needed, and
 * FinalHex ends it and returns lowercase hex. The hash state lives in a Context that moves with
 * its Sha256, so a moved-from object must not be updated or finished.
 */
#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <fmt/format.h>

#include <array>
#include <climits>

namespace kestrova {
namespace {

constexpr size_t kDigestSize = 32;

Error CryptoError(std::string_view step, NTSTATUS status) {
  // NTSTATUS is signed; the cast prints a failure as its usual eight hex digits.
  return Error(fmt::format("sha-256 {}: status 0x{:08X}", step, static_cast<uint32_t>(status)));
}

// The algorithm provider, opened once for the process: opening it is the costly part.
Result<BCRYPT_ALG_HANDLE> Provider() {
  static BCRYPT_ALG_HANDLE provider = nullptr;
  // Static initialisation runs once even with several threads, and a failure is remembered too:
  // later calls report the same status without trying again.
  static const NTSTATUS opened =
      BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(opened)) return Fail(CryptoError("open algorithm provider", opened));
  return provider;
}

}  // namespace

struct Sha256::Context {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Context() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256(std::unique_ptr<Context> context) : context_(std::move(context)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
// Defaulted here, after Context is defined, because unique_ptr needs the complete type to delete
// it.
Sha256::~Sha256() = default;

Result<Sha256> Sha256::Create() {
  TRY_ASSIGN(const BCRYPT_ALG_HANDLE provider, Provider());
  auto context = std::make_unique<Context>();
  // With no object buffer given, the provider keeps the hash state itself.
  const NTSTATUS status = BCryptCreateHash(provider, &context->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return Fail(CryptoError("create hash", status));
  return Sha256(std::move(context));
}

Status Sha256::Update(std::string_view data) {
  // BCryptHashData takes at most 4 GiB at a time.
  while (!data.empty()) {
    // With a 64-bit size_t, 5 GiB goes in as 4,294,967,295 bytes and then 1,073,741,825.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size(), ULONG_MAX));
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
    const NTSTATUS status = BCryptHashData(context_->hash, bytes, piece, 0);
    if (!BCRYPT_SUCCESS(status)) return Fail(CryptoError("hash data", status));
    data.remove_prefix(piece);
  }
  return Ok();
}

Result<std::string> Sha256::FinalHex() {
  std::array<unsigned char, kDigestSize> digest{};
  // The hash was created without the reusable flag, so nothing may be added or finished after this
  // call.
  const NTSTATUS status = BCryptFinishHash(context_->hash, digest.data(), digest.size(), 0);
  if (!BCRYPT_SUCCESS(status)) return Fail(CryptoError("finish hash", status));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * digest.size(), '\0');
  for (size_t i = 0; i < digest.size(); ++i) {
    // High half first: the byte 0xAF becomes "af".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace kestrova
