#pragma once
// The capture window of one screen: frameless, above every other window,
// covering its screen, showing the frozen desktop dimmed around the selection.
// It holds the capture's mode and selection (OverlayWindowState), the frozen
// snapshot and the mode indicator; its content is the OverlayView. While the
// capture is open, the key capture window holds the keyboard grab (only one
// window can), so every key reaches its view; a global hot-key combination
// pressed meanwhile arrives as an ordinary key and is handed to the hot-key
// forwarder.

#include "capture/output/capture_artifact.h"
#include "capture/overlay/capture_parts.h"
#include "capture/overlay/state/overlay_view_state.h"
#include "platform/input/key_event_time.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QScreen;

namespace vex::app {
class ShortcutSettingsStore;
}

namespace vex::capture {

class ModeIndicatorWindow;
class OverlayView;
class PinEditingHost;

class OverlayWindow final : public QWidget {
  Q_OBJECT

 public:
  // The window of one screen, or nullptr (logged) when a mode that needs a
  // frozen snapshot cannot get one. A null prepared image grabs the screen now.
  // The capture calls `seams` from its start to its end.
  static OverlayWindow* create(QScreen* screen, int64_t mode, OverlayCollaborators seams,
                               const QImage& preparedSnapshot = QImage());
  ~OverlayWindow() override;

  OverlayWindowState& state() { return state_; }
  const OverlayWindowState& state() const { return state_; }
  OverlayView* overlayView() const { return view_; }
  // The capture this window shows, none once it closed.
  Capture* capture() const { return capture_.get(); }
  QScreen* targetScreen() const { return screen_; }
  // The screen's frame in global screen points (y up from the primary screen's bottom).
  QRectF frameInScreenPoints() const { return frameInScreenPoints_; }

  const QImage& desktopSnapshot() const { return snapshot_; }
  void setDesktopSnapshot(const QImage& image);

  // Setters with their corner-radii reset (and the view's corner wheel state).
  void setCurrentMode(int64_t mode);
  void setIrregularMode(int64_t mode);
  void setFixedPolygonSides(int64_t sides);
  void setAutomationHorizontalLongCapture(bool horizontal);
  // Takes a start's options over whole, through the setters above.
  void setStartOptions(const CaptureStartOptions& options);
  void resetCornerRadiiForCurrentMode();
  void transitionDelayedCaptureToFrozenRectMode();

  void applyInitialSelectionIfNeeded();
  bool handleClipboardPinShortcutForCompletedSelection();
  // The frozen pixels of a global rectangle (screen points), or a null image.
  QImage copyFrozenImageForScreenRect(const QRectF& screenRect) const;
  void refreshSelectionDisplay();
  void showInitialShortcutHud();
  void showIrregularModeIndicator();
  // The keyboard map of the capture (the view passes every key but Esc):
  // the in-app shortcuts, Delete, the copy key, X, and moving or resizing the
  // selection by keyboard. False leaves the key to the standard handling.
  bool keyDown(const QKeyEvent& event);
  ModeIndicatorWindow* modeIndicator();  // created on first use
  ModeIndicatorWindow* existingModeIndicator() const;  // none when never shown

  // The live region of a running timed, GIF or scrolling capture (global
  // screen points): it is cut out of the window's bounding and input shapes,
  // so the desktop shows there and takes the pointer, and the keyboard grab is
  // let go so that the applications below get their keys. Clearing it gives
  // back the full window and, for a window still shown, the keyboard.
  void setLiveRegion(const QRectF& screenRect);
  void clearLiveRegion();
  bool liveRegionActive() const { return liveRegionActive_; }
  // The live region in the window's native pixels (y down), rounded outwards.
  QRect liveRegionWindowPixels(const QRectF& screenRect) const;

  // Shows the window above everything; as the key window it takes the keyboard grab.
  void orderFront(bool makeKey);
  // The next show maps the window over a frozen, already dimmed cover of the
  // screen (freezeScreenUnderCover), which it goes on showing until its first
  // paint: no dimming of its own then.
  void showOverFrozenCover() { overFrozenCover_ = true; }
  bool isKeyCaptureWindow() const;
  // Ends the window: toolbar, panel, indicator, the view's resources, the
  // snapshot and the path; harmless when repeated.
  void closeCapture();
  bool captureClosed() const { return closed_; }

  // Opens one capture window that edits the given image, on the screen that
  // holds the rectangle's origin (global screen points; else the primary
  // screen). Every capture window open before is closed.
  static bool presentDesktopImage(const QImage& image, const QRectF& screenRect, const OverlayCollaborators& seams);
  // Edits a pinned capture again inside its pin (the view is shown by the pin;
  // this window is never shown). Every capture window open before is closed.
  static bool presentEditableArtifact(const VexmoraCaptureArtifact::Pointer& artifact, const QRectF& screenRect,
                                      PinEditingHost* originatingPin, const OverlayCollaborators& seams);
  bool beginDesktopImageEditingWithImage(const QImage& image, const QRectF& screenRect);
  bool debugBeginLongImageEditingWithImage(const QImage& image, const QRectF& screenRect, bool horizontal);
  // The view while it is hosted in a pin.
  OverlayView* attachedEditingView() const;
  // Moves and resizes the window (and its view) onto a rectangle in global screen points.
  void setFrameInScreenPoints(const QRectF& screenRect);

  // Every capture window not yet closed, in creation order.
  static std::vector<OverlayWindow*> openWindows();

 signals:
  void captureWindowWillClose(vex::capture::OverlayWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes the keyboard for the view unless a window of ours that needs it shows.
  void takeKeyboardForView();
  OverlayWindow(QScreen* screen, const QRectF& frameInScreenPoints);
  // A closed window taken up again for a new capture on the same screen.
  void prepareForReuse(const QRectF& frameInScreenPoints);
  // Parks a closed window for the next capture; false when it is to be deleted.
  bool keepAsSpare();
  void applyLiveRegionShape();

  OverlayWindowState state_;
  QImage snapshot_;
  QPointer<QScreen> screen_;
  QRectF frameInScreenPoints_;
  OverlayView* view_ = nullptr;
  std::unique_ptr<Capture> capture_;
  QPointer<ModeIndicatorWindow> modeIndicator_;
  QPointer<OverlayView> attachedEditingView_;
  bool closed_ = false;
  bool liveRegionActive_ = false;
  bool overFrozenCover_ = false;
  QRectF liveRegion_;
};

// Closed capture windows are kept hidden for a few seconds (one per screen) so
// that the next capture on that screen paints into an existing backing store.
// Nothing of the closed capture stays with them. The memory relief frees them;
// so does this call.
void releaseSpareCaptureWindows();
size_t spareCaptureWindowCount();

// Every capture-wide function of the overlay.
void closeAllOverlayWindows();
void reshowOverlayWindowsAfterCapture();
// Hides the capture windows (for a grab or an alert); the reshow brings them back.
void hideOverlayWindows();
OverlayView* activeOverlayView();

// A modal alert over the capture: the capture windows are hidden while it runs.
// Answers the alert's response (1000 for its first button), 1001 without one.
class OverlayAlert {
 public:
  virtual ~OverlayAlert() = default;
  virtual int run() = 0;
};
int runOverlayAlert(OverlayAlert* alert);
// Every alert of a capture is made here (title, informative text, buttons in
// order); tests replace the factory to answer without a person.
using OverlayAlertFactory =
    std::function<std::unique_ptr<OverlayAlert>(const QString& title, const QString& text, const QStringList& buttons)>;
void setOverlayAlertFactory(OverlayAlertFactory factory);
std::unique_ptr<OverlayAlert> makeOverlayAlert(const QString& title, const QString& text, const QStringList& buttons);
// Asks whether the unsaved annotations go (1000: discard).
int runDiscardAnnotationsAlert();

// A key that reaches a capture view first goes here: true when it was a global
// hot key (handled; the view ignores it). Installed by the shell's hot-key code.
using CaptureHotkeyForwarder = std::function<bool(const QKeyEvent& event, bool pressed)>;
void setCaptureHotkeyForwarder(CaptureHotkeyForwarder forwarder);
bool forwardCaptureHotkey(const QKeyEvent& event, bool pressed);

// Where the capture windows read the in-app shortcut slots (the
// application's user defaults); without a store the slots' defaults apply.
void setCaptureShortcutStore(const app::ShortcutSettingsStore* store);
// The in-app shortcut slot the key is (0 undo, 1 redo, 3 save, 4 copy), -1 for
// none. Delete (slot 2) is not looked at here.
int captureShortcutSlotForKey(const QKeyEvent& event);

// Hands the capture's keyboard grab to our dialogs, alerts and popup menus
// while they show and takes it back after them (installed once, by the first
// capture window).
void installCaptureKeyboardHandover();
// True while one of our dialogs, alerts or popup menus has the keyboard.
bool keyboardHandedOver();

// The application-wide Esc monitor: one reference per capture window.
void takeEscapeMonitorReference();
void releaseEscapeMonitorReference();
int64_t escapeMonitorReferenceCount();
bool escapeMonitorInstalled();

// A capture opened by a hot key notes the key's server time; a key typed
// before it (an Esc meant for the window that had the keyboard, read only
// after the hot key's own connection) is not the new capture's.
void noteCaptureOpenedAtKey(platform::KeyMoment moment);
bool keyTypedBeforeCaptureOpened(const QKeyEvent& event);

// Memory relief after a large window closed (free heap returned to the system
// 0.75 s, 2.5 s and 6 s later). Replaceable for tests.
void setMemoryReliefScheduler(std::function<void()> scheduler);
void scheduleOverlayMemoryRelief();

}  // namespace vex::capture
