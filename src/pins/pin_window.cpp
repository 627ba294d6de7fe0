// A pin's life: creation (budget, fitting, window, editable document, group,
// history), frame application, showing and hiding, and closing.
#include "pins/pin_window.h"

#include "pins/model/pin_names.h"
#include "pins/pin_store.h"
#include "pins/pin_window_ocr.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/backend/display_backend.h"
#include "platform/base/system_log.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

#include <QCloseEvent>
#include <QPainterPath>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::kPinContentColor;
using history::kPinContentFileList;
using history::kPinContentImage;
using history::kPinContentText;
using history::kPinFileSizeFolder;

namespace {

QRectF toQRect(const PinRect& r) { return QRectF(r.x, r.y, r.width, r.height); }
PinRect fromQRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

uint8_t sourceKindForContent(const std::optional<VexmoraPinContentData>& content) {
  if (!content) return 3;
  switch (content->kind) {
    case kPinContentImage: return 4;
    case kPinContentFileList: return 5;
    case kPinContentColor:
    case kPinContentText: return 6;
    default: return 3;
  }
}

bool isSingleImageFile(const std::optional<VexmoraPinContentData>& content) {
  if (!content || content->kind != kPinContentFileList || content->fileURLs.size() != 1) return false;
  const QByteArray suffix = QFileInfo(content->fileURLs.first().toLocalFile()).suffix().toLower().toLatin1();
  return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

}  // namespace

QScreen* screenContainingRectCentre(const PinRect& frame) {
  const QPointF centre = platform::screenPointToQtGlobal(QPointF(frame.midX(), frame.midY()));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (QRectF(screen->geometry()).contains(centre)) return screen;
  }
  return QGuiApplication::primaryScreen();
}

PinRect visibleFrameOfScreen(QScreen* screen) {
  return fromQRect(platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())));
}

QString historyTypeLabelForPinContent(const std::optional<VexmoraPinContentData>& content) {
  PinLabelInput in;
  if (content) {
    in.hasContent = true;
    in.kind = content->kind;
    in.fileCount = content->fileURLs.size();
    if (in.fileCount == 1) {
      const QUrl& url = content->fileURLs.first();
      in.firstPath = url.toLocalFile().toStdString();
      in.firstIsDirectory = url.path().endsWith(QLatin1Char('/')) ||
                            (content->fileSizes.size() == 1 && content->fileSizes.first() == kPinFileSizeFolder);
    }
  }
  return QString::fromStdString(historyTypeLabelForPinContent(in));
}

PinWindow* PinWindow::initWithImage(const QImage& image, const PinRect& frame,
                                    const std::optional<VexmoraPinContentData>& content) {
  auto artifact = capture::VexmoraCaptureArtifact::initWithImage(image, sourceKindForContent(content), -1,
                                                                 toQRect(frame), 0);
  if (!artifact) return nullptr;
  return initWithCaptureArtifact(artifact, frame, content);
}

PinWindow* PinWindow::initWithCaptureArtifact(const ArtifactPointer& artifact, const PinRect& requested,
                                              const std::optional<VexmoraPinContentData>& content) {
  PinStore& store = PinStore::shared();
  if (!artifact) return nullptr;
  const QImage image = artifact->image();
  const bool restoring = store.restoringPinGroups;
  if (!(requested.width >= 2 && requested.height >= 2)) return nullptr;

  uint64_t bytes = 0;
  const auto& metadata = artifact->captureMetadata();
  if (!image.isNull()) {
    const auto counted = pinnedImageBytes(image.width(), image.height(), image.bytesPerLine());
    if (!counted) return nullptr;
    bytes = *counted;
    if (!pinnedImageBudgetAllows(store.totalPinnedBytes, bytes)) {
      if (store.hooks().showPinBudgetAlert) {
        QMetaObject::invokeMethod(qApp, store.hooks().showPinBudgetAlert, Qt::QueuedConnection);
      }
      return nullptr;
    }
  } else if (!(restoring && metadata.pixelWidth >= 1 && metadata.pixelHeight >= 1)) {
    return nullptr;
  }

  QScreen* screen = screenContainingRectCentre(requested);
  PinRect visible = requested;
  double scale = 1;
  if (screen) {
    visible = visibleFrameOfScreen(screen);
    scale = screen->devicePixelRatio();
  }
  if (!(scale > 0)) scale = 1;

  PinSize natural, display;
  if (image.isNull()) {
    natural = {double(metadata.pixelWidth), double(metadata.pixelHeight)};
    display = {requested.width, requested.height};
  } else {
    const PinDisplaySizes sizes =
        pinDisplaySizes(image.width(), image.height(), scale, {visible.width, visible.height});
    natural = sizes.natural;
    display = sizes.display;
  }
  const PinRect frame = initialPinFrame(display, requested, visible);

  // Cards other than a single picture file, and GIF captures, are not edited again.
  const bool cardWithoutEditing =
      metadata.captureMode == 3 || (content && content->kind != kPinContentImage && !isSingleImageFile(content));
  if (!image.isNull() && !cardWithoutEditing && !artifact->hasEditableDocument()) {
    const int8_t mode = metadata.captureMode == -1 ? 0 : metadata.captureMode;
    if (!artifact->configureEditableSourceImage(image, QByteArray(), QSizeF(requested.width, requested.height), mode,
                                                (metadata.flags & 0x8u) != 0))
      return nullptr;
  }

  auto* pin = new PinWindow(artifact, content);
  // A restored pin starts hidden: its window is made after the start (the
  // restore schedules it), each costing the display server several round trips.
  if (!restoring) pin->makeNativeWindow();
  pin->image_ = image;
  if (!image.isNull()) {
    pin->state_.pinnedImageBytes = bytes;
    pin->state_.pinBudgetAccounted = true;
    store.addBudgetBytes(bytes);
  }
  PinWindowState& s = pin->state_;
  s.originalImageSize = natural;
  s.initialDisplaySize = display;
  const PinGlowRadii glow = pinGlowRadii(display, {requested.width, requested.height});
  s.activeGlowRadius = glow.active;
  s.inactiveGlowRadius = glow.inactive;
  s.glowActive = true;
  s.mousePassthrough = false;
  pin->frame_ = frame;
  s.targetZoomFrame = frame;
  s.logicalContentSize = display;
  pin->setWidgetGeometryFromFrame();
  pin->layoutPinLayers();
  pin->applyGlowAppearance();

  s.pinGroupName = store.currentPinGroupName;
  s.pinGroupRevision = 1;
  store.addPin(pin);
  if (!restoring) {
    store.visiblePinGroupNames.insert(s.pinGroupName);
    store.currentPinGroupHidden = false;
    // The pin's files are queued first, its history entry after them.
    store.persistPinGroups();
    if (store.hooks().submitToHistory) {
      store.hooks().submitToHistory(artifact, historyTypeLabelForPinContent(content), content);
    }
    if (!cardWithoutEditing && store.hooks().autoPinOcrEnabled && store.hooks().autoPinOcrEnabled()) {
      QPointer<PinWindow> weak(pin);
      QMetaObject::invokeMethod(
          qApp, [weak] { if (weak && !weak->isClosed()) weak->startAutoPinOcr(); }, Qt::QueuedConnection);
    }
  }
  return pin;
}

PinWindow::PinWindow(const ArtifactPointer& artifact, std::optional<VexmoraPinContentData> content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      artifact_(artifact),
      content_(std::move(content)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setWindowTitle(QStringLiteral("Vexmora Pin"));
  zoomTimer_ = new QTimer(this);
  zoomTimer_->setTimerType(Qt::PreciseTimer);
  connect(zoomTimer_, &QTimer::timeout, this, &PinWindow::stepZoomAnimation);
  moveSettleTimer_ = new QTimer(this);
  moveSettleTimer_->setSingleShot(true);
  moveSettleTimer_->setInterval(350);
  // A window-manager move counts as ended once its configure events settle.
  connect(moveSettleTimer_, &QTimer::timeout, this, [this] {
    // Held still: the manager's move goes on with the next motion, and ends
    // with the button's release.
    if (gesture_ == Gesture::SystemMove) {
      moveSettleTimer_->start();
      return;
    }
    syncFrameWithWindowSystem();
    PinStore::shared().persistPinGroups();
  });
  // Screens added, removed or changed (resolution, work area) all count as new screen parameters.
  const auto followScreen = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { handleScreenParametersChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { handleScreenParametersChanged(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) followScreen(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, followScreen](QScreen* screen) {
    followScreen(screen);
    handleScreenParametersChanged();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
    QMetaObject::invokeMethod(this, [this] { handleScreenParametersChanged(); }, Qt::QueuedConnection);
  });
}

PinWindow::~PinWindow() {
  // The editor's view is the capture window's: it never dies with the pin.
  endPinnedImageEditing();
  ocr_.reset();
  PinStore& store = PinStore::shared();
  if (state_.pinBudgetAccounted) {
    store.returnBudgetBytes(state_.pinnedImageBytes);
    state_.pinBudgetAccounted = false;
  }
  store.removePin(this);
  if (state_.mousePassthrough) {
    state_.mousePassthrough = false;
    store.updateMousePassthroughMonitor();
  }
  char line[96];
  std::snprintf(line, sizeof line, "[VexmoraMEM] PinWindow dealloc image=%p", static_cast<const void*>(this));
  platform::logRaw(line);
}

QString PinWindow::identifier() const { return artifact_ ? artifact_->identifier() : QString(); }

double PinWindow::backingScale() const {
  double scale = windowHandle() ? windowHandle()->devicePixelRatio() : 0;
  if (!(scale > 0) && QGuiApplication::primaryScreen()) scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  return scale > 0 ? scale : 1;
}

QScreen* PinWindow::screenForFrame(const PinRect& frame) const { return screenContainingRectCentre(frame); }

PinRect PinWindow::pixelAlignedFrame(const PinRect& frame) const {
  return vex::pins::pixelAlignedFrame(frame, backingScale());
}

QRect PinWindow::frameGeometryInQt() const {
  const QRectF q = platform::screenRectToQtGlobal(toQRect(frame_));
  return QRect(qRound(q.x()), qRound(q.y()), std::max(1, qRound(q.width())), std::max(1, qRound(q.height())));
}

void PinWindow::setWidgetGeometryFromFrame() {
  const QRect target = frameGeometryInQt();
  if (zoomStage_) {
    // Inside the stage only the drawing and the shape move.
    if (zoomStage_->contains(target)) {
      update();
      return;
    }
    zoomStage_ = zoomStage_->united(target);
  }
  applyingFrame_ = true;
  setGeometry(zoomStage_ ? *zoomStage_ : target);
  applyingFrame_ = false;
}

QRectF PinWindow::frameRectInWidget() const {
  if (!zoomStage_) return QRectF(0, 0, width(), height());
  return QRectF(frameGeometryInQt().translated(-zoomStage_->topLeft()));
}

void PinWindow::applyPinnedFrame(const PinRect& f) {
  if (state_.thumbnailActive) {
    const double dx = f.x - frame_.x, dy = f.y - frame_.y;
    state_.thumbnailSnapshotFrame.x += dx;
    state_.thumbnailSnapshotFrame.y += dy;
    PinRect moved = frame_;
    moved.x = f.x;
    moved.y = f.y;
    frame_ = pixelAlignedFrame(moved);
    setWidgetGeometryFromFrame();
    moveThumbnailNamePanel();
    return;
  }
  state_.logicalContentSize = logicalContentSizeForFrame(f);
  applyPinnedFrame(f, true);
}

void PinWindow::applyPinnedFrame(const PinRect& f, bool align) {
  frame_ = align ? pixelAlignedFrame(f) : f;
  state_.suppressAutomaticPinLayout = true;
  setWidgetGeometryFromFrame();
  state_.suppressAutomaticPinLayout = false;
  layoutPinLayers();
  updateTransform();
}

void PinWindow::handleScreenParametersChanged() {
  if (!isVisible() || state_.closed) return;
  stopZoomAnimation();
  QScreen* screen = screenContainingRectCentre(frame_);
  if (!screen) return;
  const PinRect clamped = clampFrameToVisibleFrame(frame_, visibleFrameOfScreen(screen));
  state_.targetZoomFrame = clamped;
  applyPinnedFrame(clamped);
}

bool PinWindow::isQuarterTurnRotation() const { return vex::pins::isQuarterTurnRotation(state_.currentRotation); }

void PinWindow::updateTransform() { update(); }

QRectF PinWindow::imageRectInWidget() const {
  const QRectF box = frameRectInWidget();
  const double W = box.width(), H = box.height();
  if (state_.thumbnailActive) {
    const PinRect r = thumbnailImageRect(state_.logicalContentSize);
    // The thumbnail's image sits 24 pt above the window's bottom edge.
    return QRectF(box.x() + r.x, box.y() + H - r.y - r.height, r.width, r.height);
  }
  const double w = std::max(W - 20, 1.0), h = std::max(H - 20, 1.0);
  return QRectF(box.x() + (W - w) / 2, box.y() + (H - h) / 2, w, h);
}

void PinWindow::layoutPinLayers() {
  if (state_.closed) return;
  updateWindowMask();
  layoutEditingView();
  update();
}

void PinWindow::updateWindowMask() {
  if (zoomStage_ && compositor_) {
    // The stage beyond the frame is neither seen nor clicked.
    setMask(QRegion(frameRectInWidget().toAlignedRect()));
    return;
  }
  if (compositor_) {
    clearMask();
    return;
  }
  // Without a compositor the margin would show as black: cut it off, and the
  // corners with it. The key pin keeps an opaque band of its glow around the
  // image, so that it still stands out from a busy desktop.
  const QRectF image = imageRectInWidget();
  QPainterPath path;
  const double radius = std::min(state_.cornerRadius, std::min(image.width(), image.height()) / 2);
  const double band = opaqueGlowBand();
  path.addRoundedRect(image.adjusted(-band, -band, band, band), radius + band, radius + band);
  QRegion region(path.toFillPolygon().toPolygon());
  if (region.isEmpty()) region = QRegion(image.toAlignedRect());
  // A polygon or free-form picture keeps only its outline.
  const PinPictureLayout layout{size(), image, state_.currentRotation, state_.isMirrored, int(band)};
  if (const std::optional<QRegion> outline = outline_.regionFor(image_, layout)) region &= *outline;
  if (state_.thumbnailActive) {
    region += QRegion(image.adjusted(-2, -2, 2, 2).toAlignedRect());
    const QRect box = frameRectInWidget().toAlignedRect();
    region += QRegion(box.x(), box.bottom() + 1 - 18, box.width(), 18);
  }
  setMask(region);
}

double PinWindow::opaqueGlowBand() const {
  if (compositor_ || !state_.glowActive || state_.thumbnailActive) return 0;
  return std::max(2.0, std::round(state_.activeGlowRadius * 0.3));
}

void PinWindow::setPinAlpha(double alpha) {
  state_.alpha = std::clamp(alpha, 0.0, 1.0);
  setWindowOpacity(state_.alpha);
  refreshBackdropLater();
  update();
}

void PinWindow::setCornerRadius(double radius) {
  state_.cornerRadius = std::max(radius, 0.0);
  layoutPinLayers();
}

void PinWindow::setMousePassthroughEnabled(bool enabled) {
  if (enabled == state_.mousePassthrough) return;
  state_.mousePassthrough = enabled;
  // Only the pointer passes: the pin keeps its keys (its P brings it back),
  // its place above other windows and, once back, takes clicks over all of
  // itself whatever its size by then.
  platform::displayBackend().pinWindowControl().setWindowPassesPointer(windowHandle(), enabled);
  PinStore::shared().updateMousePassthroughMonitor();
}

void PinWindow::rotatePinnedWindowByDegrees(double degrees) {
  if (state_.thumbnailActive) return;
  stopZoomAnimation();
  double r = std::fmod(state_.currentRotation + degrees, 360.0);
  if (r < 0) r += 360;
  state_.currentRotation = r;
  if (std::abs(std::abs(degrees) - 90) < 1e-9) {
    const PinRect f = frame_;
    const PinRect swapped{f.x + (f.width - f.height) / 2, f.y + (f.height - f.width) / 2, f.height, f.width};
    const PinSize logical{state_.logicalContentSize.height, state_.logicalContentSize.width};
    applyPinnedFrame(swapped);
    state_.logicalContentSize = logical;
  }
  updateTransform();
  layoutPinLayers();
  PinStore::shared().persistPinGroups();
}

void PinWindow::toggleMirror() {
  if (state_.thumbnailActive) return;
  state_.isMirrored = !state_.isMirrored;
  updateTransform();
  PinStore::shared().persistPinGroups();
}

void PinWindow::resetZoom() {
  const PinSize initial = state_.initialDisplaySize;
  if (initial.width < 2 || initial.height < 2) return;
  stopZoomAnimation();
  PinSize size = initial;
  if (isQuarterTurnRotation()) std::swap(size.width, size.height);
  const double w = size.width + 20, h = size.height + 20;
  applyPinnedFrame(PinRect{frame_.midX() - w / 2, frame_.midY() - h / 2, w, h});
  state_.targetZoomFrame = frame_;
  PinStore::shared().persistPinGroups();
}

void PinWindow::orderFront(bool activate, unsigned long inputTime) {
  if (state_.closed) return;
  show();
  raise();
  // An input's own time lets the server refuse a press handled late, after
  // the person gave the keyboard to another application.
  if (activate && (inputTime == 0 ||
                   !platform::displayBackend().pinWindowControl().activateWindowForInput(windowHandle(), inputTime))) {
    activateWindow();
    if (QWindow* w = windowHandle()) w->requestActivate();
  }
  restackEditingToolbar();
}

void PinWindow::makeNativeWindow() {
  if (nativeWindowMade_ || state_.closed) return;
  nativeWindowMade_ = true;
  const bool compositorBefore = compositor_;
  compositor_ = platform::displayBackend().pinWindowControl().compositorRunning();
  windowManager_ = platform::displayBackend().pinWindowControl().windowManagerRunning();
  winId();
  platform::setWindowRole(this, platform::WindowRole::Pin);
  // What was set before the window existed reaches it now: the shape that
  // depends on the compositor, and a pointer that passes through.
  if (compositor_ != compositorBefore) updateWindowMask();
  if (state_.mousePassthrough)
    platform::displayBackend().pinWindowControl().setWindowPassesPointer(windowHandle(), true);
}

void PinWindow::makeNativeWindowsOfRestoredPins() {
  static QPointer<QTimer> timer;
  if (timer) return;
  timer = new QTimer(qApp);
  // A timer, not posted calls: the display's events (a hot key) are read
  // between two windows.
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [] {
    for (PinWindow* pin : PinStore::shared().allPins()) {
      if (pin->nativeWindowMade_ || pin->state_.closed) continue;
      pin->makeNativeWindow();
      return;
    }
    QTimer* done = timer;
    timer = nullptr;
    done->stop();
    done->deleteLater();
  });
  timer->start();
}

void PinWindow::setVisible(bool visible) {
  // Shown before its turn after the start: made now, with its role, before it maps.
  if (visible) makeNativeWindow();
  QWidget::setVisible(visible);
  if (visible) refreshBackdropLater();
}

void PinWindow::orderOut() {
  stopZoomAnimation();
  hide();
}

void PinWindow::dropImage() {
  if (state_.pinBudgetAccounted) {
    PinStore::shared().returnBudgetBytes(state_.pinnedImageBytes);
    state_.pinBudgetAccounted = false;
  }
  image_ = QImage();
  scaledImage_ = QImage();
  scaledImageRequested_ = QSize();
  if (artifact_) artifact_->releaseImageResources();
  update();
}

bool PinWindow::installImage(const QImage& image) {
  if (image.isNull()) return false;
  const auto bytes = pinnedImageBytes(image.width(), image.height(), image.bytesPerLine());
  if (!bytes) return false;
  image_ = image;
  state_.pinnedImageBytes = *bytes;
  if (!state_.pinBudgetAccounted) {
    PinStore::shared().addBudgetBytes(*bytes);
    state_.pinBudgetAccounted = true;
  }
  update();
  return true;
}

void PinWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!applyingFrame_) followExternalMove();
  layoutEditingView();
  refreshBackdropLater();
}

void PinWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshBackdropLater();
}

void PinWindow::syncFrameWithWindowSystem() {
  if (!isVisible() || state_.closed) return;
  // A window-manager move whose configure events are still on their way.
  if (const auto origin = platform::displayBackend().pinWindowControl().windowOrigin(windowHandle())) followExternalMove(*origin);
}

void PinWindow::followExternalMove() { followExternalMove(geometry().topLeft()); }

void PinWindow::followExternalMove(const QPoint& qtOrigin) {
  // The window manager (or the program's own drag) moved the window: the
  // frame, the thumbnail's stored frame and its name panel follow. The stage
  // of a zoom animation is not the frame.
  if (zoomStage_) return;
  const QRectF q = platform::qtGlobalToScreenRect(QRectF(QPointF(qtOrigin), QSizeF(size())));
  const double dx = q.x() - frame_.x, dy = q.y() - frame_.y;
  if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9) return;
  frame_.x = q.x();
  frame_.y = q.y();
  state_.targetZoomFrame = frame_;
  if (state_.thumbnailActive) {
    state_.thumbnailSnapshotFrame.x += dx;
    state_.thumbnailSnapshotFrame.y += dy;
    moveThumbnailNamePanel();
  }
  if (gesture_ != Gesture::ProgramMove) moveSettleTimer_->start();
}

void PinWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
}

void PinWindow::focusOutEvent(QFocusEvent* event) { QWidget::focusOutEvent(event); }

void PinWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    const bool active = isActiveWindow();
    if (active != state_.glowActive) {
      state_.glowActive = active;
      applyGlowAppearance();
    }
    // A window manager raises the pin it activates: the editor's toolbar goes back above it.
    if (active) restackEditingToolbar();
    // Losing the focus mid-drag means the pointer grab broke: the drag ends where it is.
    if (!active && (gesture_ == Gesture::ProgramMove || gesture_ == Gesture::Resize || gesture_ == Gesture::GroupMove))
      endPointerMove();
  }
}

void PinWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A pin hidden mid-drag gets no release: the drag ends with its frame kept.
  if (gesture_ == Gesture::ProgramMove || gesture_ == Gesture::Resize || gesture_ == Gesture::GroupMove)
    endPointerMove();
}

void PinWindow::applyGlowAppearance() {
  if (glowAnimation_) glowAnimation_->stop();
  glowSweep_ = 1;
  if (state_.glowActive && compositor_) {
    // One red-green-blue sweep each time the pin becomes key.
    if (!glowAnimation_) {
      glowAnimation_ = new QVariantAnimation(this);
      glowAnimation_->setStartValue(0.0);
      glowAnimation_->setEndValue(1.0);
      glowAnimation_->setDuration(2400);
      connect(glowAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        glowSweep_ = v.toDouble();
        update();
      });
    }
    glowAnimation_->start();
  }
  updateWindowMask();
  update();
}

bool PinWindow::glowSweeping() const {
  return glowAnimation_ && glowAnimation_->state() == QAbstractAnimation::Running;
}

void PinWindow::closeEvent(QCloseEvent* event) {
  // Closing the window by any means closes the pin.
  event->accept();
  if (!state_.closed) QMetaObject::invokeMethod(this, [this] { closePin(); }, Qt::QueuedConnection);
}

void PinWindow::closePin() {
  if (state_.closed) return;
  const bool tornDownBefore = state_.resourcesTornDown;
  PinStore& store = PinStore::shared();
  // The editor ends first, then its capture window closes.
  closeEditingController();
  state_.closed = true;
  stopZoomAnimation();
  commitThumbnailNameEditing(false);
  clearCopyFeedback();
  if (state_.mousePassthrough) {
    state_.mousePassthrough = false;
    platform::displayBackend().pinWindowControl().setWindowPassesPointer(windowHandle(), false);
  }
  hide();
  store.removePin(this);
  if (store.layoutSelectionAnchor() == this) store.setLayoutSelectionAnchor(nullptr);
  store.syncLayoutGroups();
  store.updateMousePassthroughMonitor();
  if (!store.deletingPinGroup && !store.restoringPinGroups && !store.pinGroupsShutDown) store.persistPinGroups();
  if (state_.pinBudgetAccounted) {
    store.returnBudgetBytes(state_.pinnedImageBytes);
    state_.pinBudgetAccounted = false;
  }
  teardownResources();
  emit pinClosed(this);
  if (!tornDownBefore && store.hooks().scheduleMemoryRelief) store.hooks().scheduleMemoryRelief();
  deleteLater();
}

void PinWindow::teardownResources() {
  if (state_.resourcesTornDown) return;
  state_.resourcesTornDown = true;
  // Recognition and translation stop; their panel goes.
  ocr_.reset();
  stopZoomAnimation();
  commitThumbnailNameEditing(false);
  clearCopyFeedback();
  image_ = QImage();
  scaledImage_ = QImage();
  dropBackdrop();
  artifact_.reset();
  content_.reset();
}

}  // namespace vex::pins

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_pin_window.cpp"
