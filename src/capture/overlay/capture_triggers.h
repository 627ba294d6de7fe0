#pragma once
// Starting a capture: the pending options a trigger sets, the permission check,
// and opening one capture window per screen after every screen was frozen.
// Around the capture the program's own visible windows and pins are hidden so
// they are not captured, and brought back when the last capture window closes.
// Also the hand-over of global hot keys that arrive as ordinary keys while a
// capture window holds the keyboard.

#include "app/hotkeys/shortcut_slots.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/state/capture_start_options.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace vex::capture {

class OverlayWindow;

// What starting a capture needs of other parts of the program; empty members
// do nothing (a missing permission check counts as granted: X11 always allows capture).
struct CaptureTriggerHooks {
  std::function<bool()> hasScreenCapturePermission;
  std::function<void()> showPermissionWindow;
  std::function<void()> hidePinsForCapture;
  std::function<void()> restorePinsAfterCapture;
  std::function<bool()> captureClearEnabled;  // CaptureClearEnabled, on by default
  std::function<bool()> closeTrayMenu;  // answers whether a menu was open
  std::function<void()> closeAllDesktopTools;
  std::function<void(int kind)> toggleDesktopTool;
  std::function<void()> showPendingAutomationOcrText;
  std::function<void()> beep;
  std::function<void()> scheduleMemoryRelief;
  // Titles and display strings of the 15 global slots for the shortcut guide.
  std::function<QStringList()> shortcutTitles;
  std::function<QStringList()> shortcutKeys;
};

class CaptureTriggers final : public QObject {
  Q_OBJECT

 public:
  // Every capture it opens calls `seams` (the toolbar, the outputs, the editor, ...).
  CaptureTriggers(CaptureTriggerHooks hooks, OverlayCollaborators seams, QObject* parent = nullptr);
  ~CaptureTriggers() override;

  // The options the next capture starts with; each start uses up the one-shot ones.
  CaptureStartOptions& pending() { return pending_; }
  CaptureTriggerHooks& hooks() { return hooks_; }
  // What every capture it opens calls; other openers of captures use the same.
  const OverlayCollaborators& seams() const { return seams_; }

  void triggerScreenshotWithMode(int64_t mode);
  // Answers whether at least one capture window opened.
  bool presentOverlaysWithMode(int64_t mode);

  // Tray-menu triggers, each with its pending options.
  void startCaptureFromMenu(int64_t mode);
  void startIrregularCaptureFromMenu(int64_t irregularMode);
  void startFixedShapeCaptureFromMenu(int64_t sides);
  void toggleDesktopTool(int kind);

  void prepareApplicationWindowsForCapture();
  void restoreApplicationWindowsAfterCapture();
  // Waits until the capture windows just closed have left the screen and the
  // windows they covered (`vacated`, global pixels) have drawn there again.
  void waitUntilScreenUnderClosedCapturesRedraws(const std::vector<QPointer<QWidget>>& closed,
                                                 const std::vector<QRect>& vacated);
  void setupOverlayCloseObserver();

  const std::vector<QPointer<OverlayWindow>>& overlayWindows() const { return overlayWindows_; }
  bool hasOpenCaptureWindows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void overlayWindowWillClose(OverlayWindow* window);

  CaptureTriggerHooks hooks_;
  const OverlayCollaborators seams_;
  CaptureStartOptions pending_;
  std::vector<QPointer<OverlayWindow>> overlayWindows_;
  std::optional<std::vector<QPointer<QWidget>>> captureClearHiddenWindows_;
  std::vector<QPointer<QWidget>> closedWindows_;
  bool closeObserverInstalled_ = false;
  bool presenting_ = false;  // a capture is being put up
};

// Custom side count typed by the user: trimmed, one integer, 3 to 64.
std::optional<int64_t> parsePolygonSides(const QString& text);
// Custom size: trimmed, decimal digits only, 2 to 20000 each.
std::optional<std::pair<int64_t, int64_t>> parseCustomSize(const QString& width, const QString& height);

// A global hot key pressed while a capture window holds the keyboard reaches
// the capture view as an ordinary key. The forwarder compares it with every
// enabled global slot (key position and modifiers) and hands a match to
// `deliver` as a hot-key event of that slot; the release of a forwarded key is
// forwarded as well.
// A held key's repeats start nothing: neither those the toolkit marks as
// repeats nor those `repeatsAHeldKey` (the key's server code and the event's
// server time) tells apart, such as the repeats that reach a new capture
// window of a press the previous one was given.
using HotkeyEventDelivery = std::function<void(uint32_t signature, uint32_t hotkeyId, bool pressed)>;
using HeldKeyRepeatCheck = std::function<bool(uint32_t nativeKeycode, uint32_t time)>;
std::function<bool(const QKeyEvent&, bool)> makeCaptureHotkeyForwarder(const app::ShortcutSettingsStore& store,
                                                                       HotkeyEventDelivery deliver,
                                                                       HeldKeyRepeatCheck repeatsAHeldKey = nullptr);
// The slot whose shortcut is this key position and Carbon modifier mask; none without one.
std::optional<int> hotkeySlotForKey(const app::ShortcutSettingsStore& store, uint32_t macKeyCode,
                                    uint32_t carbonModifiers);

}  // namespace vex::capture
