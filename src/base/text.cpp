/*
 * Folds, trims, joins, decodes and escapes strings that may hold any bytes. DecodeUtf8 is the one
 * place that judges UTF-8: Utf8SequenceLength, IsValidUtf8, Quote and EscapeControls step through
 * text by the length it returns, and a length of 0 tells them that the sequence at that position
 * is malformed. Quote and EscapeControls share the escapes for ASCII controls and differ in which
 * other characters they let through. Nothing here keeps state between calls.
 */
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace kestrova {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A fixed set that does not depend on the locale. Bytes from 0x80 up match nothing, so trimming
// cannot cut into a multi-byte character.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters above ASCII that show nothing of themselves or change how the text around them
// looks: C1 controls, spaces other than the blank, line and paragraph separators, zero-width,
// joining and direction marks and other format characters, private use. Sorted, inclusive.
constexpr std::pair<char32_t, char32_t> kUnprintable[] = {
    {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},   {0xE000, 0xF8FF},
    {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
};

bool IsPrintable(char32_t cp) {
  if ((cp & 0xFFFE) == 0xFFFE) return false;  // the two non-characters at each plane's end
  // Finds the first range that does not end before cp; this needs the table sorted and free of
  // overlaps. For 0xA1 that is {0xAD, 0xAD}, which starts later, so the character is printable;
  // for 0xA0 it is {0x80, 0xA0}, which contains it.
  const auto* range = std::lower_bound(
      std::begin(kUnprintable), std::end(kUnprintable), cp,
      [](const std::pair<char32_t, char32_t>& r, char32_t c) { return r.second < c; });
  return range == std::end(kUnprintable) || cp < range->first;
}

}  // namespace

// `i` may be at most text.size(), since substr throws beyond that; at the very end the result is
// 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  return DecodeUtf8(text.substr(i)).length;
}

Utf8Char DecodeUtf8(std::string_view text) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  if (text.empty()) return {0, 0};
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t min;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    // `min` is the smallest code point that needs this many bytes. The check after the loop uses
    // it to refuse overlong forms: C0 80 decodes to 0, which is below 0x80.
    length = 2, min = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, cp = lead & 0x07;
  } else {
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
    return {0, 0};
  }
  // Must come before the loop, which reads `length` bytes without a further bounds check.
  if (length > text.size()) return {0, 0};
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {0, 0};
    // Each continuation byte adds six bits. C3 A9 starts with cp = 3 and becomes (3 << 6) | 0x29 =
    // 0xE9.
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

std::string ToLower(std::string_view text) {
  std::string out;
  ToLowerInto(text, out);
  return out;
}

void ToLowerInto(std::string_view text, std::string& out) {
  out.assign(text);
  for (char& c : out) c = LowerAscii(c);
}

bool EqualFold(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different lengths cannot be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithFold(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFold(text.substr(0, prefix.size()), prefix);
}

// The result is a view into the caller's text and must not outlive it. Text of white space alone
// gives an empty view.
std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

bool IsAsciiControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// An ASCII control character in the usual escaped form ("\n", else "\x1b").
void AppendControlEscape(unsigned char c, std::string& out) {
  switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\a': out += "\\a"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\v': out += "\\v"; break;
    default: out += fmt::format("\\x{:02x}", c);
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const Utf8Char decoded = DecodeUtf8(text.substr(i));
      // Only one byte is escaped before decoding starts again at the next, so a valid character
      // right after a broken sequence is kept: E2 82 41 becomes \xe2\x82A.
      if (decoded.length == 0) {
        out += fmt::format("\\x{:02x}", c);
        ++i;
        continue;
      }
      const auto cp = static_cast<uint32_t>(decoded.codePoint);
      if (IsPrintable(decoded.codePoint)) {
        out.append(text.substr(i, decoded.length));
      } else if (cp <= 0xFFFF) {
        out += fmt::format("\\u{:04x}", cp);
      } else {
        out += fmt::format("\\U{:08x}", cp);
      }
      i += decoded.length;
      continue;
    }
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (IsAsciiControl(c)) {
      AppendControlEscape(c, out);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

// Backslashes pass through unchanged, so the result is for display and cannot be turned back into
// the original text.
std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (IsAsciiControl(c)) {
        AppendControlEscape(c, out);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const Utf8Char decoded = DecodeUtf8(text.substr(i));
    if (decoded.length == 0) {
      out += fmt::format("\\x{:02x}", c);
      ++i;
    } else if (decoded.codePoint <= 0x9F) {  // C1 controls, e.g. U+009B, a terminal's CSI
      out += fmt::format("\\u{:04x}", static_cast<uint32_t>(decoded.codePoint));
      i += decoded.length;
    } else {
      out.append(text.substr(i, decoded.length));
      i += decoded.length;
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    // Stopping here also keeps the loop finite, as a length of 0 would not advance `i`. Empty text
    // never enters the loop and counts as valid.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::vector<std::string> CleanStrings(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const std::string& item : items) {
    // The view points into `item`; emplace_back makes an owned string of it, so the result does
    // not depend on the input list.
    const std::string_view trimmed = TrimSpace(item);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  return out;
}

}  // namespace kestrova
