#pragma once
// Writes JSON with two blanks of indentation per level, keys in the order given, and no line
// feed after the last brace; empty containers are written as [] and {}.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class JsonWriter {
 public:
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

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void Indent();

  std::string out_;
  std::vector<int> counts_;  // values written so far in each open container
  bool afterKey_ = false;
};

// Appends `value` as a JSON string literal (quotes included).
void AppendJsonString(std::string& out, std::string_view value);

}  // namespace kestrova
