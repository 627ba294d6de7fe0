// The Wayland session's notice in each UI language: the sentence of its
// language, laid out whole on the notice panel (at most two lines, none cut
// short with an ellipsis).
#include "app/notices/display_session_notice.h"

#include "app/notices/feedback_message.h"
#include "app/text/localized_text.h"
#include "support/qstring_printer.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

namespace display_session_notice_test {

namespace {

using vex::app::FeedbackMessageWindow;

QString withoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

TEST(DisplaySessionNotice, FitsTheNoticePanelWholeInEachLanguage) {
  vex::test::ensureApplication();
  struct LanguageCase {
    bool english;
    const char* text;
  };
  const LanguageCase cases[] = {
      {true, "In a Wayland session, Vexmora captures only X11 windows"},
      {false, "Wayland 会话中，Vexmora 只能截取 X11 窗口"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.text);
    vex::app::setUiLanguageIsEnglish(c.english);
    const QString text = vex::app::displaySessionNoticeText();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    FeedbackMessageWindow window(text);
    ASSERT_LE(window.lines().size(), 2);
    EXPECT_EQ(withoutSpaces(window.lines().join(QString())), withoutSpaces(text))
        << window.lines().join(QLatin1Char('|')).toStdString();
  }
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace display_session_notice_test
