#pragma once
// Writes JSON with two blanks of indentation per level, keys in the order given, and no line
// feed after the last brace; empty containers are written as [] and {}.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrova {

class JsonWriter {
 public:
  JsonWriter() = default;
  // Hands the text to `sink` in pieces of about `pieceBytes` while it is written, instead of
  // keeping it whole; Finish hands over the rest. After a failure of the sink the text is
  // dropped, and Finish returns that failure.
  JsonWriter(std::function<Status(std::string_view)> sink, size_t pieceBytes);

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Int(int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& StringList(const std::vector<std::string>& values);

  // Room for about `bytes` of output, so that a large document is not copied as it grows.
  void Reserve(size_t bytes) { out_.reserve(bytes); }

  const std::string& Text() const { return out_; }
  std::string Take() { return std::move(out_); }
  Status Finish();

 private:
  // With a sink: passes on a full piece.
  void Spill();

  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void Indent();

  std::string out_;
  std::vector<int> counts_;  // values written so far in each open container
  bool afterKey_ = false;
  std::function<Status(std::string_view)> sink_;
  size_t pieceBytes_ = 0;
  Status sunk_;
};

// Appends `value` as a JSON string literal (quotes included).
void AppendJsonString(std::string& out, std::string_view value);

}  // namespace kestrova
