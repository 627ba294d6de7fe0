// The capture window's entries that edit a given image rather than a fresh
// capture: a desktop image handed over by the whiteboard tool, a pinned
// capture edited again inside its pin, and the long-image editing they share.
#include "capture/overlay/state/long_editing_viewport.h"
#include "capture/overlay/editable_capture.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "platform/screen/coordinate_spaces.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace vex::capture {

namespace {

// The screen holding the rectangle's origin, else the primary screen.
QScreen* screenForRect(const QRectF& screenRect) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::vector<QRectF> frames;
  for (QScreen* s : screens) frames.push_back(platform::qtGlobalToScreenRect(QRectF(s->geometry())));
  // The frames were pushed in the order of the screens, so an index into one list is valid in the
  // other. In y-up points topLeft() is the corner with the smaller y, the lower left on screen.
  const int index = screenIndexContainingPoint(frames, screenRect.topLeft());
  return index >= 0 ? screens[index] : QGuiApplication::primaryScreen();
}

void activateApplication(QWidget* window) {
  // A null or hidden window is left alone, so this never brings up a window that its caller keeps
  // hidden.
  if (window && window->isVisible()) {
    window->raise();
    window->activateWindow();
  }
}

}  // namespace

// Null until presentEditableArtifact hands the view to a pin, and null again if that pin declines
// it.
OverlayView* OverlayWindow::attachedEditingView() const { return attachedEditingView_.data(); }

void OverlayWindow::setFrameInScreenPoints(const QRectF& screenRect) {
  // Keeps the exact frame; the widget geometry below is rounded outwards to whole units and can be
  // slightly larger.
  frameInScreenPoints_ = screenRect;
  setGeometry(platform::screenRectToQtGlobal(screenRect).toAlignedRect());
  if (view_) view_->setGeometry(QRect(QPoint(0, 0), size()));
}

bool OverlayWindow::debugBeginLongImageEditingWithImage(const QImage& image, const QRectF& screenRect,
                                                        bool horizontal) {
  // Tested before any state is written, so a refused call leaves the window as it was.
  if (image.isNull() || !selectionIsUsable(screenRect) || !view_) return false;
  // The rectangle, direction and mode go in before beginLongImageEditing, which receives nothing
  // but the image. The selection is the view's full bounds, so the whole window serves as the
  // viewport.
  view_->state().live.liveCaptureRect = screenRect;
  view_->state().live.longScrollHorizontal = horizontal;
  setCurrentMode(kModeLong);
  state_.setSelectedRect(view_->viewBounds());
  return view_->beginLongImageEditing(image);
}

bool OverlayWindow::beginDesktopImageEditingWithImage(const QImage& image, const QRectF& screenRect) {
  return debugBeginLongImageEditingWithImage(image, screenRect, false);
}

bool OverlayWindow::presentDesktopImage(const QImage& image, const QRectF& screenRect,
                                        const OverlayCollaborators& seams) {
  // The arguments and the screen are checked before closeAllOverlayWindows, so a bad call does not
  // cost the user a capture that is already open.
  if (image.isNull() || !selectionIsUsable(screenRect)) return false;
  QScreen* screen = screenForRect(screenRect);
  if (!screen) return false;
  closeAllOverlayWindows();
  OverlayWindow* window = create(screen, kModeLong, seams);
  if (!window) return false;
  // The window exists by now, so a refusal has to close it; otherwise an overlay without an image
  // would remain.
  if (!window->beginDesktopImageEditingWithImage(image, screenRect)) {
    window->closeCapture();
    return false;
  }
  window->orderFront(true);
  activateApplication(window);
  return true;
}

bool OverlayWindow::presentEditableArtifact(const VexmoraCaptureArtifact::Pointer& artifact, const QRectF& screenRect,
                                            PinEditingHost* originatingPin, const OverlayCollaborators& seams) {
  // Needs an editable document, its source image, a usable rectangle and the pin that will host
  // the view. As in presentDesktopImage, a failure here leaves open captures untouched.
  if (!artifact || !artifact->hasEditableDocument() || artifact->editableSourceImage().isNull() || !originatingPin ||
      !selectionIsUsable(screenRect))
    return false;
  QScreen* screen = screenForRect(screenRect);
  if (!screen) return false;
  closeAllOverlayWindows();
  OverlayWindow* window = create(screen, kModeLong, seams);
  if (!window) return false;
  OverlayView* view = window->overlayView();
  // Every failure after the window's creation goes through here, so none of them leaves a hidden
  // window behind.
  const auto fail = [window] {
    window->closeCapture();
    return false;
  };
  if (!view) return fail();

  auto& state = view->state();
  // The view's state is filled before editing begins. The pin's logical size is what
  // longEditingDocumentSize returns for a pinned edit, in place of a size worked out from the
  // pixels.
  state.live.liveCaptureRect = screenRect;
  state.pinned.pinnedEditingLogicalSize = artifact->editorViewportSize();
  state.live.longScrollHorizontal = artifact->horizontalLongCapture();
  view->resources().setOriginatingPin(originatingPin);
  state.pinned.editingPinnedArtifact = true;
  captureSeams(*view).colorPicker->hideColorPickerHud(*view);
  state.pinned.editableOriginalCaptureMode = artifact->editableCaptureMode();
  // The window was created in long mode; it now takes the mode the artifact was captured in, still
  // ahead of the editing start.
  window->setCurrentMode(artifact->editableCaptureMode());

  if (!view->beginLongImageEditing(artifact->editableSourceImage())) return fail();
  // Runs after the image is in place, so the saved edits are restored onto it. An artifact without
  // saved state passes an empty array, and a false result abandons the edit.
  if (!restoreEditableState(*view, artifact->editableState().value_or(QByteArray()))) return fail();

  view->hideSelectionChromeLayers();
  // Set before the pin is called, so attachedEditingView() already answers during the attach; a
  // declined attach clears it again before the window closes.
  window->attachedEditingView_ = view;
  if (!originatingPin->attachEditingView(*view, *window, artifact->editorViewportSize())) {
    window->attachedEditingView_ = nullptr;
    return fail();
  }
  // The pin shows the view and the toolbar; this window itself stays hidden.
  activateApplication(view->window());
  return true;
}

}  // namespace vex::capture
