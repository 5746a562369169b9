// Reading a snapshot's head: a format 2 file's header line, or a format 1 manifest's two ends. A manifest of a large project holds megabytes
// of file entries between a few hundred bytes of header fields and a summary object at the
// end; a snapshot list reads only those two ends.

#include <optional>

#include "base/text.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"

namespace kestrova {
namespace {

// Below this size a manifest is simply parsed whole.
constexpr int64_t kWholeBelow = 64 * 1024;
constexpr size_t kHeadBytes = 16 * 1024;
constexpr size_t kTailBytes = 4 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The header object: the top-level members before the "files" key, closed after the last of
// them. None when "files" does not begin within `head` (then the manifest is parsed whole).
std::optional<std::string> headerObject(std::string_view head) {
  size_t depth = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (c == '"') {
      const size_t open = i;
      for (++i; i < head.size() && head[i] != '"'; ++i) {
        if (head[i] == '\\') ++i;
      }
      if (i >= head.size()) return std::nullopt;
      size_t next = i + 1;
      while (next < head.size() && isBlank(head[next])) ++next;
      const bool isKey = depth == 1 && next < head.size() && head[next] == ':';
      if (isKey && EqualFold(head.substr(open + 1, i - open - 1), "files")) {
        std::string_view before = head.substr(0, open);
        while (!before.empty() && isBlank(before.back())) before.remove_suffix(1);
        if (!before.empty() && before.back() == ',') before.remove_suffix(1);
        return std::string(before) + "}";
      }
    }
  }
  return std::nullopt;
}

// The "summary" object when it is the last member of the manifest, as this program writes it:
// `"summary": { ...numbers... } }` at the very end. It holds no strings but its keys and no
// nested braces, so its opening brace is the last one before its closing brace.
std::optional<std::string_view> trailingSummary(std::string_view tail) {
  const auto skipBack = [&tail](size_t end) {
    while (end > 0 && isBlank(tail[end - 1])) --end;
    return end;
  };
  size_t end = skipBack(tail.size());
  if (end == 0 || tail[end - 1] != '}') return std::nullopt;  // the manifest's own
  end = skipBack(end - 1);
  if (end == 0 || tail[end - 1] != '}') return std::nullopt;  // the summary's
  const size_t close = end - 1;
  const size_t open = tail.rfind('{', close);
  if (open == std::string_view::npos) return std::nullopt;
  size_t at = skipBack(open);
  if (at == 0 || tail[at - 1] != ':') return std::nullopt;
  at = skipBack(at - 1);
  constexpr std::string_view kKey = "\"summary\"";
  if (at < kKey.size() || !EqualFold(tail.substr(at - kKey.size(), kKey.size()), kKey)) {
    return std::nullopt;
  }
  // The key's opening quote follows a separator, so it opens a string rather than closing one.
  at = skipBack(at - kKey.size());
  if (at == 0 || (tail[at - 1] != ',' && tail[at - 1] != '{')) return std::nullopt;
  return tail.substr(open, close - open + 1);
}

Result<std::string> readRange(platform::File& file, int64_t offset, size_t size) {
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    TRY_ASSIGN(const size_t n, file.ReadAt(bytes.data() + done, size - done,
                                           offset + static_cast<int64_t>(done)));
    if (n == 0) break;
    done += n;
  }
  bytes.resize(done);
  return bytes;
}

// The head from the two ends of the open manifest; none when its layout is not the expected
// one or a part does not parse, so the caller parses it whole.
Result<std::optional<SnapshotHead>> headFromEnds(platform::File& file, int64_t size) {
  TRY_ASSIGN(const std::string head, readRange(file, 0, kHeadBytes));
  TRY_ASSIGN(const std::string tail,
             readRange(file, size - static_cast<int64_t>(kTailBytes), kTailBytes));
  const std::optional<std::string> header = headerObject(head);
  const std::optional<std::string_view> summaryText = trailingSummary(tail);
  if (!header || !summaryText) return std::optional<SnapshotHead>();
  auto decoded = DecodeSnapshotHead(*header);
  auto summary = DecodeSnapshotSummary(*summaryText);
  if (!decoded || !summary) return std::optional<SnapshotHead>();
  decoded->Summary = *summary;
  return std::optional<SnapshotHead>(std::move(*decoded));
}

}  // namespace

Result<SnapshotHead> LoadSnapshotHead(const std::string& path) {
  // A format 2 file says everything a list shows in its first line.
  TRY_ASSIGN_WRAP(const std::optional<ListHeader> header, "read snapshot", ReadListHeader(path));
  if (header) return header->Head();
  TRY_ASSIGN_WRAP(platform::File file, "read snapshot", platform::File::OpenRead(path));
  TRY_ASSIGN_WRAP(const platform::FileInfo info, "read snapshot", file.Info());
  if (info.size >= kWholeBelow) {
    TRY_ASSIGN_WRAP(std::optional<SnapshotHead> head, "read snapshot",
                    headFromEnds(file, info.size));
    if (head) return std::move(*head);
  }
  TRY_ASSIGN_WRAP(const std::string text, "read snapshot", platform::ReadFile(path));
  TRY_ASSIGN_WRAP(SnapshotHead head, "parse snapshot", DecodeSnapshotHead(text));
  return head;
}

}  // namespace kestrova
