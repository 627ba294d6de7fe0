#include "app/help/command_reference.h"
#include "app/help/help_content.h"
#include "app/help/help_formatting.h"
#include "app/help/help_window.h"
#include "app/text/text_fit_report.h"
#include "app/text/localized_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <map>
#include <string>

namespace vex::app {
namespace {

TEST(HelpFormatting, LineRules) {
  const auto lines = helpLinesForContent(
      "\n\n  \n  标题  \n"
      "子标题：\n"
      "• 列表以冒号结尾：\n"
      "   提示：缩进的提示\n"
      "注意：小心\n"
      "Tip: english\n"
      "Note: english\n"
      "Sub heading:\n"
      "Body text\n"
      "\t\n"
      "1. 步骤\n"
      "提示 不是标签\n");
  struct Expect {
    HelpLineKind kind;
    const char* text;
    std::size_t label;
  };
  const Expect expected[] = {
      {HelpLineKind::Heading, "标题", 0},
      {HelpLineKind::SubHeading, "子标题：", 0},
      {HelpLineKind::Body, "• 列表以冒号结尾：", 0},
      {HelpLineKind::Remark, "提示：缩进的提示", std::string("提示：").size()},
      {HelpLineKind::Remark, "注意：小心", std::string("注意：").size()},
      {HelpLineKind::Remark, "Tip: english", 4},
      {HelpLineKind::Remark, "Note: english", 5},
      {HelpLineKind::SubHeading, "Sub heading:", 0},
      {HelpLineKind::Body, "Body text", 0},
      {HelpLineKind::Body, "1. 步骤", 0},
      {HelpLineKind::Body, "提示 不是标签", 0},
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
    EXPECT_EQ(lines[i].labelBytes, expected[i].label) << i;
  }
  EXPECT_TRUE(helpLinesForContent(" \n\t\r\n").empty());
  // A heading line that is also a remark or ends with a colon stays the heading.
  EXPECT_EQ(helpLinesForContent("Tip: first\nx").front().kind, HelpLineKind::Heading);
}

TEST(HelpContent, EverySectionBeginsWithItsTitleAndQuickStartFitsTheSelfTest) {
  setUiLanguageIsEnglish(true);
  for (std::size_t i = 0; i < kHelpSectionCount; ++i) {
    const HelpSection& s = helpSection(i);
    EXPECT_EQ(helpLinesForContent(s.chinese).front().text, s.title) << i;
    EXPECT_EQ(helpLinesForContent(s.english).front().text, englishTextForChinese(s.title)) << i;
    for (const char* text : {s.chinese, s.english}) {
      const QString t = QString::fromUtf8(text);
      // Written for Linux: no macOS names in the guide.
      for (const char* word : {"Finder", "Screen Recording", "macOS", "Command+", "Option+", "Control+", "⌘"}) {
        EXPECT_FALSE(t.contains(QString::fromUtf8(word))) << i << " " << word;
      }
    }
  }
  setUiLanguageIsEnglish(false);
  EXPECT_LE(QString::fromUtf8(helpSection(0).chinese).size(), 1999);
  EXPECT_LE(QString::fromUtf8(helpSection(0).english).size(), 1999);
}

// A name the guide quotes (a setting, a button, a menu item) is a text the
// program shows: it has a row of the UI-text table, and the English guide
// names it by that row's English; a quoted name without a row is one the
// English guide quotes as it stands (the file manager's entry).
// The guide calls each desktop tool by the name the tray menu shows.
TEST(HelpContent, DesktopToolsAreCalledByTheirMenuNames) {
  setUiLanguageIsEnglish(true);
  const QString trySquare = QString::fromUtf8(englishTextForChinese("角尺"));
  ASSERT_EQ(trySquare, QStringLiteral("Try Square"));
  int named = 0;
  for (std::size_t i = 0; i < kHelpSectionCount; ++i) {
    const QString zh = QString::fromUtf8(helpSection(i).chinese);
    const QString en = QString::fromUtf8(helpSection(i).english);
    EXPECT_EQ(zh.count(QStringLiteral("角尺")), en.count(trySquare, Qt::CaseInsensitive)) << "section " << i;
    EXPECT_FALSE(en.contains(QStringLiteral("caliper"), Qt::CaseInsensitive)) << "section " << i;
    named += int(zh.count(QStringLiteral("角尺")));
  }
  EXPECT_GT(named, 0);
  setUiLanguageIsEnglish(false);
}

TEST(HelpContent, QuotedNamesAreTextsTheProgramShows) {
  setUiLanguageIsEnglish(true);
  const QRegularExpression quoted(QStringLiteral("“([^”]*)”"));
  const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  for (std::size_t i = 0; i < kHelpSectionCount; ++i) {
    const QString zh = QString::fromUtf8(helpSection(i).chinese);
    const QString en = QString::fromUtf8(helpSection(i).english);
    for (auto match = quoted.globalMatch(zh); match.hasNext();) {
      const QString name = match.next().captured(1);
      if (!name.contains(chinese)) continue;
      // A name without a row comes back as the very pointer passed in: it must outlive the call.
      const QByteArray utf8 = name.toUtf8();
      const char* english = englishTextForChinese(utf8.constData());
      const QString expected = QString::fromUtf8(english);
      if (expected == name) {
        EXPECT_TRUE(en.contains(name)) << i << ": \"" << name.toStdString() << "\" names nothing the program shows";
      } else {
        EXPECT_TRUE(en.contains(expected)) << i << ": the English guide does not name \"" << expected.toStdString() << "\"";
      }
    }
  }
  setUiLanguageIsEnglish(false);
}

// The English guide is English through and through: the names it quotes are
// the English ones the program shows, never the Chinese keys.
TEST(HelpContent, EnglishSectionsHoldNoChineseCharacter) {
  const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}]"));
  for (std::size_t i = 0; i < kHelpSectionCount; ++i) {
    const QString en = QString::fromUtf8(helpSection(i).english);
    const QRegularExpressionMatch found = chinese.match(en);
    EXPECT_FALSE(found.hasMatch()) << i << ": " << en.mid(std::max<qsizetype>(0, found.capturedStart() - 30), 60).toStdString();
  }
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HelpWindow* w = currentHelpWindow()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setUiLanguageIsEnglish(false);
  }
};

TEST_F(HelpWindowTest, DocumentCarriesTheLineStyles) {
  QTextDocument doc;
  const QColor accent(10, 100, 200), label(20, 20, 20);
  helpAttributedStringForContent("\n  Title\nSection:\n  Tip: indented tip\n• bullet:\nplain", doc, accent, label);
  ASSERT_EQ(doc.blockCount(), 5);
  auto formatAt = [&](int block, int offset) {
    QTextCursor c(doc.findBlockByNumber(block));
    c.setPosition(c.block().position() + offset + 1);
    return c.charFormat();
  };
  EXPECT_EQ(doc.findBlockByNumber(0).text(), "Title");
  EXPECT_EQ(formatAt(0, 0).font().pixelSize(), 15);
  EXPECT_EQ(formatAt(0, 0).foreground().color(), accent);
  EXPECT_EQ(formatAt(1, 0).font().weight(), QFont::DemiBold);
  EXPECT_EQ(formatAt(1, 0).foreground().color(), label);
  // The label sits on "Tip:" itself, not on the blanks before it.
  EXPECT_EQ(doc.findBlockByNumber(2).text(), "Tip: indented tip");
  EXPECT_EQ(formatAt(2, 0).foreground().color(), accent);
  EXPECT_NEAR(formatAt(2, 0).background().color().alphaF(), 0.08, 0.01);
  EXPECT_EQ(formatAt(2, 3).font().weight(), QFont::DemiBold);
  EXPECT_NE(formatAt(2, 5).font().weight(), QFont::DemiBold);
  EXPECT_EQ(formatAt(2, 5).background().style(), Qt::NoBrush);
  EXPECT_NE(formatAt(3, 0).font().weight(), QFont::DemiBold);
  EXPECT_EQ(formatAt(4, 0).font().pixelSize(), 12);
}

TEST_F(HelpWindowTest, SectionsFollowTheLanguageAndScrollToTheTop) {
  showHelp();
  HelpWindow* w = currentHelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->currentSection(), 0);
  EXPECT_EQ(w->helpTextView()->document()->firstBlock().text(), "快速开始");
  EXPECT_EQ(w->minimumSize(), QSize(600, 420));

  w->helpNavigateToSection(5);
  EXPECT_EQ(w->currentSection(), 5);
  EXPECT_EQ(w->helpTextView()->document()->firstBlock().text(), "OCR");
  w->helpNavigateToSection(8);  // ignored
  EXPECT_EQ(w->currentSection(), 5);

  // A language change shows at the next section change; the same section scrolls back up.
  setUiLanguageIsEnglish(true);
  EXPECT_EQ(w->helpTextView()->document()->firstBlock().text(), "OCR");
  w->helpTextView()->verticalScrollBar()->setValue(w->helpTextView()->verticalScrollBar()->maximum());
  w->helpNavigationControl()->button(6)->click();
  EXPECT_EQ(w->helpTextView()->document()->firstBlock().text(), "Settings & Troubleshooting");
  EXPECT_EQ(w->helpTextView()->verticalScrollBar()->value(), 0);

  // Showing again keeps the window and its section; closing drops it.
  showHelp();
  EXPECT_EQ(currentHelpWindow(), w);
  EXPECT_EQ(w->currentSection(), 6);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(currentHelpWindow(), nullptr);
  showHelp();
  EXPECT_EQ(currentHelpWindow()->currentSection(), 0);
  EXPECT_EQ(currentHelpWindow()->helpTextView()->document()->firstBlock().text(), "Quick Start");
}

TEST(HelpWindowLayout, SectionButtonsWrapOntoEvenRowsOnlyWhenTheyDoNotFit) {
  struct Row {
    int count, rowWidth, buttonWidth, columns;
  };
  const Row rows[] = {{8, 564, 70, 8}, {8, 564, 71, 4}, {8, 564, 120, 4}, {8, 564, 150, 3},
                      {8, 564, 300, 1}, {8, 564, 600, 1}, {8, 564, 0, 8}, {0, 564, 80, 1}};
  for (const Row& r : rows)
    EXPECT_EQ(helpSectionColumns(r.count, r.rowWidth, r.buttonWidth), r.columns) << r.buttonWidth;
}

TEST_F(HelpWindowTest, SectionTitlesShowWholeInBothLanguagesAtTheNarrowestWidth) {
  for (const bool english : {false, true}) {
    setUiLanguageIsEnglish(english);
    showHelp();
    HelpWindow* w = currentHelpWindow();
    ASSERT_NE(w, nullptr);
    w->resize(w->minimumSize());
    QCoreApplication::processEvents();
    for (const UnfitText& unfit : unfitTextsIn(w)) ADD_FAILURE() << english << ": " << unfitTextLine(unfit).toStdString();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The Automation page tells a script what its exit status means in the words
// of `vexmora --help`: the statuses it prints, none besides, and in English
// the very texts it prints (status 1 is a failure, never "accepted").
TEST_F(HelpWindowTest, TheAutomationPageListsTheExitStatusesThatHelpPrints) {
  std::map<int, std::string> printed;  // "  <status>  <text>" under "Exit codes:"
  const QStringList lines = QString::fromStdString(buildCliHelpText()).split(QLatin1Char('\n'));
  const QRegularExpression printedStatus(QStringLiteral("^  (\\d+)  (.+)$"));
  const qsizetype heading = lines.indexOf(QStringLiteral("Exit codes:"));
  ASSERT_GE(heading, 0) << "--help prints no exit codes";
  for (qsizetype i = heading + 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
    const QRegularExpressionMatch m = printedStatus.match(lines[i]);
    ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
    printed[m.captured(1).toInt()] = m.captured(2).toStdString();
  }
  ASSERT_FALSE(printed.empty()) << "--help lists no exit code";

  const QRegularExpression listedStatus(QStringLiteral("^• (\\d+) (.+)$"));
  for (const bool english : {false, true}) {
    setUiLanguageIsEnglish(english);
    showHelp();
    HelpWindow* w = currentHelpWindow();
    ASSERT_NE(w, nullptr);
    w->helpNavigationControl()->button(7)->click();
    ASSERT_EQ(w->helpTextView()->document()->firstBlock().text(),
              QString::fromUtf8(english ? "Automation" : "自动化"));
    std::map<int, std::string> listed, expected;
    for (QTextBlock b = w->helpTextView()->document()->begin(); b.isValid(); b = b.next()) {
      const QRegularExpressionMatch m = listedStatus.match(b.text());
      if (m.hasMatch()) listed[m.captured(1).toInt()] = m.captured(2).toStdString();
    }
    for (const auto& [status, text] : printed)
      expected[status] = english ? text : cliExitCodeChineseText(status);
    EXPECT_EQ(listed, expected) << (english ? "English" : "Chinese");
  }
}

}  // namespace
}  // namespace vex::app

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
