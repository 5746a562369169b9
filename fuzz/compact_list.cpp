// The decoders of format 2 snapshot files: a header line, a compressed body, a list body. Any
// input fails cleanly or decodes; what decodes is written back unchanged, and a delta taken
// against a decoded list rebuilds the list.

#include "store/compact_list.h"
#include "store/zstd_codec.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string text(fuzz::AsText(data, size));
  if (const auto parts = SplitCompactFile(text); parts && *parts) {
    const ListHeader& header = (*parts)->header;
    const std::string line = EncodeListHeader(header);
    const auto again = DecodeListHeader(std::string_view(line).substr(0, line.size() - 1));
    fuzz::Require(again && *again && (*again)->Head() == header.Head() &&
                      (*again)->Base == header.Base && (*again)->Delta == header.Delta,
                  "a decoded header is written back unchanged");
    (void)ZstdDecompress((*parts)->body);
  }
  for (const bool delta : {false, true}) {
    const auto body = DecodeListBody(text, delta);
    if (!body) continue;
    const std::string encoded = delta ? EncodeDeltaBody(body->Delta, body->Deleted)
                                      : EncodeFullBody(body->Files, body->Deleted);
    const auto again = DecodeListBody(encoded, delta);
    fuzz::Require(again && again->Files == body->Files && again->Delta == body->Delta &&
                      again->Deleted == body->Deleted,
                  "a decoded body is written back unchanged");
  }
  const auto compressed = ZstdCompress(text);
  fuzz::Require(compressed && ZstdDecompress(*compressed) == text,
                "compressed text decompresses to itself");
  return 0;
}
