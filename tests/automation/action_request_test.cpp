/*
 * Fixes the defaults of an action request and the rules that turn command-line text into its
 * fields. Word parsers return an optional number, parseActionArguments combines them into either a
 * request or an error text, and result numbers are later mapped to messages and exit codes. Much
 * of the table data sits on the edge of what is accepted, since these words and numbers are what
 * callers type and test for.
 */
#include "automation/action_request.h"

#include <gtest/gtest.h>

#include <clocale>

#include "automation/action_arguments_parser.h"
#include "automation/action_validation.h"

namespace action_request_test {

using namespace vex::automation;

namespace {

// A default request fails validation, so one that nobody filled in is rejected instead of being
// run with zeros.
TEST(ActionRequestModel, FreshRequestHasSchemaSixSidesFourAndIsInvalid) {
  const ActionRequest r;
  EXPECT_EQ(r.schemaVersion, 6);
  EXPECT_EQ(r.capture.sides, 4);
  EXPECT_EQ(r.action, 0);
  EXPECT_EQ(r.source, 0);
  EXPECT_TRUE(r.paths.empty() && r.itemId.empty() && r.targetPath.empty() && r.requestId.empty());
  // The byte-sized fields are promoted to int before adding, so a nonzero value cannot wrap back
  // to zero in the sum.
  EXPECT_EQ(r.capture.mode + r.capture.output + r.capture.irregularStyle + r.capture.width + r.capture.height, 0);
  EXPECT_FALSE(r.value || r.horizontal);
  EXPECT_EQ(r.pinCommand + r.settingsSection + r.ocrSource + r.ocrOutput, 0);
  EXPECT_EQ(r.numericValue + r.retentionDays + r.maximumEntries, 0);
  EXPECT_FALSE(validateActionRequest(r));
}

TEST(ActionRequestModel, ErrorWithoutMessageSaysInvalidAction) {
  EXPECT_EQ(makeActionError().errorText, "invalid action");
  EXPECT_EQ(makeActionError().kind, OutcomeKind::Error);
  EXPECT_EQ(makeActionError("too many arguments").errorText, "too many arguments");
}

TEST(ActionRequestModel, ValueWords) {
  // An empty optional means the word was refused. Matching ignores ASCII case but is otherwise
  // exact: "rects" and "rect " with a trailing space both fail, while "SHAPE" and "Fixed" are two
  // words for mode 4.
  struct Case { const char* word; std::optional<uint8_t> mode; };
  const Case modes[] = {{"rect", 0},      {"Rectangle", 0}, {"SHAPE", 4},     {"Fixed", 4},
                        {"irregular", 1}, {"LONG", 2},      {"gif", 3},       {"delay", 5},
                        {"whiteboard", 6}, {"rects", {}},   {"", {}},         {"rect ", {}}};
  for (const auto& c : modes) EXPECT_EQ(parseCaptureModeWord(c.word), c.mode) << c.word;

  struct BoolCase { const char* word; std::optional<bool> value; };
  // "off" yields an optional holding false, whereas "yes" yields an empty one; callers must check
  // for a value first or a refused word would read as false.
  const BoolCase booleans[] = {{"on", true},      {"TRUE", true},      {"1", true},    {"Enable", true},
                               {"enabled", true}, {"off", false},      {"false", false}, {"0", false},
                               {"DISABLE", false}, {"disabled", false}, {"yes", {}},    {"no", {}},
                               {"01", {}}};
  for (const auto& c : booleans) EXPECT_EQ(parseBooleanWord(c.word), c.value) << c.word;

  // An empty optional never equals a number, so these comparisons also prove that the word was
  // accepted, even for the valid value 0.
  EXPECT_EQ(parseAutomationOutputWord("History"), 4);
  EXPECT_EQ(parseAutomationOutputWord("interactive"), 0);
  EXPECT_EQ(parseAutomationOutputWord("file"), std::nullopt);
  EXPECT_EQ(parseIrregularStyleWord("FREEHAND"), 1);
  EXPECT_EQ(parseIrregularStyleWord("pen"), 0);
  EXPECT_EQ(parseIrregularStyleWord("path"), std::nullopt);
  EXPECT_EQ(parseOcrOutputWord("JSON"), 3);
  EXPECT_EQ(parseOcrOutputWord("txt"), std::nullopt);
  EXPECT_EQ(parseSettingsSectionWord("Watermark"), 7);
  EXPECT_EQ(parseSettingsSectionWord("personalization"), 7);
  EXPECT_EQ(parseSettingsSectionWord("personalisation"), std::nullopt);
  EXPECT_EQ(parseDesktopToolWord("Scale-Ruler"), 1);
  EXPECT_EQ(parseDesktopToolWord("whiteboard"), std::nullopt);
}

// Leading whitespace and one sign are accepted, but anything after the digits is not. Text over 20
// characters is refused whatever its value, so a zero-padded 12 passes at 20 characters and fails
// at 21. Twenty nines pass the length limit and must be caught as overflow, and 2147483648 is one
// past the largest int32_t.
TEST(ActionRequestModel, WholeNumbers) {
  struct Case { const char* text; std::optional<int32_t> value; };
  const Case cases[] = {
      {"12", 12}, {"+12", 12}, {" 12", 12}, {"\t\n12", 12}, {"-7", -7}, {"0", 0},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"12px", {}}, {"", {}}, {"2147483648", {}}, {"-2147483649", {}}, {"12 ", {}}, {"+", {}},
      {" ", {}}, {"+-1", {}}, {"0x10", {}}, {"1.0", {}}, {"1,0", {}},
      {"00000000000000000012", 12},      // 20 characters
      {"000000000000000000012", {}},     // 21 characters
      {"99999999999999999999", {}},      // overflows 64 bits
      {"\xd9\xa1\xd9\xa2", {}},          // Arabic-Indic digits are not digits here
  };
  // The quotes make leading and trailing spaces visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(parseInt32Strict(c.text), c.value) << '"' << c.text << '"';
}

// An identifier is exactly 32 characters from 0-9 and a-f; the rows below try upper case, 31 and
// 33 characters, and a "g".
TEST(ActionRequestModel, IdentifiersAreLowerCaseHex) {
  EXPECT_TRUE(isLowercaseHexId("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(isLowercaseHexId("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_FALSE(isLowercaseHexId("0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(isLowercaseHexId("0123456789abcdef0123456789abcdef0"));
  EXPECT_FALSE(isLowercaseHexId("0123456789abcdef0123456789abcdeg"));
  EXPECT_FALSE(isLowercaseHexId(""));
}

TEST(ActionRequestModel, CaseFoldingIsAsciiOnlyWhateverTheLocale) {
  // A Turkish locale folds "I" to a dotless i; command words must not care.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The text is copied because a later setlocale call may overwrite the buffer that the returned
  // pointer refers to.
  std::string saved = previous ? previous : "C";
  // Stops at the first spelling the system has. If none is installed, the locale is unchanged and
  // the checks below run under it.
  for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR"}) {
    if (std::setlocale(LC_ALL, name)) break;
  }
  EXPECT_TRUE(asciiEqualsIgnoringCase("HISTORY", "history"));
  EXPECT_EQ(parseActionArguments({"HISTORY", "LIST"}).kind, OutcomeKind::Action);
  EXPECT_EQ(parseActionArguments({"capture", "--mode", "IRREGULAR"}).request.capture.mode, 1);
  // The dotted capital I and the dotless small i are other letters entirely.
  EXPECT_FALSE(asciiEqualsIgnoringCase("h\xc4\xb0story", "history"));
  EXPECT_EQ(parseActionArguments({"h\xc4\xb0story", "list"}).errorText, "unknown command");
  EXPECT_EQ(parseActionArguments({"h\xc4\xb1story", "list"}).errorText, "unknown command");
  // "history" was recognised here, so the error names the subcommand; in the two lines above, the
  // first word itself failed.
  EXPECT_EQ(parseActionArguments({"history", "l\xc4\xb0st"}).errorText, "unknown history subcommand");
  // The last argument is 50 in Arabic-Indic digits, which the number rules do not accept.
  EXPECT_EQ(parseActionArguments({"pins", "opacity", "all", "\xd9\xa5\xd9\xa0"}).errorText,
            "pin percentage is invalid");
  // The locale belongs to the whole process, so it is restored for later tests; the EXPECT checks
  // above do not return early and so cannot skip this.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ActionRequestModel, ResultMessagesAndExitCodes) {
  // A null message means only that some text is required. Results 2 to 7 are also the exit codes,
  // 0 and 1 both exit with 0, and 8 exits with 1, as do the unknown values 9 and -1, which have no
  // message.
  struct Case { int result; const char* message; int exitCode; };
  const Case cases[] = {
      {0, "", 0},
      {1, "", 0},
      {2, "自动化请求参数无效", 2},
      {3, "Vexmora 当前正忙，请稍后重试", 3},
      {4, "没有找到请求的文件或项目", 4},
      {5, nullptr, 5},
      {6, "当前平台不支持该自动化操作", 6},
      {7, "请求超过资源限制", 7},
      {8, "自动化操作执行失败", 1},
      {9, "", 1},
      {-1, "", 1},
  };
  for (const auto& c : cases) {
    if (c.message) EXPECT_EQ(automationResultMessage(c.result), c.message) << c.result;
    else EXPECT_FALSE(automationResultMessage(c.result).empty());
    EXPECT_EQ(exitCodeForAutomationResult(c.result), c.exitCode) << c.result;
  }
}

// The two numberings are reversed: style 0 is the pen, but PenPath has the value 1. A plain cast
// from style to IrregularMode would swap pen and freehand, so the conversion must go through this
// function.
TEST(ActionRequestModel, IrregularStylesConvertToTheCapturesNumbering) {
  EXPECT_EQ(irregularModeForStyle(0), IrregularMode::PenPath);
  EXPECT_EQ(irregularModeForStyle(1), IrregularMode::Freehand);
  EXPECT_EQ(static_cast<int>(IrregularMode::Freehand), 0);
  EXPECT_EQ(static_cast<int>(IrregularMode::PenPath), 1);
}

}  // namespace

}  // namespace action_request_test
