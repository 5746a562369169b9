// The project state file's decoders. What the whole decoder reads is written back unchanged,
// and on JSON text the head decoder, which only counts the file entries, reads the same head.

#include "store/project_state.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string text(fuzz::AsText(data, size));
  const auto head = DecodeStateHead(text);
  const auto state = DecodeState(text);
  if (!state) return 0;

  if (fuzz::IsValidJson(text)) {
    fuzz::Require(head.has_value(), "the head decodes where the whole state does");
    fuzz::Require(head->ProjectName == state->ProjectName &&
                      head->LastScanAt == state->LastScanAt &&
                      head->LastSnapshotID == state->LastSnapshotID,
                  "the head reads the whole state's fields");
    // A path given twice is one entry of the state, yet counted twice.
    fuzz::Require(head->FileCount >= state->Files.size(), "the head counts every entry");
  }

  const auto again = DecodeState(EncodeState(*state));
  fuzz::Require(again && *again == *state, "a decoded state is written back unchanged");
  return 0;
}
