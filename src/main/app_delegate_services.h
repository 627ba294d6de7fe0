#pragma once

// What the launch, activation and shutdown of AppDelegate call in other
// subsystems, and the shell commands other parts of the program route to.
// Each slot is registered by its subsystem when that subsystem is built; an
// empty slot means the subsystem is not there yet, and its step does nothing
// (it never pretends to have succeeded).

#include "capture/overlay/state/capture_start_options.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QImage;
class QMenu;
class QRectF;
class QScreen;

namespace vex::app {
class TrayController;
}

namespace vex::app {

// Smart-paste monitor of the clipboard subsystem.
class SmartPasteMonitor {
 public:
  virtual ~SmartPasteMonitor() = default;
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

struct PinServices {
  std::function<bool()> restorePersistedPinGroups;  // false: manifest unreadable, default group in use
  std::function<void()> shutdownPinGroups;          // last write, later writes refused
  std::function<void()> shutdownMousePassthroughMonitor;
  std::function<void()> shutdownMarkdownRenderer;
  std::function<void()> releasePins;  // after the loop: the pins still open are deleted
  std::function<void()> hideAllForCapture;
  std::function<void()> restoreAllAfterCapture;
  std::function<bool()> hasMousePassthroughPins;
  std::function<void()> restoreAllMousePassthroughPins;
};

struct HistoryServices {
  std::function<void()> createCurrentSelectionReader;
  std::function<void()> cancelPendingSelectionRequest;
  // Asks the current-selection reader for the selected text of a process;
  // false (and no call of `answer`) when there is no reader.
  std::function<bool(int32_t processIdentifier, bool isFileManager,
                     std::function<void(bool answered, const QString& text, bool textTooLong)> answer)>
      requestCurrentSelection;
  std::function<void()> syncClipboardRecorder;  // runs or stops as ClipboardHistoryEnabled says
  std::function<void()> shutdownClipboardRecorder;
  std::function<void()> shutdownHistoryDock;
  std::function<void()> shutdownCaptureHistory;  // parks what is not written within a short while
  // At a termination signal, from a thread of its own: parks what is unwritten.
  std::function<void()> parkCaptureHistoryForQuit;
  std::function<void()> toggleHistoryDock;
  std::function<void()> showHistoryDock;
  std::function<void()> hideHistoryDock;
  std::function<bool()> isHistoryDockVisible;
  std::function<void()> reloadHistoryDockIfVisible;
  std::function<bool()> hasAnyHistoryEntry;
  // (overlay active?, show feedback text) -> a monitor that is not started yet
  std::function<std::unique_ptr<SmartPasteMonitor>(std::function<bool()> overlayActive,
                                                   std::function<void(const QString&)> feedback)>
      makeSmartPasteMonitor;
};

struct DesktopToolServices {
  std::function<void()> closeAllTools;
  std::function<void(int kind)> toggleTool;
  std::function<bool(int kind)> isToolVisible;
};

struct SettingsServices {
  std::function<void(int section, bool beginHotkeyCapture, bool clipboard)> showSettingsSection;
  std::function<void()> showPermissionWindow;
  std::function<void()> showPermissionWindowAtLaunchIfNeeded;
  std::function<void()> refreshPermissionWindow;
  std::function<void()> refreshSettingsValues;
  std::function<void()> releaseSettingsObjectReferences;
  // The automation entries: record the capture (slot 0) or pin (slot 4)
  // shortcut, or open the About tab.
  std::function<void()> showHotkeySetting;
  std::function<void()> showClipboardHotkeySetting;
  std::function<void()> showAbout;
  // Makes the settings window key and front when it is visible; false when it is not.
  std::function<bool()> bringVisibleSettingsWindowToFront;
};

struct AutomationServices {
  // The request's AutomationResult (0 success .. 8 execution failed).
  std::function<int(const QStringList& arguments)> handleExternalArguments;
  std::function<void()> runSelfTestIfRequested;
  std::function<void()> runTrayMenuSelfTest;
  std::function<void()> runCurrentSelectionSelfTest;
  std::function<void()> runUIElementRecognitionSelfTest;
  std::function<void(const QString& text)> showAutomationOcrText;
  // The last capture window closed: panel text held back meanwhile is shown.
  std::function<void()> showPendingAutomationOcrText;
};

// The shell's own parts: tray, hot keys, feedback message, permissions.
struct ShellParts {
  std::function<void()> setupTray;  // creates the tray object and its menu
  std::function<void()> showTrayMenu;
  std::function<TrayController*()> trayController;  // the tray and its menu
  std::function<QAction*()> trayVersionItem;  // the tray menu's version item, when the menu exists
  std::function<void()> setupHotKeyHandler;
  std::function<bool()> registerGlobalHotkey;
  std::function<bool()> registerClipboardHotkey;
  std::function<bool()> registerHistoryHotkey;
  std::function<void()> registerModeHotkeys;
  std::function<void()> unregisterGlobalHotkeys;  // capture, pin, history and validation refs
  std::function<void()> unregisterModeHotkeys;
  std::function<void(const QString& text, QScreen* screen)> showClipboardFeedback;
  std::function<void()> announceDisplaySession;  // the Wayland session's notice
  std::function<bool()> hasAccessibilityPermission;
  std::function<void()> scheduleMemoryRelief;
  std::function<bool()> isLaunchAtLoginEnabled;
  std::function<bool(bool enabled, QString* error)> setLaunchAtLogin;
  std::function<void()> toggleLaunchAtLogin;  // reports a failure in its own alert
  std::function<void()> rebuildTrayMenu;
  // Enables the tray's pin-latest and clear-history items by whether the history has an entry.
  std::function<void()> updateHistoryMenuItems;
  // The application that was in front when the tray menu opened: process
  // identifier (0 none) and its window class.
  std::function<std::pair<qint64, QString>()> traySelectionSource;
  // The settings window's trial registration of a shortcut being recorded.
  std::function<bool(uint32_t keyCode, uint32_t modifiers)> registerValidationHotkey;
  std::function<void()> unregisterValidationHotkey;
};

// Everything a trigger can ask of the next capture: its mode, which stays
// for later captures, and the options its windows take over.
struct PendingCaptureOptions : capture::CaptureStartOptions {
  qint64 captureMode = 0;
};

// Commands of the shell that arrive with the capture, pin, tray and update work.
struct ShellCommands {
  // Starts a capture with the delegate's pending options (set by the trigger first).
  std::function<void(int captureMode)> triggerScreenshotWithMode;
  // The one entry for automation and other callers that carry their own
  // options: they replace the pending ones and the capture starts. Answers
  // whether a capture window opened.
  std::function<bool(const PendingCaptureOptions& options)> startCaptureWithOptions;
  std::function<void(int kind)> toggleDesktopTool;
  std::function<void()> startCustomFixedShapeCaptureFromMenu;  // asks for the side count
  std::function<void()> setupOverlayCloseObserver;
  std::function<bool()> hasOpenCaptureWindows;
  // Opens a capture window that edits the image (the whiteboard's hand-over).
  std::function<bool(const QImage& image, const QRectF& screenRect)> presentDesktopImage;
  std::function<void()> triggerClipboardPin;
  std::function<void()> registerServicesProvider;
  std::function<void()> withdrawServicesProvider;
  std::function<void()> subscribePinGroupHudNotification;
  // The pin-group selector and pin-group hot-key commands.
  std::function<bool()> pinGroupSelectorIsOpen;
  std::function<void()> beginPinGroupSelection;
  std::function<void()> advancePinGroupSelection;
  std::function<void()> commitPinGroupSelection;
  std::function<void()> stopPinGroupSelection;
  std::function<void()> selectNextPinGroup;
  std::function<void()> toggleCurrentPinGroupVisibility;
  // Esc, copy or save while a scrolling capture runs (the hot key's identifier).
  std::function<void(uint32_t hotkeyId)> endScrollingCapture;
  std::function<void()> registerUpdateNotificationCategory;
  std::function<void(bool automatic)> checkForUpdatesAutomatically;
  std::function<void()> checkForUpdatesFromMenu;
  std::function<void(QMenu& menu, QAction& versionItem)> updateUpdateMenuItem;
  // Tray commands of the history, pin-group and custom-size submenus.
  std::function<void()> pinLatestHistoryEntry;
  std::function<void()> openHistoryFolder;
  std::function<int()> requestHistoryClearWithConfirmation;  // 0 cleared, 5 declined, 8 failed
  std::function<void(QMenu& submenu)> rebuildCustomSizeMenu;
  std::function<void(int64_t ratioWidth, int64_t ratioHeight)> startRatioCaptureFromMenu;
  std::function<void(double width, double height)> startCustomSizeCaptureFromMenu;
  std::function<void()> addCustomSizePreset;  // asks for a width and height, stores them in CustomSizePresets
  std::function<void(QMenu& submenu)> rebuildPinGroupMenu;
  std::function<void()> showHelp;
};

struct AppServices {
  PinServices pins;
  HistoryServices history;
  DesktopToolServices desktopTools;
  SettingsServices settings;
  AutomationServices automation;
  ShellParts shell;
  ShellCommands commands;
};

}  // namespace vex::app
