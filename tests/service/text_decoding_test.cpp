// Text is told from other content, and GB18030 (GBK) text is read as UTF-8.

#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "service/text_decoding.h"

namespace kestrova {
namespace {

TEST(TextDecodingTest, EncodingsAndBinaryContent) {
  struct Case {
    std::string label;
    std::string bytes;
    std::optional<TextEncoding> encoding;  // none: not text
    std::string text;
  };
  // Plain ASCII and empty input are valid in both encodings and count as UTF-8. The GBK bytes are
  // two characters of two bytes each; without the last byte the second is incomplete and the whole
  // input is no text. The length 7 is needed because a string built from the literal alone would
  // end at the zero byte.
  const std::vector<Case> cases = {
      {"empty", "", TextEncoding::kUtf8, ""},
      {"ascii", "int a;\n", TextEncoding::kUtf8, "int a;\n"},
      {"utf-8", "// 你好\n", TextEncoding::kUtf8, "// 你好\n"},
      {"gbk", "// \xc4\xe3\xba\xc3\n", TextEncoding::kGb18030, "// 你好\n"},
      {"zero byte", std::string("abc\0def", 7), std::nullopt, ""},
      {"neither", "\xff\xfe\xfd", std::nullopt, ""},
      {"gbk cut short", "\xc4\xe3\xba", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<DecodedText> decoded = DecodeText(c.bytes);
    ASSERT_EQ(decoded.has_value(), c.encoding.has_value()) << c.label;
    if (!decoded) continue;
    EXPECT_EQ(decoded->Encoding, *c.encoding) << c.label;
    EXPECT_EQ(decoded->Text, c.text) << c.label;
  }
}

TEST(TextDecodingTest, FourByteGb18030Sequences) {
  if (!platform::ConvertsAllOfGb18030()) {
    GTEST_SKIP() << "this system's converter knows GBK, not the four-byte part of GB18030";
  }
  // The first four-byte sequence stands for U+0080, which is C2 80 in UTF-8.
  const std::optional<DecodedText> decoded = DecodeText("\x81\x30\x81\x30");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Encoding, TextEncoding::kGb18030);
  EXPECT_EQ(decoded->Text, "\xc2\x80");
}

TEST(TextDecodingTest, AZeroByteAfterTheProbedStartIsStillText) {
  std::string bytes(9000, 'a');
  // Only the beginning is searched for zero bytes, and position 8500 lies beyond it.
  bytes[8500] = '\0';
  const std::optional<DecodedText> decoded = DecodeText(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Text.size(), bytes.size());
}

TEST(TextDecodingTest, ALargeGbkTextConvertsWhole) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "\xc4\xe3\xba\xc3\n";
  const std::optional<DecodedText> decoded = DecodeText(bytes);
  ASSERT_TRUE(decoded.has_value());
  // Each line grows from 5 bytes to 7, two characters of three bytes and the newline, so 100000
  // bytes become 140000 and the output outgrows the input.
  EXPECT_EQ(decoded->Text.size(), 20000u * 7);
}

}  // namespace
}  // namespace kestrova
