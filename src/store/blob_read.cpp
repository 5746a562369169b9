#include "store/blob_read.h"

#include "store/blob_store.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

// Compressed blobs up to this size whose content is at most kWholeContentBytes are decoded
// whole; larger ones stream, so memory stays bounded whatever a blob holds.
constexpr int64_t kWholeBlobBytes = 256 * 1024;
constexpr int64_t kWholeContentBytes = 4 * 1024 * 1024;

}  // namespace

Result<BlobFile> FindBlobFile(const std::string& rawPath) {
  auto raw = platform::Stat(rawPath);
  if (raw) return BlobFile{rawPath, false};
  if (!raw.error().IsNotExist()) return Fail(raw.error());
  BlobFile compressed{compressedBlobPath(rawPath), true};
  auto packed = platform::Stat(compressed.path);
  if (packed) return compressed;
  if (!packed.error().IsNotExist()) return Fail(packed.error());
  return Fail(raw.error());
}

Result<int64_t> CopyBlobContent(const BlobFile& blob, const platform::PieceWriter& write,
                                const platform::StreamCopy& how) {
  const auto inContext = [&how](const Error& error) {
    return how.readContext.empty() ? error : Error::Wrap(how.readContext, error);
  };
  auto opened = platform::File::OpenRead(blob.path);
  if (!opened) return Fail(inContext(opened.error()));
  platform::File& in = *opened;
  if (!blob.compressed) {
    return platform::CopyStreamTo(in, write, {.readContext = how.readContext,
                                              .writeContext = how.writeContext,
                                              .meter = how.meter});
  }
  // Most blobs are small: read whole and decoded in one call, which is much faster than a stream.
  TRY_ASSIGN(const platform::FileInfo info, [&]() -> Result<platform::FileInfo> {
    auto got = in.Info();
    if (!got) return Fail(inContext(got.error()));
    return got;
  }());
  if (info.size <= kWholeBlobBytes) {
    std::string frame;
    TRY(platform::CopyStreamTo(in, [&frame](std::string_view piece) {
      frame.append(piece);
      return Ok();
    }, {.readContext = how.readContext}));
    const int64_t content = ZstdContentSize(frame);
    if (content >= 0 && content <= kWholeContentBytes) {
      if (how.meter != nullptr) TRY(how.meter->CheckStop());
      auto decoded = ZstdDecompress(frame);
      if (!decoded) return Fail(inContext(decoded.error()));
      auto written = write(*decoded);
      if (!written) {
        return Fail(how.writeContext.empty() ? written.error()
                                             : Error::Wrap(how.writeContext, written.error()));
      }
      if (how.meter != nullptr) how.meter->AddBytes(decoded->size());
      return static_cast<int64_t>(decoded->size());
    }
    TRY_WRAP(how.readContext.empty() ? "read blob" : how.readContext, in.Seek(0));
  }
  // Content bytes are counted as they come out of the decoder, so a restore's byte total (the
  // files' sizes) is reached.
  int64_t produced = 0;
  bool sinkFailed = false;
  TRY_ASSIGN(ZstdStreamReader reader, ZstdStreamReader::Create([&](std::string_view piece) -> Status {
               auto passed = [&]() -> Status {
                 if (how.meter != nullptr) TRY(how.meter->CheckStop());
                 auto written = write(piece);
                 if (!written && !how.writeContext.empty()) {
                   return FailWrap(how.writeContext, written.error());
                 }
                 return written;
               }();
               if (!passed) {
                 sinkFailed = true;
                 return passed;
               }
               produced += static_cast<int64_t>(piece.size());
               if (how.meter != nullptr) how.meter->AddBytes(piece.size());
               return Ok();
             }));
  const Status decoded = [&]() -> Status {
    TRY(platform::CopyStreamTo(in, [&reader](std::string_view piece) { return reader.Write(piece); },
                               {}));
    return reader.Finish();
  }();
  // A failure of the target keeps its own context; one of the blob is about the blob read.
  if (!decoded) return Fail(sinkFailed ? decoded.error() : inContext(decoded.error()));
  return produced;
}

}  // namespace kestrova
