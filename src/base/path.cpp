/*
 * Normalises, splits and compares paths as text. Join, Dir, RelativeBelow, Same and UniqueCleaned
 * rely on Clean, so different spellings of a path end up as equal strings. Base and Ext work on
 * the text as given.
 */
#include "base/path.h"

#include <unordered_set>

#include "base/text.h"

#include <vector>

namespace kestrova::path {

std::string Clean(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    size_t j = i;
    while (j < p.size() && p[j] != '/') ++j;
    const std::string_view elem = p.substr(i, j - i);
    i = j;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // ".." removes the element before it, so "a/b/../c" gives "a/c". A leading one stays in
      // "../a" but vanishes in "/../a", as the root has no parent.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
      }
      continue;
    }
    parts.push_back(elem);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::string Join(std::string_view a, std::string_view b) {
  // Two empty parts stay empty, where Clean would give ".".
  if (a.empty()) return b.empty() ? std::string() : Clean(b);
  if (b.empty()) return Clean(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return Clean(joined);
}

std::string Base(std::string_view p) {
  if (p.empty()) return ".";
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p == "/") return "/";
  const size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string Dir(std::string_view p) {
  const size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Keeping the slash makes "/a" yield "/"; an empty remainder would clean to ".".
  return Clean(p.substr(0, slash + 1));
}

std::string_view Ext(std::string_view p) {
  // The search stops at the last slash, so "a.d/b" has no extension, while ".rc" is all extension.
  for (size_t i = p.size(); i-- > 0;) {
    if (p[i] == '/') break;
    if (p[i] == '.') return p.substr(i);
  }
  return {};
}

bool IsAbs(std::string_view p) { return !p.empty() && p.front() == '/'; }

bool RelativeBelow(std::string_view base, std::string_view target, std::string& rel) {
  const std::string b = Clean(base);
  const std::string t = Clean(target);
  if (t == b) {
    rel = ".";
    return true;
  }
  std::string prefix = b;
  // The closing slash keeps "/a/bc" from counting as below "/a/b"; the root already ends in one.
  if (prefix != "/") prefix += '/';
  if (t.compare(0, prefix.size(), prefix) != 0) return false;
  rel = t.substr(prefix.size());
  return true;
}

bool Same(std::string_view a, std::string_view b) {
  a = TrimSpace(a);
  b = TrimSpace(b);
  // Without this test two blank paths would both clean to "." and match.
  if (a.empty() || b.empty()) return false;
  return Clean(a) == Clean(b);
}

std::vector<std::string> UniqueCleaned(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& item : paths) {
    const std::string_view trimmed = TrimSpace(item);
    if (trimmed.empty()) continue;
    std::string cleaned = Clean(trimmed);
    // insert copies the string into the set, so moving it afterwards leaves that entry intact.
    if (seen.insert(cleaned).second) out.push_back(std::move(cleaned));
  }
  return out;
}

}  // namespace kestrova::path
