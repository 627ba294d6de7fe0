#include "ocr/json_reader.h"

#include <charconv>
#include <cmath>

namespace vex::ocr {

void appendUtf8CodePoint(std::string& bytes, uint32_t cp) {
  if (cp < 0x80) {
    bytes.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool parseDocument(JsonValue& out) {
    skipSpace();
    if (!parseValue(out, 0)) return false;
    skipSpace();
    return pos_ == text_.size();
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skipSpace() {
    while (!atEnd()) {
      char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // depth is the level of this value below the top-level value (0 for the top).
  bool parseValue(JsonValue& out, int depth) {
    if (depth > kJsonMaximumDepth || atEnd()) return false;
    switch (peek()) {
      case '{': return parseObject(out, depth);
      case '[': return parseArray(out, depth);
      case '"': out.kind = JsonValue::String; return parseString(out.string);
      case 't': out.kind = JsonValue::Boolean; out.boolean = true; return literal("true");
      case 'f': out.kind = JsonValue::Boolean; out.boolean = false; return literal("false");
      case 'n': out.kind = JsonValue::Null; return literal("null");
      default: out.kind = JsonValue::Number; return parseNumber(out.number);
    }
  }

  bool parseObject(JsonValue& out, int depth) {
    out.kind = JsonValue::Object;
    ++pos_;
    skipSpace();
    if (!atEnd() && peek() == '}') { ++pos_; return true; }
    size_t members = 0;
    while (true) {
      skipSpace();
      if (atEnd() || peek() != '"') return false;
      std::string name;
      if (!parseString(name)) return false;
      skipSpace();
      if (atEnd() || peek() != ':') return false;
      ++pos_;
      skipSpace();
      JsonValue value;
      if (!parseValue(value, depth + 1)) return false;
      if (++members > kJsonMaximumContainerCount) return false;
      out.object[std::move(name)] = std::move(value);  // a repeated name replaces the earlier one
      skipSpace();
      if (atEnd()) return false;
      if (peek() == ',') { ++pos_; continue; }
      if (peek() == '}') { ++pos_; return true; }
      return false;
    }
  }

  bool parseArray(JsonValue& out, int depth) {
    out.kind = JsonValue::Array;
    ++pos_;
    skipSpace();
    if (!atEnd() && peek() == ']') { ++pos_; return true; }
    while (true) {
      skipSpace();
      if (out.array.size() >= kJsonMaximumContainerCount) return false;
      out.array.emplace_back();
      if (!parseValue(out.array.back(), depth + 1)) return false;
      skipSpace();
      if (atEnd()) return false;
      if (peek() == ',') { ++pos_; continue; }
      if (peek() == ']') { ++pos_; return true; }
      return false;
    }
  }

  bool parseHex4(uint32_t& value) {
    if (text_.size() - pos_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool parseString(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      if (atEnd()) return false;
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') { out.push_back(static_cast<char>(c)); continue; }
      if (atEnd()) return false;
      char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t cp = 0;
          if (!parseHex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // lone low surrogate
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!parseHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8CodePoint(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  bool parseNumber(double& value) {
    const size_t start = pos_;
    auto digit = [&] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
    if (!atEnd() && peek() == '-') ++pos_;
    if (!digit()) return false;
    if (peek() == '0') {
      ++pos_;
    } else {
      while (digit()) ++pos_;
    }
    if (!atEnd() && peek() == '.') {
      ++pos_;
      if (!digit()) return false;
      while (digit()) ++pos_;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digit()) return false;
      while (digit()) ++pos_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars reports out-of-range magnitudes (1e999) as an error: not finite, refused.
    if (ec != std::errc() || ptr != last) return false;
    return std::isfinite(value);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> parseJsonDocument(std::string_view bytes) {
  if (bytes.size() > kJsonMaximumBytes) return std::nullopt;
  JsonValue root;
  Parser parser(bytes);
  if (!parser.parseDocument(root)) return std::nullopt;
  return root;
}

const JsonValue* jsonPointerLookup(const JsonValue& node, std::string_view pointer) {
  if (pointer.empty()) return &node;
  if (pointer.front() != '/') return nullptr;
  const JsonValue* current = &node;
  size_t pos = 1;
  while (true) {
    size_t slash = pointer.find('/', pos);
    std::string_view raw = pointer.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (raw.empty()) return nullptr;
    std::string token;
    token.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token.push_back(raw[i + 1] == '0' ? '~' : '/');
        ++i;
      } else {
        token.push_back(raw[i]);
      }
    }
    if (current->kind == JsonValue::Object) {
      auto it = current->object.find(token);
      if (it == current->object.end()) return nullptr;
      current = &it->second;
    } else if (current->kind == JsonValue::Array) {
      uint64_t index = 0;
      auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      if (ec != std::errc() || ptr != token.data() + token.size()) return nullptr;
      if (index >= current->array.size()) return nullptr;
      current = &current->array[static_cast<size_t>(index)];
    } else {
      return nullptr;
    }
    if (slash == std::string_view::npos) return current;
    pos = slash + 1;
  }
}

}  // namespace vex::ocr
