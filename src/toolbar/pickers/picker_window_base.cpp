/*
 * Sets up a top-level window that takes no focus, registers it with the capture's window stacking
 * and controls, and converts its frame between Qt's coordinates and screen points. Callers set the
 * frame first and then bring the window to the front.
 */
#include "toolbar/pickers/picker_window_base.h"
#include "capture/overlay/hud/capture_window_roles.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

namespace vex::toolbar {

PickerWindow::PickerWindow(int levelAboveCapture)
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      level_(levelAboveCapture) {
  platform::setWindowRole(this, platform::WindowRole::CaptureControl);
  // Pickers stand above the capture window by their level, in show order.
  platform::WindowStacking::instance().keepAtLevel(this, capture::captureControlLevel(level_));
  capture::CaptureWindows::instance().addControl(this);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
}

QRectF PickerWindow::screenFrame() const { return platform::qtGlobalToScreenRect(QRectF(geometry())); }

void PickerWindow::setScreenFrame(const QRectF& frame) {
  // toAlignedRect gives the smallest whole-number rectangle containing the frame, so fractional
  // edges grow outwards and cut nothing off.
  setGeometry(platform::screenRectToQtGlobal(frame).toAlignedRect());
}

void PickerWindow::orderFrontRegardless() {
  show();
  raise();
}

QRectF visibleScreenFrameOf(const QWidget* window) {
  QScreen* screen = window ? window->screen() : nullptr;
  // A null window also ends up on the primary screen.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry()));
}

}  // namespace vex::toolbar
