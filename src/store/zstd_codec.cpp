#include "store/zstd_codec.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

// Bounds of the window and tables a stream writer sizes for its expected input: the level-3
// defaults as the upper ones.
constexpr int kSmallestWindowLog = 10;
constexpr int kLargestWindowLog = 21;
constexpr int kLargestHashLog = 17;
constexpr int kLargestChainLog = 16;

constexpr const char* kCutShort = "decompress: compressed data cut short";

Error zstdError(std::string_view what, size_t code) {
  return Error(fmt::format("{}: {}", what, ZSTD_getErrorName(code)));
}

// One context of each kind per thread, kept between calls: snapshots and restores compress and
// decompress thousands of small blobs, and a new context for each costs allocations that
// fragment the heap of every worker thread.
ZSTD_CCtx* threadCCtx() {
  thread_local std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> cctx(ZSTD_createCCtx(),
                                                                       ZSTD_freeCCtx);
  return cctx.get();
}

ZSTD_DCtx* threadDCtx() {
  thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> dctx(ZSTD_createDCtx(),
                                                                       ZSTD_freeDCtx);
  return dctx.get();
}

}  // namespace

struct ZstdStreamWriter::Context {
  ZSTD_CCtx* cctx = nullptr;
  std::string out;
  ~Context() { ZSTD_freeCCtx(cctx); }
};

struct ZstdStreamReader::Context {
  ZSTD_DCtx* dctx = nullptr;
  std::string out;
  ~Context() { ZSTD_freeDCtx(dctx); }
};

int64_t ZstdContentSize(std::string_view frame) {
  const unsigned long long known = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (known == ZSTD_CONTENTSIZE_UNKNOWN || known == ZSTD_CONTENTSIZE_ERROR ||
      known > static_cast<unsigned long long>(INT64_MAX)) {
    return -1;
  }
  return static_cast<int64_t>(known);
}

Result<std::string> ZstdCompress(std::string_view data, int level) {
  // One call with the size known: zstd then sizes its tables to the data, not to its window.
  // A large text (a full list) gets a context of its own, so its tables are not kept.
  constexpr size_t kKeptContextBytes = 256 * 1024;
  std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> own(nullptr, ZSTD_freeCCtx);
  if (data.size() > kKeptContextBytes) own.reset(ZSTD_createCCtx());
  ZSTD_CCtx* cctx = own ? own.get() : threadCCtx();
  if (cctx == nullptr) return Fail("compress: out of memory");
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  for (const auto& [param, value] : {std::pair{ZSTD_c_compressionLevel, level},
                                     std::pair{ZSTD_c_checksumFlag, 1}}) {
    const size_t set = ZSTD_CCtx_setParameter(cctx, param, value);
    if (ZSTD_isError(set)) return Fail(zstdError("compress", set));
  }
  std::string compressed(ZSTD_compressBound(data.size()), '\0');
  const size_t size =
      ZSTD_compress2(cctx, compressed.data(), compressed.size(), data.data(), data.size());
  if (ZSTD_isError(size)) return Fail(zstdError("compress", size));
  compressed.resize(size);
  // The bound is the input's size: a large list would otherwise keep it all.
  compressed.shrink_to_fit();
  return compressed;
}

Result<std::string> ZstdDecompress(std::string_view frame) {
  // A frame that says its size is decoded in one call, without the stream's window buffer;
  // a damaged header could announce any size, so only a plausible one is trusted.
  const int64_t known = ZstdContentSize(frame);
  ZSTD_DCtx* dctx = threadDCtx();
  if (known >= 0 && static_cast<uint64_t>(known) <= 64 * frame.size() + 4096 && dctx != nullptr) {
    std::string data(static_cast<size_t>(known), '\0');
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_and_parameters);
    const size_t size =
        ZSTD_decompressDCtx(dctx, data.data(), data.size(), frame.data(), frame.size());
    // Said as the stream says it, whichever way the frame was read.
    if (ZSTD_getErrorCode(size) == ZSTD_error_srcSize_wrong) return Fail(kCutShort);
    if (ZSTD_isError(size)) return Fail(zstdError("decompress", size));
    if (size != data.size()) return Fail("decompress: content shorter than its frame says");
    return data;
  }
  std::string data;
  TRY_ASSIGN(ZstdStreamReader reader, ZstdStreamReader::Create([&](std::string_view piece) {
               data.append(piece);
               return Ok();
             }));
  TRY(reader.Write(frame));
  TRY(reader.Finish());
  return data;
}

Result<ZstdStreamWriter> ZstdStreamWriter::Create(Sink sink, int64_t expectedBytes, Size size,
                                                  int level) {
  auto context = std::make_unique<Context>();
  context->cctx = ZSTD_createCCtx();
  if (context->cctx == nullptr) return Fail("compress: out of memory");
  std::vector<std::pair<ZSTD_cParameter, int>> params{{ZSTD_c_compressionLevel, level},
                                                      {ZSTD_c_checksumFlag, 1}};
  if (expectedBytes >= 0) {
    // The level's own window (2 MiB at level 3) only helps inputs that large; the tables
    // follow the window as the level's defaults do.
    const int window = std::clamp(static_cast<int>(std::bit_width(static_cast<uint64_t>(expectedBytes))),
                                  kSmallestWindowLog, kLargestWindowLog);
    params.insert(params.end(), {{ZSTD_c_windowLog, window},
                                 {ZSTD_c_hashLog, std::min(window + 1, kLargestHashLog)},
                                 {ZSTD_c_chainLog, std::min(window, kLargestChainLog)}});
  }
  for (const auto& [param, value] : params) {
    const size_t set = ZSTD_CCtx_setParameter(context->cctx, param, value);
    if (ZSTD_isError(set)) return Fail(zstdError("compress", set));
  }
  if (size == Size::kExactly && expectedBytes >= 0) {
    const size_t set = ZSTD_CCtx_setPledgedSrcSize(context->cctx,
                                                   static_cast<unsigned long long>(expectedBytes));
    if (ZSTD_isError(set)) return Fail(zstdError("compress", set));
  }
  context->out.resize(ZSTD_CStreamOutSize());
  return ZstdStreamWriter(std::move(context), std::move(sink));
}

ZstdStreamWriter::ZstdStreamWriter(std::unique_ptr<Context> context, Sink sink)
    : context_(std::move(context)), sink_(std::move(sink)) {}
ZstdStreamWriter::ZstdStreamWriter(ZstdStreamWriter&&) noexcept = default;
ZstdStreamWriter& ZstdStreamWriter::operator=(ZstdStreamWriter&&) noexcept = default;
ZstdStreamWriter::~ZstdStreamWriter() = default;

Status ZstdStreamWriter::pump(std::string_view piece, bool end) {
  ZSTD_inBuffer in{piece.data(), piece.size(), 0};
  for (;;) {
    ZSTD_outBuffer out{context_->out.data(), context_->out.size(), 0};
    const size_t left =
        ZSTD_compressStream2(context_->cctx, &out, &in, end ? ZSTD_e_end : ZSTD_e_continue);
    if (ZSTD_isError(left)) return Fail(zstdError("compress", left));
    if (out.pos > 0) {
      TRY(sink_(std::string_view(context_->out.data(), out.pos)));
      written_ += static_cast<int64_t>(out.pos);
    }
    const bool done = end ? left == 0 : in.pos == in.size;
    if (done) return Ok();
  }
}

Status ZstdStreamWriter::Write(std::string_view piece) { return pump(piece, false); }
Status ZstdStreamWriter::Finish() { return pump({}, true); }

Result<ZstdStreamReader> ZstdStreamReader::Create(Sink sink) {
  auto context = std::make_unique<Context>();
  context->dctx = ZSTD_createDCtx();
  if (context->dctx == nullptr) return Fail("decompress: out of memory");
  context->out.resize(ZSTD_DStreamOutSize());
  return ZstdStreamReader(std::move(context), std::move(sink));
}

ZstdStreamReader::ZstdStreamReader(std::unique_ptr<Context> context, Sink sink)
    : context_(std::move(context)), sink_(std::move(sink)) {}
ZstdStreamReader::ZstdStreamReader(ZstdStreamReader&&) noexcept = default;
ZstdStreamReader& ZstdStreamReader::operator=(ZstdStreamReader&&) noexcept = default;
ZstdStreamReader::~ZstdStreamReader() = default;

Result<size_t> ZstdStreamReader::step(ZSTD_inBuffer& in) {
  ZSTD_outBuffer out{context_->out.data(), context_->out.size(), 0};
  const size_t hint = ZSTD_decompressStream(context_->dctx, &out, &in);
  if (ZSTD_isError(hint)) return Fail(zstdError("decompress", hint));
  if (out.pos > 0) TRY(sink_(std::string_view(context_->out.data(), out.pos)));
  if (hint == 0) frameEnded_ = true;
  return out.pos;
}

Status ZstdStreamReader::Write(std::string_view compressed) {
  ZSTD_inBuffer in{compressed.data(), compressed.size(), 0};
  while (in.pos < in.size) {
    // One frame per blob or list: bytes after its end are damage, not more content.
    if (frameEnded_) return Fail("decompress: data after the end of the frame");
    TRY(step(in));
  }
  return Ok();
}

Status ZstdStreamReader::Finish() {
  // The decoder may still hold output back that needed more room.
  ZSTD_inBuffer none{nullptr, 0, 0};
  while (!frameEnded_) {
    TRY_ASSIGN(const size_t produced, step(none));
    if (produced == 0 && !frameEnded_) return Fail(kCutShort);
  }
  return Ok();
}

}  // namespace kestrova
