#pragma once
// A bounded JSON reader and RFC 6901 JSON Pointer lookup for the answers of
// user-configured OCR services. Every input is bounded before work grows with
// it: 32 MiB of text, 64 levels of nesting, 100000 members or elements.
//
// The tree is compact: 16 bytes per value plus 4 per array element and 12
// per object member, with every string in one shared buffer, so the largest
// answer stays within about ten times its own size (a tree of ordinary
// heap nodes would need sixty times as much, gigabytes for one answer).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::ocr {

class JsonDocument;

// One value of a parsed document: a light view, valid while its document lives.
class JsonValue {
 public:
  enum Kind : uint8_t { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

  Kind kind() const;
  bool boolean() const;               // false unless Boolean
  double number() const;              // 0 unless Number
  std::string_view string() const;    // UTF-8 bytes; empty unless String
  size_t size() const;                // elements of an Array, members of an Object, else 0
  JsonValue element(size_t index) const;  // index < size() of an Array
  // The member of exactly this name (names are unique: a repeated name
  // replaced the earlier one); nothing for a missing name or a non-object.
  std::optional<JsonValue> member(std::string_view name) const;
  // Members of an Object in name order.
  std::string_view memberName(size_t index) const;
  JsonValue memberValue(size_t index) const;

  bool operator==(const JsonValue& other) const { return document_ == other.document_ && index_ == other.index_; }

 private:
  friend class JsonDocument;
  JsonValue(const JsonDocument* document, uint32_t index) : document_(document), index_(index) {}
  const JsonDocument* document_;
  uint32_t index_;
};

class JsonDocument {
 public:
  JsonValue root() const { return JsonValue(this, 0); }

 private:
  friend class JsonValue;
  friend class JsonParser;
  struct Node {
    uint8_t kind = 0;
    uint8_t boolean = 0;
    uint32_t count = 0;  // string length, elements or members
    union {
      double number;
      uint64_t offset;  // into text_, elements_ or members_
    };
    Node() : offset(0) {}
  };
  struct Member {
    uint32_t nameOffset;  // into text_
    uint32_t nameLength;
    uint32_t value;       // into nodes_
  };
  std::vector<Node> nodes_;
  std::vector<uint32_t> elements_;
  std::vector<Member> members_;  // each object's members sorted by name
  std::string text_;             // string values and member names
};

inline constexpr size_t kJsonMaximumBytes = 33554432;
inline constexpr int kJsonMaximumDepth = 64;
inline constexpr size_t kJsonMaximumContainerCount = 100000;

// Nothing for text that is not one JSON value within the limits, and also when
// memory for the tree cannot be had (never an exception).
std::optional<JsonDocument> parseJsonDocument(std::string_view bytes);
// Nothing when the pointer names nothing.
std::optional<JsonValue> jsonPointerLookup(const JsonValue& node, std::string_view pointer);
void appendUtf8CodePoint(std::string& bytes, uint32_t codePoint);

}  // namespace vex::ocr
