/*
 * Holds the command-line reference as static tables and renders it as a text document and a JSON
 * document. Both builders read the same command, exit-code, note and option tables, so an edit to
 * a row reaches both. cliHelpDocument builds each document on first request and hands out a
 * reference to the kept string. The exit-code texts are also available one by one, in English and
 * Chinese, for code that lists them elsewhere. The tables are constant data and can be read from
 * several threads without locking.
 */
#include "app/help/command_reference.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace vex::app {
namespace {

// Row order is print order in both documents. Keep the rows of one category together: the text
// builder starts a heading whenever the category changes, so a "Pins" row placed after "History"
// would print a second "Pins:" heading. The name appears only in the JSON, while the text document
// shows usage and description. These strings are documentation, so changing a range here changes
// no argument check.
constexpr CliCommand kCliCommandTable[] = {
    {"Capture", "capture",
     "capture [--mode rect|irregular|long|gif|fixed|delay|whiteboard] [--irregular pen|freehand] [--horizontal] [--sides 3..64] [--width 1..32768 --height 1..32768] [--output interactive|clipboard|save|pin|history] [--to path]",
     "Start a capture. --to selects save output and never overwrites a file."},
    {"Pins", "pin-clipboard",
     "pin-clipboard",
     "Create a pin from the current clipboard content. Alias: pin."},
    {"Pins", "pin-paths",
     "pin-paths <path...>",
     "Create pins from one or more local paths."},
    {"Pins", "restore-pins",
     "restore-pins",
     "Restore saved passthrough pins."},
    {"Pins", "pins.list",
     "pins list [--to path]",
     "List current pins; --to writes machine-readable JSON."},
    {"Pins", "pins.close",
     "pins close <id|all>",
     "Close one pin or all pins."},
    {"Pins", "pins.passthrough",
     "pins passthrough <id|all> on|off",
     "Enable or disable mouse passthrough."},
    {"Pins", "pins.rotate",
     "pins rotate <id|all> left|right|180",
     "Rotate one pin or all pins."},
    {"Pins", "pins.mirror",
     "pins mirror <id|all>",
     "Mirror one pin or all pins horizontally."},
    {"Pins", "pins.opacity",
     "pins opacity <id|all> <10..100>",
     "Set pin opacity as a percentage."},
    {"Pins", "pins.scale",
     "pins scale <id|all> <10..1000>",
     "Set pin scale as a percentage."},
    {"Pins", "pins.reset",
     "pins reset <id|all>",
     "Reset pin transform and opacity."},
    {"Pins", "pins.copy",
     "pins copy <id>",
     "Copy one pin to the clipboard."},
    {"Pins", "pins.save",
     "pins save <id> --to path",
     "Save one pin to a new file."},
    {"History", "history.enabled",
     "history enable|disable",
     "Enable or disable local capture history."},
    {"History", "history.paused",
     "history pause|resume",
     "Pause or resume history recording."},
    {"History", "history.settings",
     "history settings --days <1..365> --max-entries <1..10000>",
     "Set history retention limits."},
    {"History", "history.open",
     "history open",
     "Open local history."},
    {"History", "history.list",
     "history list [--to path]",
     "List history items; --to writes machine-readable JSON."},
    {"History", "history.latest",
     "history latest",
     "Pin the latest history item."},
    {"History", "history.item",
     "history pin|copy|delete <id>",
     "Act on one history item. Delete requires user confirmation."},
    {"History", "history.save",
     "history save <id> --to path",
     "Save one history item to a new file."},
    {"History", "history.clear",
     "history clear",
     "Clear history after user confirmation."},
    {"History", "history.dock",
     "history dock show|hide|toggle",
     "Control the history dock."},
    {"OCR", "ocr.history",
     "ocr history <id> [--output panel|clipboard|text|json] [--to path]",
     "Recognize text in a history item. text/json require --to."},
    {"OCR", "ocr.path",
     "ocr path <image> [--output panel|clipboard|text|json] [--to path]",
     "Recognize text in a local image. text/json require --to."},
    {"Queries", "capabilities",
     "capabilities [--to path]",
     "Report the version, the platform and the available capabilities."},
    {"Queries", "status",
     "status [--to path]",
     "Report runtime status, permissions, smart paste, and launch at login."},
    {"Settings", "smart-paste",
     "smart-paste on|off",
     "Enable or disable smart paste."},
    {"Settings", "launch-at-login",
     "launch-at-login on|off",
     "Enable or disable launch at login."},
    {"Settings", "settings.open",
     "settings open general|ocr|capture-hotkey|pin-hotkey|permissions|history|personalization|watermark|translation|about",
     "Open a settings page."},
    {"Settings", "preferences",
     "preferences",
     "Open preferences."},
    {"Application", "help",
     "help",
     "Open the graphical help window."},
    {"Application", "about",
     "about",
     "Open the About page."},
    {"Application", "tool",
     "tool scale-ruler|caliper|angle",
     "Toggle a desktop measurement tool."},
    {"Application", "quit",
     "quit",
     "Quit Vexmora."},};

// The position is the exit code: "Busy" is at index 3 and therefore documents code 3. Inserting a
// text in the middle would renumber the ones after it.
constexpr const char* kExitCodeTexts[] = {
    "Success or request accepted",
    "Execution failed",
    "Invalid arguments",
    "Busy",
    "Requested item not found",
    "Permission denied or user declined",
    "Unsupported on this platform",
    "Resource limit exceeded",};

// Same positions as the English table, so that one code means the same in both languages.
constexpr const char* kExitCodeChineseTexts[] = {
    "成功或请求已被接受",
    "执行失败",
    "参数无效",
    "忙碌",
    "未找到请求的项目",
    "无权限或用户已拒绝",
    "当前平台不支持",
    "超出资源限制",};
// Stops the build when a status is added to one language only. It compares the counts, not the
// order, which has to be kept by hand.
static_assert(std::size(kExitCodeChineseTexts) == std::size(kExitCodeTexts));

// Printed in this order, as bullets in the text and as an array of strings in the JSON.
constexpr const char* kNotes[] = {
    "Command names and values are case-insensitive; option names are case-sensitive.",
    "Output paths must be absolute and must not already exist.",
    "pin-clipboard reads the clipboard only; the pin hotkey still prefers the current selection.",
    "If no instance is running, this process starts the tray, runs the action, and stays resident.",
    "Capture and OCR may finish asynchronously; exit code 0 means accepted.",
    "GIF, delay, and whiteboard capture support interactive output only.",
    "Pin and history IDs are 32 lowercase hexadecimal characters.",
    "The URL Scheme form is vexmora://<command>?key=value.",
    "AI agents should use --to with capabilities, status, and file-based OCR outputs.",
};

void appendLine(std::string* out, std::string_view line) {
  out->append(line);
  out->push_back('\n');
}

}  // namespace

// The span points into static storage, so callers may keep it and the strings it leads to for the
// life of the process.
std::span<const CliCommand> cliCommandTable() {
  return {kCliCommandTable, std::size(kCliCommandTable)};
}

// Codes 0 to 7 have a text; -1 and 8 give nullptr. Callers can therefore count up from 0 and stop
// at the first nullptr without knowing the size of the table.
const char* cliExitCodeText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kExitCodeTexts))) return nullptr;
  return kExitCodeTexts[code];
}

// Ends at the same code as the English lookup, which lets one loop serve both languages.
const char* cliExitCodeChineseText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kExitCodeChineseTexts))) return nullptr;
  return kExitCodeChineseTexts[code];
}

std::span<const char* const> cliHelpNotes() { return {kNotes, std::size(kNotes)}; }

// The value is appended with its quotes, so callers add none. A null buffer makes the call do
// nothing. The text is read up to its terminating zero.
void appendJsonString(std::string* buffer, const char* text) {
  if (!buffer) return;
  buffer->push_back('"');
  for (const char* p = text; p && *p; ++p) {
    // Taken as unsigned because plain char may be signed: a UTF-8 byte such as 0xE4 would then be
    // negative, pass the test for control characters below and be escaped instead of copied.
    const auto byte = static_cast<unsigned char>(*p);
    switch (byte) {
      case '"': buffer->append("\\\""); break;
      case '\\': buffer->append("\\\\"); break;
      case '\b': buffer->append("\\b"); break;
      case '\t': buffer->append("\\t"); break;
      case '\n': buffer->append("\\n"); break;
      case '\f': buffer->append("\\f"); break;
      case '\r': buffer->append("\\r"); break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          buffer->append(escaped);
        } else {
          buffer->push_back(static_cast<char>(byte));
        }
    }
  }
  buffer->push_back('"');
}

namespace {

// The options that answer without starting anything, for both documents.
struct DocumentationOption {
  const char* option;
  const char* alias;   // a shorter spelling, or nullptr
  const char* format;  // what the option prints
  const char* description;
};
// An alias shares the text line of its option but gets an entry of its own in the JSON, so these
// three rows make three lines there and four array elements here.
constexpr DocumentationOption kDocumentationOptions[] = {
    {"--help", "-h", "text", "Print this document as UTF-8 text and exit."},
    {"--help-json", nullptr, "json", "Print machine-readable UTF-8 JSON and exit."},
    {"--version", nullptr, "version", "Print the version and exit."},
};

// The program's name as a user types it.
constexpr char kProgramName[] = "vexmora";

}  // namespace

// Composed top to bottom: usage, documentation options, commands by category, exit codes, notes.
// Each line ends with a newline, the last one included.
std::string buildCliHelpText() {
  std::string out;
  // Only spares repeated growth; a longer document still fits.
  out.reserve(8 * 1024);
  appendLine(&out, "Vexmora command-line automation");
  appendLine(&out, "");
  appendLine(&out, "Usage:");
  appendLine(&out, std::string("  ") + kProgramName + " <command> [options]");
  for (const DocumentationOption& option : kDocumentationOptions)
    appendLine(&out, std::string("  ") + kProgramName + " " + option.option);
  appendLine(&out, "");
  appendLine(&out, "Documentation options:");
  for (const DocumentationOption& option : kDocumentationOptions) {
    std::string spelled = option.alias ? std::string(option.alias) + ", " + option.option : option.option;
    // Pads the spelling to 13 characters so that the descriptions line up: "-h, --help" has 10 and
    // gets three spaces, "--help-json" has 11 and gets two. A spelling of 13 or more still gets
    // one space, which keeps it apart from its description.
    spelled.resize(std::max<std::size_t>(spelled.size() + 1, 13), ' ');
    appendLine(&out, "  " + spelled + option.description);
  }
  std::string_view previousCategory;
  bool first = true;
  for (const CliCommand& row : cliCommandTable()) {
    // Comparing through string_view compares the characters; equal literals need not share one
    // address. The flag gives the first row its heading whatever its category is.
    if (first || previousCategory != row.category) {
      appendLine(&out, "");
      out.append(row.category);
      appendLine(&out, ":");
      previousCategory = row.category;
      first = false;
    }
    out.append("  ");
    appendLine(&out, row.usage);
    out.append("      ");
    appendLine(&out, row.description);
  }
  appendLine(&out, "");
  appendLine(&out, "Exit codes:");
  for (int code = 0; code < static_cast<int>(std::size(kExitCodeTexts)); ++code) {
    out.append("  ");
    // One digit is enough for codes 0 to 9; a table of more than ten statuses would need real
    // number formatting here and in the JSON builder.
    out.push_back(static_cast<char>('0' + code));
    out.append("  ");
    appendLine(&out, kExitCodeTexts[code]);
  }
  appendLine(&out, "");
  appendLine(&out, "Notes:");
  for (const char* note : cliHelpNotes()) {
    out.append("  - ");
    appendLine(&out, note);
  }
  return out;
}

namespace {

// `"name": value` as one member, colon followed by one space.
void appendMember(std::string* out, const char* name, const char* stringValue) {
  appendJsonString(out, name);
  out->append(": ");
  appendJsonString(out, stringValue);
}

// Writes the start of an array member of the top-level object. Each call needs a closeArray after
// its elements.
void openArray(std::string* out, const char* name) {
  out->append("  ");
  appendJsonString(out, name);
  out->append(": [\n");
}

// JSON allows no comma after the last member, so the caller says whether another one follows.
void closeArray(std::string* out, bool last) { out->append(last ? "  ]\n" : "  ],\n"); }

// Ends an element's line, with a comma unless it is the last in its array.
void endElement(std::string* out, bool last) { out->append(last ? "\n" : ",\n"); }

}  // namespace

// Written by hand with fixed indentation, so the member order and the layout stay the same from
// run to run. Strings from the tables go through appendJsonString, which escapes the quotes and
// control characters they may contain.
std::string buildCliHelpJson() {
  std::string out;
  out.reserve(12 * 1024);
  out.append("{\n");
  out.append("  ");
  appendMember(&out, "application", "Vexmora");
  out.append(",\n  ");
  appendJsonString(&out, "helpSchema");
  out.append(": 1,\n  ");
  appendJsonString(&out, "actionSchema");
  // The schema numbers are written without quotes, as JSON numbers. The automation section of the
  // help texts also states action schema 6 in both languages, so the three places must change
  // together.
  out.append(": 6,\n  ");
  // The temporary string lives until the end of this statement, and appendMember has copied its
  // characters by then.
  appendMember(&out, "usage", (std::string(kProgramName) + " <command> [options]").c_str());
  out.append(",\n");

  openArray(&out, "documentationOptions");
  // Options and aliases are flattened into one list first, so that the loop below knows which
  // entry is the last and leaves out its comma. "-h" follows "--help" and carries the same format,
  // "text".
  std::vector<std::pair<const char*, const char*>> options;
  for (const DocumentationOption& option : kDocumentationOptions) {
    options.emplace_back(option.option, option.format);
    if (option.alias) options.emplace_back(option.alias, option.format);
  }
  for (std::size_t i = 0; i < options.size(); ++i) {
    out.append("    {");
    appendMember(&out, "option", options[i].first);
    out.append(", ");
    appendMember(&out, "format", options[i].second);
    out.push_back('}');
    endElement(&out, i + 1 == options.size());
  }
  closeArray(&out, false);

  openArray(&out, "commands");
  const auto commands = cliCommandTable();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const CliCommand& row = commands[i];
    out.append("    {");
    appendMember(&out, "category", row.category);
    out.append(", ");
    appendMember(&out, "name", row.name);
    out.append(", ");
    appendMember(&out, "usage", row.usage);
    out.append(", ");
    appendMember(&out, "description", row.description);
    out.push_back('}');
    endElement(&out, i + 1 == commands.size());
  }
  closeArray(&out, false);

  openArray(&out, "exitCodes");
  // The code is the table index, written as a bare digit: the first element is {"code": 0,
  // "description": "Success or request accepted"}.
  for (std::size_t code = 0; code < std::size(kExitCodeTexts); ++code) {
    out.append("    {");
    appendJsonString(&out, "code");
    out.append(": ");
    out.push_back(static_cast<char>('0' + code));
    out.append(", ");
    appendMember(&out, "description", kExitCodeTexts[code]);
    out.push_back('}');
    endElement(&out, code + 1 == std::size(kExitCodeTexts));
  }
  closeArray(&out, false);

  openArray(&out, "notes");
  const auto notes = cliHelpNotes();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    out.append("    ");
    appendJsonString(&out, notes[i]);
    endElement(&out, i + 1 == notes.size());
  }
  // The notes are the last member of the object, hence no comma after this bracket.
  closeArray(&out, true);
  out.append("}\n");
  return out;
}

// The returned reference stays valid after the call, since the strings are static and are not
// changed once built.
const std::string& cliHelpDocument(int format) {
  static const std::string empty;
  // One flag for each document, so asking for the text does not build the JSON. Threads that ask
  // at the same time wait until the first has finished building.
  static std::once_flag textOnce, jsonOnce;
  static std::string text, json;
  if (format == kCliHelpFormatText) {
    std::call_once(textOnce, [] { text = buildCliHelpText(); });
    return text;
  }
  if (format == kCliHelpFormatJson) {
    std::call_once(jsonOnce, [] { json = buildCliHelpJson(); });
    return json;
  }
  return empty;
}

}  // namespace vex::app
