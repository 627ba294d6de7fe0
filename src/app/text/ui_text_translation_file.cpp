/*
 * Parses the tab-separated table of texts line by line, undoing the escapes of each half and
 * collecting the rows in file order. The first fault ends the reading, and no partial table is
 * returned.
 */
#include "app/text/ui_text_translation_file.h"

#include <unordered_map>

namespace vex::app {

namespace {

// Fills `problem` only when it returns nothing; the caller adds which half and line it concerns.
std::optional<std::string> unescapedText(std::string_view field, std::string* problem) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // This also refuses files with CRLF line ends, whose carriage return would otherwise become
    // part of the English text.
    if (c == '\r') {
      *problem = "a raw carriage return (write \\r)";
      return std::nullopt;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // Steps onto the character after the backslash, so "\\\\n" is read as a backslash and an n,
    // not as a line feed.
    if (++i == field.size()) {
      *problem = "a backslash ends the text (write \\\\)";
      return std::nullopt;
    }
    switch (field[i]) {
      case 't': text += '\t'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      case '#': text += '#'; break;
      default:
        *problem = std::string("an unknown escape \\") + field[i];
        return std::nullopt;
    }
  }
  if (text.empty()) {
    *problem = "an empty text";
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<std::vector<UiTextTranslation>> readUiTextTranslations(std::string_view fileText,
                                                                     UiTextTranslationFileError* error) {
  std::vector<UiTextTranslation> rows;
  std::unordered_map<std::string, int> lineOfKey;
  const auto fail = [error](int line, std::string message) {
    // Callers may pass a null error if they need no reason.
    if (error) *error = {line, std::move(message)};
    return std::nullopt;
  };
  int lineNumber = 0;
  while (!fileText.empty()) {
    // Comments and empty lines count too, so reported numbers match the file.
    ++lineNumber;
    const std::size_t end = fileText.find('\n');
    const std::string_view line = fileText.substr(0, end);
    // A last line without a line feed is still read.
    fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return fail(lineNumber, "no tab between the Chinese and the English text");
    if (line.find('\t', tab + 1) != std::string_view::npos) return fail(lineNumber, "a second tab (write \\t)");
    std::string problem;
    std::optional<std::string> chinese = unescapedText(line.substr(0, tab), &problem);
    if (!chinese) return fail(lineNumber, "Chinese text: " + problem);
    std::optional<std::string> english = unescapedText(line.substr(tab + 1), &problem);
    if (!english) return fail(lineNumber, "English text: " + problem);
    // Keys are compared after unescaping, so "a\\#b" and "a#b" clash. The map copies the key,
    // which leaves `chinese` free to be moved below.
    const auto [previous, added] = lineOfKey.emplace(*chinese, lineNumber);
    if (!added) return fail(lineNumber, "the Chinese text of line " + std::to_string(previous->second) + " again");
    rows.push_back({std::move(*chinese), std::move(*english)});
  }
  return rows;
}

}  // namespace vex::app
