/*
 * Checks the rules an external OCR configuration must meet before it is used. Small builders
 * supply a valid HTTP or command set-up, and each table row changes it and names the validation
 * code it expects, 0 meaning accepted. The other tests cover the helpers for output names,
 * loopback addresses, authorization, messages and line splitting on their own.
 */
#include "ocr/external_ocr_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace external_ocr_configuration_test {

using namespace vex::ocr;

namespace {

// Valid as it stands, so a row that changes one field gets its code from that field alone.
Configuration httpConfiguration() {
  Configuration c;
  c.transport = 1;
  c.endpoint = "http://localhost:8866/ocr";
  return c;
}

// Valid with the default commandOutput, which needs {input} and a place for the JSON file to go.
// Rows that replace the arguments may take either away.
Configuration commandConfiguration() {
  Configuration c;
  c.transport = 2;
  c.executablePath = "/usr/bin/ocr";
  c.arguments = {"--in", "{input}", "--out", "{output}"};
  return c;
}

// Codes are not numbered in the order of the checks: a bad pointer (13) is reported before an
// empty endpoint (3), and an unsafe output name (12) before a missing output (11). The display
// name is checked even with the default transport, whereas time-out and endpoint are then ignored.
// Rows with two faults pin this order, so moving a check can change the code a user sees.
TEST(ExternalOcrConfiguration, ValidationCodesInOrder) {
  struct Case {
    const char* name;
    // A function rather than a stored value, so that each row can start from a fresh builder
    // result and adjust it in place.
    std::function<Configuration()> make;
    ValidationResult expected;
  } cases[] = {
      {"system recogniser ignores the rest", [] { Configuration c; c.timeoutSeconds = 0; c.endpoint = "#"; return c; }, 0},
      {"display name 64 bytes", [] { auto c = httpConfiguration(); c.displayName = std::string(64, 'a'); return c; }, 0},
      {"display name 65 bytes", [] { auto c = httpConfiguration(); c.displayName = std::string(65, 'a'); return c; }, 1},
      {"display name control byte", [] { Configuration c; c.displayName = "a\tb"; return c; }, 1},
      {"display name multibyte", [] { auto c = httpConfiguration(); c.displayName = "我的识别"; return c; }, 0},
      {"timeout 0", [] { auto c = httpConfiguration(); c.timeoutSeconds = 0; return c; }, 2},
      {"timeout 300", [] { auto c = httpConfiguration(); c.timeoutSeconds = 300; return c; }, 0},
      {"timeout 301", [] { auto c = httpConfiguration(); c.timeoutSeconds = 301; return c; }, 2},
      {"text pointer empty", [] { auto c = httpConfiguration(); c.textPointer = ""; return c; }, 13},
      {"region pointer bad tilde", [] { auto c = httpConfiguration(); c.regionXPointer = "/a~2"; return c; }, 13},
      {"region pointer empty is fine", [] { auto c = httpConfiguration(); c.regionsPointer = ""; return c; }, 0},
      {"pointer checked before endpoint", [] { auto c = httpConfiguration(); c.endpoint = ""; c.textPointer = "x"; return c; }, 13},
      {"plain text output skips pointers", [] { auto c = commandConfiguration(); c.commandOutput = 2; c.textPointer = ""; return c; }, 0},
      {"endpoint empty", [] { auto c = httpConfiguration(); c.endpoint = ""; return c; }, 3},
      {"endpoint with credentials", [] { auto c = httpConfiguration(); c.endpoint = "http://u:p@localhost/"; return c; }, 4},
      {"endpoint with fragment", [] { auto c = httpConfiguration(); c.endpoint = "http://localhost/#x"; return c; }, 4},
      {"endpoint ftp", [] { auto c = httpConfiguration(); c.endpoint = "ftp://localhost/"; return c; }, 4},
      {"upper-case https loopback", [] { auto c = httpConfiguration(); c.endpoint = "HTTPS://127.0.0.1/ocr"; return c; }, 0},
      {"localhost.example is remote", [] { auto c = httpConfiguration(); c.endpoint = "http://localhost.example.com/"; return c; }, 5},
      {"remote allowed", [] { auto c = httpConfiguration(); c.endpoint = "https://ocr.example.com/"; c.allowRemoteEndpoint = true; return c; }, 0},
      {"image field empty", [] { auto c = httpConfiguration(); c.imageField = ""; return c; }, 6},
      {"image field 65 bytes", [] { auto c = httpConfiguration(); c.imageField = std::string(65, 'f'); return c; }, 6},
      {"header with separator", [] { auto c = httpConfiguration(); c.authorizationHeader = "X-Auth:"; return c; }, 7},
      {"executable relative", [] { auto c = commandConfiguration(); c.executablePath = "ocr"; return c; }, 8},
      {"executable drive letter", [] { auto c = commandConfiguration(); c.executablePath = "C:\\ocr.exe"; return c; }, 0},
      {"argument with lone brace", [] { auto c = commandConfiguration(); c.arguments.push_back("{x}"); return c; }, 9},
      {"argument with doubled brace", [] { auto c = commandConfiguration(); c.arguments.push_back("{{x}"); return c; }, 0},
      {"129 arguments", [] { auto c = commandConfiguration(); c.arguments.resize(129, "a"); return c; }, 9},
      {"empty argument", [] { auto c = commandConfiguration(); c.arguments.push_back(""); return c; }, 9},
      {"no input", [] { auto c = commandConfiguration(); c.arguments = {"{output}"}; return c; }, 10},
      {"json file without output", [] { auto c = commandConfiguration(); c.arguments = {"{input}"}; return c; }, 11},
      {"json file with output_dir", [] { auto c = commandConfiguration(); c.arguments = {"{input}", "{output_dir}"}; return c; }, 0},
      {"stdout json without output", [] { auto c = commandConfiguration(); c.arguments = {"{input}"}; c.commandOutput = 1; return c; }, 0},
      {"unsafe output before missing output", [] { auto c = commandConfiguration(); c.arguments = {"{input}"}; c.outputPath = "../x.json"; return c; }, 12},
  };
  // The row name is printed on failure, since the codes alone would not tell which row broke.
  for (const auto& c : cases) EXPECT_EQ(validateExternalOcrConfiguration(c.make()), c.expected) << c.name;
}

// The name must be a single plain file name that also works on Windows. Device names are refused
// in either case and with an extension, so con.json and com9.txt fail. LPT0.json passes because
// the device numbers start at 1, and nul-1.json because its stem is not exactly nul. A trailing
// dot or space is refused as well.
TEST(ExternalOcrConfiguration, OutputFileNames) {
  struct Case { const char* name; bool safe; } cases[] = {
      {"result.json", true}, {"../x.json", false}, {"a/b.json", false}, {"a\\b.json", false},
      {"con.json", false}, {"lpt1", false}, {"LPT0.json", true}, {"com9.txt", false}, {"name.", false},
      {"name ", false}, {"", false}, {"c:x", false}, {"nul-1.json", true}, {"/abs.json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSafeOutputFileName(c.name), c.safe) << c.name;
}

// The host has to end right after the loopback name, at a port, a path or the end of the text. A
// bare prefix match would accept localhostx, localhost.evil and 127.0.0.10. The scheme is compared
// without regard to case.
TEST(ExternalOcrConfiguration, LoopbackPrefixes) {
  struct Case { const char* url; bool loopback; } cases[] = {
      {"http://localhost", true}, {"http://localhost:8866/ocr", true}, {"HTTPS://127.0.0.1/x", true},
      {"http://[::1]:80/", true}, {"http://localhost.evil/", false}, {"http://127.0.0.10/", false},
      {"http://localhostx/", false}, {"https://example.com/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopbackEndpoint(c.url), c.loopback) << c.url;
}

// Either condition is enough: HTTPS to any host, or plain HTTP that stays on this machine.
TEST(ExternalOcrConfiguration, AuthorizationOnlyOverHttpsOrLoopback) {
  EXPECT_TRUE(endpointMaySendAuthorization("https://ocr.example.com/"));
  EXPECT_TRUE(endpointMaySendAuthorization("http://127.0.0.1:9/"));
  EXPECT_FALSE(endpointMaySendAuthorization("http://ocr.example.com/"));
  EXPECT_EQ(messageForValidation(kValidationRemoteHttpAuthorization), "远程 HTTP 地址不能发送认证值，请改用 HTTPS。");
}

// Code 0 gives an empty text, and an unknown code such as 99 falls back to the general message
// instead of an empty one.
TEST(ExternalOcrConfiguration, Messages) {
  EXPECT_EQ(messageForValidation(0), "");
  EXPECT_EQ(messageForValidation(5), "请先勾选“允许向非本机地址发送截图”。");
  EXPECT_EQ(messageForValidation(13), "JSON Pointer 映射无效。");
  EXPECT_EQ(messageForValidation(99), "OCR 设置无效。");
}

// The text is cut at each line feed, one carriage return is taken off the end of a piece, and
// pieces then empty are dropped. So "b\r\r\n" keeps one carriage return and gives "b\r", while
// "\n\r\n" gives nothing at all.
TEST(ExternalOcrConfiguration, SplitNonEmptyLines) {
  EXPECT_EQ(splitNonEmptyLines("a\r\n\nb\r\r\n\nc"), (std::vector<std::string>{"a", "b\r", "c"}));
  EXPECT_TRUE(splitNonEmptyLines("").empty());
  EXPECT_TRUE(splitNonEmptyLines("\n\r\n").empty());
}

}  // namespace

}  // namespace external_ocr_configuration_test
