// A capture owns its parts: made on first use, freed once when the capture
// ends, never reached through the view of a capture that is over. First the
// object alone, then on the offscreen platform a real capture window with
// its capture panel, its toolbar record and its text recognition session.
#include "capture/live/live_capture_modes.h"
#include "capture/live/live_capture_state.h"
#include "capture/overlay/capture_parts.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "ocr/capture/capture_text_recognition.h"
#include "ocr/panel/ocr_result_panel.h"
#include "support/qt_app_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vex::capture {
namespace capture_parts_lifecycle_test {
namespace {

// Notes its end, and whether its own slot still answered while it ended.
std::vector<std::string>* ended = nullptr;
Capture* owner = nullptr;

template <CapturePartSlot Slot>
struct NotingPart final : CapturePart {
  static constexpr CapturePartSlot kSlot = Slot;
  ~NotingPart() override {
    const bool stillFound = owner && owner->findPart<NotingPart>() != nullptr;
    ended->push_back(std::to_string(size_t(Slot)) + (stillFound ? " found" : ""));
  }
  int uses = 0;
};
using First = NotingPart<CapturePartSlot::LiveModes>;
using Last = NotingPart<CapturePartSlot::TextRecognition>;

QImage screenPicture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::darkCyan);
  return picture;
}

void runDeferredDeletes() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

TEST(CaptureParts, MadeOnFirstUseFreedOnceInReverseSlotOrderAndNeverReachedWhileFreed) {
  test::ensureApplication();
  std::vector<std::string> log;
  ended = &log;
  // The object needs its window and view only as references it hands out.
  OverlayWindow* window =
      OverlayWindow::create(QGuiApplication::primaryScreen(), kModeRect, OverlayCollaborators{}, screenPicture());
  ASSERT_NE(window, nullptr);
  {
    Capture capture(*window, *window->overlayView(), OverlayCollaborators{});
    owner = &capture;
    EXPECT_EQ(capture.findPart<First>(), nullptr);
    capture.part<First>().uses = 1;
    capture.part<First>().uses += 1;  // the same part again
    EXPECT_EQ(capture.findPart<First>()->uses, 2);
    capture.part<Last>();
    // A part dropped is gone before its destructor runs; the next use makes a new one.
    capture.dropPart<Last>();
    EXPECT_EQ(log, (std::vector<std::string>{"3"}));
    EXPECT_EQ(capture.findPart<Last>(), nullptr);
    capture.part<Last>();
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"3", "0"}));
  owner = nullptr;
  ended = nullptr;
  window->closeCapture();
  runDeferredDeletes();
}

TEST(CaptureParts, ClosingTheCaptureFreesPanelAndTextRecognitionAndTheViewReachesNoneAfter) {
  test::ensureApplication();
  OverlayCollaborators seams;
  auto recognition = ocr::makeCaptureTextRecognitionTools(seams);
  addLiveCaptureModes(seams);
  OverlayWindow* window = OverlayWindow::create(QGuiApplication::primaryScreen(), kModeDelay, seams, screenPicture());
  ASSERT_NE(window, nullptr);
  OverlayView* view = window->overlayView();
  ASSERT_NE(view, nullptr);
  window->state().setSelectedRect(QRectF(100, 100, 400, 300));
  ASSERT_EQ(view->capture(), window->capture());
  ASSERT_NE(view->capture(), nullptr);

  showCapturePanel(*window);
  QPointer<CapturePanelWindow> panel = capturePanelWindow(*window);
  ASSERT_FALSE(panel.isNull());
  recognition->showOcrResultText(*view, QStringLiteral("recognised"));
  QPointer<ocr::VexmoraOcrResultPanel> ocrPanel = recognition->panelOf(*view);
  ASSERT_FALSE(ocrPanel.isNull());
  ASSERT_NE(recognition->regionsOf(*view), nullptr);
  ASSERT_NE(liveResources(*view), nullptr);
  // The capture reaches the seams it was opened with.
  EXPECT_EQ(captureSeams(*view).capturePanel, seams.capturePanel);
  EXPECT_EQ(captureSeams(*window).textRecognition, seams.textRecognition);

  window->closeCapture();
  // The window is kept as a spare with the view still alive, yet nothing of
  // the capture stays reachable through either.
  EXPECT_EQ(window->capture(), nullptr);
  EXPECT_EQ(view->capture(), nullptr);
  EXPECT_EQ(capturePanelWindow(*window), nullptr);
  EXPECT_EQ(recognition->panelOf(*view), nullptr);
  EXPECT_EQ(recognition->regionsOf(*view), nullptr);
  EXPECT_EQ(findLiveResources(*view), nullptr);
  EXPECT_EQ(liveResources(*view), nullptr);  // a closed capture makes none anew
  EXPECT_NE(captureSeams(*view).capturePanel, seams.capturePanel);
  EXPECT_NE(captureSeams(*window).textRecognition, seams.textRecognition);
  runDeferredDeletes();
  EXPECT_TRUE(panel.isNull());
  EXPECT_TRUE(ocrPanel.isNull());

  // The next capture on that screen takes the spare window; the old view is
  // not the new capture's.
  QPointer<OverlayView> oldView(view);
  OverlayWindow* next = OverlayWindow::create(QGuiApplication::primaryScreen(), kModeRect, seams, screenPicture());
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next->capture(), nullptr);
  if (oldView) {
    EXPECT_EQ(oldView->capture(), nullptr);
  }
  EXPECT_EQ(&next->capture()->view(), next->overlayView());
  next->closeCapture();
  runDeferredDeletes();
}

}  // namespace
}  // namespace capture_parts_lifecycle_test
}  // namespace vex::capture
