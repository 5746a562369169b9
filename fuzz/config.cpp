// The configuration file's decoder. What it decodes is written back unchanged, and a
// configuration that loading accepts (migrated, normalised, valid) is saved and loaded again
// as the same configuration.

#include "config/config.h"
#include "config/migrate.h"
#include "support/fuzz_check.h"

namespace kestrova {
namespace {

// What Load makes of a file's text, without the file.
Result<Config> Loaded(std::string_view text) {
  TRY_ASSIGN(Config cfg, DecodeConfig(text, Default()));
  migrateLoadedConfig(cfg);
  cfg.Normalize();
  TRY(cfg.Validate());
  return cfg;
}

}  // namespace
}  // namespace kestrova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string_view text = fuzz::AsText(data, size);
  const auto decoded = DecodeConfig(text, Default());
  if (!decoded) return 0;
  const auto again = DecodeConfig(EncodeConfig(*decoded), Default());
  fuzz::Require(again && *again == *decoded, "a decoded configuration is written back unchanged");

  const auto loaded = Loaded(text);
  if (!loaded) return 0;
  // Save normalises and validates once more before it writes.
  Config saved = *loaded;
  saved.Normalize();
  fuzz::Require(saved == *loaded, "normalising a loaded configuration changes nothing");
  fuzz::Require(saved.Validate().has_value(), "a loaded configuration stays valid");
  const auto reloaded = Loaded(EncodeConfig(saved));
  fuzz::Require(reloaded && *reloaded == saved, "a saved configuration loads unchanged");
  return 0;
}
