// What the user is told when the history falls behind shows whole in the
// feedback message, in Chinese and in English.

#include "app/feedback_message.h"
#include "app/text/localized_text.h"
#include "history/history_write_budget.h"

#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

#include <QChar>

namespace history_notice_text_test {

using namespace vex::history;

namespace {

TEST(HistoryNoticeText, EveryNoticeShowsWholeInBothLanguages) {
  vex::test::ensureApplication();
  for (bool english : {false, true}) {
    vex::app::setUiLanguageIsEnglish(english);
    for (HistoryNotice notice : {HistoryNotice::WaitingForRoom, HistoryNotice::FolderReadOnly,
                                 HistoryNotice::WriteFailed, HistoryNotice::EntryLost,
                                 HistoryNotice::LostAtLastQuit}) {
      const QString chinese = QString::fromUtf8(historyNoticeText(notice));
      const QString shown = vex::app::localizedText(chinese);
      SCOPED_TRACE(shown.toStdString());
      if (english) EXPECT_NE(shown, chinese) << "no English row";
      vex::app::FeedbackMessageWindow window(shown);
      const QStringList lines = window.lines();
      EXPECT_LE(lines.size(), 2);
      QString joined;
      for (const QString& line : lines) {
        EXPECT_FALSE(line.endsWith(QChar(0x2026))) << "cut: " << line.toStdString();
        joined += line.trimmed() + (english ? QStringLiteral(" ") : QString());
      }
      EXPECT_EQ(joined.trimmed(), shown);
    }
  }
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace history_notice_text_test
