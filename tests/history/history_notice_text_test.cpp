// What the user is told when the history falls behind shows whole in the
// feedback message, in Chinese and in English, with the count it carries.

#include "app/text/localized_text.h"
#include "history/history_write_budget.h"

#include "support/feedback_text_fit.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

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
      // The count of entries lost at the last quit at its widest.
      vex::test::expectFeedbackShowsWhole(QString::fromUtf8(historyNoticeText(notice)), english, {1000000});
    }
  }
  vex::app::setUiLanguageIsEnglish(false);
}

}  // namespace

}  // namespace history_notice_text_test
