#pragma once
// Sets or removes an environment variable for one test and puts the old value back.

#include <optional>
#include <string>

#include "platform/environment.h"

namespace kestrova::testing {

class ScopedEnv {
 public:
  // `value` empty: the variable is removed.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    old_ = platform::GetEnv(name_);
    if (value) {
      platform::SetEnv(name_, *value);
    } else {
      platform::UnsetEnv(name_);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      platform::SetEnv(name_, *old_);
    } else {
      platform::UnsetEnv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kestrova::testing
