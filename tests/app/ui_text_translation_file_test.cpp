/*
 * Feeds small in-memory files to readUiTextTranslations and compares the result with the expected
 * rows or the expected error. The accepted cases fix how rows, comments, empty lines and escapes
 * are read; the refused cases fix the reported line and the exact message. Both tests walk a table
 * of cases whose label is printed on failure, so a further rule of the file form needs just one
 * more entry.
 */
#include "app/text/ui_text_translation_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui_text_translation_file_test {

using namespace vex::app;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

struct ReadCase {
  const char* what;
  std::string_view file;
  Rows rows;
};

TEST(UiTextTranslationFile, ReadsRowsByteForByte) {
  const ReadCase cases[] = {
      {"rows, comments and empty lines", "# a comment\n\n语言\tLanguage\n# another\n好\tOK\n",
       {{"语言", "Language"}, {"好", "OK"}}},
      {"a last line without a line break", "语言\tLanguage", {{"语言", "Language"}}},
      {"escapes of a tab, line breaks and a backslash",
       "固定形状\\t%@\tFixed Shape\\t%@\n甲\\r\\n乙\tA\\r\\nB\nC:\\\\路径\tC:\\\\path\n",
       {{"固定形状\t%@", "Fixed Shape\t%@"}, {"甲\r\n乙", "A\r\nB"}, {"C:\\路径", "C:\\path"}}},
      {"a Chinese text that starts with '#'", "\\# 自检\\n\t\\# Self-check\\n\n", {{"# 自检\n", "# Self-check\n"}}},
      {"spaces at either end of a text", "版本 \tVersion \n 张\t pins\n", {{"版本 ", "Version "}, {" 张", " pins"}}},
      {"'#' after the start of a line is text", "第 #%ld 项\tItem #%ld\n", {{"第 #%ld 项", "Item #%ld"}}},
      {"an empty file", "", {}},
  };
  for (const ReadCase& c : cases) {
    UiTextTranslationFileError error;
    const auto read = readUiTextTranslations(c.file, &error);
    // Must be an ASSERT: the loop below dereferences read, which holds no value after a refusal.
    ASSERT_TRUE(read.has_value()) << c.what << ": line " << error.line << ": " << error.message;
    Rows rows;
    // Copying into pairs of std::string makes the comparison below go by content and in file
    // order.
    for (const UiTextTranslation& row : *read) rows.emplace_back(row.chinese, row.english);
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

struct BrokenCase {
  const char* what;
  std::string_view file;
  int line;
  const char* message;
};

TEST(UiTextTranslationFile, NamesTheFirstLineThatBreaksTheForm) {
  const BrokenCase cases[] = {
      {"no tab", "语言\tLanguage\n好 OK\n", 2, "no tab between the Chinese and the English text"},
      {"a second tab", "固定形状\t%@\tFixed Shape\n", 1, "a second tab (write \\t)"},
      {"an empty Chinese text", "\tLanguage\n", 1, "Chinese text: an empty text"},
      {"an empty English text", "# head\n语言\t\n", 2, "English text: an empty text"},
      {"an unknown escape", "语言\tLang\\uage\n", 1, "English text: an unknown escape \\u"},
      {"a backslash at the end", "语言\\\tLanguage\n", 1, "Chinese text: a backslash ends the text (write \\\\)"},
      {"line breaks written as CR LF", "语言\tLanguage\r\n", 1, "English text: a raw carriage return (write \\r)"},
      {"a Chinese text given twice", "语言\tLanguage\n好\tOK\n语言\tTongue\n", 3, "the Chinese text of line 1 again"},
  };
  for (const BrokenCase& c : cases) {
    UiTextTranslationFileError error;
    EXPECT_FALSE(readUiTextTranslations(c.file, &error).has_value()) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_EQ(error.message, c.message) << c.what;
  }
}

}  // namespace

}  // namespace ui_text_translation_file_test
