/*
 * Works on paths purely as text and leaves separators, roots and name equality to the functions in
 * rules. Clean is the centre: Join, Dir and the comparisons pass their paths through it, so
 * different spellings of a path meet in one form. Base and Ext read their input as it stands.
 */
#include "platform/path.h"

#include <algorithm>

#include <vector>

#include "base/text.h"

namespace kestrova::path {

// Keeps the root apart and treats the remaining elements as a stack: "a/../../b" pushes a, pops
// it, pushes ".." and then b, giving "../b".
std::string Clean(std::string_view raw) {
  if (raw.empty()) return ".";
  const std::string slashed = rules::WithSlashes(raw);
  const std::string_view whole = slashed;
  const size_t rootLength = rules::RootLength(whole);
  // The root is kept as written ("C:" alone names the drive's current folder, so no "/" is
  // added to it); what follows it is cleaned, and ".." cannot climb above a root ending in "/".
  std::string root(whole.substr(0, rootLength));
  // A bare server share needs the "/" both to count as rooted and to stand apart from the first
  // element.
  if (root.starts_with("//") && !root.ends_with('/')) root += '/';
  const bool rooted = root.ends_with('/');
  const std::string_view p = whole.substr(rootLength);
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
      // A kept ".." is never popped, so "../.." stays two levels up.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
      }
      continue;
    }
    parts.push_back(elem);
  }
  std::string out = root;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  // Elements that cancel out, as in "a/..", leave nothing, which is written ".".
  return out.empty() ? "." : out;
}

// A leading "/" in b does not restart the path: "a" and "/b" give "a/b". Two empty parts give an
// empty string, not ".".
std::string Join(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? std::string() : Clean(b);
  if (b.empty()) return Clean(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return Clean(joined);
}

namespace {

size_t lastSeparator(std::string_view p) {
  for (size_t i = p.size(); i-- > 0;) {
    if (rules::IsSeparator(p[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string Base(std::string_view p) {
  if (p.empty()) return ".";
  while (p.size() > 1 && rules::IsSeparator(p.back())) p.remove_suffix(1);
  if (p.size() == 1 && rules::IsSeparator(p.front())) return "/";
  const size_t slash = lastSeparator(p);
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string Dir(std::string_view p) {
  const size_t slash = lastSeparator(p);
  if (slash == std::string_view::npos) return ".";
  // The separator is kept for Clean, so that "/a" gives "/" and not ".".
  return Clean(p.substr(0, slash + 1));
}

std::string_view Ext(std::string_view p) {
  for (size_t i = p.size(); i-- > 0;) {
    if (rules::IsSeparator(p[i])) break;
    // The result points into p and must not outlive its characters.
    if (p[i] == '.') return p.substr(i);
  }
  return {};
}

bool IsAbs(std::string_view p) { return rules::IsAbsolute(rules::WithSlashes(p)); }

bool IsRooted(std::string_view p) { return rules::RootLength(rules::WithSlashes(p)) > 0; }

bool RelativeBelow(std::string_view base, std::string_view target, std::string& rel) {
  const std::string b = Clean(base);
  const std::string t = Clean(target);
  if (rules::SameName(t, b)) {
    rel = ".";
    return true;
  }
  std::string prefix = b;
  // The closing "/" keeps "/ab" from counting as below "/a"; a root already has it.
  if (!prefix.ends_with('/')) prefix += '/';
  if (t.size() <= prefix.size() || !rules::SameName(std::string_view(t).substr(0, prefix.size()), prefix)) {
    return false;
  }
  rel = t.substr(prefix.size());
  return true;
}

bool Same(std::string_view a, std::string_view b) {
  a = TrimSpace(a);
  b = TrimSpace(b);
  if (a.empty() || b.empty()) return false;
  return rules::SameName(Clean(a), Clean(b));
}

std::vector<std::string> UniqueCleaned(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& item : paths) {
    const std::string_view trimmed = TrimSpace(item);
    if (trimmed.empty()) continue;
    std::string cleaned = Clean(trimmed);
    const auto same = [&](const std::string& kept) { return rules::SameName(kept, cleaned); };
    if (std::none_of(out.begin(), out.end(), same)) out.push_back(std::move(cleaned));
  }
  return out;
}

}  // namespace kestrova::path
