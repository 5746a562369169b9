/*
 * Turns the remembered state into JSON and back, and keeps it in the file named by
 * AppStateFilePath. The encoder leaves out fields that hold their empty value, and the decoder
 * starts from an empty record, so an absent key and an empty value mean the same. Both sides spell
 * the keys separately: a key changed on one side only is dropped on reading without an error,
 * because unknown keys are accepted.
 */
#include "config/app_state.h"

#include <algorithm>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "platform/path.h"
#include "config/config.h"
#include "platform/file.h"

namespace kestrova {

namespace {

// A zero time writes neither key nor value; the reader then leaves its field at zero, which means
// nothing was recorded.
void encodeTime(JsonWriter& out, std::string_view key, Timestamp t) {
  if (!t.IsZero()) out.Key(key).String(FormatRFC3339(t));
}

// Writes only the object, so the caller must have written the project's name as key first. A
// project with nothing recorded becomes an empty object and still keeps its place in the map.
void encodeHealth(JsonWriter& out, const ProjectHealth& health) {
  out.BeginObject();
  encodeTime(out, "last_success", health.LastSuccess);
  encodeTime(out, "last_attempt", health.LastAttempt);
  if (!health.LastReason.empty()) out.Key("last_reason").String(health.LastReason);
  if (!health.LastError.empty()) out.Key("last_error").String(health.LastError);
  if (!health.LastErrorKind.empty()) out.Key("last_error_kind").String(health.LastErrorKind);
  if (health.ConsecutiveFailures > 0) {
    out.Key("consecutive_failures").Int(health.ConsecutiveFailures);
  }
  if (!health.Kept.empty()) {
    out.Key("kept_before_loss").BeginArray();
    for (const KeptBeforeLoss& kept : health.Kept) {
      // Inside an entry all three fields are written, even when empty or zero.
      out.BeginObject();
      out.Key("kept").String(kept.KeptID);
      out.Key("loss").String(kept.LossID);
      out.Key("lost").Int(kept.Lost);
      out.EndObject();
    }
    out.EndArray();
  }
  if (!health.PossibleSecrets.empty()) {
    out.Key("possible_secrets").StringList(health.PossibleSecrets);
  }
  out.EndObject();
}

Status decodeKept(json::Value& value, KeptBeforeLoss& kept) {
  return json::ReadObject(value, "kept_before_loss", [&](std::string_view key, json::Value& v) {
    if (key == "kept") return json::ReadString(v, "kept", kept.KeptID);
    if (key == "loss") return json::ReadString(v, "loss", kept.LossID);
    if (key == "lost") return json::ReadInt(v, "lost", kept.Lost);
    return Ok();
  });
}

Status decodeHealth(json::Value& value, ProjectHealth& health) {
  return json::ReadObject(value, "projects", [&](std::string_view key, json::Value& v) -> Status {
    if (key == "last_success") return json::ReadTime(v, "last_success", health.LastSuccess);
    if (key == "last_attempt") return json::ReadTime(v, "last_attempt", health.LastAttempt);
    if (key == "last_reason") return json::ReadString(v, "last_reason", health.LastReason);
    if (key == "last_error") return json::ReadString(v, "last_error", health.LastError);
    if (key == "last_error_kind") {
      return json::ReadString(v, "last_error_kind", health.LastErrorKind);
    }
    if (key == "consecutive_failures") {
      // The count must be read before it is clamped, and a failed read returns at once. A stored
      // -2 becomes 0, so Failing() answers false.
      TRY(json::ReadInt(v, "consecutive_failures", health.ConsecutiveFailures));
      // A count below zero, which no version writes, reads as none.
      health.ConsecutiveFailures = std::max<int64_t>(health.ConsecutiveFailures, 0);
      return Ok();
    }
    if (key == "possible_secrets") {
      return json::ReadStringList(v, "possible_secrets", health.PossibleSecrets);
    }
    if (key == "kept_before_loss") {
      return json::ReadArray(v, "kept_before_loss", [&](json::Value& element) -> Status {
        // The entry is appended first and filled in place. If it fails halfway, the error travels
        // up through DecodeAppState, which then returns no state at all.
        TRY(decodeKept(element, health.Kept.emplace_back()));
        return Ok();
      });
    }
    return Ok();
  });
}

}  // namespace

// The empty state encodes as an empty object. Projects come out in the map's name order, so equal
// states give equal text.
std::string EncodeAppState(const AppState& state) {
  JsonWriter out;
  out.BeginObject();
  if (state.Watching) out.Key("watching").Bool(true);
  if (!state.Projects.empty()) {
    out.Key("projects").BeginObject();
    for (const auto& [name, health] : state.Projects) {
      out.Key(name);
      encodeHealth(out, health);
    }
    out.EndObject();
  }
  out.EndObject();
  return out.Take();
}

// The nested callbacks fill the local state by reference, and it is returned only when the whole
// document was read without error.
Result<AppState> DecodeAppState(std::string_view text) {
  AppState state;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "app state", [&](std::string_view key, json::Value& value) {
      if (key == "watching") return json::ReadBool(value, "watching", state.Watching);
      if (key == "projects") {
        return json::ReadMap(value, "projects", [&](std::string_view name, json::Value& entry) {
          ProjectHealth& health = state.Projects[std::string(name)];
          // Starts the entry afresh: if a name came twice, the later entry would replace the
          // earlier one, where otherwise their kept_before_loss lists would add up.
          health = {};
          return decodeHealth(entry, health);
        });
      }
      return Ok();
    });
  }));
  return state;
}

Result<LoadedAppState> LoadAppState() {
  TRY_ASSIGN(std::string path, AppStateFilePath());
  auto data = platform::ReadFile(path);
  if (!data) {
    // The path is returned even without a file. Other read errors, and text that doesn't parse,
    // are failures and not an empty state.
    if (data.error().IsNotExist()) return LoadedAppState{AppState{}, std::move(path)};
    return FailWrap("read app state", data.error());
  }
  TRY_ASSIGN_WRAP(AppState state, "parse app state", DecodeAppState(*data));
  return LoadedAppState{state, std::move(path)};
}

Result<std::string> SaveAppState(const AppState& state) {
  TRY_ASSIGN(std::string path, AppStateFilePath());
  // The folder has to exist before the write, which is the case to expect on a first launch.
  TRY_WRAP("create state directory", platform::MakeDirs(path::Dir(path), 0755));
  TRY_WRAP("write app state", platform::WriteFileDurable(path, EncodeAppState(state), 0644));
  return path;
}

}  // namespace kestrova
