/*
 * Checks how a program path becomes a desktop autostart entry and how such entries are read back.
 * A path is quoted into an Exec value, which must parse to exactly one argument, the path itself,
 * both alone and after a trip through the whole entry text. Entries written by others go through
 * the same two parsers: parseAutostartEntry() picks the raw Exec value and the flags out of the
 * text, and parseDesktopExecValue() splits that value into arguments.
 */
#include "app/system/autostart_entry.h"

#include <gtest/gtest.h>

namespace autostart_entry_test {

using namespace vex::app;

// Two layers of escaping apply in turn. For a path with a quote, quoting puts one backslash before
// it and the string escape doubles that backslash, so two are written. A backslash becomes two by
// quoting and four in the file. A percent sign is doubled, because a single one would start a
// field code.
TEST(AutostartEntry, ExecValueQuotesThePathSoItRunsExactlyThatProgram) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/usr/bin/vexmora", "\"/usr/bin/vexmora\""},
      {"/home/a b/vexmora", "\"/home/a b/vexmora\""},
      {"/x/100%/vexmora", "\"/x/100%%/vexmora\""},
      // Quoting escapes first, then the string escapes double each backslash.
      {"/x/a\"b", "\"/x/a\\\\\"b\""},
      {"/x/$HOME/`id`", "\"/x/\\\\$HOME/\\\\`id\\\\`\""},
      {"/x/a\\b", "\"/x/a\\\\\\\\b\""},
      {"/x/line\nbreak", "\"/x/line\\nbreak\""},
      {"/x/截图/vexmora", "\"/x/截图/vexmora\""},
  };
  for (const Case& c : cases) {
    QString path = QString::fromUtf8(c.path);
    QString exec = desktopExecValueForProgram(path);
    EXPECT_EQ(exec.toStdString(), c.exec) << c.path;
    // Whatever the path holds, it reads back as one argument: itself.
    auto arguments = parseDesktopExecValue(exec);
    ASSERT_TRUE(arguments.has_value()) << c.path;
    EXPECT_EQ(*arguments, QStringList{path}) << c.path;
    // TryExec names the same file, so a session skips the entry once it is gone.
    auto entry = parseAutostartEntry(autostartEntryForProgram(path));
    ASSERT_TRUE(entry.has_value()) << c.path;
    EXPECT_EQ(entry->tryExec, path) << c.path;
  }
  EXPECT_TRUE(autostartEntryForProgram(QStringLiteral("/usr/bin/vexmora")).contains("\nTryExec=/usr/bin/vexmora\n"));
  // A path full of shell syntax stays one argument through the whole file.
  QString hostile = QStringLiteral("/tmp/x\"; rm -rf ~; echo \"%f $(id) 'q'");
  auto entry = parseAutostartEntry(autostartEntryForProgram(hostile));
  ASSERT_TRUE(entry.has_value());
  // value() throws on a value that cannot be parsed, which also fails the test.
  EXPECT_EQ(parseDesktopExecValue(entry->exec).value(), QStringList{hostile});
}

// Field codes such as %U and %f are dropped, and %% becomes one percent sign. An unclosed quote
// gives no result at all, whereas an empty value is valid and gives an empty list.
TEST(AutostartEntry, ParsesExecValuesWrittenByOthers) {
  struct Case {
    const char* exec;
    std::optional<QStringList> arguments;
  };
  const Case cases[] = {
      {"vexmora", QStringList{"vexmora"}},
      {"vexmora %U", QStringList{"vexmora"}},
      {"/opt/vexmora --flag \"two words\"", QStringList{"/opt/vexmora", "--flag", "two words"}},
      {"\"/a b/c\"   %f", QStringList{"/a b/c"}},
      {"env 100%%", QStringList{"env", "100%"}},
      {"\"unterminated", std::nullopt},
      {"", QStringList{}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDesktopExecValue(QString::fromUtf8(c.exec)), c.arguments) << c.exec;
}

TEST(AutostartEntry, ReadsTheDesktopEntryGroupOnly) {
  struct Case {
    const char* text;
    bool parsed;
    bool active;
    const char* exec;
  };
  // An entry is active when it has a command and is neither hidden nor disabled. The Exec of
  // another group does not count: that row parses, but stays inactive with an empty command.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=\"/usr/bin/vexmora\"\n", true, true, "\"/usr/bin/vexmora\""},
      {"[Desktop Entry]\r\nExec = vexmora\r\nHidden=true\r\n", true, false, "vexmora"},
      {"[Desktop Entry]\nExec=vexmora\nX-GNOME-Autostart-enabled=false\n", true, false, "vexmora"},
      {"[Desktop Entry]\nExec=vexmora\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true, true, "vexmora"},
      {"# comment\n[Desktop Entry]\nName=V\n[Desktop Action x]\nExec=other\n", true, false, ""},
      {"[Other]\nExec=vexmora\n", false, false, ""},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    auto entry = parseAutostartEntry(QByteArray(c.text));
    ASSERT_EQ(entry.has_value(), c.parsed) << c.text;
    if (!entry) continue;
    EXPECT_EQ(entry->active(), c.active) << c.text;
    EXPECT_EQ(entry->exec.toStdString(), c.exec) << c.text;
  }
  EXPECT_TRUE(parseAutostartEntry(hiddenAutostartEntry())->hidden);
}

}  // namespace autostart_entry_test
