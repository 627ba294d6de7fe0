#pragma once
// A bounded JSON reader and RFC 6901 JSON Pointer lookup for the answers of
// user-configured OCR services. Every input is bounded before work grows with
// it: 32 MiB of text, 64 levels of nesting, 100000 members or elements.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::ocr {

struct JsonValue {
  enum Kind : uint8_t { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };
  Kind kind = Null;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8 bytes
  std::vector<JsonValue> array;
  std::map<std::string, JsonValue> object;
};

inline constexpr size_t kJsonMaximumBytes = 33554432;
inline constexpr int kJsonMaximumDepth = 64;
inline constexpr size_t kJsonMaximumContainerCount = 100000;

std::optional<JsonValue> parseJsonDocument(std::string_view bytes);
// nullptr when the pointer names nothing.
const JsonValue* jsonPointerLookup(const JsonValue& node, std::string_view pointer);
void appendUtf8CodePoint(std::string& bytes, uint32_t codePoint);

}  // namespace vex::ocr
