#include "base/glob.h"

#include "base/text.h"

namespace kestrova {
namespace {

constexpr char32_t kInvalidRune = 0xFFFD;

struct Rune {
  char32_t value;
  size_t length;  // bytes taken from the text
};

// One character of the text; a byte that starts no valid UTF-8 sequence counts as one
// character, the replacement character U+FFFD.
Rune DecodeRune(std::string_view text) {
  const Utf8Char decoded = DecodeUtf8(text);
  if (decoded.length == 0) return {kInvalidRune, 1};
  return {decoded.codePoint, decoded.length};
}

// Splits off the leading stars and the following chunk (up to the next star outside a class).
struct Chunk {
  bool afterStar = false;
  std::string_view text;
};

Chunk NextChunk(std::string_view& pattern) {
  Chunk chunk;
  while (!pattern.empty() && pattern.front() == '*') {
    pattern.remove_prefix(1);
    chunk.afterStar = true;
  }
  bool inClass = false;
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '[') inClass = true;
    if (c == ']') inClass = false;
    if (c == '*' && !inClass) break;
  }
  chunk.text = pattern.substr(0, i);
  pattern.remove_prefix(i);
  return chunk;
}

// One class member character; "-" and "]" cannot be members, and a member must be followed
// by more pattern text (at least the closing "]").
bool ClassMember(std::string_view& chunk, char32_t& member) {
  if (chunk.empty() || chunk.front() == '-' || chunk.front() == ']') return false;
  const Rune rune = DecodeRune(chunk);
  if (rune.value == kInvalidRune && rune.length == 1) return false;
  chunk.remove_prefix(rune.length);
  member = rune.value;
  return !chunk.empty();
}

enum class ChunkMatch { kMatch, kNoMatch, kMalformed };

// Matches `chunk` (no stars) against the start of `text`; on a match `rest` is what follows.
// After a mismatch the rest of the chunk is still parsed so that a malformed chunk is always
// reported, whatever the text.
ChunkMatch MatchChunk(std::string_view chunk, std::string_view text, std::string_view& rest) {
  bool failed = false;
  while (!chunk.empty()) {
    if (text.empty()) failed = true;
    switch (chunk.front()) {
      case '[': {
        char32_t subject = 0;
        if (!failed) {
          const Rune rune = DecodeRune(text);
          subject = rune.value;
          text.remove_prefix(rune.length);
        }
        chunk.remove_prefix(1);
        bool negated = false;
        if (!chunk.empty() && chunk.front() == '^') {
          negated = true;
          chunk.remove_prefix(1);
        }
        bool inClass = false;
        for (int ranges = 0;; ++ranges) {
          if (!chunk.empty() && chunk.front() == ']' && ranges > 0) {
            chunk.remove_prefix(1);
            break;
          }
          char32_t low = 0;
          if (!ClassMember(chunk, low)) return ChunkMatch::kMalformed;
          char32_t high = low;
          if (chunk.front() == '-') {
            chunk.remove_prefix(1);
            if (!ClassMember(chunk, high)) return ChunkMatch::kMalformed;
          }
          if (low <= subject && subject <= high) inClass = true;
        }
        if (inClass == negated) failed = true;
        break;
      }
      case '?':
        if (!failed) text.remove_prefix(DecodeRune(text).length);
        chunk.remove_prefix(1);
        break;
      default:
        if (!failed) {
          if (chunk.front() != text.front()) failed = true;
          text.remove_prefix(1);
        }
        chunk.remove_prefix(1);
        break;
    }
  }
  if (failed) return ChunkMatch::kNoMatch;
  rest = text;
  return ChunkMatch::kMatch;
}

bool WellFormed(std::string_view pattern) {
  while (!pattern.empty()) {
    const Chunk chunk = NextChunk(pattern);
    std::string_view rest;
    if (MatchChunk(chunk.text, {}, rest) == ChunkMatch::kMalformed) return false;
  }
  return true;
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view name) {
  if (!WellFormed(pattern)) return false;
  while (!pattern.empty()) {
    const Chunk chunk = NextChunk(pattern);
    const bool lastChunk = pattern.empty();
    // A trailing star takes the rest of the name.
    if (chunk.afterStar && chunk.text.empty()) return true;
    // Each chunk takes its leftmost possible place; a star before it may skip bytes. The last
    // chunk must also end the name.
    std::string_view rest;
    bool placed = false;
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (skip > 0 && !chunk.afterStar) break;
      if (MatchChunk(chunk.text, name.substr(skip), rest) == ChunkMatch::kMatch &&
          (!lastChunk || rest.empty())) {
        placed = true;
        break;
      }
    }
    if (!placed) return false;
    name = rest;
  }
  return name.empty();
}

}  // namespace kestrova
