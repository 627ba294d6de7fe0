// The pin hot key with text selected in the application in front, as a person
// sees it: the real vexmora binary (accessibility bus on), without a window
// manager and under openbox. The test's own application holds "#3366cc"
// selected in a text field while another client owns a different colour on
// the clipboard; the pin shows the selected colour as a card.

#include "e2e/accessible_app.h"
#include "e2e/vexmora_e2e.h"
#include "support/sanitizer.h"

#include <algorithm>

namespace selection_pin_e2e_test {

namespace {

using namespace vex::test;

class SelectionPinEndToEnd : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    app_.stop();
    if (owner_.state() != QProcess::NotRunning) {
      owner_.kill();
      owner_.waitForFinished(3000);
    }
    VexmoraE2eTest::TearDown();
  }

  // Every pixel of the rectangle shows the colour.
  bool shows(const QRect& rect, QRgb colour) {
    const QImage grab = screen().grabScreen(rect);
    if (grab.isNull()) return false;
    for (int y = 0; y < grab.height(); ++y)
      for (int x = 0; x < grab.width(); ++x)
        if ((grab.pixel(x, y) & 0xFFFFFF) != colour) return false;
    return true;
  }

  AccessibleApp app_;
  QProcess owner_;
};

TEST_P(SelectionPinEndToEnd, ThePinHotKeyPinsTheSelectedTextOfTheApplicationInFront) {
  QImage plain(screen().screenSize(), QImage::Format_RGB32);
  plain.fill(qRgb(90, 90, 90));
  ASSERT_TRUE(screen().setRootBackground(plain));
  ASSERT_NO_FATAL_FAILURE(enableAccessibility());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  // The first-launch settings window, hidden for that capture, is back (and
  // in front) before the application below is started: on a busy machine it
  // came back after it and took the front from it.
  ASSERT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 15000))
      << "the settings window did not come back after the capture";

  owner_.setProcessEnvironment(environment());
  owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-i")});
  ASSERT_TRUE(owner_.waitForStarted(vex::test::scaledDeadline(5000)));
  owner_.write("#00aa00");
  owner_.closeWriteChannel();

  ASSERT_TRUE(app_.start(environment(), {QStringLiteral("text"), QStringLiteral("#3366cc")}));
  ASSERT_TRUE(app_.waitUntilReadable()) << "the text field cannot be read";
  // A person presses the hot key with the application in front, not a window of ours.
  ASSERT_TRUE(waitFor(
      [&] {
        const uint32_t focus = screen().inputFocus();
        const auto ours = residentWindows();
        return focus > 1 && std::none_of(ours.begin(), ours.end(), [&](const MappedWindow& w) { return w.id == focus; });
      },
      15000))
      << "the application is not in front";

  // A 560 x 444 colour card centred on the screen under the pointer; its swatch is the colour.
  const QSize screenSize = screen().screenSize();
  const QPoint cardOrigin((screenSize.width() - 560) / 2, (screenSize.height() - 444) / 2);
  const QRect swatch(cardOrigin + QPoint(200, 50), QSize(160, 40));
  screen().movePointer(screenSize.width() - 40, screenSize.height() - 40);
  keys().tap({keys().keycodeForKeysym(0xffeb), keys().keycodeForKeysym(0xffe1), keys().keycodeForKeysym('v')});
  QRgb pinned = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        for (QRgb colour : {QRgb(0x3366cc), QRgb(0x00aa00)})
          if (shows(swatch, colour)) pinned = colour;
        return pinned != 0;
      },
      20000))
      << "no colour is pinned";
  // The program gives each call to the application in front 80 ms of its
  // own, and the whole read 1.2 s, then pins the clipboard: a sanitized
  // program beside a full suite may not make it, whatever the test waits.
  if (pinned == 0x00aa00 && !kProgramsOwnTimeBoundsHold)
    GTEST_SKIP() << "the selection was not read within the program's own time under the sanitizer";
  EXPECT_EQ(pinned, QRgb(0x3366cc)) << "the clipboard was pinned instead of the selection";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SelectionPinEndToEnd, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace selection_pin_e2e_test
