// Reading a manifest's head from a file, which for a large manifest reads only its two ends.
// The input becomes a manifest file, with a run of blanks put in at its first NUL byte that
// makes the file large enough for the reading from the ends; whatever the file holds, the
// reader must not crash. A manifest as this program writes it (the input decoded and written
// again, made as large) must give the head that decoding the whole manifest gives.

#include "store/catalogue.h"
#include "support/fuzz_check.h"

namespace kestrova {
namespace {

// More than the size below which a manifest is parsed whole.
const std::string kBlanks(64 * 1024, ' ');

Result<SnapshotHead> HeadOfFile(std::string_view content) {
  return LoadSnapshotHead(fuzz::WriteScratchFile("manifest.json", content));
}

}  // namespace
}  // namespace kestrova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string_view input = fuzz::AsText(data, size);
  const auto [front, back] = fuzz::SplitAt(input, '\0');
  // Kept between inputs: a large block allocated and freed for every input costs more than
  // the reading.
  static std::string file;
  file.assign(front);
  if (front.size() < input.size()) file.append(kBlanks).append(back);
  (void)HeadOfFile(file);

  const auto snapshot = DecodeSnapshot(file);
  if (!snapshot) return 0;
  std::string written = EncodeSnapshot(*snapshot);
  const auto decodedHead = DecodeSnapshotHead(written);
  fuzz::Require(decodedHead.has_value(), "a written manifest's head decodes");
  // Blanks between the brackets of the file list keep the manifest's meaning.
  const size_t list = written.find("\"files\": [");
  fuzz::Require(list != std::string::npos, "a written manifest has a file list");
  written.insert(list + std::string_view("\"files\": [").size(), kBlanks);
  const auto head = HeadOfFile(written);
  fuzz::Require(head && *head == *decodedHead,
                "a large manifest's ends give the head of the whole manifest");
  return 0;
}
