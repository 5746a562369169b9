#include "base/json_reader.h"

#include <fmt/format.h>

#include <optional>

#include "base/text.h"

namespace kestrova::json {
namespace {

constexpr std::string_view kNotUtf8 = "not UTF-8 JSON";

Error SimdError(simdjson::error_code code) {
  if (code == simdjson::UTF8_ERROR) {
    return Error(fmt::format("{}: {}", kNotUtf8, simdjson::error_message(code)));
  }
  return Error(simdjson::error_message(code));
}

// Where the JSON text starts: after a UTF-8 byte-order mark, which some editors write. Text in
// another encoding is refused by name, not left to the parser's talk of structure: JSON starts
// with an ASCII character, so a NUL among the first bytes means UTF-16 or UTF-32.
Result<size_t> jsonTextStart(std::string_view text) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Mark)) return kUtf8Mark.size();
  if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")) {
    return Fail(
        fmt::format("{}: the text starts with a UTF-16 or UTF-32 byte-order mark", kNotUtf8));
  }
  if (text.substr(0, 4).find('\0') != std::string_view::npos) {
    return Fail(fmt::format("{}: the text holds NUL bytes, as UTF-16 or UTF-32 text does",
                            kNotUtf8));
  }
  return 0;
}

std::string_view TypeName(simdjson::ondemand::json_type type) {
  using T = simdjson::ondemand::json_type;
  switch (type) {
    case T::array: return "array";
    case T::object: return "object";
    case T::number: return "number";
    case T::string: return "string";
    case T::boolean: return "bool";
    case T::null: return "null";
  }
  return "value";
}

// Null check first: a null never changes a scalar. Returns true when the value is null.
Result<bool> IsNull(Value& value) {
  simdjson::ondemand::json_type type;
  if (auto err = value.type().get(type)) return Fail(SimdError(err));
  return type == simdjson::ondemand::json_type::null;
}

Status Mismatch(Value& value, std::string_view key, std::string_view wanted) {
  simdjson::ondemand::json_type type;
  if (auto err = value.type().get(type)) return Fail(SimdError(err));
  return Fail(fmt::format("cannot unmarshal {} into field \"{}\" of type {}", TypeName(type), key,
                          wanted));
}

// The content of a string token from just after its opening quote up to its closing one, when
// it holds no escape; none otherwise. The document was checked, so the closing quote is there.
std::optional<std::string_view> plainStringContent(const char* content) {
  for (size_t i = 0;; ++i) {
    if (content[i] == '"') return std::string_view(content, i);
    if (content[i] == '\\') return std::nullopt;
  }
}

// A string value, read where it lies in the document when it holds no escape. simdjson copies
// every string it unescapes into a buffer that grows for the whole document, which for a state
// file of many thousand entries is megabytes; plain strings, nearly all, need no copy. A view
// of the copy lives as long as the document.
Result<std::string_view> stringView(Value& value, std::string_view key) {
  const std::string_view token = value.raw_json_token();
  if (!token.empty() && token.front() == '"') {
    if (auto plain = plainStringContent(token.data() + 1)) return *plain;
  }
  std::string_view text;
  if (value.get_string().get(text)) return Fail(Mismatch(value, key, "string").error());
  return text;
}

Status parseWith(simdjson::ondemand::parser& parser, simdjson::padded_string_view padded,
                 const std::function<Status(Value&)>& read) {
  simdjson::ondemand::document doc;
  if (auto err = parser.iterate(padded).get(doc)) return Fail(SimdError(err));
  simdjson::ondemand::json_type type;
  if (auto err = doc.type().get(type)) return Fail(SimdError(err));
  if (type == simdjson::ondemand::json_type::object ||
      type == simdjson::ondemand::json_type::array) {
    Value root;
    if (auto err = doc.get_value().get(root)) return Fail(SimdError(err));
    TRY(read(root));
  } else {
    // simdjson hands out no value for a scalar document: a null reads as an empty record,
    // like a null anywhere else, and any other scalar is the wrong type.
    if (type != simdjson::ondemand::json_type::null) {
      return Fail(fmt::format("cannot unmarshal {} into a JSON record", TypeName(type)));
    }
    bool null = false;
    if (doc.is_null().get(null) || !null) return Fail("invalid JSON document");
    return Ok();
  }
  const char* rest = nullptr;
  if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
    return Fail("invalid character after top-level value");
  }
  return Ok();
}

// One parser per thread, reused for small documents. A large one (a state file of many
// thousand files) leaves buffers of about five times its size, which a long-lived thread,
// such as a watch, must not keep.
Status parsePadded(simdjson::padded_string_view padded,
                   const std::function<Status(Value&)>& read) {
  constexpr size_t kKeptCapacity = 1 << 20;
  thread_local simdjson::ondemand::parser parser;
  Status parsed = parseWith(parser, padded, read);
  if (parser.capacity() > kKeptCapacity) parser = simdjson::ondemand::parser();
  return parsed;
}

}  // namespace

Status ParseDocument(std::string_view text, const std::function<Status(Value&)>& read) {
  TRY_ASSIGN(const size_t start, jsonTextStart(text));
  const simdjson::padded_string padded(text.substr(start));
  return parsePadded(padded, read);
}

Status ParseDocument(const std::string& text, const std::function<Status(Value&)>& read) {
  if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING) {
    return ParseDocument(std::string_view(text), read);
  }
  TRY_ASSIGN(const size_t start, jsonTextStart(text));
  return parsePadded(simdjson::padded_string_view(text.data() + start, text.size() - start,
                                                  text.capacity() - start),
                     read);
}

namespace {

// Calls `member(key, value)` for every member of an object, the key lower-cased when asked.
Status forEachMember(Value& value, std::string_view key, bool lowerKeys,
                     const std::function<Status(std::string_view, Value&)>& member) {
  TRY_ASSIGN(const bool null, IsNull(value));
  if (null) return Ok();
  simdjson::ondemand::object object;
  if (value.get_object().get(object)) return Mismatch(value, key, "object");
  std::string lowerKey;
  for (auto entry : object) {
    simdjson::ondemand::field field;
    if (auto err = std::move(entry).get(field)) return Fail(SimdError(err));
    TRY_ASSIGN(std::string_view name, MemberKey(field));
    if (lowerKeys) {
      lowerKey.assign(name);
      for (char& c : lowerKey) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      name = lowerKey;
    }
    TRY(member(name, field.value()));
  }
  return Ok();
}

}  // namespace

Result<std::string_view> MemberKey(simdjson::ondemand::field& field) {
  if (auto plain = plainStringContent(reinterpret_cast<const char*>(field.key().raw()))) {
    return *plain;
  }
  std::string_view name;
  if (auto err = field.unescaped_key().get(name)) return Fail(SimdError(err));
  return name;
}

Status ReadObject(Value& value, std::string_view key,
                  const std::function<Status(std::string_view, Value&)>& field) {
  return forEachMember(value, key, true, field);
}

Status ReadMap(Value& value, std::string_view key,
               const std::function<Status(std::string_view, Value&)>& entry) {
  return forEachMember(value, key, false, entry);
}

Status ReadArray(Value& value, std::string_view key, const std::function<Status(Value&)>& element) {
  TRY_ASSIGN(const bool null, IsNull(value));
  if (null) return Ok();
  simdjson::ondemand::array array;
  if (value.get_array().get(array)) return Mismatch(value, key, "array");
  for (auto item : array) {
    Value inner;
    if (auto err = item.get(inner)) return Fail(SimdError(err));
    TRY(element(inner));
  }
  return Ok();
}

Status ReadString(Value& value, std::string_view key, std::string& out) {
  TRY_ASSIGN(const bool null, IsNull(value));
  if (null) return Ok();
  TRY_ASSIGN(const std::string_view text, stringView(value, key));
  out.assign(text);
  return Ok();
}

Status ReadInt(Value& value, std::string_view key, int64_t& out) {
  TRY_ASSIGN(const bool null, IsNull(value));
  if (null) return Ok();
  int64_t number;
  if (value.get_int64().get(number)) return Mismatch(value, key, "int64");
  out = number;
  return Ok();
}

Status ReadBool(Value& value, std::string_view key, bool& out) {
  TRY_ASSIGN(const bool null, IsNull(value));
  if (null) return Ok();
  bool flag;
  if (value.get_bool().get(flag)) return Mismatch(value, key, "bool");
  out = flag;
  return Ok();
}

Status ReadTime(Value& value, std::string_view key, Timestamp& out) {
  TRY_ASSIGN(const bool null, IsNull(value));
  if (null) return Ok();
  TRY_ASSIGN(const std::string_view text, stringView(value, key));
  TRY_ASSIGN(out, ParseRFC3339(text));
  return Ok();
}

Status ReadStringList(Value& value, std::string_view key, std::vector<std::string>& out) {
  out.clear();
  return ReadArray(value, key, [&](Value& item) -> Status {
    std::string text;
    TRY(ReadString(item, key, text));
    out.push_back(std::move(text));
    return Ok();
  });
}

}  // namespace kestrova::json
