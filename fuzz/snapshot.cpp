// The manifest's decoders. What the whole decoder reads is written back unchanged. The head
// decoder and the blob-path reader skip parts of each entry: on JSON text they read what the
// whole decoder reads, and on any text the blob paths that orphan collection keeps are never
// others than those that a restore reads.

#include <vector>

#include "store/snapshot.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string text(fuzz::AsText(data, size));
  const auto head = DecodeSnapshotHead(text);
  (void)DecodeSnapshotSummary(text);
  std::vector<std::string> blobPaths;
  const Status read = ReadBlobPaths(text, [&](std::string_view path) {
    blobPaths.emplace_back(path);
  });
  const auto snapshot = DecodeSnapshot(text);
  if (!snapshot) return 0;

  if (fuzz::IsValidJson(text)) {
    fuzz::Require(head && *head == SnapshotHead{snapshot->ID, snapshot->ProjectName,
                                                snapshot->CreatedAt, snapshot->Reason,
                                                snapshot->Summary, snapshot->Git},
                  "the head decoder reads the manifest's head");
    fuzz::Require(read.has_value(), "the blob paths are read where the manifest decodes");
  }
  if (read) {
    // Every "files" member is read, yet only the last one is the manifest's list.
    fuzz::Require(blobPaths.size() >= snapshot->Files.size(), "every entry's blob path is read");
    const size_t first = blobPaths.size() - snapshot->Files.size();
    for (size_t i = 0; i < snapshot->Files.size(); ++i) {
      fuzz::Require(blobPaths[first + i] == snapshot->Files[i].BlobPath,
                    "the blob paths are those of the manifest's entries");
    }
  }

  const auto again = DecodeSnapshot(EncodeSnapshot(*snapshot));
  fuzz::Require(again && *again == *snapshot, "a decoded manifest is written back unchanged");
  return 0;
}
