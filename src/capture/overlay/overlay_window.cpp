#include "capture/overlay/overlay_window.h"

#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/grab/screen_capture.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/screen/screen_grab.h"
#include "platform/screen/screen_grab_buffers.h"
#include "platform/base/system_log.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vex::capture {

namespace {

std::vector<OverlayWindow*>& registry() {
  static std::vector<OverlayWindow*> windows;
  return windows;
}

// Closed capture windows kept hidden for the next capture on their screen. A
// new top-level window brings a new screen-sized backing store whose pages are
// all touched for the first time by the first paint, which dominates the time
// from the hot key to the frozen image; a kept window paints into memory that
// is already mapped. Only the native window and its backing store are kept:
// the view, the snapshot and the state of the closed capture are gone, so a
// reused window starts as fresh as a new one. At most one per screen, freed
// by the memory relief after the capture closes.
constexpr int kSpareWindowLifetimeMilliseconds = 6000;

// A kept window is no capture: it goes by a name of its own while it waits, so
// that whoever lists the program's windows (a test, a window list) sees the
// capture end when it closes, not when its spare expires.
const QString& captureWindowTitle() {
  static const QString title = QStringLiteral("Vexmora Capture");
  return title;
}
const QString& spareWindowTitle() {
  static const QString title = QStringLiteral("Vexmora Capture (spare)");
  return title;
}

std::vector<QPointer<OverlayWindow>>& spareWindows() {
  static std::vector<QPointer<OverlayWindow>> spares;
  return spares;
}

OverlayWindow* takeSpareWindow(QScreen* screen) {
  auto& spares = spareWindows();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    OverlayWindow* w = it->data();
    if (w && w->targetScreen() == screen) {
      spares.erase(it);
      return w;
    }
  }
  return nullptr;
}

QString rectText(const QRectF& r) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

namespace {
const OverlayCollaborators& nullSeams() {
  static const OverlayCollaborators none;
  return none;
}
}  // namespace

const OverlayCollaborators& captureSeams(const OverlayView& view) {
  const Capture* capture = view.capture();
  return capture ? capture->seams() : nullSeams();
}

const OverlayCollaborators& captureSeams(const OverlayWindow& window) {
  const Capture* capture = window.capture();
  return capture ? capture->seams() : nullSeams();
}

OverlayWindow* OverlayWindow::create(QScreen* screen, int64_t mode, OverlayCollaborators seams,
                                     const QImage& preparedSnapshot) {
  if (!screen) return nullptr;
  const QRectF frame = platform::qtGlobalToScreenRect(QRectF(screen->geometry()));
  QImage snapshot;
  if (modeNeedsFrozenSnapshot(mode)) {
    snapshot = preparedSnapshot.isNull() ? captureScreenRect(frame) : preparedSnapshot;
    if (snapshot.isNull()) {
      platform::logLine(QStringLiteral("无法在遮罩上屏前创建冻结快照: screen=%1").arg(rectText(frame)).toStdString());
      return nullptr;
    }
  } else if (mode == kModeLong || mode == kModeGif || mode == kModeDelay) {
    // The live modes show a dimmed picture of the desktop around the live
    // region (without a compositor there is nothing else to show): a grab
    // taken now. Without one the capture still runs.
    snapshot = preparedSnapshot.isNull() ? captureScreenRect(frame) : preparedSnapshot;
  }
  OverlayWindow* window = takeSpareWindow(screen);
  if (window) {
    window->prepareForReuse(frame);
  } else {
    window = new OverlayWindow(screen, frame);
  }
  window->state_.shape.currentMode = mode;
  window->state_.shape.irregularAnchorPoints.clear();
  window->setStartOptions(CaptureStartOptions());
  window->setDesktopSnapshot(snapshot);
  // The capture keeps the seams it was opened with and hands them to its parts.
  window->view_ = new OverlayView(window, QRectF(QPointF(0, 0), frame.size()), window->snapshot_, seams);
  window->capture_ = std::make_unique<Capture>(*window, *window->view_, std::move(seams));
  takeEscapeMonitorReference();
  return window;
}

OverlayWindow::OverlayWindow(QScreen* screen, const QRectF& frameInScreenPoints)
    : QWidget(nullptr, Qt::Window | Qt::NoDropShadowWindowHint),
      screen_(screen),
      frameInScreenPoints_(frameInScreenPoints) {
  platform::setWindowRole(this, platform::WindowRole::CaptureSurface);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setWindowTitle(captureWindowTitle());
  setScreen(screen);
  setGeometry(screen->geometry());
  platform::WindowStacking::instance().keepAtLevel(this, platform::kScreenSaverWindowLevel);
  installCaptureKeyboardHandover();
  registry().push_back(this);
}

void OverlayWindow::prepareForReuse(const QRectF& frameInScreenPoints) {
  // The closed capture's view is dropped (later: this may run inside one of
  // its own key handlers, when the hot key re-triggers a capture).
  if (view_) {
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
  }
  state_ = OverlayWindowState();
  snapshot_ = QImage();
  liveRegionActive_ = false;
  frameInScreenPoints_ = frameInScreenPoints;
  if (screen_) setGeometry(screen_->geometry());
  setWindowTitle(captureWindowTitle());
  closed_ = false;
  // Back to the end of the creation order.
  auto& windows = registry();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  windows.push_back(this);
}

bool OverlayWindow::keepAsSpare() {
  if (!screen_ || QCoreApplication::closingDown()) return false;
  auto& spares = spareWindows();
  spares.erase(std::remove(spares.begin(), spares.end(), nullptr), spares.end());
  for (const QPointer<OverlayWindow>& w : spares)
    if (w->targetScreen() == screen_) return false;
  // Whoever watched the closed capture does not watch the next one.
  disconnect(this, &OverlayWindow::captureWindowWillClose, nullptr, nullptr);
  spares.push_back(this);
  setWindowTitle(spareWindowTitle());
  static QTimer* expiry = [] {
    auto* timer = new QTimer(qApp);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { releaseSpareCaptureWindows(); });
    return timer;
  }();
  expiry->start(kSpareWindowLifetimeMilliseconds);
  return true;
}

void releaseSpareCaptureWindows() {
  auto spares = std::move(spareWindows());
  spareWindows().clear();
  for (const QPointer<OverlayWindow>& w : spares)
    if (w) w->deleteLater();
  platform::releaseSpareScreenImages();
  // The grabber's shared segment is as large as a screen: once the capture's
  // spares are gone it goes too, and the next capture maps it again.
  platform::releaseSharedGrabberIdleMemory();
  // What the windows hold on the heap goes back with a relief counted from
  // their deletion (deferred: this may run inside a dialog's own loop).
  if (!spares.empty()) scheduleOverlayMemoryRelief();
}

size_t spareCaptureWindowCount() {
  auto& spares = spareWindows();
  return size_t(std::count_if(spares.begin(), spares.end(), [](const QPointer<OverlayWindow>& w) { return !w.isNull(); }));
}

OverlayWindow::~OverlayWindow() {
  auto& windows = registry();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (!closed_) closeCapture();
  // The views (this capture's and any dropped one still waiting for its
  // deferred delete) go while this window is whole: their teardown asks it
  // for the capture, which QWidget's deletion of children would do after
  // this destructor has ended.
  std::vector<QPointer<OverlayView>> views;
  for (OverlayView* view : findChildren<OverlayView*>(Qt::FindDirectChildrenOnly)) views.emplace_back(view);
  view_ = nullptr;
  for (const QPointer<OverlayView>& view : views) delete view.data();
}

std::vector<OverlayWindow*> OverlayWindow::openWindows() {
  std::vector<OverlayWindow*> open;
  for (OverlayWindow* w : registry())
    if (!w->closed_) open.push_back(w);
  return open;
}

void OverlayWindow::setDesktopSnapshot(const QImage& image) {
  if (image.cacheKey() == snapshot_.cacheKey() && image.isNull() == snapshot_.isNull()) return;
  snapshot_ = image;
  // The view shows the window's snapshot (a timed capture replaces it when it freezes).
  if (view_) {
    view_->snapshot_ = image;
    view_->setAttribute(Qt::WA_OpaquePaintEvent, !image.isNull());
    view_->update();
  }
}

void OverlayWindow::setCurrentMode(int64_t mode) {
  state_.shape.currentMode = mode;
  resetCornerRadiiForCurrentMode();
}

void OverlayWindow::setIrregularMode(int64_t mode) {
  state_.shape.irregularMode = mode;
  resetCornerRadiiForCurrentMode();
}

void OverlayWindow::setFixedPolygonSides(int64_t sides) {
  vex::capture::setFixedPolygonSides(state_, sides);
  resetCornerRadiiForCurrentMode();
}

void OverlayWindow::setAutomationHorizontalLongCapture(bool horizontal) {
  state_.automationHorizontalLongCapture = horizontal;
  if (view_) view_->state().live.longScrollHorizontal = horizontal;
}

void OverlayWindow::setStartOptions(const CaptureStartOptions& options) {
  static_cast<CaptureStartOptions&>(state_) = options;
  state_.shape.irregularMode = options.irregularMode;
  vex::capture::setFixedPolygonSides(state_, options.fixedPolygonSides);
  setAutomationHorizontalLongCapture(options.automationHorizontalLongCapture);
  resetCornerRadiiForCurrentMode();
}

void OverlayWindow::resetCornerRadiiForCurrentMode() {
  vex::capture::resetCornerRadiiForCurrentMode(state_);
  if (view_) {
    view_->resetCornerScrollState();
    view_->state().selection.hoveredCornerIndex = -1;
    view_->update();
  }
}

void OverlayWindow::transitionDelayedCaptureToFrozenRectMode() {
  vex::capture::transitionDelayedCaptureToFrozenRectMode(state_);
}

void OverlayWindow::applyInitialSelectionIfNeeded() {
  if (!view_) return;
  // Pixels of the frozen picture per point (the screen's scale without one).
  double pixelsPerPoint = screen_ ? screen_->devicePixelRatio() : 1;
  if (!snapshot_.isNull() && frameInScreenPoints_.width() > 0)
    pixelsPerPoint = snapshot_.width() / frameInScreenPoints_.width();
  const auto rect = initialSelectionRect(state_, frameInScreenPoints_.size(), pixelsPerPoint);
  if (!rect) return;
  state_.setSelectedRect(*rect);
  resetCornerRadiiForCurrentMode();
  view_->state().live.longScrollHorizontal = state_.automationHorizontalLongCapture;
  view_->refreshSelectionOverlay();
  const int64_t m = state_.shape.currentMode;
  if (m == kModeLong || m == kModeGif || m == kModeDelay) {
    captureSeams(*this).capturePanel->showCapturePanel(*this);
  } else {
    captureSeams(*view_).output->completeAutomationOutput(*view_);
  }
}

bool OverlayWindow::handleClipboardPinShortcutForCompletedSelection() {
  if (!view_) return false;
  // A running scrolling capture pins the long image so far, not the screen it began on.
  if (view_->state().live.longCaptureActive)
    return captureSeams(*view_).scrollingCapture->finishWith(*view_, annotation::ToolbarActionId::Pin);
  if (captureBusyForPinShortcut(state_, view_->state())) return false;
  captureSeams(*view_).toolbar->handleToolbarAction(*view_, {annotation::ToolbarActionId::Pin});
  return true;
}

QImage OverlayWindow::copyFrozenImageForScreenRect(const QRectF& screenRect) const {
  if (snapshot_.isNull()) return {};
  const auto span = frozenPixelSpanForScreenRect(screenRect, frameInScreenPoints_, snapshot_.size());
  if (!span) return {};
  // A fresh image of its own, so the caller may keep it after the capture closed.
  QImage out = snapshot_.copy(span->x0, span->y0, span->width(), span->height());
  out.setDevicePixelRatio(1.0);
  return out;
}

void OverlayWindow::refreshSelectionDisplay() {
  if (view_) view_->refreshSelectionOverlay();
}

void OverlayWindow::showInitialShortcutHud() {
  if (view_) captureSeams(*view_).colorPicker->showInitialShortcutHud(*view_);
}

ModeIndicatorWindow* OverlayWindow::existingModeIndicator() const { return modeIndicator_.data(); }

ModeIndicatorWindow* OverlayWindow::modeIndicator() {
  if (!modeIndicator_) {
    QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
    modeIndicator_ = new ModeIndicatorWindow(screen);
    // Without a compositor the HUD's translucency shows as black: it draws
    // itself over the capture's own picture of that place instead.
    QPointer<OverlayWindow> self = this;
    modeIndicator_->setBackdrop([self](const QRect& global) -> QImage {
      if (!self || !self->view_ || !self->isVisible() || global.isEmpty()) return {};
      if (platform::displayBackend().pinWindowControl().compositorRunning()) return {};
      const QPoint at = self->view_->mapFromGlobal(global.topLeft());
      return self->view_->grabForBackdrop(QRect(at, global.size()));
    });
    if (view_) modeIndicator_->setSelectionMarks(view_->selectionMarksForHints());
  }
  return modeIndicator_;
}

void OverlayWindow::showIrregularModeIndicator() {
  modeIndicator()->showText(state_.shape.irregularMode == kIrregularPen ? QStringLiteral("钢笔路径")
                                                                         : QStringLiteral("自由路径"));
}

void OverlayWindow::orderFront(bool makeKey) {
  if (closed_) return;
  if (!isVisible()) {
    show();
    // The window has no background: mapped, it still shows the screen it
    // froze. Dimming that in the display server shows the capture at once;
    // the first paint into a new screen-sized backing store (the slow part of
    // a capture after a pause) then replaces it with the same picture.
    const auto dim = view_ ? view_->wholeScreenDimBeforeFirstPaint() : std::nullopt;
    if (dim && !overFrozenCover_) platform::displayBackend().serverSideBlend().blendColorOverWindow(windowHandle(), *dim);
  }
  overFrozenCover_ = false;
  raise();
  // A press or drag made before the window showed reaches it now.
  if (view_ && !liveRegionActive_) platform::displayBackend().earlyPointer().handOver(windowHandle());
  if (makeKey && view_ && !liveRegionActive_) {
    activateWindow();
    view_->setFocus(Qt::OtherFocusReason);
    // The grab fails while the window is not yet viewable; showEvent and the
    // first exposure take it again.
    view_->grabKeyboard();
    platform::displayBackend().earlyKeys().handOver(windowHandle());
  }
}

bool OverlayWindow::isKeyCaptureWindow() const {
  return view_ && QWidget::keyboardGrabber() == view_;
}

void OverlayWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Re-taken after every (re)show: X drops a grab when its window unmaps.
  if (liveRegionActive_) applyLiveRegionShape();
  if (view_ && !liveRegionActive_ && (QWidget::keyboardGrabber() == view_ || QWidget::keyboardGrabber() == nullptr)) {
    QPointer<OverlayWindow> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->takeKeyboardForView();
    });
  }
  // Under a window manager the map is only a request: a grab asked for before
  // the window is viewable fails on the server while Qt counts it as held, and
  // keys then go to whichever window the manager left the focus on.
  if (QWindow* handle = windowHandle()) {
    handle->removeEventFilter(this);
    handle->installEventFilter(this);
  }
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
    takeKeyboardForView();
  return QWidget::eventFilter(watched, event);
}

void OverlayWindow::takeKeyboardForView() {
  if (closed_ || !view_ || !view_->isVisible()) return;
  if (liveRegionActive_ || keyboardHandedOver()) {
    // The keys are not the capture's now: nothing keeps them for it.
    platform::displayBackend().earlyKeys().cancel();
    return;
  }
  QWidget* grabber = QWidget::keyboardGrabber();
  if (grabber && grabber != view_) return;
  view_->grabKeyboard();
  platform::displayBackend().earlyKeys().handOver(windowHandle());
}

void OverlayWindow::closeEvent(QCloseEvent* event) {
  closeCapture();
  event->accept();
}

void OverlayWindow::closeCapture() {
  if (closed_) return;
  closed_ = true;
  emit captureWindowWillClose(this);
  // The capture and its seams stay until capture_ is reset below.
  const OverlayCollaborators& seams = captureSeams(*this);
  seams.toolbar->closeToolbar(*this);
  seams.capturePanel->closeCapturePanel(*this);
  if (modeIndicator_) modeIndicator_->hideImmediately();
  if (liveRegionActive_) clearLiveRegion();
  platform::displayBackend().earlyKeys().cancel();
  platform::displayBackend().earlyPointer().cancel();
  if (view_) {
    if (QWidget::keyboardGrabber() == view_) view_->releaseKeyboard();
    view_->teardownResources();
  }
  attachedEditingView_ = nullptr;
  // What the capture still owns goes with it (the slot is empty before its
  // parts are freed, so nothing they call reaches them again).
  capture_.reset();
  // The grab buffer the snapshot leaves is kept for a quick next capture
  // until the spare wait ends, however long this capture was open.
  releaseSpareCaptureImagesLater();
  snapshot_ = QImage();
  state_.shape.irregularPath.reset();
  state_.shape.irregularAnchorPoints.clear();
  state_.shape.cornerRadii.clear();
  hide();
  if (modeIndicator_) {
    // Forgotten at once: a capture re-triggered in this turn reuses the window
    // and must get an indicator of its own, not this one about to go.
    modeIndicator_->deleteLater();
    modeIndicator_ = nullptr;
  }
  if (!keepAsSpare()) deleteLater();
  scheduleOverlayMemoryRelief();
  // The next capture window, if any, takes the keyboard.
  for (OverlayWindow* w : openWindows()) {
    if (w->isVisible() && QWidget::keyboardGrabber() == nullptr) {
      w->orderFront(true);
      break;
    }
  }
}

}  // namespace vex::capture

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_overlay_window.cpp"
