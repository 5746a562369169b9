#include "config/app_state.h"

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/path.h"
#include "config/config.h"
#include "platform/file.h"

namespace kestrova {

std::string EncodeAppState(const AppState& state) {
  JsonWriter out;
  out.BeginObject();
  if (state.Watching) out.Key("watching").Bool(true);
  out.EndObject();
  return out.Take();
}

Result<AppState> DecodeAppState(std::string_view text) {
  AppState state;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "app state", [&](std::string_view key, json::Value& value) {
      return key == "watching" ? json::ReadBool(value, "watching", state.Watching) : Ok();
    });
  }));
  return state;
}

Result<LoadedAppState> LoadAppState() {
  TRY_ASSIGN(std::string path, AppStateFilePath());
  auto data = platform::ReadFile(path);
  if (!data) {
    if (data.error().IsNotExist()) return LoadedAppState{AppState{}, std::move(path)};
    return FailWrap("read app state", data.error());
  }
  TRY_ASSIGN_WRAP(AppState state, "parse app state", DecodeAppState(*data));
  return LoadedAppState{state, std::move(path)};
}

Result<std::string> SaveAppState(const AppState& state) {
  TRY_ASSIGN(std::string path, AppStateFilePath());
  TRY_WRAP("create state directory", platform::MakeDirs(path::Dir(path), 0755));
  TRY_WRAP("write app state", platform::WriteFileDurable(path, EncodeAppState(state), 0644));
  return path;
}

}  // namespace kestrova
