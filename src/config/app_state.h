#pragma once
// Runtime state remembered between launches, kept apart from the settings.

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova {

struct AppState {
  bool Watching = false;  // watching was running when the state was last saved

  friend bool operator==(const AppState&, const AppState&) = default;
};

struct LoadedAppState {
  AppState state;
  std::string path;
};

// A missing state file gives the empty state; nothing is created.
Result<LoadedAppState> LoadAppState();
// Writes the state file, creating its folder; returns the file's path.
Result<std::string> SaveAppState(const AppState& state);

std::string EncodeAppState(const AppState& state);
Result<AppState> DecodeAppState(std::string_view text);

}  // namespace kestrova
