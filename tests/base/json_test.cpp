/*
 * Checks the JSON writer and reader, each alone and against each other. The writer tests compare
 * exact text, built through chained calls or handed to a sink in pieces. The reader tests go
 * through ParseDocument and a callback that picks fields by key; ReadStrings fills a map that way,
 * and ReadRecord a struct whose defaults show which fields were touched. Round trips feed the
 * writer's output to the reader, so escaping and unescaping have to agree.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/json_reader.h"
#include "base/json_writer.h"

namespace kestrova {
namespace {

TEST(JsonWriterTest, NestedContainersUseTwoBlankIndentationAndNoFinalLineFeed) {
  JsonWriter out;
  out.BeginObject();
  out.Key("name").String("web");
  out.Key("count").Int(-42);
  out.Key("on").Bool(true);
  out.Key("list").StringList({"a", "b"});
  // An empty container stays on one line; line breaks and indentation come only with a first
  // element.
  out.Key("empty_list").StringList({});
  out.Key("empty_object").BeginObject().EndObject();
  out.Key("items").BeginArray();
  out.BeginObject().Key("x").Int(1).EndObject();
  out.BeginObject().EndObject();
  out.EndArray();
  out.EndObject();
  EXPECT_EQ(out.Text(),
            "{\n"
            "  \"name\": \"web\",\n"
            "  \"count\": -42,\n"
            "  \"on\": true,\n"
            "  \"list\": [\n"
            "    \"a\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"empty_list\": [],\n"
            "  \"empty_object\": {},\n"
            "  \"items\": [\n"
            "    {\n"
            "      \"x\": 1\n"
            "    },\n"
            "    {}\n"
            "  ]\n"
            "}");
}

TEST(JsonWriterTest, TextHandedToASinkInPiecesIsTheWholeText) {
  // One lambda drives all three writers, so their texts can differ only through the way they are
  // handed out.
  const auto write = [](JsonWriter& out) {
    out.BeginObject().Key("files").BeginArray();
    for (int i = 0; i < 50; ++i) {
      out.BeginObject().Key("rel_path").String("dir/file" + std::to_string(i)).EndObject();
    }
    out.EndArray().Key("n").Int(50).EndObject();
  };
  JsonWriter whole;
  write(whole);
  std::string joined;
  size_t pieces = 0;
  JsonWriter streamed(
      [&](std::string_view piece) -> Status {
        joined += piece;
        ++pieces;
        return Ok();
      },
      100);
  write(streamed);
  // Finish comes before the comparison, so text the writer still held has reached the sink by
  // then.
  ASSERT_TRUE(streamed.Finish().has_value());
  EXPECT_EQ(joined, whole.Text());
  // The text is over 2000 bytes long; more than ten pieces show that it left bit by bit and not in
  // one go at the end.
  EXPECT_GT(pieces, 10u);

  // A failing sink gets nothing more, and Finish reports its first failure.
  int calls = 0;
  JsonWriter failing(
      [&](std::string_view) -> Status {
        ++calls;
        return Fail("disk full");
      },
      100);
  // These calls do not report the sink's failure, so the writer has to remember it until Finish.
  write(failing);
  const Status finished = failing.Finish();
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error().Message(), "disk full");
  EXPECT_EQ(calls, 1);
}

TEST(JsonWriterTest, EmptyTopLevelContainers) {
  EXPECT_EQ(JsonWriter().BeginObject().EndObject().Text(), "{}");
  EXPECT_EQ(JsonWriter().BeginArray().EndArray().Text(), "[]");
  // The smallest int64 has no positive counterpart, so negating it before printing would overflow.
  EXPECT_EQ(JsonWriter().Int(INT64_MIN).Text(), "-9223372036854775808");
}

TEST(JsonWriterTest, StringEscapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The explicit length 5 keeps the zero byte, at which a plain literal would end. The byte 7f
  // goes out unescaped, unlike 01 and 1f. One literal is split before "byte" because b is a hex
  // digit and would join the escape. The cut-off sequence of two bytes gives two replacement
  // characters, one for each byte.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\Users\dev)", R"("C:\\Users\\dev")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"项目 备份", "\"项目 备份\""},
      {"<a&b>", "\"<a&b>\""},
      // Bytes that are not UTF-8 would make the whole document unreadable.
      {"bad\xff" "byte", "\"bad\\ufffdbyte\""},
      {"cut\xe9\xa1", "\"cut\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// Reads a flat object of string fields into a map through the reader helpers.
Result<std::map<std::string, std::string>> ReadStrings(std::string_view text) {
  std::map<std::string, std::string> fields;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "root", [&](std::string_view key, json::Value& value) {
      // The key is only a view, so it is copied into the map, and the entry exists before its
      // value is read.
      return json::ReadString(value, key, fields[std::string(key)]);
    });
  }));
  return fields;
}

TEST(JsonReaderTest, WriterOutputReadsBackUnchanged) {
  // The third value ends in a backslash, which would swallow the closing quote of the JSON string
  // if it were written unescaped.
  const std::vector<std::string> values = {
      "plain", "say \"hi\"", R"(C:\x\)", "a\nb\tc", std::string("nul\0x", 5), "\x01\x7f",
      "项目 备份 😀", ""};
  JsonWriter out;
  out.BeginObject();
  for (size_t i = 0; i < values.size(); ++i) out.Key("k" + std::to_string(i)).String(values[i]);
  out.EndObject();
  auto read = ReadStrings(out.Text());
  ASSERT_TRUE(read.has_value()) << read.error().Message();
  ASSERT_EQ(read->size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(read->at("k" + std::to_string(i)), values[i]);
  }
}

TEST(JsonReaderTest, MapKeysWithAndWithoutEscapesReadBackNextToTheirValues) {
  // Plain strings are read where they lie, escaped ones through a copy; both kinds mixed in
  // one document must come back as written, keys included.
  const std::vector<std::string> texts = {
      "src/main.go", "say \"hi\".txt", R"(dir\file)", "tab\there", "项目/😀.md", "", "x"};
  JsonWriter out;
  out.BeginObject().Key("files").BeginObject();
  for (size_t i = 0; i < texts.size(); ++i) {
    // Each key gets the value from the other end of the list, "src/main.go" with "x" for instance,
    // so a key swapped with its value shows.
    out.Key(texts[i]).String(texts[texts.size() - 1 - i]);
  }
  out.EndObject().EndObject();
  std::vector<std::pair<std::string, std::string>> read;
  const Status parsed = json::ParseDocument(out.Text(), [&](json::Value& root) {
    return json::ReadObject(root, "root", [&](std::string_view, json::Value& files) {
      return json::ReadMap(files, "files", [&](std::string_view key, json::Value& value) -> Status {
        std::string text;
        TRY(json::ReadString(value, "file", text));
        // The pair copies the key, which is a view, and the vector keeps the document's order for
        // the comparison below.
        read.emplace_back(key, text);
        return Ok();
      });
    });
  });
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Message();
  ASSERT_EQ(read.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(read[i].first, texts[i]);
    EXPECT_EQ(read[i].second, texts[texts.size() - 1 - i]);
  }
}

TEST(JsonReaderTest, InvalidUtf8WrittenByTheWriterStillReads) {
  JsonWriter out;
  out.BeginObject().Key("root").String("/home/dev/caf\xe9").EndObject();
  auto read = ReadStrings(out.Text());
  ASSERT_TRUE(read.has_value()) << read.error().Message();
  // The lone byte e9 comes back as U+FFFD, which is ef bf bd in UTF-8: the text is readable, but
  // the original byte is lost.
  EXPECT_EQ(read->at("root"), "/home/dev/caf\xef\xbf\xbd");
}

// The first four defaults are neither empty nor zero, so a test can tell a field left alone from
// one that was overwritten with nothing.
struct Record {
  std::string name = "keep";
  int64_t count = 7;
  bool on = true;
  std::vector<std::string> tags = {"t"};
  Timestamp when;
};

Status ReadRecord(std::string_view text, Record& r) {
  return json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "record", [&](std::string_view key, json::Value& value) {
      // These comparisons are exact, so ReadObject must hand over keys already in lower case for
      // "NAME" to land here.
      if (key == "name") return json::ReadString(value, "name", r.name);
      if (key == "count") return json::ReadInt(value, "count", r.count);
      if (key == "on") return json::ReadBool(value, "on", r.on);
      if (key == "tags") return json::ReadStringList(value, "tags", r.tags);
      if (key == "when") return json::ReadTime(value, "when", r.when);
      // An unknown key leaves its value unread; the reader has to step over it, nested containers
      // included.
      return Ok();
    });
  });
}

TEST(JsonReaderTest, KeysMatchWithoutCaseAndUnknownKeysAreSkipped) {
  Record r;
  ASSERT_TRUE(ReadRecord(R"({"NAME": "a", "Count": 3, "extra": {"deep": [1, {"x": null}]},
                             "ON": false, "TaGs": ["x", "y"], "n\u0061me": "b"})",
                         r));
  EXPECT_EQ(r.name, "b");  // the later of two spellings wins
  EXPECT_EQ(r.count, 3);
  EXPECT_FALSE(r.on);
  EXPECT_EQ(r.tags, (std::vector<std::string>{"x", "y"}));
}

TEST(JsonReaderTest, AbsentKeysKeepValuesAndNullEmptiesOnlyLists) {
  Record r;
  ASSERT_TRUE(ReadRecord("{}", r));
  EXPECT_EQ(r.name, "keep");
  EXPECT_EQ(r.tags, std::vector<std::string>{"t"});

  // The same record is used again: the empty object left its defaults in place, so any change now
  // comes from the nulls.
  ASSERT_TRUE(ReadRecord(R"({"name": null, "count": null, "on": null, "tags": null,
                             "when": null})",
                         r));
  EXPECT_EQ(r.name, "keep");
  EXPECT_EQ(r.count, 7);
  EXPECT_TRUE(r.on);
  EXPECT_TRUE(r.tags.empty());
  EXPECT_TRUE(r.when.IsZero());

  Record fromNull;
  ASSERT_TRUE(ReadRecord("null", fromNull)) << "a null document is an empty record";
  EXPECT_EQ(fromNull.name, "keep");
}

TEST(JsonReaderTest, ValuesOfTheWrongTypeAreErrors) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Type mismatches name the JSON type found, the field and the type wanted. 9223372036854775808
  // is one above INT64_MAX and must fail, not wrap round. In ["a", 1] the list itself is fine, so
  // the message names the element type, string. A top-level array is reported under the name given
  // to ReadObject, while a bare number or string has a message of its own.
  const Case cases[] = {
      {R"({"count": "3"})", R"(cannot unmarshal string into field "count" of type int64)"},
      {R"({"count": 1.5})", R"(cannot unmarshal number into field "count" of type int64)"},
      {R"({"count": 9223372036854775808})",
       R"(cannot unmarshal number into field "count" of type int64)"},
      {R"({"on": 1})", R"(cannot unmarshal number into field "on" of type bool)"},
      {R"({"name": ["a"]})", R"(cannot unmarshal array into field "name" of type string)"},
      {R"({"tags": "a"})", R"(cannot unmarshal string into field "tags" of type array)"},
      {R"({"tags": ["a", 1]})", R"(cannot unmarshal number into field "tags" of type string)"},
      {R"(["name"])", R"(cannot unmarshal array into field "record" of type object)"},
      {R"({"when": "yesterday"})", R"(parsing time "yesterday": not an RFC 3339 time)"},
      {"5", "cannot unmarshal number into a JSON record"},
      {R"("text")", "cannot unmarshal string into a JSON record"},
  };
  for (const auto& c : cases) {
    Record r;
    const Status status = ReadRecord(c.text, r);
    ASSERT_FALSE(status) << c.text;
    EXPECT_EQ(status.error().Message(), c.message) << c.text;
  }
  Record r;
  EXPECT_TRUE(ReadRecord(R"({"count": 9223372036854775807, "when": "2025-03-09T08:15:30Z"})", r));
  EXPECT_EQ(r.count, INT64_MAX);
  EXPECT_EQ(FormatRFC3339(r.when), "2025-03-09T08:15:30Z");
}

TEST(JsonReaderTest, MalformedDocumentsAreErrors) {
  // Text after a complete document is an error too, be it a stray letter, a brace or a second
  // object. The line feed between a and b is a raw one inside a string, where JSON allows only the
  // escaped form.
  const std::string cases[] = {
      "",
      "   ",
      "{",
      R"({"name": "a",})",
      R"({"name": "a"} x)",
      R"({"name": "a"}})",
      R"({} {})",
      R"({"name": 'a'})",
      "{\"name\": \"caf\xe9\"}",
      "{\"name\": \"a\nb\"}",
      "nul",
      "null x",
  };
  for (const auto& text : cases) {
    Record r;
    EXPECT_FALSE(ReadRecord(text, r)) << text;
  }
  Record r;
  EXPECT_TRUE(ReadRecord(" \n{\"name\": \"a\"}\n\t ", r)) << "white space around is fine";
  EXPECT_EQ(r.name, "a");
}

TEST(JsonReaderTest, AUtf8ByteOrderMarkIsSkippedOtherEncodingsAreNamed) {
  const std::string object = R"({"name": "a"})";
  // Both ways in: a plain view, and a string with room to parse in place.
  const auto readBoth = [](const std::string& text) -> std::vector<Status> {
    Record fromView;
    std::string padded = text;
    // The spare room has to be reserved explicitly, since a string may allocate no more than it
    // holds.
    padded.reserve(text.size() + 128);
    Record inPlace;
    return {ReadRecord(text, fromView), json::ParseDocument(padded, [&](json::Value& root) {
              return json::ReadObject(root, "record", [&](std::string_view key, json::Value& v) {
                return key == "name" ? json::ReadString(v, "name", inPlace.name) : Ok();
              });
            })};
  };
  for (const Status& status : readBoth("\xEF\xBB\xBF" + object)) {
    EXPECT_TRUE(status.has_value()) << status.error().Message();
  }
  // readBoth returns only the statuses, so the value behind the mark is checked with a read of its
  // own.
  Record r;
  ASSERT_TRUE(ReadRecord("\xEF\xBB\xBF" + object, r));
  EXPECT_EQ(r.name, "a");

  const auto utf16le = [](std::string_view ascii) {
    std::string out;
    // An ASCII character fits in the low byte, which comes first: { becomes 7b 00.
    for (char c : ascii) out += {c, '\0'};
    return out;
  };
  // Explicit lengths keep the zero bytes inside the literals. The last text has a valid UTF-8 mark
  // but a Latin-1 byte later on, so skipping the mark must not skip the check of the rest.
  const std::string notUtf8[] = {
      "\xFF\xFE" + utf16le(object),                 // UTF-16 little-endian with its mark
      std::string("\xFE\xFF\0{\0}", 6),             // UTF-16 big-endian with its mark
      utf16le(object),                              // UTF-16 without a mark
      std::string("\xFF\xFE\0\0{\0\0\0", 8),       // UTF-32 little-endian
      "{\"name\": \"caf\xe9\"}",                     // Latin-1
      "\xEF\xBB\xBF{\"name\": \"caf\xe9\"}",
  };
  for (const std::string& text : notUtf8) {
    for (const Status& status : readBoth(text)) {
      ASSERT_FALSE(status.has_value()) << text;
      EXPECT_TRUE(status.error().Message().starts_with("not UTF-8 JSON"))
          << status.error().Message();
    }
  }
}

}  // namespace
}  // namespace kestrova
