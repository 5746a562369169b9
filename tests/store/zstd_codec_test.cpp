/*
 * Checks that zstd frames written as a stream or in one go read back to the same bytes, and that
 * wrong sizes and broken frames end in errors. SourceLike makes the input, StreamIn pushes it
 * through a ZstdStreamWriter into a string, and the tests decompress that string or look at the
 * error StreamIn kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/zstd_codec.h"

namespace kestrova {
namespace {

// Text that compresses, and differs along its length so that a wrong window would show.
std::string SourceLike(size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    text += "  int value" + std::to_string(line % 977) + " = compute(" + std::to_string(line) + ");\n";
  }
  // The loop stops at or past the wanted size, so the last line is cut to make the length exact.
  text.resize(bytes);
  return text;
}

struct Written {
  Status finished;  // the first error of a write or the finish
  std::string frame;
};

Written StreamIn(const std::string& data, int64_t expected, ZstdStreamWriter::Size size) {
  Written out;
  auto writer = ZstdStreamWriter::Create(
      [&out](std::string_view piece) {
        out.frame.append(piece);
        return Ok();
      },
      expected, size);
  EXPECT_TRUE(writer.has_value());
  // 300'000 bytes go out as 42 writes of 7000 and one of 6000; empty data makes no write and goes
  // straight to Finish.
  for (size_t at = 0; at < data.size(); at += 7000) {
    out.finished = writer->Write(std::string_view(data).substr(at, 7000));
    if (!out.finished) return out;
  }
  out.finished = writer->Finish();
  return out;
}

TEST(ZstdCodecTest, StreamsOfEverySizingReadBackWhole) {
  struct Case {
    const char* name;
    size_t bytes;
    int64_t expected;
    ZstdStreamWriter::Size size;
    int64_t announced;  // the content size the frame carries
  };
  using Size = ZstdStreamWriter::Size;
  // A rough size may be too small, too large or absent (-1) and is not announced in the frame,
  // even when it happens to be right; an exact one is announced.
  const Case cases[] = {
      {"unsized", 300'000, -1, Size::kRoughly, -1},
      {"sized as it is", 300'000, 300'000, Size::kRoughly, -1},
      {"more than expected", 3'000'000, 1'000, Size::kRoughly, -1},
      {"less than expected", 1'000, 3'000'000, Size::kRoughly, -1},
      {"exact, announced", 5'000'000, 5'000'000, Size::kExactly, 5'000'000},
      {"exactly nothing", 0, 0, Size::kExactly, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = SourceLike(c.bytes);
    const Written written = StreamIn(data, c.expected, c.size);
    ASSERT_TRUE(written.finished.has_value()) << written.finished.error().Message();
    // The 64 bytes leave room for the frame's own overhead, which is all there is when the data is
    // empty.
    EXPECT_LT(written.frame.size(), data.size() / 2 + 64);
    EXPECT_EQ(ZstdContentSize(written.frame), c.announced);
    auto read = ZstdDecompress(written.frame);
    ASSERT_TRUE(read.has_value()) << read.error().Message();
    EXPECT_TRUE(*read == data);
  }
}

TEST(ZstdCodecTest, AnExactSizeThatIsWrongFails) {
  // One byte short and one byte over the promised 1000. StreamIn keeps the error whether a write
  // or the finish reports it.
  for (size_t bytes : {999u, 1001u}) {
    SCOPED_TRACE(bytes);
    const Written written = StreamIn(SourceLike(bytes), 1000, ZstdStreamWriter::Size::kExactly);
    EXPECT_FALSE(written.finished.has_value());
  }
}

TEST(ZstdCodecTest, DamagedOrCutShortFramesAreErrors) {
  const std::string data = SourceLike(100'000);
  auto frame = ZstdCompress(data);
  ASSERT_TRUE(frame.has_value());
  std::string damaged = *frame;
  // XOR with a nonzero value changes the byte whatever it was.
  damaged[damaged.size() / 2] ^= 0x55;
  const std::string cut = frame->substr(0, frame->size() - 9);
  // The cast gives both pointers one type; without it the list's element type could not be
  // deduced.
  for (const std::string* bad : {static_cast<const std::string*>(&damaged), &cut}) {
    auto read = ZstdDecompress(*bad);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().Message().rfind("decompress: ", 0), 0u) << read.error().Message();
  }
}

}  // namespace
}  // namespace kestrova
