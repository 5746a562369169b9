/*
 * Flags a path by its last component alone, without opening the file: LooksLikeSecret lowers the
 * name, then tries whole names, extensions and the ".env." family in turn.
 */
#include "scan/possible_secrets.h"

#include <array>

#include "platform/path.h"
#include "base/text.h"

namespace kestrova {
namespace {

// Entries here and in the lists below must be lower case, since they are compared exactly with a
// lowered name.
constexpr std::array<std::string_view, 16> kSecretNames = {
    ".env",          "id_rsa",      "id_dsa",          "id_ecdsa",    "id_ed25519",
    ".netrc",        "_netrc",      ".pgpass",         ".git-credentials", ".pypirc",
    ".htpasswd",     ".dockercfg",  "credentials",     "credentials.json", "secrets.yml",
    "secrets.yaml"};

constexpr std::array<std::string_view, 6> kSecretExtensions = {".pem", ".key", ".p12", ".pfx",
                                                               ".jks", ".keystore"};

// Files that only show which variables an environment file takes.
constexpr std::array<std::string_view, 4> kTemplateSuffixes = {".example", ".sample", ".template",
                                                               ".dist"};

// Expects a lowered name. ".env.production" counts, ".env.example" does not, and plain ".env" is
// caught by kSecretNames.
bool isEnvironmentFile(std::string_view name) {
  if (!name.starts_with(".env.")) return false;
  for (const auto suffix : kTemplateSuffixes) {
    if (name.ends_with(suffix)) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeSecret(std::string_view relPath) {
  const std::string name = ToLower(path::Base(relPath));
  // Whole names only: "id_rsa" matches, while the public half "id_rsa.pub" passes this and the
  // later tests.
  for (const auto secret : kSecretNames) {
    if (name == secret) return true;
  }
  const std::string ext = ToLower(path::Ext(name));
  for (const auto secret : kSecretExtensions) {
    if (ext == secret) return true;
  }
  return isEnvironmentFile(name);
}

}  // namespace kestrova
