#include "capture/recognition/color_picker_hud_collaborator.h"

#include "capture/recognition/color_picker_hud_logic.h"
#include "capture/recognition/color_picker_hud_window.h"
#include "capture/recognition/element_recognizer.h"
#include "capture/overlay/capture_parts.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/selection_chrome.h"
#include "platform/windows/window_stacking.h"
#include "platform/screen/coordinate_spaces.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

// The view whose HUD is showing; one HUD shows in the whole process.
QPointer<OverlayView>& hudOwnerView() {
  static QPointer<OverlayView> owner;
  return owner;
}

// Another of our windows that takes the mouse lies under the point: the
// toolbar or the OCR result panel, which the HUD must not cover. The capture
// windows (and the pin hosting a capture being edited) are not such windows.
bool pointOverOwnInputWindow(QPointF qtGlobal, const QWidget* host) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowFlags().testFlag(Qt::WindowTransparentForInput)) continue;
    if (w == host || qobject_cast<OverlayWindow*>(w) || dynamic_cast<ColorPickerHudWindow*>(w)) continue;
    if (platform::isSystemTrayIconWindow(w)) continue;  // its geometry is inside the tray, not on the screen
    if (QRectF(w->frameGeometry()).contains(qtGlobal)) return true;
  }
  return false;
}

// The 15 x 15 device pixels around the point as the view shows them now (the
// whiteboard and the long image being edited are not the frozen desktop).
QImage sampleFromViewRendering(OverlayView& view, QPointF qtGlobal, double scale) {
  const QPointF local = view.mapFromGlobal(qtGlobal);
  const double side = kColorSampleSize / scale;
  const double half = kColorSampleCentre / scale;
  const QRect area(QPoint(int(std::floor(local.x() - half)), int(std::floor(local.y() - half))),
                   QSize(int(std::ceil(side)), int(std::ceil(side))));
  return view.grab(area).toImage();
}

// X reports the pointer as a whole pixel; the point sampled and shown is that
// pixel's centre, so the pixel maths (which floors y-up coordinates) lands
// on the pixel under the pointer and not on the one above it.
QPointF screenPointForPointerPixel(QPointF qtGlobal, QScreen* screen) {
  const double scale = effectiveBackingScale(screen ? screen->devicePixelRatio() : 1.0);
  const QPointF centre(std::floor(qtGlobal.x() * scale) + 0.5, std::floor(qtGlobal.y() * scale) + 0.5);
  return platform::qtGlobalToScreenPoint(centre / scale);
}

}  // namespace

QScreen* colorHudScreenForView(const OverlayView& view) {
  const OverlayWindow* window = view.parentWindow();
  if (window && window->targetScreen()) return window->targetScreen();
  return QGuiApplication::primaryScreen();
}

OverlayColorPickerHud::OverlayColorPickerHud() : OverlayColorPickerHud(Sources{}) {}

OverlayColorPickerHud::OverlayColorPickerHud(Sources sources) : sources_(std::move(sources)) {
  if (!sources_.cursorPosition) sources_.cursorPosition = [] { return QPointF(QCursor::pos()); };
  if (!sources_.warpCursor) {
    sources_.warpCursor = [](QScreen* screen, QPointF qtGlobal) {
      const QPoint target(int(std::floor(qtGlobal.x())), int(std::floor(qtGlobal.y())));
      if (screen) {
        QCursor::setPos(screen, target);
      } else {
        QCursor::setPos(target);
      }
      return true;
    };
  }
  if (!sources_.now) sources_.now = steadySeconds;
}

OverlayColorPickerHud::~OverlayColorPickerHud() = default;

// The colour HUD of one capture, a part of it.
struct OverlayColorPickerHud::CaptureHud final : CapturePart {
  static constexpr CapturePartSlot kSlot = CapturePartSlot::ColorPickerHud;
  ~CaptureHud() override {
    // Later: the capture may end inside the HUD's own copy-key handler.
    if (window) window->deleteLater();
  }
  QPointer<ColorPickerHudWindow> window;
};

ColorPickerHudWindow* OverlayColorPickerHud::hudOrNull(const OverlayView& view) const {
  const Capture* capture = view.capture();
  const CaptureHud* part = capture ? capture->findPart<CaptureHud>() : nullptr;
  return part ? part->window.data() : nullptr;
}

ColorPickerHudWindow* OverlayColorPickerHud::hudFor(const OverlayView& view) const { return hudOrNull(view); }

void OverlayColorPickerHud::hideColorPickerHud(OverlayView& view) {
  view.state().colorPicker.lastColorHudTime = 0;
  view.state().colorPicker.followUpQueued = false;
  if (ColorPickerHudWindow* hud = hudOrNull(view)) {
    hud->hideImmediately();
    ColorPickerHudOwner::releaseOwnership(hud);
  }
  if (hudOwnerView() == &view) hudOwnerView() = nullptr;
}

void OverlayColorPickerHud::updateColorPickerHud(OverlayView& view) {
  updateColorPickerHudAtScreenPoint(view, screenPointForPointerPixel(sources_.cursorPosition(), colorHudScreenForView(view)),
                                    false);
}

void OverlayColorPickerHud::followPointerWhenDue(OverlayView& view, double seconds) {
  auto& picker = view.state().colorPicker;
  if (picker.followUpQueued) return;
  picker.followUpQueued = true;
  const int milliseconds = std::max(1, int(std::ceil(seconds * 1000)));
  QPointer<OverlayView> guard = &view;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &view, [guard] {
    // Called off by a hide or an update made meanwhile.
    if (!guard || !guard->state().colorPicker.followUpQueued) return;
    guard->state().colorPicker.followUpQueued = false;
    captureSeams(*guard).colorPicker->updateColorPickerHud(*guard);
  });
}

bool OverlayColorPickerHud::mayShowAt(OverlayView& view, QPointF screenPoint, QPointF qtGlobal) const {
  const OverlayWindow* window = view.parentWindow();
  const OverlayViewState& vs = view.state();
  ColorHudShowConditions c;
  c.editingPinnedArtifact = vs.pinned.editingPinnedArtifact;
  c.pinnedColorPickerEnabled = vs.colorPicker.pinnedColorPickerEnabled;
  c.annotationColorPicking = vs.edit.interaction().annotationColorPicking;
  c.toolbarActiveAction = captureSeams(view).toolbar->activeAction(view);
  c.longCaptureActive = vs.live.longCaptureActive;
  c.gifCaptureActive = vs.live.gifCaptureActive;
  c.ocrToolActive = vs.ocr.ocrToolActive;
  c.movingSelection = vs.selection.isAdjustingSelection && vs.selection.activeHandle == kMoveSelectionHandle;
  c.annotating = vs.edit.live().isAnnotating;
  c.whiteboardMode = window && window->state().shape.currentMode == kModeWhiteboard;
  c.annotationToolActive = vs.tools.activeTool != annotation::kToolNone;
  // A pinned capture being edited is hosted in the pin's window.
  const QWidget* host = view.window();
  c.windowVisible = host && host->isVisible();
  c.pointInsideWindow = host && QRectF(host->frameGeometry()).contains(qtGlobal);
  (void)screenPoint;
  return colorHudMayShow(c);
}

void OverlayColorPickerHud::updateColorPickerHudAtScreenPoint(OverlayView& view, QPointF p, bool force) {
  const QPointF qtGlobal = platform::screenPointToQtGlobal(p);
  if (!mayShowAt(view, p, qtGlobal)) {
    hideColorPickerHud(view);
    return;
  }
  QScreen* screen = colorHudScreenForView(view);
  const QRectF frame = screenFrameInScreenPoints(screen);
  if (!screen || !frame.contains(p) || pointOverOwnInputWindow(qtGlobal, view.window()) ||
      captureSeams(view).textRecognition->panelContainsScreenPoint(view, p)) {
    hideColorPickerHud(view);
    return;
  }
  auto& picker = view.state().colorPicker;
  const double now = sources_.now();
  if (!colorHudUpdateDue(now, picker.lastColorHudTime, force)) {
    followPointerWhenDue(view, picker.lastColorHudTime + kColorHudThrottleSeconds - now);
    return;
  }
  picker.lastColorHudTime = now;
  picker.followUpQueued = false;

  const OverlayWindow* window = view.parentWindow();
  const double scale = effectiveBackingScale(screen->devicePixelRatio());
  QImage sample;
  const bool whiteboard = window && window->state().shape.currentMode == kModeWhiteboard && view.state().whiteboard.configured;
  if (whiteboard) {
    // The visible whiteboard (background and source image) under the pointer.
    const HudRect r = colorSampleRectForPoint({p.x(), p.y()}, {frame.x(), frame.y(), frame.width(), frame.height()}, scale);
    const QRectF area = platform::screenRectToQtGlobal(QRectF(r.x, r.y, r.width, r.height));
    const QRectF widgetRect(view.mapFromGlobal(area.topLeft()), area.size());
    sample = view.copyWhiteboardImageForViewRect(platform::widgetRectToView(widgetRect, view.height()));
  } else if (view.state().live.longEditingActive) {
    sample = sampleFromViewRendering(view, qtGlobal, scale);
  } else if (window && !window->desktopSnapshot().isNull()) {
    sample = copySnapshotSample(window->desktopSnapshot(), p, frame, scale);
  } else {
    // No frozen desktop (the live modes): what the screen shows there.
    const HudRect r = colorSampleRectForPoint({p.x(), p.y()}, {frame.x(), frame.y(), frame.width(), frame.height()}, scale);
    const QRectF area = platform::screenRectToQtGlobal(QRectF(r.x, r.y, r.width, r.height));
    const QRect local = area.translated(-QPointF(screen->geometry().topLeft())).toAlignedRect();
    sample = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
  }
  if (sample.isNull()) {
    hideColorPickerHud(view);
    return;
  }

  // A view whose capture is over has no HUD to show.
  Capture* capture = view.capture();
  if (!capture) {
    hideColorPickerHud(view);
    return;
  }
  QPointer<OverlayView>& owner = hudOwnerView();
  if (owner && owner != &view) hideColorPickerHud(*owner);
  owner = &view;
  CaptureHud& part = capture->part<CaptureHud>();
  if (!part.window) {
    part.window = new ColorPickerHudWindow(screen);
    // The HUD goes with its capture, and with its view should that go first.
    ColorPickerHudWindow* made = part.window;
    QObject::connect(&view, &QObject::destroyed, made, [made] { made->deleteLater(); });
  }
  ColorPickerHudWindow* hud = part.window;
  ColorPickerHudOwner::takeOwnership(hud);
  if (hud->showWithSampleImage(sample, p, screen)) picker.colorPickerScreenPoint = p;
}

bool OverlayColorPickerHud::handleAppearanceScrollEvent(OverlayView& view, const QWheelEvent& event) {
  ColorPickerHudWindow* hud = hudOrNull(view);
  return hud && hud->handleAppearanceScrollEvent(&event);
}

void OverlayColorPickerHud::showInitialShortcutHud(OverlayView& view) {
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  capture::showInitialShortcutHud(window->modeIndicator(), {}, window->state().initialShortcutDescriptions,
                                  window->state().initialShortcutKeys);
}

bool OverlayColorPickerHud::handleCopyKey(OverlayView& view) {
  ColorPickerHudWindow* hud = hudOrNull(view);
  return hud && hud->handleCopyKey();
}

bool OverlayColorPickerHud::isColorPickerHudVisible(const OverlayView& view) const {
  const ColorPickerHudWindow* hud = hudOrNull(view);
  return hud && hud->onScreen() && hud->hasColor();
}

void OverlayColorPickerHud::nudgeColorPickerPointerForDirection(OverlayView& view, int keyCode) {
  if (!isColorPickerHudVisible(view)) return;
  QScreen* screen = colorHudScreenForView(view);
  if (!screen) return;
  const QRectF frame = screenFrameInScreenPoints(screen);
  const QPointF point = view.state().colorPicker.colorPickerScreenPoint;
  const auto moved = nudgedColorPickerPoint({point.x(), point.y()}, keyCode,
                                            {frame.x(), frame.y(), frame.width(), frame.height()},
                                            screen->devicePixelRatio());
  if (!moved) return;
  const QPointF target(moved->x, moved->y);
  if (!sources_.warpCursor(screen, platform::screenPointToQtGlobal(target))) return;
  updateColorPickerHudAtScreenPoint(view, target, true);
}

void OverlayColorPickerHud::moveCursorAndColorHudToResizeAnchor(OverlayView& view, int handleIndex) {
  OverlayWindow* window = view.parentWindow();
  if (!window || handleIndex < 0 || handleIndex > 7) return;
  const QRectF selection = window->state().selectedRect();
  if (!selectionIsUsable(selection)) return;
  const PlanePoint handle = selectionHandlePoints(toPlaneRect(selection))[static_cast<size_t>(handleIndex)];
  const QPointF screenPoint = window->frameInScreenPoints().topLeft() + QPointF(handle.x, handle.y);
  QScreen* screen = colorHudScreenForView(view);
  const QPointF qtGlobal = platform::screenPointToQtGlobal(screenPoint);
  if (!sources_.warpCursor(screen, qtGlobal)) return;
  // The HUD shows the pixel the pointer landed on.
  updateColorPickerHudAtScreenPoint(view, screenPointForPointerPixel(qtGlobal, screen), true);
}

}  // namespace vex::capture
