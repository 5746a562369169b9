// The JSON reading helpers on any text. Every value of the document is read with the helper of
// its type; parsing a copy of the text and parsing in place (in the spare capacity of a string)
// must read the same values and end with the same error, and every time read must come back
// unchanged through the writer's form.

#include <fmt/format.h>

#include "base/json_reader.h"
#include "support/fuzz_check.h"

namespace kestrova {
namespace {

using simdjson::ondemand::json_type;

// Which helpers read objects, arrays and strings; chosen by the input's length, so that the
// seeds stay plain JSON.
struct Readers {
  bool objectsAsMaps;
  bool arraysAsStringLists;
  bool stringsAsTimes;
};

class Walker {
 public:
  static constexpr int kDeepest = 64;

  explicit Walker(Readers readers) : readers_(readers) {}

  Status Walk(json::Value& value, int depth = 0) {
    // The readers read records of a few levels; deeper values are left to the parser to skip,
    // which it does without a recursion of its own.
    if (depth > kDeepest) return Ok();
    json_type type = json_type::null;
    // A value simdjson cannot type goes to a helper, which must turn it into an error.
    if (value.type().get(type)) return json::ReadInt(value, "value", number_);
    switch (type) {
      case json_type::object: {
        const auto member = [this, depth](std::string_view key, json::Value& inner) {
          read_ += fmt::format("key {:?}\n", key);
          return Walk(inner, depth + 1);
        };
        return readers_.objectsAsMaps ? json::ReadMap(value, "object", member)
                                      : json::ReadObject(value, "object", member);
      }
      case json_type::array:
        if (readers_.arraysAsStringLists) {
          std::vector<std::string> list;
          TRY(json::ReadStringList(value, "list", list));
          read_ += fmt::format("list {}\n", list.size());
          return Ok();
        }
        return json::ReadArray(value, "array",
                               [this, depth](json::Value& item) { return Walk(item, depth + 1); });
      case json_type::string:
        return readers_.stringsAsTimes ? ReadTime(value) : ReadString(value);
      case json_type::number:
        TRY(json::ReadInt(value, "number", number_));
        read_ += fmt::format("int {}\n", number_);
        return Ok();
      case json_type::boolean: {
        bool flag = false;
        TRY(json::ReadBool(value, "bool", flag));
        read_ += fmt::format("bool {}\n", flag);
        return Ok();
      }
      case json_type::null: {
        // A null leaves a scalar as it was.
        std::string text = "kept";
        TRY(json::ReadString(value, "null", text));
        fuzz::Require(text == "kept", "a null leaves a string as it was");
        return Ok();
      }
    }
    return Ok();
  }

  const std::string& Read() const { return read_; }

 private:
  Status ReadString(json::Value& value) {
    std::string text;
    TRY(json::ReadString(value, "string", text));
    read_ += fmt::format("string {:?}\n", text);
    return Ok();
  }

  Status ReadTime(json::Value& value) {
    Timestamp time;
    TRY(json::ReadTime(value, "time", time));
    const std::string written = FormatRFC3339(time);
    const auto reread = ParseRFC3339(written);
    fuzz::Require(reread && *reread == time, "a time read comes back through its written form");
    read_ += fmt::format("time {}\n", written);
    return Ok();
  }

  Readers readers_;
  std::string read_;
  int64_t number_ = 0;
};

// What one parse read, and how it ended.
std::string Outcome(const Walker& walker, const Status& parsed) {
  return walker.Read() + (parsed ? "ok" : "error: " + parsed.error().Message());
}

}  // namespace
}  // namespace kestrova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string_view text = fuzz::AsText(data, size);
  const Readers readers{.objectsAsMaps = size % 2 == 1,
                        .arraysAsStringLists = size % 3 == 1,
                        .stringsAsTimes = size % 5 == 1};

  Walker copied(readers);
  const Status copiedParse =
      json::ParseDocument(text, [&](json::Value& root) { return copied.Walk(root); });

  std::string padded;
  padded.reserve(size + simdjson::SIMDJSON_PADDING);
  padded.assign(text);
  Walker inPlace(readers);
  const Status inPlaceParse =
      json::ParseDocument(padded, [&](json::Value& root) { return inPlace.Walk(root); });

  fuzz::Require(Outcome(copied, copiedParse) == Outcome(inPlace, inPlaceParse),
                "a copy and the text in place read the same");
  return 0;
}
