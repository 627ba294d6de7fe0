// The capture panel on the offscreen platform, as the capture hears it: a
// click on an item asks for that item's action once the click is over, a
// click on the delay asks for nothing, and the delay's editor tells when it
// opened and, only when the value changed, that it did.
#include "app/shared_text_widgets.h"
#include "capture/live/capture_panel_window.h"
#include "support/qt_app_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace vex::capture {
namespace capture_panel_window_test {
namespace {

using A = annotation::ToolbarActionId;

// Owns one panel at a time and records the actions it asks for. A test opens a panel, sends input
// through askedDuring or click, and compares the recorded actions in order.
class CapturePanelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureApplication(); }
  void TearDown() override {
    // The panel is closed and destroyed before the loop runs, so deletions it has deferred are
    // finished before the next test starts.
    if (panel_) panel_->closePanel();
    panel_.reset();
    settle();
  }

  CapturePanelWindow& open(CapturePanelMode mode) {
    // Assigning destroys the panel of an earlier call, so references returned before are no longer
    // valid.
    panel_ = std::make_unique<CapturePanelWindow>(QPoint(700, 300), mode);
    panel_->onAction = [this](annotation::ToolbarCommand command) {
      asked_.push_back(command.action);
      // Checked for every action in every test: the panel passes no value along with the command.
      EXPECT_EQ(command.value, 0);
    };
    panel_->show();
    return *panel_;
  }

  static void settle() {
    for (int i = 0; i < 3; ++i) {
      // processEvents does not deliver deferred deletions posted at this level, so they are sent
      // explicitly. Several rounds are run because handling one event can post another.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // Item rectangles are in screen coordinates, while QTest expects positions relative to the
  // widget.
  QPoint centreOf(long index) const { return panel_->mapFromGlobal(panel_->itemGlobalRect(index).center()); }

  // What the panel asked for while `input` ran and the loop turned after it.
  template <class Input>
  std::vector<A> askedDuring(Input&& input) {
    asked_.clear();
    input();
    // Actions arrive only after the click is over, so the loop must turn before the record is
    // returned.
    settle();
    return asked_;
  }

  std::vector<A> click(long index) {
    return askedDuring([&] { QTest::mouseClick(panel_.get(), Qt::LeftButton, {}, centreOf(index)); });
  }

  // TearDown empties this while asked_ still exists; the panel's callback writes to asked_.
  std::unique_ptr<CapturePanelWindow> panel_;
  std::vector<A> asked_;
};

TEST_F(CapturePanelWindowTest, EachItemAsksForItsOwnActionAndTheDelayForNone) {
  struct Case {
    const char* name;
    CapturePanelMode mode;
    bool manual, horizontal, listPager;
    // One inner list per item, from left to right; an empty list means that clicking the item must
    // ask for nothing.
    std::vector<std::vector<A>> perItem;
  } cases[] = {
      {"gif", CapturePanelMode::Gif, false, false, false, {{A::GifDuration}, {A::GifFps}, {A::CaptureStart}}},
      {"timed", CapturePanelMode::Timed, false, false, false, {{}, {A::CaptureStart}}},
      {"automatic scrolling", CapturePanelMode::Scrolling, false, false, false,
       {{A::LongMode}, {A::LongDirection}, {A::CaptureStart}}},
      {"manual scrolling", CapturePanelMode::Scrolling, true, true, false,
       {{A::LongMode}, {A::LongDirection}, {A::CaptureFinish}}},
      {"list pager", CapturePanelMode::Scrolling, true, false, true,
       {{A::LongMode}, {A::LongDirection}, {A::CaptureFinish}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePanelWindow& panel = open(c.mode);
    if (c.mode == CapturePanelMode::Scrolling) panel.setLongCaptureManual(c.manual, c.horizontal, c.listPager);
    // Asserted before the loop, because every index is used to look up an item on the panel.
    ASSERT_EQ(panel.items().size(), c.perItem.size());
    for (long i = 0; i < long(c.perItem.size()); ++i) EXPECT_EQ(click(i), c.perItem[size_t(i)]) << "item " << i;
    // TearDown closes the last panel again, so closePanel has to accept a second call.
    panel.closePanel();
  }
}

TEST_F(CapturePanelWindowTest, TheDelayEditorTellsItOpenedAndOnlyAChangedValue) {
  CapturePanelWindow& panel = open(CapturePanelMode::Timed);
  // The delay item opens its editor on a double click, unlike the single clicks of the test above.
  const auto edit = [&] {
    return askedDuring([&] { QTest::mouseDClick(&panel, Qt::LeftButton, {}, centreOf(0)); });
  };
  const auto type = [&](const QString& text, Qt::Key end) {
    // The inner lambda returns nothing, which GoogleTest's ASSERT macros require; a failed one
    // ends only the typing, and askedDuring still returns its record.
    return askedDuring([&] {
      const auto fields = panel.findChildren<app::VexmoraInlineEditField*>();
      // Holds for each of the three edits, so no field from an earlier edit may remain beside the
      // current one.
      ASSERT_EQ(fields.size(), 1);
      auto* field = fields.front();
      ASSERT_TRUE(field->isVisible());
      // The expected 3.5 holds only if typing replaces the text already in the field.
      QTest::keyClicks(field, text);
      QTest::keyClick(field, end);
    });
  };

  EXPECT_EQ(edit(), std::vector<A>{A::DelayEditingBegan});
  EXPECT_TRUE(panel.delayEditing());
  EXPECT_EQ(type(QStringLiteral("3.5"), Qt::Key_Return), std::vector<A>{A::DelayValueChanged});
  EXPECT_FALSE(panel.delayEditing());
  EXPECT_EQ(panel.delaySeconds(), 3.5);

  // Depends on the 3.5 stored by the first edit: the same number is typed again and confirmed, and
  // only the opening is reported.
  EXPECT_EQ(edit(), std::vector<A>{A::DelayEditingBegan});
  EXPECT_EQ(type(QStringLiteral("3.5"), Qt::Key_Return), std::vector<A>{}) << "the same value is no change";
  EXPECT_FALSE(panel.delayEditing());

  EXPECT_EQ(edit(), std::vector<A>{A::DelayEditingBegan});
  // Escape drops the typed 7, so the delay is still 3.5 below.
  EXPECT_EQ(type(QStringLiteral("7"), Qt::Key_Escape), std::vector<A>{}) << "a cancelled edit changes nothing";
  EXPECT_FALSE(panel.delayEditing());
  EXPECT_EQ(panel.delaySeconds(), 3.5);
}

}  // namespace
}  // namespace capture_panel_window_test
}  // namespace vex::capture
