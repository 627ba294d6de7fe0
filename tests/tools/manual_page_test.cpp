// vexmora(1) is made from the program's own tables: every command, option,
// exit code, default shortcut, file and environment variable the program
// has shows in it, and every environment variable the code reads is listed.
#include "tools/manual_page.h"

#include "app/help/command_reference.h"
#include "app/help/program_files.h"
#include "app/hotkeys/shortcut_slots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string_view>
#include <sstream>

namespace manual_page_test {

using namespace vex;

namespace {

// Built on first use and shared by all the tests. The fixed version and date make the title line
// predictable.
const std::string& page() {
  static const std::string text = tools::buildManualPage("1.2.3", "2026-12-13");
  return text;
}

// Escapes the text the way the page does before searching, since "--help" stands there as
// "\-\-help". This is a substring search, so a match inside a longer word counts.
bool pageHas(const std::string& text) { return page().find(tools::roffText(text)) != std::string::npos; }
// A request line of the page: ".B <text>", ".SS <text>".
bool pageHasLine(const std::string& request, const std::string& text) {
  // The newlines on both sides demand a whole line: "pins close" alone would not match a line that
  // goes on with "<id|all>". The first line of the page has no newline before it and cannot be
  // found this way.
  return page().find("\n" + request + " " + tools::roffText(text) + "\n") != std::string::npos;
}

}  // namespace

TEST(ManualPage, EscapesWhatManWouldReadAsMarkup) {
  struct Case {
    const char* text;
    const char* roff;
  };
  // roff treats a line that starts with a dot or a quote as a request, so those get a zero-width
  // "\&" in front. A backslash would start an escape and becomes "\e".
  const Case cases[] = {
      {"--help", "\\-\\-help"},
      {"a\\b", "a\\eb"},
      {".hidden", "\\&.hidden"},
      {"'quote", "\\&'quote"},
      {"pins close <id|all>", "pins close <id|all>"},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::roffText(c.text), c.roff) << c.text;
}

TEST(ManualPage, ListsTheWholeCommandReference) {
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  ASSERT_EQ(page().rfind(".TH VEXMORA 1 \"2026\\-12\\-13\" \"Vexmora 1.2.3\"", 0), 0u);
  for (const app::CliCommand& command : app::cliCommandTable()) {
    EXPECT_TRUE(pageHasLine(".B", command.usage)) << command.name;
    EXPECT_TRUE(pageHas(command.description)) << command.name;
  }
  for (const char* category : {"Capture", "Pins", "History", "OCR", "Queries", "Settings", "Application"}) {
    EXPECT_TRUE(pageHasLine(".SS", category)) << category;
  }
  // Walks up from 0 until there is no text for a code, so the codes have to be consecutive for all
  // of them to be checked.
  for (int code = 0; app::cliExitCodeText(code); ++code) EXPECT_TRUE(pageHas(app::cliExitCodeText(code))) << code;
  for (const char* note : app::cliHelpNotes()) EXPECT_TRUE(pageHas(note)) << note;
  // The usage and the documentation options are --help's own lines.
  std::istringstream help(app::buildCliHelpText());
  std::string line;
  // Skips two lines of the help text; the third has to be the "Usage:" heading. Each loop below
  // ends by consuming the blank line after its section, so the next getline lands on the following
  // heading.
  std::getline(help, line);
  std::getline(help, line);
  std::getline(help, line);
  ASSERT_EQ(line, "Usage:");
  while (std::getline(help, line) && !line.empty()) EXPECT_TRUE(pageHas(line.substr(2))) << line;
  std::getline(help, line);
  ASSERT_EQ(line, "Documentation options:");
  while (std::getline(help, line) && !line.empty()) {
    // The option runs from column 2 to the next double space: "  --x  Text" gives "--x". The
    // search starts at 2 because the indent is itself a double space.
    const std::string option = line.substr(2, line.find("  ", 2) - 2);
    EXPECT_TRUE(pageHasLine(".B", option)) << line;
  }
}

TEST(ManualPage, ShowsTheDefaultShortcutsWithLinuxKeyNames) {
  // Table rows, not the code: region capture, the clipboard pin, undo in a capture window.
  for (const char* row : {".B Super+Shift+A\nRegion Capture", ".B Super+Shift+V", ".B Ctrl+Z"}) {
    // Searches the page directly, because these rows contain roff requests and pageHas would
    // escape their leading dot.
    EXPECT_NE(page().find(row), std::string::npos) << row;
  }
  size_t shortcuts = 0;
  // Counts the ".TP" entries between the two headings. The search sits in the loop condition and
  // restarts one character past the last hit, so it ends at the first entry beyond the exit status
  // heading or when there are no more.
  for (size_t at = page().find("DEFAULT HOT KEYS"); (at = page().find(".TP\n.B ", at + 1)) != std::string::npos &&
                                                    at < page().find(".SH EXIT STATUS");) {
    ++shortcuts;
  }
  EXPECT_EQ(shortcuts, size_t(app::kHotkeySlotCount + app::kInAppShortcutSlotCount));
  EXPECT_EQ(page().find("Key "), std::string::npos) << "a default shortcut without a key name";
}

TEST(ManualPage, ListsTheFilesAndEveryEnvironmentVariableTheCodeReads) {
  for (const app::ProgramFile& file : app::programFilesTable()) EXPECT_TRUE(pageHas(file.path)) << file.path;
  for (const app::ProgramEnvironmentVariable& variable : app::programEnvironmentTable()) {
    EXPECT_TRUE(pageHas(variable.name)) << variable.name;
  }
  const char* source = std::getenv("VEXMORA_SOURCE_DIR");
  // Has to stop the test here, since a path cannot be built from a null pointer.
  ASSERT_NE(source, nullptr);
  // Reads by name: getenv, qgetenv, qEnvironmentVariable*, an environment
  // lookup function, or a named constant of a variable.
  const std::regex read(
      R"re((?:getenv|qgetenv|qEnvironmentVariable\w*|environment\w*)\(\s*"([A-Z][A-Z0-9_]*)"|k\w*Variable\[\]\s*=\s*"([A-Z][A-Z0-9_]*)")re");
  // A set, because the same variable may be read in several places.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(source) / "src")) {
    const auto extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), read), end; it != end; ++it) {
      // The pattern has one group for a call and one for a named constant, and a match fills just
      // one of them.
      names.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    }
  }
  // Guards against a scan that silently matches nothing: with no names, the loop below would pass
  // without checking anything.
  EXPECT_TRUE(names.count("VEXMORA_LOG_STDERR") && names.count("XDG_CONFIG_DIRS")) << "the scan finds nothing";
  // A row ending in "*" stands for a prefix: "A_*" lists "A_B". Other rows must match exactly.
  auto listedIn = [](std::span<const app::ProgramEnvironmentVariable> table, const std::string& name) {
    bool listed = false;
    for (const app::ProgramEnvironmentVariable& variable : table) {
      const std::string_view row(variable.name);
      listed = listed || row == name ||
               (row.ends_with('*') && std::string_view(name).starts_with(row.substr(0, row.size() - 1)));
    }
    return listed;
  };
  for (const std::string& name : names) {
    EXPECT_TRUE(listedIn(app::programEnvironmentTable(), name) || listedIn(app::programTestEnvironmentTable(), name))
        << name << " is read by the program but not in the manual page";
  }
}

TEST(ManualPage, LeavesOutWhatOnlyTheTestsSet) {
  // These names are written out so that the check does not depend on the table below.
  // "VEXMORA_TEST_" is a prefix and covers every name that begins with it.
  for (const char* name : {"VEXMORA_SELF_TEST", "VEXMORA_TEST_", "VEXMORA_SINGLE_INSTANCE_TEST_ID",
                           "VEXMORA_STICKER_STORE_DIRECTORY"}) {
    EXPECT_FALSE(pageHas(name)) << name;
  }
  for (const app::ProgramEnvironmentVariable& variable : app::programTestEnvironmentTable()) {
    const std::string_view name(variable.name);
    // For a row such as "A_*" this looks for "A_". Without a star, find returns npos and substr
    // keeps the whole name.
    EXPECT_FALSE(pageHas(std::string(name.substr(0, name.find('*'))))) << name;
  }
}

}  // namespace manual_page_test
