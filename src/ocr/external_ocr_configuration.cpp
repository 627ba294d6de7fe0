/*
 * Checks an external OCR configuration and maps the outcome to a message. The validator runs the
 * small text predicates in a fixed order and returns the number of the first one that fails, which
 * the message function then translates. Which checks apply depends on the transport and, for a
 * command, on the kind of output. The functions keep no state, so each can also be called alone.
 */
#include "ocr/external_ocr_configuration.h"

#include <array>

namespace vex::ocr {

namespace {

// Reads bytes as unsigned so that UTF-8 bytes from 128 up pass; as signed chars they would be
// negative and count as below 32.
bool hasControlByte(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 32 || c == 127) return true;
  }
  return false;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
  }
  return true;
}

// Plain text on stdout (commandOutput 2) is not JSON, so its pointers are left unchecked.
bool expectsJsonAnswer(const Configuration& c) {
  return c.transport == 1 || (c.transport == 2 && (c.commandOutput == 0 || c.commandOutput == 1));
}

}  // namespace

// Refuses the empty pointer, so callers with an optional pointer must test for emptiness first.
bool isWellFormedJsonPointer(std::string_view pointer) {
  if (pointer.empty() || pointer.size() > 512 || pointer.front() != '/') return false;
  if (hasControlByte(pointer)) return false;
  for (size_t i = 0; i < pointer.size(); ++i) {
    if (pointer[i] != '~') continue;
    // A tilde is legal only as ~0 or ~1: "/a~1b" passes, while "/a~2" and a trailing tilde fail.
    if (i + 1 >= pointer.size() || (pointer[i + 1] != '0' && pointer[i + 1] != '1')) return false;
  }
  return true;
}

std::vector<std::string> splitNonEmptyLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The bound includes text.size() because a final newline puts start exactly there; substr then
  // gives an empty piece and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Removes one carriage return, so CRLF input works: "a\r\n\r\nb" gives "a" and "b". Lines made
    // of spaces are kept.
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (!piece.empty()) lines.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

bool isHttpEndpointUrl(std::string_view text) {
  if (text.empty() || text.size() > 2048 || hasControlByte(text)) return false;
  // Refuses '@' anywhere, even in a path or query, which rules out account data ahead of the host.
  if (text.find('#') != std::string_view::npos || text.find('@') != std::string_view::npos) return false;
  return startsWithIgnoringAsciiCase(text, "http://") || startsWithIgnoringAsciiCase(text, "https://");
}

// Compares spelling only and resolves no names. Call isHttpEndpointUrl first, as the validator
// does, because text after a ':' is not examined here.
bool isLoopbackEndpoint(std::string_view text) {
  static constexpr std::array<std::string_view, 6> prefixes = {
      "http://127.0.0.1", "https://127.0.0.1", "http://localhost",
      "https://localhost", "http://[::1]", "https://[::1]"};
  for (std::string_view prefix : prefixes) {
    if (!startsWithIgnoringAsciiCase(text, prefix)) continue;
    if (text.size() == prefix.size()) return true;
    // The host must end right after the prefix: localhost:8080 matches, but localhost.test does
    // not, since its next character is '.'.
    char next = text[prefix.size()];
    if (next == '/' || next == ':') return true;
  }
  return false;
}

bool endpointMaySendAuthorization(std::string_view endpoint) {
  return startsWithIgnoringAsciiCase(endpoint, "https://") || isLoopbackEndpoint(endpoint);
}

bool isHttpHeaderToken(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={}";
  for (char c : text) {
    // The range excludes spaces, control characters and non-ASCII bytes; the separator list then
    // removes punctuation not allowed in a header name.
    if (c < '!' || c > '~') return false;
    if (separators.find(c) != std::string_view::npos) return false;
  }
  return true;
}

// Accepts Unix, drive-letter and UNC forms on every platform. "C:tool" fails because, without a
// slash, it is relative to the drive's current folder.
bool isAbsoluteExecutablePath(std::string_view text) {
  if (!text.empty() && text.front() == '/') return true;
  if (text.size() >= 3) {
    char letter = asciiLower(text[0]);
    if (letter >= 'a' && letter <= 'z' && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) return true;
  }
  return text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
}

// Sizes are in bytes, and an empty list is valid here; the validator's separate {input} check
// rejects it.
bool isValidArgumentList(const std::vector<std::string>& arguments) {
  static constexpr std::array<std::string_view, 5> placeholders = {
      "{input}", "{output}", "{output_dir}", "{request_id}", "{language}"};
  if (arguments.size() > 128) return false;
  size_t total = 0;
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument.size() > 32767 || hasControlByte(argument)) return false;
    total += argument.size();
    if (total > 1048576) return false;
    std::string_view rest(argument);
    for (size_t i = 0; i < rest.size();) {
      if (rest[i] != '{') { ++i; continue; }
      // A doubled brace is stepped over as a pair, so its second brace does not start a
      // placeholder.
      if (i + 1 < rest.size() && rest[i + 1] == '{') { i += 2; continue; }
      bool matched = false;
      for (std::string_view placeholder : placeholders) {
        if (rest.substr(i, placeholder.size()) == placeholder) {
          // Jumps past the whole placeholder. In "--in={input}" the match at index 5 moves i to
          // 12, the end of the argument.
          i += placeholder.size();
          matched = true;
          break;
        }
      }
      if (!matched) return false;
    }
  }
  return true;
}

bool argumentsContainPlaceholder(const std::vector<std::string>& arguments, std::string_view placeholder) {
  for (const std::string& argument : arguments) {
    if (argument.find(placeholder) != std::string::npos) return true;
  }
  return false;
}

// Expects a name without its extension, since a dot or other punctuation gives false. Case is
// ignored: "com1" is reserved, "COM0" and "COM10" are not.
bool isReservedDeviceName(std::string_view part) {
  if (part.empty()) return false;
  std::string upper;
  for (char c : part) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
    upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
    return upper[3] >= '1' && upper[3] <= '9';
  }
  return false;
}

bool isSafeOutputFileName(std::string_view text) {
  if (text.empty() || text.size() > 260 || hasControlByte(text)) return false;
  if (text.front() == '/' || text.front() == '\\') return false;
  // Limits the output to a bare file name; ".." is refused even inside a name such as "a..b".
  if (text.find(':') != std::string_view::npos || text.find("..") != std::string_view::npos ||
      text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos) {
    return false;
  }
  // Windows drops trailing spaces and dots, so the file created would not have the configured
  // name.
  if (text.back() == ' ' || text.back() == '.') return false;
  // Tests the part before the first dot, because Windows reserves device names with extensions
  // too: "nul.tar.json" is refused for "nul".
  return !isReservedDeviceName(text.substr(0, text.find('.')));
}

ValidationResult validateExternalOcrConfiguration(const Configuration& c) {
  if (c.displayName.size() > 64 || hasControlByte(c.displayName)) return 1;
  // The system recogniser uses none of the remaining settings, so stale values there do not block
  // it.
  if (c.transport == 0) return 0;
  if (c.timeoutSeconds < 1 || c.timeoutSeconds > 300) return 2;
  // Runs before the transport checks, so a configuration with both a bad pointer and an empty
  // endpoint reports 13, not 3.
  if (expectsJsonAnswer(c)) {
    if (!isWellFormedJsonPointer(c.textPointer)) return 13;
    for (const std::string* pointer :
         {&c.regionsPointer, &c.regionTextPointer, &c.regionXPointer, &c.regionYPointer,
          &c.regionWidthPointer, &c.regionHeightPointer, &c.regionConfidencePointer}) {
      // These mappings may be left empty, unlike textPointer, without which no text could be
      // located.
      if (!pointer->empty() && !isWellFormedJsonPointer(*pointer)) return 13;
    }
  }
  if (c.transport == 1) {
    if (c.endpoint.empty()) return 3;
    if (!isHttpEndpointUrl(c.endpoint)) return 4;
    // A loopback endpoint needs no permission for remote use.
    if (!c.allowRemoteEndpoint && !isLoopbackEndpoint(c.endpoint)) return 5;
    if (c.imageField.empty() || c.imageField.size() > 64 || hasControlByte(c.imageField)) return 6;
    if (!isHttpHeaderToken(c.authorizationHeader)) return 7;
    return 0;
  }
  if (c.transport == 2) {
    if (c.executablePath.empty() || c.executablePath.size() > 32767 || hasControlByte(c.executablePath) ||
        !isAbsoluteExecutablePath(c.executablePath)) {
      return 8;
    }
    if (!isValidArgumentList(c.arguments)) return 9;
    if (!argumentsContainPlaceholder(c.arguments, "{input}")) return 10;
    // Only JSON file output needs a file name and a placeholder telling the program where to
    // write; both stdout modes skip this.
    if (c.commandOutput == 0) {
      if (!isSafeOutputFileName(c.outputPath)) return 12;
      if (!argumentsContainPlaceholder(c.arguments, "{output}") &&
          !argumentsContainPlaceholder(c.arguments, "{output_dir}")) {
        return 11;
      }
    }
    return 0;
  }
  // Any other transport number never reaches a runner.
  return 99;
}

std::string messageForValidation(ValidationResult result) {
  switch (result) {
    case 0: return "";
    case 1: return "工作流名称无效。";
    case 2: return "超时必须在 1 到 300 秒之间。";
    case 3: return "请填写 HTTP/HTTPS 接口地址。";
    case 4: return "接口地址无效；不得包含账号、密码或片段。";
    case 5: return "请先勾选“允许向非本机地址发送截图”。";
    case 6: return "图片字段名称无效。";
    case 7: return "认证请求头名称无效。";
    case 8: return "请填写外部 OCR 可执行文件路径。";
    case 9: return "命令参数无效；每行一个参数且只能使用受支持占位符。";
    case 10: return "命令参数必须包含 {input}。";
    case 11: return "JSON 文件输出必须包含 {output} 或 {output_dir}。";
    case 12: return "输出文件必须是安全的相对路径。";
    case 13: return "JSON Pointer 映射无效。";
    // The validator does not return this code itself; the rule it describes is the one in
    // endpointMaySendAuthorization.
    case kValidationRemoteHttpAuthorization: return "远程 HTTP 地址不能发送认证值，请改用 HTTPS。";
    // Also covers 99, the validator's answer for an unknown transport.
    default: return "OCR 设置无效。";
  }
}

}  // namespace vex::ocr
