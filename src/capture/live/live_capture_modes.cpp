/*
 * Manages the capture panel and the single timer that drives a live mode. Timer and recorder sit
 * in one part of the capture and the panel in another, so dropping a part releases what it holds.
 * The overlay reaches this code through LiveCapturePanel, which forwards to the free functions.
 * Callbacks hold the view through a QPointer and look its resources up again when they fire,
 * because the capture may have ended or started another timer by then.
 */
#include "capture/live/live_capture_modes.h"

#include "app/text/localized_text.h"
#include "capture/live/live_capture_rules.h"
#include "capture/live/live_capture_state.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QScreen>

namespace vex::capture {

namespace {

// The format is localized before the value goes in, so the lookup sees the constant text and a
// translation has to keep the same placeholder.
QString filled(const char* chineseFormat, const QString& value, const char* placeholder) {
  return app::localizedText(QString::fromUtf8(chineseFormat)).replace(QLatin1String(placeholder), value);
}

class LiveCapturePanel final : public CapturePanel {
 public:
  // The full qualification is needed: inside the class the plain name finds this member and not
  // the free function.
  void showCapturePanel(OverlayWindow& window) override { vex::capture::showCapturePanel(window); }
  void dismissCapturePanel(OverlayWindow& window) override { vex::capture::dismissCapturePanel(window); }
  void closeCapturePanel(OverlayWindow& window) override { vex::capture::dismissCapturePanel(window); }
  void stopLiveModes(OverlayView& view) override { vex::capture::stopLiveModes(view); }
  void finishGifRecording(OverlayView& view) override {
    // The capture closes: the teardown deletes the pending file, so a
    // running recorder drops what it still holds instead of encoding it.
    if (LiveModeResources* r = findLiveResources(view); r && r->recorder) r->recorder->abandon();
    // Once the part is gone, a background finish that reports later finds no resources, or another
    // generation number, and leaves the file alone.
    dropLiveResources(view);
  }
};

}  // namespace

LiveModeResources::~LiveModeResources() {
  // The QPointer is already null when the view, the timer's parent, was destroyed first.
  if (captureTimer) {
    captureTimer->stop();
    captureTimer->deleteLater();
  }
}

CapturePanelPart::~CapturePanelPart() {
  if (!panel) return;
  // Deletion is deferred because the panel may be dismissed from inside one of its own callbacks,
  // while its code is still on the stack.
  panel->closePanel();
  panel->deleteLater();
}

LiveModeResources* liveResources(const OverlayView& view) {
  Capture* capture = view.capture();
  return capture ? &capture->part<LiveModeResources>() : nullptr;
}

LiveModeResources* findLiveResources(const OverlayView& view) {
  Capture* capture = view.capture();
  return capture ? capture->findPart<LiveModeResources>() : nullptr;
}

void dropLiveResources(const OverlayView& view) {
  if (Capture* capture = view.capture()) capture->dropPart<LiveModeResources>();
}

void stopCaptureTimerOf(OverlayView& view) {
  LiveModeResources* r = findLiveResources(view);
  if (!r || !r->captureTimer) return;
  r->captureTimer->stop();
  r->captureTimer->deleteLater();
  // Cleared by hand: deleteLater leaves the object alive until the event loop runs, so the
  // QPointer would still name the stopped timer.
  r->captureTimer = nullptr;
}

void startCaptureTimer(OverlayView& view, int intervalMs, std::function<void(OverlayView&)> tick) {
  stopCaptureTimerOf(view);
  LiveModeResources* resources = liveResources(view);
  if (!resources) return;
  // The view owns the timer, so it can't outlive the view even if nobody stops it.
  auto* timer = new QTimer(&view);
  timer->setTimerType(Qt::PreciseTimer);
  // The timer repeats at this interval until a tick calls start with another one, as the GIF
  // recording does to follow its clock.
  timer->setInterval(intervalMs);
  QPointer<OverlayView> guard(&view);
  QObject::connect(timer, &QTimer::timeout, &view, [guard, timer, tick = std::move(tick)] {
    const LiveModeResources* current = guard ? findLiveResources(*guard) : nullptr;
    // A timer that has been stopped or replaced no longer matches captureTimer, so its tick is
    // dropped.
    if (!current || current->captureTimer != timer) return;
    // The tick may stop this very timer; the deferred deletion keeps the running lambda and its
    // captures alive until it returns.
    tick(*guard);
  });
  resources->captureTimer = timer;
  timer->start();
}

void stopLiveModes(OverlayView& view) {
  stopCaptureTimerOf(view);
  if (OverlayWindow* w = view.parentWindow()) {
    // A long capture keeps its live region here; for other modes the window becomes whole again.
    if (w->liveRegionActive() && !view.state().live.longCaptureActive) w->clearLiveRegion();
  }
}

void runLiveAlert(const QString& title, const QString& text, const QString& button) {
  auto alert = makeOverlayAlert(app::localizedText(title), app::localizedText(text), {app::localizedText(button)});
  runOverlayAlert(alert.get());
}

CapturePanelWindow* capturePanelWindow(const OverlayWindow& window) {
  const Capture* capture = window.capture();
  const CapturePanelPart* part = capture ? capture->findPart<CapturePanelPart>() : nullptr;
  return part ? part->panel.data() : nullptr;
}

double capturePanelDelaySeconds(const OverlayWindow& window) {
  CapturePanelWindow* panel = capturePanelWindow(window);
  // Without a panel there is no delay to read, so the answer is 0.
  return panel ? panel->delaySeconds() : 0;
}

void dismissCapturePanel(OverlayWindow& window) {
  if (Capture* capture = window.capture()) capture->dropPart<CapturePanelPart>();
}

void showCapturePanel(OverlayWindow& window) {
  OverlayView* view = window.overlayView();
  if (!view) return;
  const OverlayCollaborators seams = captureSeams(*view);
  seams.toolbar->dismissToolbar(*view);
  // The old panel goes before the size check, so a selection under 2 units in either direction
  // ends with neither toolbar nor panel.
  dismissCapturePanel(window);
  const QRectF selected = window.state().selectedRect();
  if (selected.width() < 2 || selected.height() < 2) return;
  // The selection's lower right corner (view y up) on the screen.
  const QRectF widgetRect = view->widgetRectForViewRect(selected);
  const QPoint location = view->mapToGlobal(QPointF(widgetRect.right(), widgetRect.bottom())).toPoint();
  Capture* capture = window.capture();
  if (!capture) return;
  auto* panel = new CapturePanelWindow(location, panelModeForCaptureMode(window.state().shape.currentMode));
  // Stored before the texts are set, because updateCapturePanelTexts finds the panel through this
  // part and does nothing without it.
  capture->part<CapturePanelPart>().panel = panel;
  QPointer<OverlayView> guard(view);
  panel->onPointerEntered = [guard] {
    if (guard) captureSeams(*guard).colorPicker->hideColorPickerHud(*guard);
  };
  panel->onAction = [guard](annotation::ToolbarCommand command) {
    if (guard) captureSeams(*guard).toolbar->handleToolbarAction(*guard, command);
  };
  updateCapturePanelTexts(*view);
  // Kept whole on the selection's screen: with no room below the selection
  // the panel goes above it, or inside it.
  const QRect selectionOnScreen(view->mapToGlobal(widgetRect.topLeft().toPoint()), widgetRect.size().toSize());
  QScreen* screen = QGuiApplication::screenAt(selectionOnScreen.center());
  // No screen contains the centre when the selection's middle lies off every monitor; the window's
  // own screen then sets the bounds.
  if (!screen) screen = window.screen();
  if (screen) panel->placeBySelection(selectionOnScreen, screen->availableGeometry());
  seams.toolbar->repositionToolbar(*view);
  panel->show();
  panel->raise();
  // Covers a panel that opens under a resting pointer, without relying on an enter event to hide
  // the HUD.
  if (panel->geometry().contains(QCursor::pos())) seams.colorPicker->hideColorPickerHud(*view);
}

void updateCapturePanelTexts(OverlayView& view) {
  OverlayWindow* window = view.parentWindow();
  CapturePanelWindow* panel = window ? capturePanelWindow(*window) : nullptr;
  if (!panel) return;
  const auto& live = view.state().live;
  panel->setText(filled("时长 %ld 秒", QString::number(live.gifDurationSeconds), "%ld"), CapturePanelItemId::GifDuration);
  panel->setText(filled("%ld 帧/秒", QString::number(live.gifFrameRate), "%ld"), CapturePanelItemId::GifFps);
  // The long capture switches are passed on only in Scrolling mode; the other texts and the delay
  // are set in every mode.
  if (panel->mode() == CapturePanelMode::Scrolling)
    panel->setLongCaptureManual(live.longCaptureManual, live.longScrollHorizontal, live.longListPager);
  panel->setDelaySeconds(live.delaySeconds);
}

void addLiveCaptureModes(OverlayCollaborators& seams) {
  seams.capturePanel = std::make_shared<LiveCapturePanel>();
}

}  // namespace vex::capture
