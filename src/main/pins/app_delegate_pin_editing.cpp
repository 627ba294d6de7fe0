// Editing a pinned capture again inside its pin: the capture window's editor
// is made for the pin's artifact and handed to the pin through this adapter,
// which turns the capture's view of "the originating pin" into the pin's own
// editing calls.
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "main/pins/app_delegate_pins.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/screen/coordinate_spaces.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWheelEvent>

namespace vex::app {

namespace {

// Lives as a child of its pin, so it goes with the pin; the capture view
// reaches it only while the pin exists.
class PinEditingAdapter final : public QObject, public capture::PinEditingHost {
 public:
  explicit PinEditingAdapter(pins::PinWindow* pin) : QObject(pin), pin_(pin) {}

  QObject* pinObject() override { return pin_; }

  bool attachEditingView(capture::OverlayView& view, capture::OverlayWindow& controller,
                         QSizeF logicalSize) override {
    if (!pin_) return false;
    pins::PinEditingSession session;
    session.view = &view;
    session.controller = &controller;
    QPointer<capture::OverlayWindow> window(&controller);
    session.toolbar = [window]() -> QWidget* {
      return window ? capture::captureSeams(*window).toolbar->toolbarWidget(*window) : nullptr;
    };
    session.keyDown = [window](const QKeyEvent& event) { return window && window->keyDown(event); };
    session.closeController = [window] {
      if (window) window->closeCapture();
    };
    session.captureMode = controller.state().shape.currentMode;
    return pin_->attachEditingView(std::move(session), {logicalSize.width(), logicalSize.height()});
  }

  void endPinnedImageEditing() override {
    if (pin_) pin_->endPinnedImageEditing();
  }

  void scrollWheel(QWheelEvent& event) override {
    // The pin's own wheel (zoom, opacity, corners) over the edited capture.
    if (pin_) QCoreApplication::sendEvent(pin_, &event);
  }

  bool updateResizeCursorAtWindowPoint(const QPointF& windowPoint) override {
    return pin_ && pin_->updateResizeCursorAtWindowPoint(windowPoint);
  }

 private:
  QPointer<pins::PinWindow> pin_;
};

PinEditingAdapter* adapterFor(pins::PinWindow* pin) {
  // No meta-object of its own: found by its C++ type among the pin's children.
  for (QObject* child : pin->children())
    if (auto* existing = dynamic_cast<PinEditingAdapter*>(child)) return existing;
  return new PinEditingAdapter(pin);
}

}  // namespace

void installPinEditing(capture::CaptureTriggers& triggers) {
  // The pin store outlives the triggers: it asks them for the seams each time.
  QPointer<capture::CaptureTriggers> opener(&triggers);
  pins::PinStore::shared().hooks().presentEditableArtifact =
      [opener](pins::PinWindow* pin, const capture::ArtifactPointer& artifact, const pins::PinRect& content) {
        if (!pin || !artifact || !opener) return false;
        return capture::OverlayWindow::presentEditableArtifact(
            artifact, QRectF(content.x, content.y, content.width, content.height), adapterFor(pin), opener->seams());
      };
}

}  // namespace vex::app
