// The app-state file's decoder: what it decodes is written back unchanged.

#include "config/app_state.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const auto decoded = DecodeAppState(fuzz::AsText(data, size));
  if (!decoded) return 0;
  const auto again = DecodeAppState(EncodeAppState(*decoded));
  fuzz::Require(again && *again == *decoded, "a decoded app state is written back unchanged");
  return 0;
}
