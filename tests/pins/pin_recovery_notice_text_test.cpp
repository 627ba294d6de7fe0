// What the pins tell the user (a manifest that could not be read, pin files
// kept aside as damaged, pins a quit could not keep, pins waiting for their
// folder) shows whole in the feedback message, in Chinese and in English.

#include "app/text/localized_text.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_write_notice.h"

#include "support/feedback_text_fit.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

namespace pin_recovery_notice_text_test {

namespace {

TEST(PinRecoveryNoticeText, ShowsWholeInBothLanguages) {
  vex::test::ensureApplication();
  for (bool english : {false, true}) {
    vex::app::setUiLanguageIsEnglish(english);
    for (const char* notice : {vex::pins::kUnreadablePinManifestNotice, vex::pins::kDamagedPinFilesNotice,
                               vex::pins::kPinsLostAtQuitNotice, vex::pins::kPinsWaitForRoomNotice,
                               vex::pins::kPinFolderReadOnlyNotice, vex::pins::kPinsNotSavedYetNotice})
      vex::test::expectFeedbackShowsWhole(QString::fromUtf8(notice), english);
  }
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace pin_recovery_notice_text_test
