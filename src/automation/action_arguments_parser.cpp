/*
 * Turns a list of words into an ActionRequest by a small hand-written grammar. parseArguments
 * checks the count, settles help and hands the rest to parseCommand, which goes by the first word
 * to a sub-parser or fills in the request itself. Sub-parsers write into the request and return a
 * Filled; only when that is ok does actionRequestProblem judge the values. A failed parse may
 * leave the request half filled, and an error outcome is then returned in its place.
 */
#include "automation/action_arguments_parser.h"

#include <string_view>

#include "automation/action_url_parser.h"
#include "automation/action_validation.h"

namespace vex::automation {

namespace {

using A = AutomationAction;
using Args = std::vector<std::string>;

// The outcome of a sub-grammar: either the request was filled in, or a message.
struct Filled {
  // Empty means success, so a message given to fail must never be empty.
  std::string error;
  bool ok() const { return error.empty(); }
};

Filled fail(std::string_view message) { return Filled{std::string(message)}; }
Filled done() { return Filled{}; }

// "cmd" or "cmd --to PATH" with a non-empty PATH, starting at `first`.
bool optionalTarget(const Args& args, size_t first, ActionRequest& r) {
  // first is the number of words before the option: 1 for "status", 2 for "history list". A list
  // that ends there is fine and leaves targetPath as it was.
  if (args.size() == first) return true;
  if (args.size() == first + 2 && args[first] == "--to" && !args[first + 1].empty()) {
    r.targetPath = args[first + 1];
    return true;
  }
  return false;
}

// Options may come in any order, so they are collected in locals and copied to the request only
// after the rules between them have been checked. The "given" flags catch repeats and also tell an
// option left out from one that was given its default, such as --sides 4.
Filled parseCapture(const Args& args, ActionRequest& r) {
  bool horizontal = false, modeGiven = false, outputGiven = false, irregularGiven = false;
  bool sidesGiven = false, widthGiven = false, heightGiven = false, targetGiven = false;
  // A bare "capture" passes these starting values on: mode 0, output 0, 4 sides and no size.
  uint8_t mode = 0, output = 0, irregular = 0;
  int32_t sides = 4, width = 0, height = 0;
  std::string target;

  for (size_t i = 1; i < args.size();) {
    const std::string& name = args[i];
    // The one option without a value, so it has to be handled before the test that a value
    // follows.
    if (name == "--horizontal") {
      if (horizontal) return fail("duplicate capture option");
      horizontal = true;
      ++i;
      continue;
    }
    // This comes before the name is looked at, so an unknown option as the last word is reported
    // as lacking its value.
    if (i + 1 >= args.size()) return fail("capture option requires a value");
    const std::string& value = args[i + 1];
    i += 2;
    if (name == "--mode") {
      if (modeGiven) return fail("duplicate capture option");
      const auto parsed = parseCaptureModeWord(value);
      if (!parsed) return fail("unsupported capture mode");
      mode = *parsed;
      modeGiven = true;
    } else if (name == "--output") {
      if (outputGiven) return fail("duplicate capture option");
      const auto parsed = parseAutomationOutputWord(value);
      if (!parsed) return fail("unsupported capture output");
      output = *parsed;
      outputGiven = true;
    } else if (name == "--irregular") {
      if (irregularGiven) return fail("duplicate capture option");
      const auto parsed = parseIrregularStyleWord(value);
      if (!parsed) return fail("unsupported irregular mode");
      irregular = *parsed;
      irregularGiven = true;
    } else if (name == "--sides") {
      if (sidesGiven) return fail("duplicate capture option");
      // Only the form of the number is checked here; this function puts no range on the side
      // count.
      const auto parsed = parseInt32Strict(value);
      if (!parsed) return fail("invalid polygon side count");
      sides = *parsed;
      sidesGiven = true;
    } else if (name == "--width") {
      if (widthGiven) return fail("duplicate capture option");
      const auto parsed = parseInt32Strict(value);
      if (!parsed) return fail("invalid capture width");
      width = *parsed;
      widthGiven = true;
    } else if (name == "--height") {
      if (heightGiven) return fail("duplicate capture option");
      const auto parsed = parseInt32Strict(value);
      if (!parsed) return fail("invalid capture height");
      height = *parsed;
      heightGiven = true;
    } else if (name == "--to") {
      if (targetGiven) return fail("duplicate capture option");
      if (value.empty()) return fail("empty capture target");
      // Sees only an --output that came before --to, which is why the flag is tested together with
      // the value.
      if (outputGiven && output != static_cast<uint8_t>(AutomationOutput::Save)) {
        return fail("capture --to requires save output");
      }
      // --to implies save output; a later --output with another word is taken
      // as written and the request then fails validation.
      output = static_cast<uint8_t>(AutomationOutput::Save);
      target = value;
      targetGiven = true;
    } else {
      return fail("unknown capture option");
    }
  }

  // The checks from here on use the final mode, so --horizontal may stand before or after --mode.
  // Inside the loop they would refuse an option whose mode comes later in the list.
  if (horizontal && mode != static_cast<uint8_t>(CaptureMode::Long)) return fail("horizontal requires long capture");
  if (irregularGiven && mode != static_cast<uint8_t>(CaptureMode::Irregular)) {
    return fail("irregular option requires irregular capture");
  }
  // Tests the flags and not the values: --sides 4 equals the default but is still refused outside
  // a fixed capture.
  if ((sidesGiven || widthGiven || heightGiven) && mode != static_cast<uint8_t>(CaptureMode::Fixed)) {
    return fail("shape options require fixed capture");
  }
  // Width and height come as a pair: --width 300 alone fails, and so does --width 300 --height 0.
  // With neither given, both stay 0 and pass.
  if (widthGiven != heightGiven || (widthGiven && (width <= 0 || height <= 0))) {
    return fail("capture width and height must be positive");
  }
  // Because --to sets the output to save, a GIF capture with just --to and a path is refused here
  // as well.
  if ((mode == static_cast<uint8_t>(CaptureMode::Gif) || mode == static_cast<uint8_t>(CaptureMode::Delay) ||
       mode == static_cast<uint8_t>(CaptureMode::Whiteboard)) &&
      output != static_cast<uint8_t>(AutomationOutput::Interactive)) {
    return fail("capture mode only supports interactive output");
  }

  r.action = idOf(A::Capture);
  r.capture.mode = mode;
  r.capture.irregularStyle = irregular;
  r.capture.output = output;
  r.capture.sides = sides;
  r.capture.width = width;
  r.capture.height = height;
  r.horizontal = horizontal;
  r.targetPath = target;
  return done();
}

// Reads name and value pairs from the third word on, in either order. The values go straight into
// the request, but the action is set only once both are there.
Filled parseHistorySettings(const Args& args, ActionRequest& r) {
  static constexpr std::string_view kBoth = "history settings requires --days and --max-entries";
  // Catches a bare "history settings". With --days 30 alone the loop runs through and the check
  // after it gives the same message.
  if (args.size() < 3) return fail(kBoth);
  bool daysGiven = false, entriesGiven = false;
  for (size_t i = 2; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) return fail("history setting requires a value");
    const std::string& value = args[i + 1];
    // A second --days fails this condition and the next one, so it ends in the last branch, whose
    // message therefore names both cases.
    if (name == "--days" && !daysGiven) {
      const auto parsed = parseInt32Strict(value);
      if (!parsed) return fail("invalid history retention days");
      r.retentionDays = *parsed;
      daysGiven = true;
    } else if (name == "--max-entries" && !entriesGiven) {
      const auto parsed = parseInt32Strict(value);
      if (!parsed) return fail("invalid history entry limit");
      r.maximumEntries = *parsed;
      entriesGiven = true;
    } else {
      return fail("unknown or duplicate history setting");
    }
  }
  if (!daysGiven || !entriesGiven) return fail(kBoth);
  r.action = idOf(A::HistorySettings);
  return done();
}

// Tries the fixed one-word subcommands first, then those with a target, an item ID or options.
// Each branch checks its own word count, so a surplus word is an error and is not ignored.
Filled parseHistory(const Args& args, ActionRequest& r) {
  if (args.size() < 2) return fail("history requires a subcommand");
  const std::string& sub = args[1];

  // Subcommands without arguments. "enable" and "disable" share one action and differ only in
  // value, as do "pause" and "resume"; for "open" and "clear" the value is just false.
  struct Simple { std::string_view word; A action; bool value; };
  static constexpr Simple kSimple[] = {
      {"open", A::HistoryOpen, false},     {"clear", A::HistoryClear, false},
      {"enable", A::HistoryEnable, true},  {"disable", A::HistoryEnable, false},
      {"pause", A::HistoryPause, true},    {"resume", A::HistoryPause, false},
  };
  for (const auto& simple : kSimple) {
    if (!isWord(sub, simple.word)) continue;
    if (args.size() != 2) return fail("unexpected history argument");
    r.action = idOf(simple.action);
    r.value = simple.value;
    return done();
  }

  if (isWord(sub, "list")) {
    if (!optionalTarget(args, 2, r)) return fail("history list accepts optional --to path");
    r.action = idOf(A::HistoryList);
    return done();
  }
  if (isWord(sub, "latest")) {
    if (args.size() != 2) return fail("history latest takes no arguments");
    r.action = idOf(A::HistoryLatest);
    return done();
  }

  const bool pin = isWord(sub, "pin"), copy = isWord(sub, "copy");
  const bool remove = isWord(sub, "delete"), save = isWord(sub, "save");
  if (pin || copy || remove || save) {
    if (args.size() < 3) return fail("history item action requires an ID");
    // The ID is stored as written; this function puts no rule on its form.
    r.itemId = args[2];
    if (save) {
      // Exactly five words: history, save, the ID, --to and the path.
      if (args.size() != 5 || args[3] != "--to") return fail("history save requires --to path");
      r.targetPath = args[4];
      r.action = idOf(A::HistorySave);
      return done();
    }
    if (args.size() != 3) return fail("unexpected history item argument");
    // "save" has returned already, so what is left after pin and copy can only be "delete".
    r.action = idOf(pin ? A::HistoryPin : copy ? A::HistoryCopy : A::HistoryDelete);
    return done();
  }

  if (isWord(sub, "settings")) return parseHistorySettings(args, r);

  if (isWord(sub, "dock")) {
    if (args.size() != 3) return fail("history dock requires show, hide, or toggle");
    if (isWord(args[2], "show")) r.action = idOf(A::HistoryDockShow);
    else if (isWord(args[2], "hide")) r.action = idOf(A::HistoryDockHide);
    else if (isWord(args[2], "toggle")) r.action = idOf(A::HistoryDockToggle);
    else return fail("unknown history dock command");
    return done();
  }
  return fail("unknown history subcommand");
}

// "list" goes first because it is the one subcommand without a pin target. For the others the
// target and the action are stored before the subcommand is known; if it turns out to be unknown,
// parseArguments drops the request along with the error.
Filled parsePins(const Args& args, ActionRequest& r) {
  if (args.size() < 2) return fail("pins requires a subcommand");
  const std::string& sub = args[1];
  if (isWord(sub, "list")) {
    if (!optionalTarget(args, 2, r)) return fail("pins list accepts optional --to path");
    r.action = idOf(A::PinsList);
    return done();
  }
  if (args.size() < 3) return fail("pin control requires an ID or all");
  // "all" is a value word and compares without regard to case; identifiers
  // are taken as written and checked by the validator.
  r.itemId = isWord(args[2], "all") ? std::string("all") : args[2];
  r.action = idOf(A::Pins);

  // Stores the command and reports success in one step, so the branches below can return it
  // directly once their arguments are checked.
  auto command = [&r](PinControlCommand c) {
    r.pinCommand = static_cast<uint8_t>(c);
    return done();
  };

  if (isWord(sub, "close")) {
    if (args.size() != 3) return fail("pins close takes one target");
    return command(PinControlCommand::Close);
  }
  if (isWord(sub, "passthrough")) {
    // A wrong word count and an unreadable word both end as nullopt and share one message. The
    // test below asks whether a word was read, not what it says: "off" is a present value that
    // holds false.
    const auto on = args.size() == 4 ? parseBooleanWord(args[3]) : std::nullopt;
    if (!on) return fail("pins passthrough requires on or off");
    r.value = *on;
    return command(PinControlCommand::Passthrough);
  }
  if (isWord(sub, "rotate")) {
    if (args.size() != 4) return fail("pins rotate requires left, right, or 180");
    if (isWord(args[3], "right")) return command(PinControlCommand::RotateRight);
    if (isWord(args[3], "left")) return command(PinControlCommand::RotateLeft);
    if (args[3] == "180") return command(PinControlCommand::Rotate180);
    return fail("unsupported pin rotation");
  }
  if (isWord(sub, "mirror")) {
    if (args.size() != 3) return fail("pins mirror takes one target");
    return command(PinControlCommand::Mirror);
  }
  if (isWord(sub, "opacity") || isWord(sub, "scale")) {
    // "pins opacity all 50" stores 50 in numericValue. Any whole number that parses gets through
    // here, since the range is not a matter of the grammar.
    const auto percent = args.size() == 4 ? parseInt32Strict(args[3]) : std::nullopt;
    if (!percent) return fail("pin percentage is invalid");
    r.numericValue = *percent;
    return command(isWord(sub, "opacity") ? PinControlCommand::Opacity : PinControlCommand::Scale);
  }
  if (isWord(sub, "reset")) {
    if (args.size() != 3) return fail("pins reset takes one target");
    return command(PinControlCommand::Reset);
  }
  if (isWord(sub, "copy")) {
    if (args.size() != 3) return fail("pins copy takes one ID");
    return command(PinControlCommand::Copy);
  }
  if (isWord(sub, "save")) {
    if (args.size() != 5 || args[3] != "--to" || args[4].empty()) return fail("pins save requires --to path");
    r.targetPath = args[4];
    return command(PinControlCommand::Save);
  }
  return fail("unknown pins subcommand");
}

// Source and operand have fixed places, words two and three, and the option pairs start at the
// fourth. The source decides which field takes the operand: itemId for a history entry, paths for
// a file.
Filled parseOcr(const Args& args, ActionRequest& r) {
  if (args.size() < 3) return fail("ocr requires history ID or path source");
  if (isWord(args[1], "history")) {
    r.ocrSource = static_cast<uint8_t>(OcrSource::History);
    r.itemId = args[2];
  } else if (isWord(args[1], "path")) {
    r.ocrSource = static_cast<uint8_t>(OcrSource::Path);
    // A list of one, so that the file sits in the same field as the paths of pin-paths and
    // preparePaths can treat both alike.
    r.paths = {args[2]};
  } else {
    return fail("ocr source must be history or path");
  }
  // Options come in pairs in any order; a repeated one overrides the earlier.
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return fail("ocr option requires a value");
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--output") {
      const auto parsed = parseOcrOutputWord(value);
      if (!parsed) return fail("unsupported OCR output");
      r.ocrOutput = *parsed;
    } else if (name == "--to") {
      if (value.empty()) return fail("empty OCR target");
      r.targetPath = value;
    } else {
      return fail("unknown OCR option");
    }
  }
  r.action = idOf(A::Ocr);
  return done();
}

// For commands that consist of the command word alone; the count includes that word, hence 1.
Filled exactlyOne(const Args& args, A action, std::string_view message, ActionRequest& r) {
  if (args.size() != 1) return fail(message);
  r.action = idOf(action);
  return done();
}

// Reads args[0] at once, so the list must not be empty; parseArguments returns before the call in
// that case. Command words go through isWord, which ignores letter case, while option names such
// as --to are compared exactly.
Filled parseCommand(const Args& args, ActionRequest& r) {
  const std::string& word = args[0];
  if (isWord(word, "capture")) return parseCapture(args, r);
  if (isWord(word, "pin-clipboard") || isWord(word, "pin")) {
    return exactlyOne(args, A::PinClipboard, "pin-clipboard takes no arguments", r);
  }
  if (isWord(word, "pin-paths")) {
    if (args.size() < 2) return fail("pin-paths requires at least one path");
    // Everything after the command word is a path, even a word that looks like an option.
    r.paths.assign(args.begin() + 1, args.end());
    r.action = idOf(A::PinPaths);
    return done();
  }
  if (isWord(word, "restore-pins")) return exactlyOne(args, A::RestorePins, "restore-pins takes no arguments", r);
  // Both switches take the same single on or off word, so only the action stored at the end tells
  // them apart.
  if (isWord(word, "smart-paste") || isWord(word, "launch-at-login")) {
    const auto on = args.size() == 2 ? parseBooleanWord(args[1]) : std::nullopt;
    if (!on) return fail("setting requires on or off");
    r.value = *on;
    r.action = idOf(isWord(word, "smart-paste") ? A::SmartPaste : A::LaunchAtLogin);
    return done();
  }
  if (isWord(word, "history")) return parseHistory(args, r);
  if (isWord(word, "pins")) return parsePins(args, r);
  if (isWord(word, "capabilities") || isWord(word, "status")) {
    // The option follows the command word directly here, as in "status --to PATH", so the search
    // starts at index 1.
    if (!optionalTarget(args, 1, r)) return fail("query accepts optional --to path");
    r.action = idOf(isWord(word, "status") ? A::Status : A::Capabilities);
    return done();
  }
  if (isWord(word, "settings")) {
    if (args.size() != 3 || !isWord(args[1], "open")) return fail("settings requires open and a section");
    const auto section = parseSettingsSectionWord(args[2]);
    if (!section) return fail("unknown settings section");
    r.settingsSection = *section;
    r.action = idOf(A::SettingsOpen);
    return done();
  }
  if (isWord(word, "preferences")) return exactlyOne(args, A::Preferences, "preferences takes no arguments", r);
  if (isWord(word, "tool")) {
    if (args.size() != 2) return fail("tool requires one name");
    const auto tool = parseDesktopToolWord(args[1]);
    if (!tool) return fail("unknown desktop tool");
    // The tool's number travels in numericValue, the field that also carries a pin percentage.
    r.numericValue = *tool;
    r.action = idOf(A::Tool);
    return done();
  }
  if (isWord(word, "about")) return exactlyOne(args, A::About, "about takes no arguments", r);
  if (isWord(word, "quit")) return exactlyOne(args, A::Quit, "quit takes no arguments", r);
  if (isWord(word, "ocr")) return parseOcr(args, r);
  return fail("unknown command");
}

}  // namespace

namespace {

// Shared by both public parsers. nameTheProblem matters only when validation fails; errors of the
// grammar read the same either way.
ActionOutcome parseArguments(const std::vector<std::string>& arguments, bool nameTheProblem) {
  // An empty list gives a default-constructed outcome with no message of its own.
  if (arguments.empty()) return ActionOutcome{};
  // The limit of 272 counts the command word too, so pin-paths can bring at most 271 paths.
  if (arguments.size() > kMaximumActionArguments) return makeActionError("too many arguments");

  // Settled here, before parseCommand, so a help request does not pass through
  // actionRequestProblem.
  if (isWord(arguments[0], "help")) {
    if (arguments.size() != 1) return makeActionError("help takes no arguments");
    ActionOutcome outcome;
    outcome.kind = OutcomeKind::Help;
    outcome.request.action = idOf(A::Help);
    return outcome;
  }

  ActionOutcome outcome;
  const Filled filled = parseCommand(arguments, outcome.request);
  if (!filled.ok()) return makeActionError(filled.error);
  // The outcome becomes an Action only after this test, so callers never get that kind with values
  // the validator objected to.
  if (const std::string problem = actionRequestProblem(outcome.request); !problem.empty())
    return makeActionError(nameTheProblem ? problem : "invalid action values");
  outcome.kind = OutcomeKind::Action;
  return outcome;
}

}  // namespace

ActionOutcome parseActionArguments(const std::vector<std::string>& arguments) { return parseArguments(arguments, false); }

ActionOutcome parseRequestArguments(const std::vector<std::string>& arguments) {
  // Only a lone argument is taken as a URL this way: in "pin-paths" followed by a word with "://"
  // there are two arguments, and it stays a command line.
  if (arguments.size() == 1 && arguments[0].find("://") != std::string::npos) return parseActionURL(arguments[0]);
  // The value needs no "://" here; whatever follows --url is judged by parseActionURL and not by
  // the command grammar.
  if (arguments.size() == 2 && arguments[0] == "--url") return parseActionURL(arguments[1]);
  return parseArguments(arguments, true);
}

}  // namespace vex::automation
