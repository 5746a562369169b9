#pragma once
// Incremental SHA-256, for hashing data while it streams elsewhere (a file being copied).

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova {

class Sha256 {
 public:
  static Result<Sha256> Create();

  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  Status Update(std::string_view data);
  // The digest of everything passed to Update, as 64 lower-case hexadecimal digits. The hasher
  // is spent afterwards.
  Result<std::string> FinalHex();

 private:
  struct Context;
  explicit Sha256(std::unique_ptr<Context> context);
  std::unique_ptr<Context> context_;
};

}  // namespace kestrova
