/*
 * Builds indented JSON in one buffer, with a stack of value counts, one per open container,
 * deciding commas and line breaks. Keys and values go through BeforeValue first, which places the
 * separator unless a key was just written. With a sink, closing a container may pass the buffer on
 * and empty it, so Finish has to follow the last value to deliver the rest and return a failure.
 */
#include "base/json_writer.h"

#include <fmt/format.h>

#include "base/text.h"

namespace kestrova {

void AppendJsonString(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run of bytes that need no escape, not appended yet
  for (size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(value, i);
      if (length > 0) {
        // The loop's increment steps over the sequence's last byte, so valid UTF-8 stays in the
        // plain run.
        i += length - 1;
        continue;
      }
    }
    out.append(value.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x80) {
          // A byte that is not part of valid UTF-8 becomes U+FFFD: a document holding it
          // would be refused by every reader, ours included.
          out += "\\ufffd";
        } else {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        }
    }
  }
  out.append(value.substr(plain));
  out += '"';
}

JsonWriter::JsonWriter(std::function<Status(std::string_view)> sink, size_t pieceBytes)
    : sink_(std::move(sink)), pieceBytes_(pieceBytes) {
  // Spill runs only when a container closes, so the buffer can outgrow a piece: 4096 reserves
  // 5120.
  out_.reserve(pieceBytes + pieceBytes / 4);
}

void JsonWriter::Spill() {
  if (!sink_ || out_.size() < pieceBytes_) return;
  // After a failure the sink is not called again, yet the buffer is still emptied so it cannot
  // pile up.
  if (sunk_) sunk_ = sink_(out_);
  out_.clear();
}

Status JsonWriter::Finish() {
  if (sink_ && sunk_ && !out_.empty()) sunk_ = sink_(out_);
  if (sink_) out_.clear();
  return sunk_;
}

void JsonWriter::Indent() {
  out_ += '\n';
  out_.append(counts_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (counts_.empty()) return;
  // A key is counted here for its whole pair, since the value after it returns early above.
  if (counts_.back()++ > 0) out_ += ',';
  Indent();
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  counts_.push_back(0);
}

void JsonWriter::Close(char bracket) {
  // Needs an open container. The count is popped before Indent so that the bracket lines up with
  // the parent's level.
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) Indent();
  out_ += bracket;
}

JsonWriter& JsonWriter::BeginObject() { Open('{'); return *this; }
JsonWriter& JsonWriter::EndObject() { Close('}'); Spill(); return *this; }
JsonWriter& JsonWriter::BeginArray() { Open('['); return *this; }
JsonWriter& JsonWriter::EndArray() { Close(']'); Spill(); return *this; }

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendJsonString(out_, key);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  AppendJsonString(out_, value);
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  fmt::format_to(std::back_inserter(out_), "{}", value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::StringList(const std::vector<std::string>& values) {
  BeginArray();
  for (const auto& v : values) String(v);
  return EndArray();
}

}  // namespace kestrova
