#include "support/fuzz_check.h"

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file.h"

namespace kestrova::fuzz {

std::pair<std::string_view, std::string_view> SplitAt(std::string_view text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

void Require(bool holds, std::string_view what, std::source_location where) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u: property broken: %.*s\n", where.file_name(), where.line(),
               static_cast<int>(what.size()), what.data());
  std::abort();
}

bool IsValidJson(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The DOM parser checks the whole text, unlike the On-Demand parser the readers use.
  static simdjson::dom::parser parser;
  simdjson::dom::element root;
  return parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS;
}

namespace {

// Never destroyed: the removal at exit runs after the destructors of statics made before it.
const std::string& ScratchDir() {
  static const std::string* const dir = [] {
    auto made = platform::MakeTempDir("kestrova-fuzz-");
    Require(made.has_value(), "a scratch folder can be made");
    std::atexit([] { (void)platform::RemoveAll(ScratchDir()); });
    return new std::string(std::move(*made));
  }();
  return *dir;
}

}  // namespace

std::string WriteScratchFile(std::string_view name, std::string_view content) {
  std::string path = ScratchDir() + "/" + std::string(name);
  auto file = platform::File::OpenTruncate(path, 0600);
  Require(file && file->Write(content) && file->Close(), "a scratch file can be written");
  return path;
}

}  // namespace kestrova::fuzz
