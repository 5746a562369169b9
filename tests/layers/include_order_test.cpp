// The layers of src/ may include only themselves and the layers below them. The core layers
// share one library, so the linker would not notice an include that points up.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

// What each folder of src/ may include, itself included.
const std::map<std::string, std::set<std::string>>& allowedLayers() {
  // Built once, on the first call, and returned by reference after that. An assignment from
  // another entry copies that set as it stands at the time, so a lower layer has to be complete
  // before a higher one starts from it. Reading a name too early would give an empty set without
  // an error.
  static const auto allowed = [] {
    std::map<std::string, std::set<std::string>> a;
    a["base"] = {"base"};
    a["platform"] = {"base", "platform"};
    a["config"] = {"base", "platform", "config"};
    a["project"] = a["config"];
    a["project"].insert("project");
    a["git"] = {"base", "platform", "git"};
    a["scan"] = a["project"];
    a["scan"].insert({"git", "scan"});
    a["store"] = a["scan"];
    a["store"].insert("store");
    // Retention and restore both start from store and are not added to each other, so an include
    // between the two is a violation. Watch is the lowest layer that may use both.
    a["retention"] = a["store"];
    a["retention"].insert("retention");
    a["restore"] = a["store"];
    a["restore"].insert("restore");
    a["logging"] = a["config"];
    a["logging"].insert("logging");
    a["watch"] = a["store"];
    a["watch"].insert({"retention", "restore", "logging", "watch"});
    a["service"] = a["watch"];
    a["service"].insert("service");
    // The front ends reach everything through the service; the window also calls the
    // platform (opening folders, single instance, the display).
    for (const char* front : {"cli", "update", "gui"}) a[front] = {"base", "platform", "service", front};
    return a;
  }();
  return allowed;
}

// The layer a quoted include names ("store/layout.h" -> "store"); empty for anything else.
std::string includedLayer(const std::string& line) {
  const size_t hash = line.find_first_not_of(" \t");
  // The npos test has to come first: on a blank line compare would start past the end and throw.
  if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) return {};
  const size_t word = line.find("include", hash);
  const size_t open = line.find('"', word == std::string::npos ? hash : word);
  if (word == std::string::npos || open == std::string::npos) return {};
  const size_t slash = line.find('/', open);
  const size_t close = line.find('"', open + 1);
  // A slash after the closing quote belongs to the rest of the line, so #include "a.h" // x/y
  // names no layer.
  if (slash == std::string::npos || close == std::string::npos || slash > close) return {};
  // For #include "store/layout.h" the quote is at 9 and the slash at 15, so five characters from
  // 10 give "store".
  return line.substr(open + 1, slash - open - 1);
}

// Recursion passes the top folder's layer down unchanged, so store/posix is held to the rules of
// store. The result goes through out because ASSERT_TRUE needs a void function; a failed assertion
// leaves only the current call, and the callers go on with their next entry.
void collectViolations(const std::string& dir, const std::string& layer,
                       std::vector<std::string>& out) {
  auto entries = platform::ReadDir(dir);
  ASSERT_TRUE(entries) << entries.error().Message();
  const auto& allowed = allowedLayers();
  for (const auto& entry : *entries) {
    const std::string full = path::Join(dir, entry.name);
    if (entry.kind == platform::FileKind::kDirectory) {
      collectViolations(full, layer, out);
      continue;
    }
    const std::string ext(path::Ext(entry.name));
    if (ext != ".h" && ext != ".cpp") continue;
    auto text = platform::ReadFile(full);
    ASSERT_TRUE(text) << text.error().Message();
    size_t begin = 0;
    int number = 0;
    while (begin < text->size()) {
      size_t end = text->find('\n', begin);
      // A last line without a line feed runs to the end of the text; begin then passes size() and
      // the loop ends.
      if (end == std::string::npos) end = text->size();
      const std::string line = text->substr(begin, end - begin);
      ++number;
      begin = end + 1;
      const std::string target = includedLayer(line);
      // Folders outside the table, such as those of third-party headers, are not judged.
      if (target.empty() || !allowed.contains(target)) continue;
      if (!allowed.at(layer).contains(target)) {
        out.push_back(full + ":" + std::to_string(number) + ": " + layer + " includes " + target);
      }
    }
  }
}

// Includes that point up the layer order, as "file:line: layer includes layer".
std::vector<std::string> layerViolations(const std::string& srcDir) {
  std::vector<std::string> out;
  auto entries = platform::ReadDir(srcDir);
  EXPECT_TRUE(entries) << entries.error().Message();
  if (!entries) return out;
  for (const auto& entry : *entries) {
    if (entry.kind != platform::FileKind::kDirectory) continue;  // the entry may use anything
    // A new folder must be given an entry in the table. It is reported here and then skipped,
    // since at(layer) in collectViolations would throw for it.
    EXPECT_TRUE(allowedLayers().contains(entry.name)) << "folder without a layer: " << entry.name;
    if (!allowedLayers().contains(entry.name)) continue;
    collectViolations(path::Join(srcDir, entry.name), entry.name, out);
  }
  return out;
}

TEST(IncludeOrder, NoIncludePointsUpTheLayers) {
  EXPECT_EQ(layerViolations(KESTROVA_SOURCE_DIR), std::vector<std::string>{});
}

class IncludeOrderCheck : public testing::IsolatedHomeTest {};

TEST_F(IncludeOrderCheck, FindsIncludesThatPointUpOrSideways) {
  WriteFile("src/store/ok.cpp", "#include \"scan/scanner.h\"\n#include <vector>\n");
  // The subfolder, the blanks around the hash sign and the position on the second line are all
  // part of the check.
  WriteFile("src/store/posix/up.h", "// x\n  #  include \"service/service.h\"\n");
  WriteFile("src/restore/side.cpp", "#include \"retention/retention.h\"\n");
  WriteFile("src/logging/up.cpp", "#include \"watch/manager.h\" // not allowed\n");
  WriteFile("src/main.cpp", "#include \"gui/desktop.h\"\n");
  const std::string src = PathIn("src");
  // The expected list is in name order, not in the order the files were written, so it relies on
  // ReadDir listing by name.
  EXPECT_EQ(layerViolations(src),
            (std::vector<std::string>{src + "/logging/up.cpp:1: logging includes watch",
                                      src + "/restore/side.cpp:1: restore includes retention",
                                      src + "/store/posix/up.h:2: store includes service"}));
}

}  // namespace
}  // namespace kestrova
