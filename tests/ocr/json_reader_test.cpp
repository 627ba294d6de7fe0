#include "ocr/json_reader.h"

#include <gtest/gtest.h>

#include <string>

using vex::ocr::JsonValue;
using vex::ocr::jsonPointerLookup;
using vex::ocr::parseJsonDocument;

namespace {

std::string nested(int levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonReader, AcceptsAndRefusesDocuments) {
  struct Case { std::string text; bool ok; } cases[] = {
      {R"({"a": [1, -2.5e3, true, false, null, "x"]})", true},
      {" \t\r\n{}\n", true},
      {"0", true},
      {"-0.0e+1", true},
      {"1e308", true},
      {"1e999", false},          // not finite
      {"01", false},             // leading zero
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"1e", false},
      {"{} x", false},           // only white space after the value
      {"[1,]", false},
      {"{\"a\" 1}", false},
      {"\"a\x01\"", false},      // raw control character
      {R"("\x")", false},        // unknown escape
      {R"("\ud800")", false},    // lone high surrogate
      {R"("\udc00")", false},    // lone low surrogate
      {R"("\ud800\u0041")", false},
      {"tru", false},
      {"", false},
      {"\f1", false},            // form feed is not white space
      {nested(65), true},        // 64 levels below the top-level value
      {nested(66), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseJsonDocument(c.text).has_value(), c.ok) << c.text.substr(0, 40);
  }
}

TEST(JsonReader, DecodesStringsToUtf8) {
  auto doc = parseJsonDocument(R"(["\u00e9\u4E2D\ud83d\ude00\/\"\\\b\f\n\r\t", "中文"])");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->array[0].string, "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80/\"\\\b\f\n\r\t");
  EXPECT_EQ(doc->array[1].string, "中文");  // other bytes are copied as they are
}

TEST(JsonReader, RepeatedMemberReplacesEarlierOne) {
  auto doc = parseJsonDocument(R"({"a": 1, "a": "two"})");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->object.size(), 1u);
  EXPECT_EQ(doc->object.at("a").string, "two");
}

TEST(JsonReader, ContainerLimits) {
  std::string many = "[";
  for (int i = 0; i < 100000; ++i) many += (i ? ",0" : "0");
  EXPECT_TRUE(parseJsonDocument(many + "]"));
  EXPECT_FALSE(parseJsonDocument(many + ",0]"));
  EXPECT_FALSE(parseJsonDocument(std::string(vex::ocr::kJsonMaximumBytes + 1, ' ')));
}

TEST(JsonPointer, Lookup) {
  auto doc = parseJsonDocument(R"({"a/b": 1, "m~n": 2, "list": [10, 11, 12], "": 5, "s": "t"})");
  ASSERT_TRUE(doc);
  struct Case { const char* pointer; std::optional<double> number; } cases[] = {
      {"/a~1b", 1}, {"/m~0n", 2}, {"/list/0", 10}, {"/list/01", 11}, {"/list/2", 12},
      {"/list/3", std::nullopt}, {"/list/-", std::nullopt}, {"/list/+1", std::nullopt},
      {"/missing", std::nullopt}, {"/s/0", std::nullopt}, {"/", std::nullopt}, {"a", std::nullopt},
  };
  for (const auto& c : cases) {
    const JsonValue* node = jsonPointerLookup(*doc, c.pointer);
    if (!c.number) {
      EXPECT_EQ(node, nullptr) << c.pointer;
    } else {
      ASSERT_NE(node, nullptr) << c.pointer;
      EXPECT_EQ(node->number, *c.number) << c.pointer;
    }
  }
  EXPECT_EQ(jsonPointerLookup(*doc, ""), &*doc);
}

}  // namespace
