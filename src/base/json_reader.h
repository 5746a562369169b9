#pragma once
// Reading JSON records with simdjson's On-Demand API. Keys are matched without regard to
// letter case, unknown keys are skipped, and an absent key leaves the field as it was; a null
// leaves a scalar unchanged and empties a list or map.

#include <simdjson.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/time.h"

namespace kestrova::json {

using Value = simdjson::ondemand::value;

// Parses `text` and hands its root object or array to `read`; trailing content is an error.
// A null document leaves everything as it was (`read` is not called); another scalar is an error.
// A leading UTF-8 byte-order mark is skipped; text that is not UTF-8 fails with a message that
// starts "not UTF-8 JSON".
Status ParseDocument(std::string_view text, const std::function<Status(Value&)>& read);
// As above, parsing in place when `text` has simdjson's padding as spare capacity (as the
// file readers leave it), which spares a copy of a large document.
Status ParseDocument(const std::string& text, const std::function<Status(Value&)>& read);

// The key of an object member as written, unescaped; read in place when it holds no escape.
Result<std::string_view> MemberKey(simdjson::ondemand::field& field);

// Calls `field(key, value)` for every member of an object, the key in lower case.
// A null value is accepted as an empty object.
Status ReadObject(Value& value, std::string_view key,
                  const std::function<Status(std::string_view, Value&)>& field);

// Calls `entry(key, value)` for every member of an object used as a map: the key exactly as
// written (map keys are data, such as file paths). A null is an empty map.
Status ReadMap(Value& value, std::string_view key,
               const std::function<Status(std::string_view, Value&)>& entry);

// Calls `element(value)` for every element of an array; a null is an empty array.
Status ReadArray(Value& value, std::string_view key, const std::function<Status(Value&)>& element);

Status ReadString(Value& value, std::string_view key, std::string& out);
Status ReadInt(Value& value, std::string_view key, int64_t& out);
Status ReadBool(Value& value, std::string_view key, bool& out);
Status ReadTime(Value& value, std::string_view key, Timestamp& out);
Status ReadStringList(Value& value, std::string_view key, std::vector<std::string>& out);

}  // namespace kestrova::json
