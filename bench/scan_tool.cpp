// Command-line driver for the scan and hash benchmarks, so that whole runs can be timed next
// to other programs (find, sha256sum) by hyperfine.
//
//   scan_tool prepare TREE METAFILE  scan TREE with the default rules and record every file's
//                                    size and time in METAFILE
//   scan_tool scan TREE METAFILE     load METAFILE as the previous metadata and scan TREE
//   scan_tool hash FILE              print FILE's SHA-256 like sha256sum
//
// A last argument "gitignore" makes prepare and scan follow git's ignore rules (TREE must lie in
// a git work tree) in place of the extension list.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/error.h"
#include "default_rules.h"
#include "tool_main.h"
#include "platform/file.h"
#include "platform/file_digest.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {


// One line per file: size, seconds, nanoseconds, relative path, separated by tabs.
Status SaveMeta(const ScanResult& scan, const std::string& file) {
  std::string text;
  for (const auto& c : scan.Files) {
    text += std::to_string(c.Size) + '\t' + std::to_string(c.ModTime.unixSeconds) + '\t' +
            std::to_string(c.ModTime.nanos) + '\t' + c.RelPath + '\n';
  }
  return platform::WriteFileAtomic(file, text);
}

Result<FileMetaMap> LoadMeta(const std::string& file) {
  TRY_ASSIGN(const std::string text, platform::ReadFile(file));
  FileMetaMap meta;
  meta.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    FileMeta entry;
    int64_t nanos = 0;
    const char* p = line.data();
    const char* const last = line.data() + line.size();
    for (int64_t* field : {&entry.Size, &entry.ModTime.unixSeconds, &nanos}) {
      const auto [next, ec] = std::from_chars(p, last, *field);
      if (ec != std::errc() || next == last || *next != '\t') return Fail("bad line in " + file);
      p = next + 1;
    }
    entry.ModTime = Timestamp::FromUnix(entry.ModTime.unixSeconds, nanos);
    entry.RelPath.assign(p, last);
    meta.emplace(entry.RelPath, std::move(entry));
  }
  return meta;
}

Rules RulesFor(const char* tree, bool gitignore) {
  ProjectConfig project = bench::DefaultProject(tree);
  project.FollowGitignore = gitignore;
  return FromConfig(project);
}

Status Run(std::string_view command, int argc, char** argv) {
  const bool gitignore = argc == 5 && std::string_view(argv[4]) == "gitignore";
  if (gitignore) --argc;
  if (command == "hash" && argc == 3) {
    TRY_ASSIGN(const std::string hex, platform::ComputeHash(argv[2]));
    std::printf("%s  %s\n", hex.c_str(), argv[2]);
    return Ok();
  }
  if (command == "prepare" && argc == 4) {
    TRY_ASSIGN(const ScanResult scan, ProjectFiles({}, RulesFor(argv[2], gitignore)));
    TRY(SaveMeta(scan, argv[3]));
    std::printf("%zu files recorded\n", scan.Files.size());
    return Ok();
  }
  if (command == "scan" && argc == 4) {
    TRY_ASSIGN(const FileMetaMap previous, LoadMeta(argv[3]));
    TRY_ASSIGN(const ScanResult scan, ProjectFiles(previous, RulesFor(argv[2], gitignore)));
    size_t changed = 0;
    for (const auto& c : scan.Files) changed += c.NeedsHash ? 1 : 0;
    std::printf("%zu files, %zu to hash\n", scan.Files.size(), changed);
    return Ok();
  }
  return Fail("usage: scan_tool prepare TREE METAFILE | scan TREE METAFILE | hash FILE");
}

}  // namespace
}  // namespace kestrova

int main(int argc, char** argv) { return kestrova::bench::RunTool(argc, argv, kestrova::Run); }
