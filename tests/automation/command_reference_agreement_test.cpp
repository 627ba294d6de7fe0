// The help document and the parser must agree: every form the command
// reference shows parses, every word it lists is accepted, its ranges are the
// ranges the validator enforces, and together its rows reach every action.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/help/command_reference.h"
#include "automation/action_arguments_parser.h"
#include "automation/action_request.h"

namespace command_reference_agreement_test {

using namespace vex::automation;

namespace {

// Thirty-two lowercase hexadecimal characters, the form the parser takes for an identifier, so one
// value can fill every "<id>" in the usage texts.
const std::string kId = "0123456789abcdef0123456789abcdef";

// One usage token with the concrete values it stands for.
struct Token {
  std::string text;
  std::vector<std::string> values;   // accepted values, first one used by default
  std::vector<std::string> refused;  // values just outside a range
};

// One part of a usage text that is present or absent as a whole. A bracketed group such as "[--to
// path]" is one optional item with two tokens; outside brackets each word is a required item of
// its own.
struct Item {
  bool optional = false;
  std::vector<Token> tokens;
};

// Turns a placeholder into concrete values. The fixed placeholders are compared before the split
// on '|', which would otherwise cut "<id|all>" into "<id" and "all>". A bare "path" is a
// placeholder only right after "--to"; anywhere else it is a literal command word, as in "ocr
// path".
Token expand(const std::string& text, const std::string& previous = {}) {
  Token token{text, {}, {}};
  static const std::regex range(R"(<?(\d+)\.\.(\d+)>?)");
  std::smatch m;
  if (text == "<id>") token.values = {kId};
  else if (text == "<id|all>") token.values = {kId, "all"};
  else if (text == "<path...>") token.values = {"/tmp/a.png"};
  else if (text == "<image>") token.values = {"/tmp/a.png"};
  else if (text == "path" && previous == "--to") token.values = {"/tmp/out.json"};
  else if (std::regex_match(text, m, range)) {
    const long low = std::stol(m[1]), high = std::stol(m[2]);
    // Both ends must be accepted and their neighbours refused: "1..365" gives the values 1 and
    // 365, and the refused values 0 and 366.
    token.values = {std::to_string(low), std::to_string(high)};
    token.refused = {std::to_string(low - 1), std::to_string(high + 1)};
  } else {
    size_t start = 0;
    while (true) {
      const size_t bar = text.find('|', start);
      // Without a further '|', the count computed from npos is larger than the text and substr
      // stops at its end. A plain word therefore becomes its own single value, and values is never
      // empty, which flatten needs for front().
      token.values.push_back(text.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  return token;
}

// Splits a usage text into items, left to right. Brackets must be closed and cannot nest, since a
// group ends at the first ']'.
std::vector<Item> parseUsage(const std::string& usage) {
  std::vector<Item> items;
  std::string previous;
  size_t i = 0;
  while (i < usage.size()) {
    if (usage[i] == ' ') { ++i; continue; }
    Item item;
    std::string body;
    if (usage[i] == '[') {
      const size_t close = usage.find(']', i);
      body = usage.substr(i + 1, close - i - 1);
      item.optional = true;
      i = close + 1;
    } else {
      const size_t space = usage.find(' ', i);
      body = usage.substr(i, space == std::string::npos ? std::string::npos : space - i);
      i = space == std::string::npos ? usage.size() : space;
    }
    size_t start = 0;
    while (start < body.size()) {
      const size_t space = body.find(' ', start);
      item.tokens.push_back(expand(body.substr(start, space - start), previous));
      // Keeps the usage text, not the chosen value, because expand compares it with "--to". It
      // also carries over from one item to the next.
      previous = item.tokens.back().text;
      if (space == std::string::npos) break;
      start = space + 1;
    }
    items.push_back(item);
  }
  return items;
}

// What an option needs beside it to make sense (the rules the notes and the
// descriptions state in words).
std::vector<std::string> prerequisites(const std::string& row, const std::string& option, const std::string& value) {
  // Position 0 makes this a prefix test, so it covers each row whose name starts with "ocr.". In
  // those rows a target file goes with text output, while other rows take "--to" without an
  // addition.
  if (row.rfind("ocr.", 0) == 0 && option == "--to") return {"--output", "text"};
  if (option == "--irregular") return {"--mode", "irregular"};
  if (option == "--horizontal") return {"--mode", "long"};
  if (option == "--sides" || option == "--width") return {"--mode", "fixed"};
  // The reverse pairing depends on the value, not only on the option: "--output json" brings a
  // target file along, "--output clipboard" does not.
  if (option == "--output" && (value == "text" || value == "json")) return {"--to", "/tmp/out.txt"};
  return {};
}

// Builds one command line from the required items and the optional ones marked in include. The
// token at varyItem and varyToken takes value, and every other token takes its first value, so a
// failing parse points at a single choice.
std::vector<std::string> flatten(const std::string& row, const std::vector<Item>& items, const std::vector<bool>& include,
                                 size_t varyItem, size_t varyToken, const std::string& value) {
  std::vector<std::string> args;
  std::vector<std::string> extra;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].optional && !include[i]) continue;
    for (size_t t = 0; t < items[i].tokens.size(); ++t) {
      const Token& token = items[i].tokens[t];
      const std::string& chosen = (i == varyItem && t == varyToken) ? value : token.values.front();
      args.push_back(chosen);
      if (items[i].optional && t == 0) {
        // The option's value as it will be in this command line, which is the varied one when the
        // second token is being varied. Prerequisites would otherwise be looked up for the default
        // value: varying "--output" to "text" has to add "--to /tmp/out.txt".
        const std::string next = items[i].tokens.size() > 1
                                     ? ((i == varyItem && varyToken == 1) ? value : items[i].tokens[1].values.front())
                                     : std::string();
        for (const auto& e : prerequisites(row, chosen, next)) extra.push_back(e);
      }
    }
  }
  // Appended after the whole documented form, so an added option cannot come between another
  // option and its value.
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

// The action numbers each help row may lead to, keyed by row name. A row whose alternatives select
// different actions lists them all, as "history.dock" does with 18, 19 and 20. A new help row
// needs an entry here, or the first test stops at it.
const std::map<std::string, std::set<int>> kRowActions = {
    {"capture", {1}},           {"pin-clipboard", {2}},        {"pin-paths", {3}},
    {"restore-pins", {4}},      {"pins.list", {21}},           {"pins.close", {22}},
    {"pins.passthrough", {22}}, {"pins.rotate", {22}},         {"pins.mirror", {22}},
    {"pins.opacity", {22}},     {"pins.scale", {22}},          {"pins.reset", {22}},
    {"pins.copy", {22}},        {"pins.save", {22}},           {"history.enabled", {15}},
    {"history.paused", {16}},   {"history.settings", {17}},    {"history.open", {7}},
    {"history.list", {8}},      {"history.latest", {9}},       {"history.item", {10, 11, 13}},
    {"history.save", {12}},     {"history.clear", {14}},       {"history.dock", {18, 19, 20}},
    {"ocr.history", {32}},      {"ocr.path", {32}},            {"capabilities", {23}},
    {"status", {24}},           {"smart-paste", {5}},          {"launch-at-login", {6}},
    {"settings.open", {26}},    {"preferences", {27}},         {"help", {28}},
    {"about", {29}},            {"tool", {30}},                {"quit", {31}},
};

TEST(CommandReferenceAgreement, EveryDocumentedFormParsesAndEveryRangeIsEnforced) {
  std::set<int> reached;
  for (const vex::app::CliCommand& row : vex::app::cliCommandTable()) {
    SCOPED_TRACE(row.usage);
    const auto expected = kRowActions.find(row.name);
    ASSERT_NE(expected, kRowActions.end()) << "a help row the automation table does not know: " << row.name;
    const std::vector<Item> items = parseUsage(row.usage);

    // Help counts as success beside Action, because the "help" row is documented too. A failed
    // parse returns before its action number is read, so it cannot count as reached.
    auto accept = [&](const std::vector<std::string>& args) {
      const ActionOutcome outcome = parseActionArguments(args);
      const bool ok = outcome.kind == OutcomeKind::Action || outcome.kind == OutcomeKind::Help;
      EXPECT_TRUE(ok) << joined(args) << " -> " << outcome.errorText;
      if (!ok) return;
      EXPECT_TRUE(expected->second.count(outcome.request.action)) << joined(args);
      reached.insert(outcome.request.action);
    };
    auto refuse = [&](const std::vector<std::string>& args) {
      EXPECT_EQ(parseActionArguments(args).kind, OutcomeKind::Error) << joined(args);
    };

    // Every alternative and range end of every token, with and without each
    // optional part; one value out of each range is refused.
    for (size_t include = 0; include <= items.size(); ++include) {
      // At most one optional item is switched on in a pass, and the last pass, where include
      // equals items.size(), has none. A row with two optional items gets three passes: each
      // alone, then neither. Optional items meet only through prerequisites, so an added option
      // does not repeat one already there.
      std::vector<bool> with(items.size(), false);
      if (include < items.size()) {
        if (!items[include].optional) continue;
        with[include] = true;
      }
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].optional && !with[i]) continue;
        for (size_t t = 0; t < items[i].tokens.size(); ++t) {
          for (const auto& value : items[i].tokens[t].values) accept(flatten(row.name, items, with, i, t, value));
          for (const auto& value : items[i].tokens[t].refused) refuse(flatten(row.name, items, with, i, t, value));
        }
      }
    }
  }
  std::set<int> all;
  // Number 25 is left out here and has no row in kRowActions either. The other 31 must all have
  // been reached by some row, so an action without a documented form fails the test.
  for (int id = 1; id <= 32; ++id) if (id != 25) all.insert(id);
  EXPECT_EQ(reached, all) << "every action is reachable through the documented forms";
}

TEST(CommandReferenceAgreement, DocumentedWordsCoverEveryValue) {
  std::map<std::string, std::string> usage;
  for (const auto& row : vex::app::cliCommandTable()) usage[row.name] = row.usage;

  // Returns the alternatives that follow marker, up to the next space or closing bracket: "[--mode
  // a|b]" with the marker "--mode " gives "a" and "b".
  auto wordsAfter = [](const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    const size_t start = at + marker.size();
    const size_t end = text.find_first_of(" ]", start);
    return expand(text.substr(start, end - start)).values;
  };
  // Compares sets in both directions: a value no documented word reaches fails, and so does a word
  // leading to an unexpected value. Two words for the same value count once. The parser is a
  // template parameter because each one returns its own optional type.
  auto covers = [](const std::vector<std::string>& words, auto parse, std::set<int> expected) {
    std::set<int> got;
    for (const auto& word : words) {
      const auto value = parse(word);
      EXPECT_TRUE(value.has_value()) << word;
      if (value) got.insert(static_cast<int>(*value));
    }
    EXPECT_EQ(got, expected);
  };
  covers(wordsAfter(usage["capture"], "--mode "), parseCaptureModeWord, {0, 1, 2, 3, 4, 5, 6});
  covers(wordsAfter(usage["capture"], "--output "), parseAutomationOutputWord, {0, 1, 2, 3, 4});
  covers(wordsAfter(usage["capture"], "--irregular "), parseIrregularStyleWord, {0, 1});
  covers(wordsAfter(usage["ocr.path"], "--output "), parseOcrOutputWord, {0, 1, 2, 3});
  // The section is a positional word with no option before it, so the command words themselves
  // serve as the marker.
  covers(wordsAfter(usage["settings.open"], "settings open "), parseSettingsSectionWord, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  covers(wordsAfter(usage["tool"], "tool "), parseDesktopToolWord, {1, 2, 3});
  covers(wordsAfter(usage["smart-paste"], "smart-paste "), parseBooleanWord, {0, 1});
}

// Every result from 0 to 8 must map to an exit code that has a help text. Since 8 has no text as
// an exit code, result 8 has to map to a different code.
TEST(CommandReferenceAgreement, ExitCodesAreTheForwardedResults) {
  for (int result = 0; result <= 8; ++result) {
    const int code = exitCodeForAutomationResult(result);
    EXPECT_NE(vex::app::cliExitCodeText(code), nullptr) << result;
  }
  EXPECT_EQ(vex::app::cliExitCodeText(8), nullptr);
  EXPECT_STREQ(vex::app::cliExitCodeText(2), "Invalid arguments");
  EXPECT_STREQ(vex::app::cliExitCodeText(6), "Unsupported on this platform");
}

}  // namespace

}  // namespace command_reference_agreement_test
