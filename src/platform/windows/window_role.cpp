#include "platform/windows/window_role.h"

#include <QWidget>

#include "platform/backend/display_backend.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_state.h"

namespace vex::platform {

namespace {

bool unmanaged(WindowRole role) {
  switch (role) {
    case WindowRole::CaptureSurface:
    case WindowRole::CaptureControl:
    case WindowRole::Hint:
    case WindowRole::HiddenHelper:
      return true;
    case WindowRole::Ordinary:
    case WindowRole::Pin:
    case WindowRole::Dock:
    case WindowRole::ToolPanel:
    case WindowRole::FrontDialog:
      return false;
  }
  return false;
}

}  // namespace

Qt::WindowFlags windowFlagsForRole(WindowRole role) {
  return unmanaged(role) ? displayBackend().unmanagedWindowFlags() : Qt::WindowFlags();
}

void setWindowRole(QWidget* window, WindowRole role) {
  if (!window || !window->isWindow()) return;
  const Qt::WindowFlags flags = windowFlagsForRole(role);
  if ((window->windowFlags() & flags) != flags) window->setWindowFlags(window->windowFlags() | flags);
  switch (role) {
    case WindowRole::Pin:
    case WindowRole::Dock:
      // In front of ordinary windows and on no taskbar, also after every hide.
      WindowStateKeeper::instance().keepStates(window, keptAboveWindowStates());
      WindowStacking::instance().keepManagedAtLevel(window, kFrontManagedWindowLevel);
      break;
    case WindowRole::ToolPanel:
      // In front of ordinary windows (the settings window too) also when
      // another window has the focus; pins and the dock stay in front of it.
      WindowStateKeeper::instance().keepStates(window, {WindowState::Above});
      WindowStacking::instance().keepManagedAtLevel(window, kDesktopToolPanelLevel);
      break;
    case WindowRole::FrontDialog:
      // Of the pins' level and shown after them, so in front of them; the
      // window manager keeps it in their layer.
      WindowStateKeeper::instance().keepStates(window, {WindowState::Above});
      WindowStacking::instance().keepManagedAtLevel(window, kFrontManagedWindowLevel);
      break;
    default:
      break;
  }
}

bool isUnmanagedWindow(const QWidget* window) {
  if (!window) return false;
  const Qt::WindowFlags flags = displayBackend().unmanagedWindowFlags();
  return (window->windowFlags() & flags) == flags;
}

}  // namespace vex::platform
