/*
 * Translates between the number in a backup folder's marker file and RepoFormat, refusing numbers
 * other than 1 and 2 on reading; the enum's own values are what is written, so changing them would
 * change the file format.
 */
#include "store/repo_format.h"

#include <fmt/format.h>

#include "base/json_reader.h"
#include "platform/path.h"
#include "platform/file.h"

namespace kestrova {

std::string FormatMarkerPath(const std::string& projectDir) {
  return path::Join(projectDir, "format.json");
}

Result<RepoFormat> RepoFormatFromNumber(int64_t number) {
  if (number == 1) return RepoFormat::kPlain;
  if (number == 2) return RepoFormat::kCompact;
  return Fail(fmt::format("unknown repository format {}", number));
}

Result<RepoFormat> ReadRepoFormat(const std::string& projectDir) {
  auto text = platform::ReadFile(FormatMarkerPath(projectDir));
  // Has to come before the wrapped check below, which would report a missing marker as an error.
  if (!text && text.error().IsNotExist()) return RepoFormat::kPlain;
  TRY_WRAP("read format marker", text);
  // Zero names no format, so a marker without a "format" member fails with "unknown repository
  // format 0" instead of passing as format 1.
  int64_t number = 0;
  TRY_WRAP("read format marker", json::ParseDocument(*text, [&](json::Value& root) {
             return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) {
               return key == "format" ? json::ReadInt(value, "format", number) : Ok();
             });
           }));
  TRY_ASSIGN_WRAP(const RepoFormat format, "read format marker", RepoFormatFromNumber(number));
  return format;
}

Status WriteRepoFormat(const std::string& projectDir, RepoFormat format) {
  // Doubled braces stand for single ones in fmt, so kCompact is written as {"format":2} and a
  // newline.
  TRY_WRAP("write format marker",
           platform::WriteFileDurable(FormatMarkerPath(projectDir),
                                      fmt::format("{{\"format\":{}}}\n", static_cast<int>(format))));
  return Ok();
}

}  // namespace kestrova
