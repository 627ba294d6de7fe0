/*
 * Checks how command-line words turn into an ActionRequest or an exact error message. Tables of
 * cases, built with refused and gives, go one by one through check, which parses the words and
 * compares the whole outcome, so a field set by mistake fails a case as surely as one left unset.
 * Refusals come in two layers: wording specific to the command for words that can't be read, and
 * "invalid action values" for words that were read but give a request outside its limits. Which of
 * the two a case expects therefore also fixes where the input is stopped.
 */
#include "automation/action_arguments_parser.h"

#include <gtest/gtest.h>

#include <functional>

namespace action_arguments_parser_test {

using namespace vex::automation;

namespace {

// An ID is 32 lower-case hex digits. The same digits in capitals are refused in the tables below,
// not converted.
const std::string kId = "0123456789abcdef0123456789abcdef";

using Args = std::vector<std::string>;
using Fill = std::function<void(ActionRequest&)>;

// Either a message, or the request the arguments must give (built from a fresh
// one, so every field not named must stay at its default).
struct Case {
  // The first word is the command itself; no program name comes before it.
  Args args;
  // Compared only when expected is empty, and then as the full text, so rewording a message in the
  // parser means changing it here.
  std::string error;
  // An empty function marks the case as a refusal. A case that should succeed thus needs a
  // function even if it changes nothing but the action number.
  Fill expected;
};

// The nullptr becomes an empty std::function, which is what check tests for.
Case refused(Args args, std::string message) { return {std::move(args), std::move(message), nullptr}; }
Case gives(Args args, Fill fill) { return {std::move(args), {}, std::move(fill)}; }

// Builds a Fill that sets the action number and then applies more, if given. Both are captured by
// value because the returned function outlives this call. Fields left out keep their defaults:
// action(6) for "launch-at-login disabled" expects value to stay false.
Fill action(uint8_t id, Fill more = nullptr) {
  return [id, more](ActionRequest& r) {
    r.action = id;
    if (more) more(r);
  };
}

// Must return void, since the ASSERT inside it leaves only this function; a failed case is
// reported and the caller's loop goes on to the next.
void check(const Case& c) {
  // Brackets keep empty words visible in a failure: "capture", "--to" and an empty target print as
  // [capture][--to][].
  std::string label;
  for (const auto& a : c.args) label += "[" + a + "]";
  const ActionOutcome outcome = parseActionArguments(c.args);
  if (!c.expected) {
    EXPECT_EQ(outcome.kind, OutcomeKind::Error) << label;
    EXPECT_EQ(outcome.errorText, c.error) << label;
    // A refusal must hand back an untouched request. In "--mode gif --output clipboard" both
    // options are read before the combination is refused, and neither may remain in the result.
    EXPECT_EQ(outcome.request, ActionRequest{}) << label;
    return;
  }
  // Stops here on the wrong kind, because comparing the request would only add noise to the error
  // text already printed.
  ASSERT_EQ(outcome.kind, OutcomeKind::Action) << label << " -> " << outcome.errorText;
  // Starts from the defaults rather than from the outcome, so an unexpected field shows up as a
  // difference.
  ActionRequest expected;
  c.expected(expected);
  EXPECT_EQ(outcome.request, expected) << label;
  EXPECT_TRUE(outcome.errorText.empty()) << label;
}

// No words at all is an outcome of its own, neither an error nor help.
TEST(ActionArguments, EmptyHelpAndCount) {
  const ActionOutcome nothing = parseActionArguments({});
  EXPECT_EQ(nothing.kind, OutcomeKind::Nothing);
  EXPECT_EQ(nothing.request, ActionRequest{});
  EXPECT_TRUE(nothing.errorText.empty());

  // Help fills in an action number but has its own outcome kind, so it can't go through gives and
  // check, which demand OutcomeKind::Action.
  const ActionOutcome help = parseActionArguments({"HELP"});
  EXPECT_EQ(help.kind, OutcomeKind::Help);
  EXPECT_EQ(help.request.action, 28);
  EXPECT_EQ(help.request.source, 0);
  check(refused({"help", "me"}, "help takes no arguments"));

  // The count includes the command: 273 words fail on number alone, while 272 get past that check
  // and fail later on their 271 paths.
  Args many(273, "/tmp/a");
  many[0] = "pin-paths";
  check(refused(many, "too many arguments"));
  many.pop_back();  // 272 arguments: 271 paths, more than a pin may hold
  check(refused(many, "invalid action values"));
  // One command and 256 paths are accepted, so the limit on paths is at least 256 and below 271.
  many.resize(257);  // 256 paths
  EXPECT_EQ(parseActionArguments(many).kind, OutcomeKind::Action);
}

// Commands and option values match in any letter case, but option names only in lower case, so
// "--MODE" is unknown. Rectangle mode and interactive output are the defaults, which is why cases
// naming them expect no field to change. Giving --to without --output implies saving, and an
// explicit save may stand before or after it.
TEST(ActionArguments, Capture) {
  // Sides up to 64 and sizes from 1 to 32768 are accepted. A height of 2147483648 exceeds a signed
  // 32-bit integer and fails as a number, whereas a width of 32769 reads well and fails only on
  // the finished request. Width and height go together: one alone counts as not positive, but both
  // may be left out, as the case with 65 sides shows by getting as far as the limit on sides.
  const Case cases[] = {
      gives({"capture"}, action(1)),
      gives({"Capture", "--mode", "rect", "--output", "clipboard"}, action(1, [](auto& r) { r.capture.output = 1; })),
      gives({"capture", "--mode", "LONG", "--horizontal"}, action(1, [](auto& r) { r.capture.mode = 2; r.horizontal = true; })),
      gives({"capture", "--horizontal", "--mode", "long"}, action(1, [](auto& r) { r.capture.mode = 2; r.horizontal = true; })),
      gives({"capture", "--mode", "irregular", "--irregular", "freehand"},
            action(1, [](auto& r) { r.capture.mode = 1; r.capture.irregularStyle = 1; })),
      gives({"capture", "--mode", "shape", "--sides", "64", "--width", "32768", "--height", "1"},
            action(1, [](auto& r) { r.capture.mode = 4; r.capture.sides = 64; r.capture.width = 32768; r.capture.height = 1; })),
      gives({"capture", "--to", "/tmp/a.png"}, action(1, [](auto& r) { r.capture.output = 2; r.targetPath = "/tmp/a.png"; })),
      gives({"capture", "--output", "save", "--to", "/tmp/a.png"},
            action(1, [](auto& r) { r.capture.output = 2; r.targetPath = "/tmp/a.png"; })),
      gives({"capture", "--to", "/tmp/a.png", "--output", "save"},
            action(1, [](auto& r) { r.capture.output = 2; r.targetPath = "/tmp/a.png"; })),
      gives({"capture", "--mode", "gif"}, action(1, [](auto& r) { r.capture.mode = 3; })),
      gives({"capture", "--mode", "whiteboard", "--output", "interactive"}, action(1, [](auto& r) { r.capture.mode = 6; })),
      gives({"capture", "--output", "HISTORY"}, action(1, [](auto& r) { r.capture.output = 4; })),

      refused({"capture", "--width", "100"}, "shape options require fixed capture"),
      refused({"capture", "--mode", "fixed", "--width", "100"}, "capture width and height must be positive"),
      refused({"capture", "--mode", "fixed", "--width", "0", "--height", "0"}, "capture width and height must be positive"),
      refused({"capture", "--mode", "fixed", "--width", "-1", "--height", "5"}, "capture width and height must be positive"),
      refused({"capture", "--mode", "fixed", "--width", "32769", "--height", "5"}, "invalid action values"),
      refused({"capture", "--mode", "fixed", "--sides", "65"}, "invalid action values"),
      refused({"capture", "--mode", "gif", "--output", "clipboard"}, "capture mode only supports interactive output"),
      refused({"capture", "--mode", "delay", "--to", "/tmp/a.png"}, "capture mode only supports interactive output"),
      refused({"capture", "--bogus"}, "capture option requires a value"),
      refused({"capture", "--bogus", "x"}, "unknown capture option"),
      refused({"capture", "--MODE", "rect"}, "unknown capture option"),
      refused({"capture", "--mode"}, "capture option requires a value"),
      refused({"capture", "--mode", "rects"}, "unsupported capture mode"),
      refused({"capture", "--output", "file"}, "unsupported capture output"),
      refused({"capture", "--irregular", "path"}, "unsupported irregular mode"),
      refused({"capture", "--sides", "four"}, "invalid polygon side count"),
      refused({"capture", "--width", "10px"}, "invalid capture width"),
      refused({"capture", "--height", "2147483648"}, "invalid capture height"),
      refused({"capture", "--horizontal", "--horizontal"}, "duplicate capture option"),
      refused({"capture", "--mode", "rect", "--mode", "long"}, "duplicate capture option"),
      refused({"capture", "--mode", "rect", "--mode", "bogus"}, "duplicate capture option"),
      refused({"capture", "--output", "pin", "--output", "pin"}, "duplicate capture option"),
      refused({"capture", "--to", "/a", "--to", "/b"}, "duplicate capture option"),
      refused({"capture", "--to", ""}, "empty capture target"),
      refused({"capture", "--output", "clipboard", "--to", "/tmp/a.png"}, "capture --to requires save output"),
      refused({"capture", "--to", "/tmp/a.png", "--output", "clipboard"}, "invalid action values"),
      refused({"capture", "--to", "relative.png"}, "invalid action values"),
      refused({"capture", "--horizontal"}, "horizontal requires long capture"),
      refused({"capture", "--irregular", "pen"}, "irregular option requires irregular capture"),
      // The checks after the options run in a fixed order.
      refused({"capture", "--horizontal", "--irregular", "pen", "--sides", "5"}, "horizontal requires long capture"),
      refused({"capture", "--mode", "gif", "--irregular", "pen", "--output", "pin"},
              "irregular option requires irregular capture"),
  };
  // Several cases depend on which check comes first. A trailing unknown option is reported as
  // lacking a value, because that is tested before its name. A repeated --mode is a duplicate even
  // if its second value is bad. With "--output clipboard --to" the target is refused when it is
  // read; in the opposite order the clash is found only in the finished request, hence the
  // different message.
  for (const auto& c : cases) check(c);
}

// Paths to read, as in pin-paths, may be relative, but a --to target must be absolute: "p.png" is
// refused as a target while "b.png" is fine as a source. Absolute means a leading slash here, so
// "C:\s.json" does not qualify.
TEST(ActionArguments, PinsAndSettings) {
  // "pins" subcommands other than list take a target, either an ID or "all". "ALL" is lowered to
  // "all", but IDs are not changed in case. Copy and save need a single pin, so "all" reads well
  // there and is refused as a value. Opacity is accepted from 10, with 9 and 101 refused, and
  // scale goes up to 1000. Rotation is matched as a word, not a number, so "+180" does not pass
  // for "180".
  const Case cases[] = {
      gives({"pin-clipboard"}, action(2)),
      gives({"PIN"}, action(2)),
      refused({"pin", "x"}, "pin-clipboard takes no arguments"),
      gives({"pin-paths", "/a", "b.png"}, action(3, [](auto& r) { r.paths = {"/a", "b.png"}; })),
      refused({"pin-paths"}, "pin-paths requires at least one path"),
      refused({"pin-paths", "/a", ""}, "invalid action values"),
      gives({"restore-pins"}, action(4)),
      refused({"restore-pins", "now"}, "restore-pins takes no arguments"),
      gives({"smart-paste", "ON"}, action(5, [](auto& r) { r.value = true; })),
      gives({"launch-at-login", "disabled"}, action(6)),
      refused({"smart-paste", "yes"}, "setting requires on or off"),
      refused({"smart-paste"}, "setting requires on or off"),
      refused({"launch-at-login", "on", "now"}, "setting requires on or off"),

      gives({"pins", "list"}, action(21)),
      gives({"pins", "list", "--to", "/tmp/p.json"}, action(21, [](auto& r) { r.targetPath = "/tmp/p.json"; })),
      refused({"pins", "list", "--to", ""}, "pins list accepts optional --to path"),
      refused({"pins", "list", "--TO", "/tmp/p.json"}, "pins list accepts optional --to path"),
      refused({"pins", "list", "x"}, "pins list accepts optional --to path"),
      refused({"pins"}, "pins requires a subcommand"),
      refused({"pins", "bogus"}, "pin control requires an ID or all"),
      refused({"pins", "bogus", "all"}, "unknown pins subcommand"),
      gives({"pins", "close", "ALL"}, action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 1; })),
      gives({"pins", "close", kId}, action(22, [](auto& r) { r.itemId = kId; r.pinCommand = 1; })),
      refused({"pins", "close", "0123456789ABCDEF0123456789ABCDEF"}, "invalid action values"),
      refused({"pins", "close", "all", "now"}, "pins close takes one target"),
      gives({"pins", "passthrough", "all", "on"},
            action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 2; r.value = true; })),
      refused({"pins", "passthrough", "all"}, "pins passthrough requires on or off"),
      refused({"pins", "passthrough", "all", "maybe"}, "pins passthrough requires on or off"),
      gives({"pins", "rotate", "all", "RIGHT"}, action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 3; })),
      gives({"pins", "rotate", "all", "left"}, action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 4; })),
      gives({"pins", "rotate", "all", "180"}, action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 5; })),
      refused({"pins", "rotate", "all", "90"}, "unsupported pin rotation"),
      refused({"pins", "rotate", "all", "+180"}, "unsupported pin rotation"),
      refused({"pins", "rotate", "all"}, "pins rotate requires left, right, or 180"),
      gives({"pins", "mirror", kId}, action(22, [](auto& r) { r.itemId = kId; r.pinCommand = 6; })),
      refused({"pins", "mirror", kId, "x"}, "pins mirror takes one target"),
      gives({"pins", "opacity", "all", "50"},
            action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 7; r.numericValue = 50; })),
      gives({"pins", "opacity", "all", "10"},
            action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 7; r.numericValue = 10; })),
      refused({"pins", "opacity", "all", "9"}, "invalid action values"),
      refused({"pins", "opacity", "all", "101"}, "invalid action values"),
      refused({"pins", "opacity", "all", "50%"}, "pin percentage is invalid"),
      refused({"pins", "opacity", "all"}, "pin percentage is invalid"),
      gives({"pins", "scale", kId, "1000"},
            action(22, [](auto& r) { r.itemId = kId; r.pinCommand = 8; r.numericValue = 1000; })),
      refused({"pins", "scale", kId, "1001"}, "invalid action values"),
      gives({"pins", "reset", "all"}, action(22, [](auto& r) { r.itemId = "all"; r.pinCommand = 9; })),
      refused({"pins", "reset"}, "pin control requires an ID or all"),
      refused({"pins", "reset", "all", "x"}, "pins reset takes one target"),
      gives({"pins", "copy", kId}, action(22, [](auto& r) { r.itemId = kId; r.pinCommand = 10; })),
      refused({"pins", "copy", "all"}, "invalid action values"),
      refused({"pins", "copy", kId, "x"}, "pins copy takes one ID"),
      gives({"pins", "save", kId, "--to", "/tmp/p.png"},
            action(22, [](auto& r) { r.itemId = kId; r.pinCommand = 11; r.targetPath = "/tmp/p.png"; })),
      refused({"pins", "save", "all", "--to", "/tmp/p.png"}, "invalid action values"),
      refused({"pins", "save", kId, "--to", ""}, "pins save requires --to path"),
      refused({"pins", "save", kId}, "pins save requires --to path"),
      refused({"pins", "save", kId, "--to", "p.png"}, "invalid action values"),

      gives({"capabilities"}, action(23)),
      gives({"status", "--to", "/tmp/s.json"}, action(24, [](auto& r) { r.targetPath = "/tmp/s.json"; })),
      refused({"status", "--to"}, "query accepts optional --to path"),
      refused({"status", "--to", ""}, "query accepts optional --to path"),
      refused({"capabilities", "now"}, "query accepts optional --to path"),
      refused({"status", "--to", "C:\\s.json"}, "invalid action values"),
      gives({"settings", "OPEN", "watermark"}, action(26, [](auto& r) { r.settingsSection = 7; })),
      gives({"settings", "open", "capture-hotkey"}, action(26, [](auto& r) { r.settingsSection = 1; })),
      refused({"settings", "open"}, "settings requires open and a section"),
      refused({"settings", "show", "ocr"}, "settings requires open and a section"),
      refused({"settings", "open", "shortcuts"}, "unknown settings section"),
      gives({"preferences"}, action(27)),
      refused({"preferences", "x"}, "preferences takes no arguments"),
      gives({"about"}, action(29)),
      refused({"about", "x"}, "about takes no arguments"),
      gives({"tool", "Angle"}, action(30, [](auto& r) { r.numericValue = 3; })),
      gives({"tool", "caliper"}, action(30, [](auto& r) { r.numericValue = 2; })),
      refused({"tool"}, "tool requires one name"),
      refused({"tool", "whiteboard"}, "unknown desktop tool"),
      gives({"quit"}, action(31)),
      refused({"quit", "now"}, "quit takes no arguments"),
      refused({"bogus"}, "unknown command"),
      refused({""}, "unknown command"),
      refused({"--help"}, "unknown command"),
  };
  // The target is looked for before the subcommand is recognised: "pins bogus" complains of a
  // missing target, and only "pins bogus all" reports the unknown name. Help exists only as a bare
  // word, so "--help" is an unknown command.
  for (const auto& c : cases) check(c);
}

// Opposite commands often share an action number and differ in value: enable and pause set it to
// true, disable and resume leave it false. The dock commands instead have a number each, 18 to 20.
TEST(ActionArguments, HistoryAndOcr) {
  // History settings need both options, in either order. Days run from 1 to 365: 0 and 366 are
  // read and then refused as values, while "seven" fails as a number with its own message. An
  // empty --to after "history save" is also left to the value check, unlike "pins save", which
  // answers with its usage text.
  const Case cases[] = {
      gives({"history", "open"}, action(7)),
      gives({"history", "CLEAR"}, action(14)),
      gives({"history", "enable"}, action(15, [](auto& r) { r.value = true; })),
      gives({"history", "disable"}, action(15)),
      gives({"history", "pause"}, action(16, [](auto& r) { r.value = true; })),
      gives({"history", "resume"}, action(16)),
      refused({"history", "open", "now"}, "unexpected history argument"),
      refused({"history"}, "history requires a subcommand"),
      refused({"history", "bogus"}, "unknown history subcommand"),
      gives({"history", "list"}, action(8)),
      gives({"history", "list", "--to", "/abs/file.json"}, action(8, [](auto& r) { r.targetPath = "/abs/file.json"; })),
      refused({"history", "list", "--to"}, "history list accepts optional --to path"),
      refused({"history", "list", "--to", ""}, "history list accepts optional --to path"),
      refused({"history", "list", "--to", "rel.json"}, "invalid action values"),
      gives({"history", "latest"}, action(9)),
      refused({"history", "latest", "1"}, "history latest takes no arguments"),
      gives({"history", "pin", kId}, action(10, [](auto& r) { r.itemId = kId; })),
      gives({"history", "copy", kId}, action(11, [](auto& r) { r.itemId = kId; })),
      gives({"history", "delete", kId}, action(13, [](auto& r) { r.itemId = kId; })),
      refused({"history", "pin"}, "history item action requires an ID"),
      refused({"history", "save"}, "history item action requires an ID"),
      refused({"history", "pin", kId, "x"}, "unexpected history item argument"),
      refused({"history", "pin", "0123456789ABCDEF0123456789ABCDEF"}, "invalid action values"),
      refused({"history", "pin", "all"}, "invalid action values"),
      gives({"history", "save", kId, "--to", "/tmp/h.png"},
            action(12, [](auto& r) { r.itemId = kId; r.targetPath = "/tmp/h.png"; })),
      refused({"history", "save", kId}, "history save requires --to path"),
      refused({"history", "save", kId, "--out", "/tmp/h.png"}, "history save requires --to path"),
      refused({"history", "save", kId, "--to", ""}, "invalid action values"),
      gives({"history", "settings", "--days", "365", "--max-entries", "10000"},
            action(17, [](auto& r) { r.retentionDays = 365; r.maximumEntries = 10000; })),
      gives({"history", "settings", "--max-entries", "1", "--days", "1"},
            action(17, [](auto& r) { r.retentionDays = 1; r.maximumEntries = 1; })),
      refused({"history", "settings"}, "history settings requires --days and --max-entries"),
      refused({"history", "settings", "--days", "7"}, "history settings requires --days and --max-entries"),
      refused({"history", "settings", "--days"}, "history setting requires a value"),
      refused({"history", "settings", "--days", "0", "--max-entries", "5"}, "invalid action values"),
      refused({"history", "settings", "--days", "366", "--max-entries", "5"}, "invalid action values"),
      refused({"history", "settings", "--days", "seven", "--max-entries", "5"}, "invalid history retention days"),
      refused({"history", "settings", "--days", "7", "--max-entries", "lots"}, "invalid history entry limit"),
      refused({"history", "settings", "--days", "7", "--days", "8"}, "unknown or duplicate history setting"),
      refused({"history", "settings", "--weeks", "7"}, "unknown or duplicate history setting"),
      refused({"history", "settings", "--days", "7", "--max-entries"}, "history setting requires a value"),
      gives({"history", "dock", "Toggle"}, action(20)),
      gives({"history", "dock", "show"}, action(18)),
      gives({"history", "dock", "hide"}, action(19)),
      refused({"history", "dock"}, "history dock requires show, hide, or toggle"),
      refused({"history", "dock", "open"}, "unknown history dock command"),

      gives({"ocr", "history", kId}, action(32, [](auto& r) { r.ocrSource = 1; r.itemId = kId; })),
      gives({"ocr", "path", "/tmp/a.png", "--output", "json", "--to", "/tmp/a.json"},
            action(32, [](auto& r) { r.ocrSource = 2; r.paths = {"/tmp/a.png"}; r.ocrOutput = 3; r.targetPath = "/tmp/a.json"; })),
      gives({"ocr", "PATH", "a.png", "--to", "/tmp/a.txt", "--output", "TEXT"},
            action(32, [](auto& r) { r.ocrSource = 2; r.paths = {"a.png"}; r.ocrOutput = 2; r.targetPath = "/tmp/a.txt"; })),
      gives({"ocr", "history", kId, "--output", "json", "--output", "clipboard"},
            action(32, [](auto& r) { r.ocrSource = 1; r.itemId = kId; r.ocrOutput = 1; })),
      refused({"ocr", "path"}, "ocr requires history ID or path source"),
      refused({"ocr", "file", "/a"}, "ocr source must be history or path"),
      refused({"ocr", "path", "/a", "--output"}, "ocr option requires a value"),
      refused({"ocr", "path", "/a", "--bogus"}, "ocr option requires a value"),
      refused({"ocr", "path", "/a", "--output", "pdf"}, "unsupported OCR output"),
      refused({"ocr", "path", "/a", "--to", ""}, "empty OCR target"),
      refused({"ocr", "path", "/a", "--lang", "en"}, "unknown OCR option"),
      refused({"ocr", "path", "/a", "--output", "json"}, "invalid action values"),
      refused({"ocr", "history", kId, "--to", "/tmp/a.txt"}, "invalid action values"),
      refused({"ocr", "path", ""}, "invalid action values"),
  };
  // OCR options may repeat and the last one wins: json followed by clipboard gives ocrOutput 1,
  // where capture would refuse the duplicate. Output and target must also agree in the finished
  // request: json without --to is refused, and so is --to without a file output such as text or
  // json.
  for (const auto& c : cases) check(c);
}

// The line feed and the byte 1 must come through in the path unchanged, neither escaped nor
// stripped.
TEST(ActionArguments, ControlBytesAndLongArgumentsAreOrdinaryText) {
  // Paths may hold any byte; the command line is not refused for them.
  check(gives({"pin-paths", "/tmp/a\nb\x01"}, action(3, [](auto& r) { r.paths = {"/tmp/a\nb\x01"}; })));
  // With its slash this path has 40001 bytes and is stopped by the limits on the finished request,
  // not while the words are read. The even longer command word below is simply not recognised; its
  // length gets no message of its own.
  const std::string longPath = "/" + std::string(40000, 'x');
  check(refused({"pin-paths", longPath}, "invalid action values"));
  check(refused({std::string(100000, 'c')}, "unknown command"));
}

}  // namespace

}  // namespace action_arguments_parser_test
