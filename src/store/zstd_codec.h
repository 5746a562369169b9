#pragma once
// zstd compression of lists and blobs. Every frame carries zstd's content checksum, so damage
// to compressed bytes is found when they are read, not passed on as content.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

struct ZSTD_inBuffer_s;

namespace kestrova {

inline constexpr int kZstdLevel = 3;

// One frame holding `data`.
Result<std::string> ZstdCompress(std::string_view data, int level = kZstdLevel);
// The content size a frame's header announces; -1 when it does not say.
int64_t ZstdContentSize(std::string_view frame);
// The content of the frame `frame`; "decompress: ..." when it is damaged or truncated.
Result<std::string> ZstdDecompress(std::string_view frame);

// Compresses a stream piece by piece into `sink`, so a large file is never held whole.
class ZstdStreamWriter {
 public:
  using Sink = std::function<Status(std::string_view)>;
  // `expectedBytes` (when known) sizes the window and tables for that much input, so that a
  // writer per thread for files of a few hundred kilobytes does not take megabytes each. When
  // `exactly` that much input follows, the frame says so, and a reader sizes its output from
  // it; more or less input then fails at Finish. Otherwise any amount is written whole.
  enum class Size { kRoughly, kExactly };
  static Result<ZstdStreamWriter> Create(Sink sink, int64_t expectedBytes = -1,
                                         Size size = Size::kRoughly, int level = kZstdLevel);
  ZstdStreamWriter(ZstdStreamWriter&&) noexcept;
  ZstdStreamWriter& operator=(ZstdStreamWriter&&) noexcept;
  ~ZstdStreamWriter();

  Status Write(std::string_view piece);
  // Ends the frame; the writer is spent afterwards.
  Status Finish();
  // Compressed bytes handed to the sink so far.
  int64_t Written() const { return written_; }

 private:
  struct Context;
  ZstdStreamWriter(std::unique_ptr<Context> context, Sink sink);
  Status pump(std::string_view piece, bool end);

  std::unique_ptr<Context> context_;
  Sink sink_;
  int64_t written_ = 0;
};

// Decompresses a stream piece by piece into `sink`; Finish fails when the frame was cut short.
class ZstdStreamReader {
 public:
  using Sink = std::function<Status(std::string_view)>;
  static Result<ZstdStreamReader> Create(Sink sink);
  ZstdStreamReader(ZstdStreamReader&&) noexcept;
  ZstdStreamReader& operator=(ZstdStreamReader&&) noexcept;
  ~ZstdStreamReader();

  Status Write(std::string_view compressed);
  Status Finish();

 private:
  struct Context;
  ZstdStreamReader(std::unique_ptr<Context> context, Sink sink);
  // One call of the decoder; the bytes it produced.
  Result<size_t> step(ZSTD_inBuffer_s& in);

  std::unique_ptr<Context> context_;
  Sink sink_;
  bool frameEnded_ = false;
};

}  // namespace kestrova
