#pragma once
// Command-line flags of one command: "-name" or "--name", the value as the next argument or
// after "=", booleans without a separate value; parsing stops at the first argument that is
// not a flag, or after "--". Errors are returned after the message and the usage were written.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrova {

class FlagSet {
 public:
  using Writer = std::function<void(std::string_view)>;

  // `output` receives the error messages and the usage (standard error by default).
  explicit FlagSet(std::string name, Writer output = nullptr);

  void String(std::string name, std::string defaultValue, std::string help);
  void Int(std::string name, int64_t defaultValue, std::string help);
  void Bool(std::string name, bool defaultValue, std::string help);

  Status Parse(const std::vector<std::string>& args);

  const std::string& GetString(std::string_view name) const;
  int64_t GetInt(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  // The arguments from the first non-flag argument on.
  const std::vector<std::string>& Rest() const { return rest_; }

  // "Usage of <name>:" and one entry per flag in name order.
  std::string Usage() const;

 private:
  enum class Kind { kString, kInt, kBool };
  struct Flag {
    Kind kind;
    std::string help;
    std::string defaultText;
    std::string text;
    int64_t number = 0;
    bool flag = false;
  };

  Status Set(const std::string& name, Flag& flag, const std::string& value);
  Status Failure(std::string message);
  const Flag& Find(std::string_view name, Kind kind) const;

  std::string name_;
  Writer output_;
  std::map<std::string, Flag, std::less<>> flags_;
  std::vector<std::string> rest_;
};

// "flag: help requested", returned for -h and -help when no such flag is defined.
extern const Error ErrHelp;

}  // namespace kestrova
