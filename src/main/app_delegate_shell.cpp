// The shell's own parts (tray, hot keys, feedback message) as the delegate
// calls them; the parts register themselves in services().shell.
#include "main/app_delegate.h"

namespace vex::app {

void AppDelegate::setupTray() {
  if (services_.shell.setupTray) services_.shell.setupTray();
  // From here on forwarded requests run at once instead of being queued.
  statusItemReady_ = true;
}

void AppDelegate::showTrayMenu() {
  if (statusItemReady_ && services_.shell.showTrayMenu) services_.shell.showTrayMenu();
}

void AppDelegate::setupHotKeyHandler() {
  if (services_.shell.setupHotKeyHandler) services_.shell.setupHotKeyHandler();
}

bool AppDelegate::registerGlobalHotkey() {
  return services_.shell.registerGlobalHotkey && services_.shell.registerGlobalHotkey();
}

bool AppDelegate::registerClipboardHotkey() {
  return services_.shell.registerClipboardHotkey && services_.shell.registerClipboardHotkey();
}

bool AppDelegate::registerHistoryHotkey() {
  return services_.shell.registerHistoryHotkey && services_.shell.registerHistoryHotkey();
}

void AppDelegate::registerModeHotkeys() {
  if (services_.shell.registerModeHotkeys) services_.shell.registerModeHotkeys();
}

void AppDelegate::unregisterModeHotkeys() {
  if (services_.shell.unregisterModeHotkeys) services_.shell.unregisterModeHotkeys();
}

void AppDelegate::showClipboardFeedback(const QString& text, QScreen* screen) {
  if (services_.shell.showClipboardFeedback) services_.shell.showClipboardFeedback(text, screen);
}

}  // namespace vex::app
