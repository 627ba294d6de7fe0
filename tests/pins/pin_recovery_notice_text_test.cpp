// What the user is told when pins came back from their files after the pin
// manifest could not be read shows whole in the feedback message, in
// Chinese and in English.

#include "app/text/localized_text.h"
#include "pins/model/pin_manifest.h"

#include "support/feedback_text_fit.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

namespace pin_recovery_notice_text_test {

namespace {

TEST(PinRecoveryNoticeText, ShowsWholeInBothLanguages) {
  vex::test::ensureApplication();
  for (bool english : {false, true}) {
    vex::app::setUiLanguageIsEnglish(english);
    vex::test::expectFeedbackShowsWhole(QString::fromUtf8(vex::pins::kUnreadablePinManifestNotice), english);
  }
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace pin_recovery_notice_text_test
