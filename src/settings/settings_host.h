#pragma once
// What the settings window asks of the rest of the program. The composition
// root fills it; an empty function means that part is not there, and the
// control that needs it does nothing.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace vex::settings {

struct SettingsHost {
  // Launch at login and smart paste (each reports its own failure).
  std::function<bool()> isLaunchAtLoginEnabled;
  std::function<void()> toggleLaunchAtLogin;
  std::function<void()> toggleSmartPaste;
  // Permissions: Accessibility is the desktop's accessibility bus.
  std::function<bool()> hasScreenCapturePermission;
  std::function<bool()> hasAccessibilityPermission;
  std::function<bool()> enableAccessibility;
  std::function<void()> rebuildTrayMenu;
  // Global hot keys: every registration of ours taken down while a
  // combination is recorded, and put back afterwards.
  std::function<void()> suspendGlobalHotkeys;
  std::function<void()> resumeGlobalHotkeys;
  std::function<void(int slot)> unregisterShortcutAtIndex;
  std::function<bool(int slot)> registerShortcutAtIndex;
  std::function<bool(uint32_t keyCode, uint32_t modifiers)> registerTrialHotkey;
  std::function<bool()> unregisterTrialHotkey;
  // The clipboard recorder re-reads its switch.
  std::function<void()> syncClipboardRecorder;
  // The program's version, empty when unknown.
  std::function<QString()> applicationVersion;
  // Opens a web page; false when it cannot, or `failed` called later when
  // the page did not open after all.
  std::function<bool(const QUrl& url, std::function<void()> failed)> openUrl;
};

}  // namespace vex::settings
