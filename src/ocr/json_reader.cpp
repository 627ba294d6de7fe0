/*
 * Parses JSON into flat tables and reads it through light handles. JsonParser descends recursively
 * and fills the node, member, element and text tables of one JsonDocument, in which containers
 * point to their children by offset and count. A JsonValue is just a document pointer and a node
 * index, so it must not outlive its document. Parsing is strict: a syntax error, trailing text or
 * an exceeded limit yields no document at all. jsonPointerLookup builds on the handles and walks
 * from a given node along a path.
 */
#include "ocr/json_reader.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace vex::ocr {

// Expects a code point up to 0x10FFFF that is not a surrogate; the string parser sees to that.
// U+00E9 takes the two-byte branch and becomes C3 A9, and U+4E2D takes the three-byte branch and
// becomes E4 B8 AD.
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

// The C locale for the one conversion from_chars cannot do (below).
locale_t cLocale() {
  // Created once on first use and kept for the life of the process, so it is not freed.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

class JsonParser {
 public:
  JsonParser(std::string_view text, JsonDocument& document) : text_(text), doc_(document) {}

  // The top-level value may be of any kind, but nothing except white space may follow it: "{} x"
  // is refused. Empty input fails in parseValue.
  bool parseDocument() {
    skipSpace();
    if (!parseValue(0)) return false;
    skipSpace();
    return pos_ == text_.size();
  }

 private:
  using Node = JsonDocument::Node;
  using Member = JsonDocument::Member;

  bool atEnd() const { return pos_ >= text_.size(); }
  // Callers must rule out the end of the text first.
  char peek() const { return text_[pos_]; }

  void skipSpace() {
    while (!atEnd()) {
      char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" is a mismatch and not an overrun.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Returns an index because nodes_ grows while nested values are parsed, which could leave a
  // reference dangling.
  uint32_t newNode(JsonValue::Kind kind) {
    doc_.nodes_.emplace_back();
    doc_.nodes_.back().kind = kind;
    return static_cast<uint32_t>(doc_.nodes_.size() - 1);
  }

  // depth is the level of this value below the top-level value (0 for the top).
  bool parseValue(int depth) {
    // Bounds the recursion, and with it the stack, for deeply nested input. A value exactly at the
    // maximum depth is still accepted.
    if (depth > kJsonMaximumDepth || atEnd()) return false;
    switch (peek()) {
      case '{': return parseObject(depth);
      case '[': return parseArray(depth);
      case '"': {
        const uint32_t node = newNode(JsonValue::String);
        uint32_t offset = 0, length = 0;
        if (!parseString(offset, length)) return false;
        doc_.nodes_[node].offset = offset;
        doc_.nodes_[node].count = length;
        return true;
      }
      // The node is made before the word is checked. That does no harm, since a mismatch fails the
      // whole parse and the document is dropped.
      case 't': doc_.nodes_[newNode(JsonValue::Boolean)].boolean = 1; return literal("true");
      case 'f': newNode(JsonValue::Boolean); return literal("false");
      case 'n': newNode(JsonValue::Null); return literal("null");
      default: {
        // Any other character lands here, and parseNumber refuses what does not start with a digit
        // or a minus sign.
        const uint32_t node = newNode(JsonValue::Number);
        double value = 0;
        if (!parseNumber(value)) return false;
        doc_.nodes_[node].number = value;
        return true;
      }
    }
  }

  bool parseObject(int depth) {
    const uint32_t node = newNode(JsonValue::Object);
    ++pos_;
    skipSpace();
    // Collected locally because nested objects write to the shared member table first. Writing
    // directly would mix their members with these, and a node can describe only one unbroken run.
    std::vector<Member> members;
    if (!atEnd() && peek() == '}') {
      ++pos_;
      return finishObject(node, members);
    }
    while (true) {
      skipSpace();
      // A name must follow each comma, so a trailing comma as in {"a":1,} is refused.
      if (atEnd() || peek() != '"') return false;
      Member member{};
      if (!parseString(member.nameOffset, member.nameLength)) return false;
      skipSpace();
      if (atEnd() || peek() != ':') return false;
      ++pos_;
      skipSpace();
      // Takes the index the value is about to get. This holds because parseValue creates the node
      // of a value before those of its children.
      member.value = static_cast<uint32_t>(doc_.nodes_.size());
      if (!parseValue(depth + 1)) return false;
      if (members.size() >= kJsonMaximumContainerCount) return false;
      members.push_back(member);
      skipSpace();
      if (atEnd()) return false;
      if (peek() == ',') { ++pos_; continue; }
      if (peek() == '}') { ++pos_; return finishObject(node, members); }
      return false;
    }
  }

  std::string_view name(const Member& member) const {
    return std::string_view(doc_.text_).substr(member.nameOffset, member.nameLength);
  }

  // Sorted by name for lookups; of a repeated name only the last stays.
  bool finishObject(uint32_t node, std::vector<Member>& members) {
    // The sort must be stable so that equal names stay in source order and the last one written
    // wins. For {"a":1,"b":2,"a":3} the order becomes a=1, a=3, b=2, and the loop keeps a=3 and
    // b=2. JsonValue::member relies on this order for its binary search.
    std::stable_sort(members.begin(), members.end(),
                     [this](const Member& a, const Member& b) { return name(a) < name(b); });
    size_t kept = 0;
    for (size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && name(members[i]) == name(members[i + 1])) continue;
      members[kept++] = members[i];
    }
    doc_.nodes_[node].offset = doc_.members_.size();
    doc_.nodes_[node].count = static_cast<uint32_t>(kept);
    doc_.members_.insert(doc_.members_.end(), members.begin(), members.begin() + kept);
    return true;
  }

  bool parseArray(int depth) {
    const uint32_t node = newNode(JsonValue::Array);
    ++pos_;
    skipSpace();
    std::vector<uint32_t> elements;
    if (!atEnd() && peek() == ']') {
      ++pos_;
      return finishArray(node, elements);
    }
    while (true) {
      skipSpace();
      if (elements.size() >= kJsonMaximumContainerCount) return false;
      elements.push_back(static_cast<uint32_t>(doc_.nodes_.size()));
      // After a trailing comma this meets the closing bracket, which starts no value, so [1,] is
      // refused.
      if (!parseValue(depth + 1)) return false;
      skipSpace();
      if (atEnd()) return false;
      if (peek() == ',') { ++pos_; continue; }
      if (peek() == ']') { ++pos_; return finishArray(node, elements); }
      return false;
    }
  }

  // Inner arrays finish first. For [1,[2,3]] the nodes are 0 for the outer array, 1 for the number
  // 1, 2 for the inner array, and 3 and 4 for its numbers. The inner array stores 3, 4 at offset
  // 0, then the outer one stores 1, 2 at offset 2.
  bool finishArray(uint32_t node, const std::vector<uint32_t>& elements) {
    doc_.nodes_[node].offset = doc_.elements_.size();
    doc_.nodes_[node].count = static_cast<uint32_t>(elements.size());
    doc_.elements_.insert(doc_.elements_.end(), elements.begin(), elements.end());
    return true;
  }

  bool parseHex4(uint32_t& value) {
    // pos_ never passes the end of the text, so the subtraction cannot wrap.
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

  // Appends the decoded string to the document's text buffer.
  bool parseString(uint32_t& offset, uint32_t& length) {
    std::string& out = doc_.text_;
    const size_t start = out.size();
    offset = static_cast<uint32_t>(start);
    ++pos_;  // opening quote
    while (true) {
      if (atEnd()) return false;
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') {
        length = static_cast<uint32_t>(out.size() - start);
        return true;
      }
      // Raw control characters must be written as escapes in JSON. Bytes from 0x80 up are copied
      // below as they stand, without a check that they form valid UTF-8.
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
            // A high surrogate means nothing alone, so the escape of its low half must follow at
            // once.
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

  // The JSON grammar is walked by hand first, because from_chars also takes forms that JSON does
  // not allow, such as "inf" or leading zeros.
  bool parseNumber(double& value) {
    const size_t start = pos_;
    auto digit = [&] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
    if (!atEnd() && peek() == '-') ++pos_;
    if (!digit()) return false;
    // Nothing more is read after a leading zero. In "012" the number ends at 0, and the caller
    // then refuses the 1 that follows.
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
    if (ec == std::errc() && ptr == last) return std::isfinite(value);
    if (ec != std::errc::result_out_of_range) return false;
    // Out of range either way: a magnitude too large for a double (1e999) is
    // not finite and refused; one too small (1e-400) is a finite number that
    // reads as zero, or as the nearest subnormal.
    const std::string copy(first, last);
    // from_chars leaves value untouched when the result is out of range, so the text is converted
    // again. The copy supplies the terminating zero that strtod_l needs, and the fixed locale
    // keeps the decimal point a point.
    const double converted = strtod_l(copy.c_str(), nullptr, cLocale());
    if (!std::isfinite(converted)) return false;
    value = converted;
    return true;
  }

  std::string_view text_;
  JsonDocument& doc_;
  size_t pos_ = 0;
};

std::optional<JsonDocument> parseJsonDocument(std::string_view bytes) {
  // Checked before anything is allocated for the tree.
  if (bytes.size() > kJsonMaximumBytes) return std::nullopt;
  try {
    JsonDocument document;
    // The parser only borrows the bytes. Decoded text is copied into the document, so the caller
    // may release the bytes once this returns.
    JsonParser parser(bytes, document);
    if (!parser.parseDocument()) return std::nullopt;
    return document;
  } catch (const std::bad_alloc&) {
    // No memory for the tree: the answer is as unusable as invalid JSON.
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

JsonValue::Kind JsonValue::kind() const { return static_cast<Kind>(document_->nodes_[index_].kind); }

bool JsonValue::boolean() const {
  const auto& node = document_->nodes_[index_];
  return node.kind == Boolean && node.boolean;
}

// A value of another kind reads as 0, just as boolean() gives false and string() an empty view.
// Check kind() where a real 0 must be told apart.
double JsonValue::number() const {
  const auto& node = document_->nodes_[index_];
  return node.kind == Number ? node.number : 0;
}

std::string_view JsonValue::string() const {
  const auto& node = document_->nodes_[index_];
  if (node.kind != String) return {};
  // The view points into the document and is valid only as long as that is.
  return std::string_view(document_->text_).substr(node.offset, node.count);
}

size_t JsonValue::size() const {
  const auto& node = document_->nodes_[index_];
  return node.kind == Array || node.kind == Object ? node.count : 0;
}

// The value must be an array and index below size(); neither is checked here.
JsonValue JsonValue::element(size_t index) const {
  const auto& node = document_->nodes_[index_];
  return JsonValue(document_, document_->elements_[node.offset + index]);
}

// Members come in sorted order, not in the order of the source, and the same index fits
// memberValue.
std::string_view JsonValue::memberName(size_t index) const {
  const auto& member = document_->members_[document_->nodes_[index_].offset + index];
  return std::string_view(document_->text_).substr(member.nameOffset, member.nameLength);
}

JsonValue JsonValue::memberValue(size_t index) const {
  return JsonValue(document_, document_->members_[document_->nodes_[index_].offset + index].value);
}

std::optional<JsonValue> JsonValue::member(std::string_view name) const {
  if (kind() != Object) return std::nullopt;
  // Narrows to the first name that is not less than the wanted one, then tests it for equality. If
  // all names are smaller, low ends at size() and nothing is read there.
  size_t low = 0, high = size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (memberName(middle) < name) low = middle + 1;
    else high = middle;
  }
  if (low < size() && memberName(low) == name) return memberValue(low);
  return std::nullopt;
}

std::optional<JsonValue> jsonPointerLookup(const JsonValue& node, std::string_view pointer) {
  // An empty pointer means the given node itself; paths are relative to that node and need not
  // start at the document root.
  if (pointer.empty()) return node;
  if (pointer.front() != '/') return std::nullopt;
  JsonValue current = node;
  size_t pos = 1;
  while (true) {
    size_t slash = pointer.find('/', pos);
    std::string_view raw = pointer.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    // An empty step finds nothing, so "/" and "/a//b" both fail.
    if (raw.empty()) return std::nullopt;
    std::string token;
    token.reserve(raw.size());
    // Decoding happens after the split at slashes, so "a~1b" names the member "a/b" instead of two
    // steps. One pass from left to right turns "~01" into "~1" and not into a slash. Any other
    // tilde is kept.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token.push_back(raw[i + 1] == '0' ? '~' : '/');
        ++i;
      } else {
        token.push_back(raw[i]);
      }
    }
    if (current.kind() == JsonValue::Object) {
      auto next = current.member(token);
      if (!next) return std::nullopt;
      current = *next;
    } else if (current.kind() == JsonValue::Array) {
      uint64_t index = 0;
      auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
      // The whole step must be a number, so "1x" and "-1" fail, as does one too large for 64 bits.
      if (ec != std::errc() || ptr != token.data() + token.size()) return std::nullopt;
      if (index >= current.size()) return std::nullopt;
      current = current.element(static_cast<size_t>(index));
    } else {
      // Steps are left, but a string, number, boolean or null has nothing below it.
      return std::nullopt;
    }
    if (slash == std::string_view::npos) return current;
    pos = slash + 1;
  }
}

}  // namespace vex::ocr
