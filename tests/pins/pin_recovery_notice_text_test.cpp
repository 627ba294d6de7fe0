// What the user is told when pins came back from their files after the pin
// manifest could not be read shows whole in the feedback message, in
// Chinese and in English.

#include "app/feedback_message.h"
#include "app/text/localized_text.h"
#include "pins/model/pin_manifest.h"

#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

#include <QChar>

namespace pin_recovery_notice_text_test {

namespace {

TEST(PinRecoveryNoticeText, ShowsWholeInBothLanguages) {
  vex::test::ensureApplication();
  for (bool english : {false, true}) {
    vex::app::setUiLanguageIsEnglish(english);
    const QString chinese = QString::fromUtf8(vex::pins::kUnreadablePinManifestNotice);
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
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace pin_recovery_notice_text_test
