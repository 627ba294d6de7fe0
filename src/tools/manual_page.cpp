/*
 * Renders the program's manual page as one man(7) string from the application's own tables and its
 * --help text. buildManualPage writes the sections in page order: usage lines and documentation
 * options are cut out of the help text by heading, while commands, shortcuts, exit codes,
 * variables, files and notes come from tables. Text from those sources goes through roffText
 * before it reaches the stream; the literals here already carry their escapes. Shortcut titles are
 * Chinese keys, looked up with the UI language switched to English for the moment.
 */
#include "tools/manual_page.h"

#include "app/help/command_reference.h"
#include "app/text/localized_text.h"
#include "app/help/program_files.h"
#include "app/hotkeys/shortcut_slots.h"
#include "platform/input/key_mapping.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

namespace vex::tools {
namespace {

// The lines of one section of the --help text: those after its heading, up to
// the next empty line, without their indentation.
std::vector<std::string> helpSection(const std::string& heading) {
  std::istringstream lines(app::buildCliHelpText());
  std::vector<std::string> out;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!inside) {
      // The whole line must equal the heading, so a heading reworded in the help text yields an
      // empty list and an empty section on the page.
      inside = line == heading;
      continue;
    }
    if (line.empty()) break;
    // For a line of blanks alone the search gives npos; min turns that into the line's length, so
    // substr returns an empty string instead of throwing.
    out.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  }
  return out;
}

// "--help       Print ..." -> {"--help", "Print ..."}: the columns are at
// least two blanks apart.
std::pair<std::string, std::string> optionColumns(const std::string& line) {
  // For "-v  Show it" the gap is at 2 and the description starts at 4. A line with single blanks
  // only is all option and has an empty description.
  const size_t gap = line.find("  ");
  if (gap == std::string::npos) return {line, {}};
  return {line.substr(0, gap), line.substr(std::min(line.find_first_not_of(' ', gap), line.size()))};
}

std::string englishText(const char* chinese) {
  // The language is a shared setting, so the value found here is put back after the lookup.
  const bool wasEnglish = app::uiLanguageIsEnglish();
  app::setUiLanguageIsEnglish(true);
  std::string english = app::englishTextForChinese(chinese);
  app::setUiLanguageIsEnglish(wasEnglish);
  return english;
}

std::string shortcutText(int32_t keyCode, int32_t modifiers) {
  const QString character = platform::usKeyCharacterForMacKeyCode(uint32_t(keyCode));
  return app::shortcutDisplayStringForCharacter(uint32_t(keyCode), uint32_t(modifiers), character.toStdString());
}

void taggedParagraph(std::ostream& out, const std::string& tag, const std::string& text) {
  // .TP takes the following line as its tag. roffText turns newlines into blanks, which keeps a
  // tag on the .B line.
  out << ".TP\n.B " << roffText(tag) << "\n" << roffText(text) << "\n";
}

}  // namespace

std::string roffText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  // One pass over the input, so the backslashes added by an escape are not escaped again: ".a-b"
  // becomes "\&.a\-b".
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  // Newlines are blanks by now, so only the first character can stand at the start of a line,
  // where a dot or apostrophe would begin a request.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string buildManualPage(const std::string& version, const std::string& date) {
  std::ostringstream out;
  out << ".TH VEXMORA 1 \"" << roffText(date) << "\" \"Vexmora " << roffText(version) << "\" \"User Commands\"\n";
  out << ".SH NAME\nvexmora \\- capture, annotate and pin parts of the screen\n";

  out << ".SH SYNOPSIS\n.nf\n";
  for (const std::string& usage : helpSection("Usage:")) out << roffText(usage) << "\n";
  out << ".fi\n";

  out << ".SH DESCRIPTION\n"
         "Vexmora is a resident screen\\-capture utility for X11 desktops. The first vexmora started\n"
         "stays in the tray and answers global hot keys, the tray menu, the commands below and\n"
         "vexmora:// links. A capture is annotated on the screen and copied, saved, or pinned as an\n"
         "always\\-on\\-top window; pins also show colours, text, Markdown and file lists. Captures are\n"
         "kept in a local history, and their text can be recognised and translated.\n"
         ".PP\n"
         "A vexmora started while another runs hands its command to the running one, waits for\n"
         "the answer and exits with it (see EXIT STATUS).\n";

  out << ".SH OPTIONS\n";
  for (const std::string& line : helpSection("Documentation options:")) {
    const auto [option, description] = optionColumns(line);
    taggedParagraph(out, option, description);
  }

  out << ".SH COMMANDS\n";
  std::string category;
  for (const app::CliCommand& command : app::cliCommandTable()) {
    // A heading is written when the category changes from the row before, so the table has to keep
    // the rows of a category together; a category that came back later would get a second heading.
    if (category != command.category) {
      category = command.category;
      out << ".SS " << roffText(category) << "\n";
    }
    taggedParagraph(out, command.usage, command.description);
  }

  out << ".SH DEFAULT HOT KEYS\n"
         "Global hot keys work everywhere in the X session; each can be changed or switched off in\n"
         "the settings.\n";
  for (int slot = 0; slot < app::kHotkeySlotCount; ++slot) {
    taggedParagraph(out, shortcutText(app::defaultHotkeyKeyCode(slot), app::defaultHotkeyModifiers(slot)),
                    englishText(app::hotkeySlotTitle(slot)));
  }
  out << ".SS In a capture window\n";
  for (int slot = 0; slot < app::kInAppShortcutSlotCount; ++slot) {
    taggedParagraph(out,
                    shortcutText(app::defaultInAppShortcutKeyCode(slot), app::defaultInAppShortcutModifiers(slot)),
                    englishText(app::inAppShortcutTitle(slot)));
  }

  out << ".SH EXIT STATUS\n"
         "A vexmora that hands its command to the running one exits with:\n";
  // Codes are listed from 0 up to the first one without a text, so a gap in the numbering would
  // end the list there.
  for (int code = 0;; ++code) {
    const char* text = app::cliExitCodeText(code);
    if (text == nullptr) break;
    taggedParagraph(out, std::to_string(code), text);
  }

  out << ".SH ENVIRONMENT\n";
  for (const app::ProgramEnvironmentVariable& variable : app::programEnvironmentTable()) {
    taggedParagraph(out, variable.name, variable.description);
  }

  out << ".SH FILES\n";
  for (const app::ProgramFile& file : app::programFilesTable()) taggedParagraph(out, file.path, file.description);

  out << ".SH NOTES\n";
  for (const char* note : app::cliHelpNotes()) out << ".IP \\(bu 2\n" << roffText(note) << "\n";

  out << ".SH SEE ALSO\n.BR xdg\\-open (1)\n";
  return out.str();
}

}  // namespace vex::tools
