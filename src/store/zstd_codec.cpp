#include "store/zstd_codec.h"

#include <zstd.h>

#include <fmt/format.h>

namespace kestrova {
namespace {

Error zstdError(std::string_view what, size_t code) {
  return Error(fmt::format("{}: {}", what, ZSTD_getErrorName(code)));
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

Result<std::string> ZstdCompress(std::string_view data, int level) {
  std::string compressed;
  TRY_ASSIGN(ZstdStreamWriter writer, ZstdStreamWriter::Create(
                                          [&](std::string_view piece) -> Status {
                                            compressed.append(piece);
                                            return Ok();
                                          },
                                          level));
  compressed.reserve(ZSTD_compressBound(data.size()));
  TRY(writer.Write(data));
  TRY(writer.Finish());
  return compressed;
}

Result<std::string> ZstdDecompress(std::string_view frame) {
  std::string data;
  const unsigned long long known = ZSTD_getFrameContentSize(frame.data(), frame.size());
  // A damaged header could announce any size; it only sizes the first allocation.
  if (known != ZSTD_CONTENTSIZE_UNKNOWN && known != ZSTD_CONTENTSIZE_ERROR &&
      known <= 64 * frame.size() + 4096) {
    data.reserve(known);
  }
  TRY_ASSIGN(ZstdStreamReader reader, ZstdStreamReader::Create([&](std::string_view piece) {
               data.append(piece);
               return Ok();
             }));
  TRY(reader.Write(frame));
  TRY(reader.Finish());
  return data;
}

Result<ZstdStreamWriter> ZstdStreamWriter::Create(Sink sink, int level) {
  auto context = std::make_unique<Context>();
  context->cctx = ZSTD_createCCtx();
  if (context->cctx == nullptr) return Fail("compress: out of memory");
  for (const auto& [param, value] : {std::pair{ZSTD_c_compressionLevel, level},
                                    std::pair{ZSTD_c_checksumFlag, 1}}) {
    const size_t set = ZSTD_CCtx_setParameter(context->cctx, param, value);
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
    if (produced == 0 && !frameEnded_) return Fail("decompress: compressed data cut short");
  }
  return Ok();
}

}  // namespace kestrova
