#pragma once
// The optional "git" member of a snapshot's head, in both repository formats: where the project
// folder stood in git. Readers that predate it skip it as an unknown key.

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "git/work_tree_context.h"

namespace kestrova {

inline constexpr std::string_view kGitContextKey = "git";

// The member in an indented manifest (format 1); the caller writes nothing when there is none.
inline void writeGitContext(JsonWriter& out, const GitContext& git) {
  out.Key(kGitContextKey).BeginObject();
  if (!git.Branch.empty()) out.Key("branch").String(git.Branch);
  if (!git.Head.empty()) out.Key("head").String(git.Head);
  out.Key("uncommitted").Int(git.Uncommitted);
  out.EndObject();
}

// The member on a header line (format 2), with its leading comma.
inline void appendGitContext(std::string& out, const GitContext& git) {
  out += ",\"git\":{";
  bool first = true;
  const auto member = [&](std::string_view key, std::string_view value) {
    if (value.empty()) return;
    fmt::format_to(std::back_inserter(out), "{}\"{}\":", first ? "" : ",", key);
    AppendJsonString(out, value);
    first = false;
  };
  member("branch", git.Branch);
  member("head", git.Head);
  fmt::format_to(std::back_inserter(out), "{}\"uncommitted\":{}}}", first ? "" : ",",
                 git.Uncommitted);
}

inline Status readGitContext(json::Value& value, std::optional<GitContext>& git) {
  GitContext read;
  TRY(json::ReadObject(value, kGitContextKey, [&](std::string_view key, json::Value& field) {
    if (key == "branch") return json::ReadString(field, key, read.Branch);
    if (key == "head") return json::ReadString(field, key, read.Head);
    if (key == "uncommitted") return json::ReadInt(field, key, read.Uncommitted);
    return Ok();
  }));
  git = std::move(read);
  return Ok();
}

}  // namespace kestrova
