/*
 * Parses arguments against flags declared beforehand: declare with String, Int and Bool, call
 * Parse, then read with the getters. A declaration stores the default as the current value, so a
 * flag that was not given reads as its default. Parse walks the arguments once and hands each
 * value to Set, which converts it by kind. Parse empties the rest but does not restore defaults,
 * so a second call on the same set keeps values from the first.
 */
#include "cli/flag_set.h"

#include <cstdio>
#include <fmt/format.h>
#include <limits>
#include <optional>

#include "base/text.h"

namespace kestrova {

const Error ErrHelp = Error::Sentinel("flag: help requested");

namespace {

// Integers as the command line accepts them: an optional sign, then decimal, or 0x, 0o, 0b
// and a leading 0 (octal), with "_" allowed between digits after a base prefix.
std::optional<std::string> ParseInteger(std::string_view text, int64_t& out) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  bool prefixed = false;
  if (s.size() > 1 && s[0] == '0') {
    // Setting bit 0x20 lower-cases an ASCII letter, so "0X1F" reads like "0x1f". Any other second
    // character makes the 0 an octal prefix: "017" is 15, and "08" fails because 8 is no octal
    // digit. A lone "0" is too short for this branch and stays decimal.
    const char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x') base = 16, s.remove_prefix(2), prefixed = true;
    else if (p == 'o') base = 8, s.remove_prefix(2), prefixed = true;
    else if (p == 'b') base = 2, s.remove_prefix(2), prefixed = true;
    else base = 8, s.remove_prefix(1), prefixed = true;
  }
  // Catches an empty text, a lone sign and a bare prefix such as "0x".
  if (s.empty()) return "parse error";
  // 128 bits leave room for one more step: the value is at most 2^63 before it is multiplied by a
  // base of at most 16.
  unsigned __int128 value = 0;
  bool lastUnderscore = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      // One underscore directly after the prefix passes, so "0x_1F" is 31, while "0x1__F" and the
      // unprefixed "1_000" fail.
      if (!prefixed || lastUnderscore) return "parse error";
      lastUnderscore = true;
      continue;
    }
    lastUnderscore = false;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') digit = (c | 0x20) - 'a' + 10;
    else return "parse error";
    if (digit >= base) return "parse error";
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // The bound is 2^63, one above the largest int64_t, because "-9223372036854775808" is valid.
    // The same digits without the minus are refused after the loop.
    if (value > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1) {
      return "value out of range";
    }
  }
  if (lastUnderscore) return "parse error";
  const auto limit = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
  if (!negative && value > limit) return "value out of range";
  // Negated in 128 bits, as 2^63 itself does not fit int64_t. Failures return before this line, so
  // a flag keeps its earlier value.
  out = negative ? static_cast<int64_t>(-static_cast<__int128>(value)) : static_cast<int64_t>(value);
  return std::nullopt;
}

std::optional<bool> ParseBoolean(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

}  // namespace

FlagSet::FlagSet(std::string name, Writer output) : name_(std::move(name)), output_(std::move(output)) {
  if (!output_) {
    output_ = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
  }
}

void FlagSet::String(std::string name, std::string defaultValue, std::string help) {
  // The default is copied here and moved below: defaultText stays as it is for the usage, while
  // text is replaced by parsing.
  Flag flag{Kind::kString, std::move(help), defaultValue};
  flag.text = std::move(defaultValue);
  flags_[std::move(name)] = std::move(flag);
}

void FlagSet::Int(std::string name, int64_t defaultValue, std::string help) {
  Flag flag{Kind::kInt, std::move(help), std::to_string(defaultValue)};
  flag.number = defaultValue;
  flags_[std::move(name)] = std::move(flag);
}

void FlagSet::Bool(std::string name, bool defaultValue, std::string help) {
  Flag flag{Kind::kBool, std::move(help), defaultValue ? "true" : "false"};
  flag.flag = defaultValue;
  flags_[std::move(name)] = std::move(flag);
}

Status FlagSet::Failure(std::string message) {
  output_(message + "\n");
  output_(Usage());
  return Fail(std::move(message));
}

Status FlagSet::Set(const std::string& name, Flag& flag, const std::string& value) {
  switch (flag.kind) {
    case Kind::kString:
      flag.text = value;
      return Ok();
    case Kind::kInt:
      if (auto problem = ParseInteger(value, flag.number)) {
        return Failure(fmt::format("invalid value {} for flag -{}: {}", Quote(value), name, *problem));
      }
      return Ok();
    case Kind::kBool:
      if (auto parsed = ParseBoolean(value)) {
        flag.flag = *parsed;
        return Ok();
      }
      return Failure(fmt::format("invalid value {} for flag -{}: parse error", Quote(value), name));
  }
  return Ok();
}

Status FlagSet::Parse(const std::vector<std::string>& args) {
  rest_.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" also count as non-flags; the rest begins with the argument
    // that stopped the parsing.
    if (arg.size() < 2 || arg[0] != '-') {
      rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      return Ok();
    }
    size_t hyphens = 1;
    if (arg[1] == '-') {
      if (arg.size() == 2) {  // "--" ends the flags and is consumed
        rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        return Ok();
      }
      hyphens = 2;
    }
    std::string name = arg.substr(hyphens);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Failure("bad flag syntax: " + arg);
    }
    std::optional<std::string> value;
    // Only the first "=" splits, so "--name=a=b" sets "a=b", and "--name=" sets an empty value
    // instead of taking the next argument.
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto found = flags_.find(name);
    if (found == flags_.end()) {
      // Looked at only after the lookup failed, so a command may define its own "h" or "help"
      // flag.
      if (name == "help" || name == "h") {
        output_(Usage());
        return Fail(ErrHelp);
      }
      return Failure("flag provided but not defined: -" + name);
    }
    Flag& flag = found->second;
    // A boolean does not take the next argument: "--dry-run false" sets true and leaves "false" to
    // start the rest, while "--dry-run=false" sets false.
    if (flag.kind == Kind::kBool) {
      TRY(Set(name, flag, value.value_or("true")));
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return Failure("flag needs an argument: -" + name);
      // The next argument is taken whatever it looks like, so "--keep -1" works, and "--name
      // --root" makes "--root" the name.
      value = args[++i];
    }
    TRY(Set(name, flag, *value));
  }
  return Ok();
}

std::string FlagSet::Usage() const {
  std::string out = fmt::format("Usage of {}:\n", name_);
  for (const auto& [name, flag] : flags_) {
    out += "  -" + name;
    if (flag.kind == Kind::kString) out += " string";
    if (flag.kind == Kind::kInt) out += " int";
    out += "\n    \t" + flag.help;
    // Defaults equal to the kind's zero value are not printed in the usage.
    const bool zero = flag.kind == Kind::kString ? flag.defaultText.empty()
                      : flag.kind == Kind::kInt  ? flag.defaultText == "0"
                                                 : flag.defaultText == "false";
    if (!zero) {
      out += flag.kind == Kind::kString ? fmt::format(" (default {})", Quote(flag.defaultText))
                                        : fmt::format(" (default {})", flag.defaultText);
    }
    out += '\n';
  }
  return out;
}

const FlagSet::Flag& FlagSet::Find(std::string_view name, Kind kind) const {
  const auto found = flags_.find(name);
  // Asking for an undefined flag or the wrong kind is a programming error of the caller.
  if (found == flags_.end() || found->second.kind != kind) std::abort();
  return found->second;
}

const std::string& FlagSet::GetString(std::string_view name) const {
  return Find(name, Kind::kString).text;
}
int64_t FlagSet::GetInt(std::string_view name) const { return Find(name, Kind::kInt).number; }
bool FlagSet::GetBool(std::string_view name) const { return Find(name, Kind::kBool).flag; }

}  // namespace kestrova
