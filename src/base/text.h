#pragma once
// Small text helpers shared by every layer. Letter-case folding is ASCII only: names and
// paths may hold any bytes, and folding never changes a byte outside A-Z.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

std::string ToLower(std::string_view text);
// As ToLower, into a buffer the caller reuses, so hot loops do not allocate per call.
void ToLowerInto(std::string_view text, std::string& out);
bool EqualFold(std::string_view a, std::string_view b);
bool StartsWithFold(std::string_view text, std::string_view prefix);

// Trims ASCII white space (blank, tab, line feed, vertical tab, form feed, carriage return).
std::string_view TrimSpace(std::string_view text);

// The text in double quotes with quotes, backslashes, control characters and bytes that are
// not valid UTF-8 escaped ("\n", "\x01", "\xff"), and characters that print as nothing or
// reorder the text (U+00A0, U+200B, U+2028, U+202E, ...) as "\u00a0" or "\U000f0000";
// printable characters of any script stay as they are.
std::string Quote(std::string_view text);

// The text as it is, but with control characters (C0, DEL, C1) and bytes that are not valid
// UTF-8 escaped as Quote escapes them, so that printing it can neither move the cursor nor
// start a new line. For lists where ordinary names must print unchanged.
std::string EscapeControls(std::string_view text);

std::string Join(const std::vector<std::string>& parts, std::string_view separator);
// Each item trimmed; blank items dropped; order and repeats kept.
std::vector<std::string> CleanStrings(const std::vector<std::string>& items);

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when it is malformed.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The character encoded at the start of `text` and its length in bytes; length 0 when the
// sequence there is malformed or cut short (or `text` is empty).
struct Utf8Char {
  char32_t codePoint;
  size_t length;
};
Utf8Char DecodeUtf8(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace kestrova
