#pragma once
// The file form of the table of UI texts (ui_text_translations.tsv beside this
// header): a line a row, the Chinese text, a tab, its English text.
//
// Inside a text, \t, \n, \r and \\ stand for a tab, a line feed, a carriage
// return and a backslash, and \# for a '#' (needed where a Chinese text starts
// with one). A line that starts with '#' is a comment; an empty line is
// skipped. Everything else is taken byte for byte, spaces at either end of a
// text included. Plain C++, no Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::app {

struct UiTextTranslation {
  std::string chinese;
  std::string english;
};

struct UiTextTranslationFileError {
  int line = 0;  // 1-based
  std::string message;
};

// The rows in file order. Nothing on the first line that breaks the form (no
// tab or a second one, an empty text, an unknown or unfinished escape, a raw
// carriage return, a Chinese text given a second time): the error names it.
std::optional<std::vector<UiTextTranslation>> readUiTextTranslations(std::string_view fileText,
                                                                     UiTextTranslationFileError* error);

}  // namespace vex::app
