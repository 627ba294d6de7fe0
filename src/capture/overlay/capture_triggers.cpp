#include "capture/overlay/capture_triggers.h"

#include "capture/grab/screen_capture.h"
#include "capture/overlay/state/overlay_view_state.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/selection_chrome.h"
#include "platform/backend/display_backend.h"
#include "platform/input/key_event_time.h"
#include "platform/input/key_mapping.h"
#include "platform/base/system_log.h"
#include "platform/screen/global_pixel_grab.h"
#include "platform/screen/window_list.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_state.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace vex::capture {

namespace {

// How long a capture waits for a window manager to take our hidden windows'
// frames off the screen before it grabs anyway.
constexpr int kFramesLeaveScreenWithinMs = 1500;
// A busy program may take a while to repaint what our hidden windows covered.
constexpr int kUncoveredRepaintWithinMs = 1000;

bool isCaptureWindow(QObject* object) { return qobject_cast<OverlayWindow*>(object) != nullptr; }

}  // namespace

CaptureTriggers::CaptureTriggers(CaptureTriggerHooks hooks, OverlayCollaborators seams, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), seams_(std::move(seams)) {}

CaptureTriggers::~CaptureTriggers() {
  if (closeObserverInstalled_ && qApp) qApp->removeEventFilter(this);
}

void CaptureTriggers::triggerScreenshotWithMode(int64_t mode) {
  if (presenting_) {
    // A hot key handled while a capture is being put up (its start lets the
    // event loop run): the next capture starts once this one stands, as it
    // does when the hot key is pressed over an open capture, instead of
    // inside this start, where the two would share the screen.
    const platform::KeyMoment moment = platform::HandledHotkeyTime::current();
    QMetaObject::invokeMethod(
        this,
        [this, mode, moment] {
          const platform::HandledHotkeyTime handling(moment);
          triggerScreenshotWithMode(mode);
        },
        Qt::QueuedConnection);
    return;
  }
  platform::logLine("触发截图！");
  const bool granted = !hooks_.hasScreenCapturePermission || hooks_.hasScreenCapturePermission();
  if (!granted) {
    if (hooks_.showPermissionWindow) hooks_.showPermissionWindow();
    platform::logLine("屏幕录制权限未授予；请在权限设置中点击“去开启”。");
    return;
  }
  // The accessibility bus is a desktop setting here, off on most desktops:
  // recognition then highlights windows only, and the settings window is not
  // pushed in front of every capture (launch offers it once).
  presentOverlaysWithMode(mode);
}

bool CaptureTriggers::hasOpenCaptureWindows() const {
  return std::any_of(overlayWindows_.begin(), overlayWindows_.end(),
                     [](const QPointer<OverlayWindow>& w) { return w && !w->captureClosed(); });
}

bool CaptureTriggers::presentOverlaysWithMode(int64_t mode) {
  presenting_ = true;
  const auto presented = qScopeGuard([this] { presenting_ = false; });
  setupOverlayCloseObserver();
  // A capture still open (the hot key pressed again to start over) covers
  // the screen: the windows under it draw there again before the new picture.
  std::vector<QPointer<QWidget>> closing;
  std::vector<QRect> vacatedByCaptures;
  for (const QPointer<OverlayWindow>& w : overlayWindows_) {
    if (!w || w->captureClosed() || !w->isVisible()) continue;
    closing.push_back(w.data());
    if (const auto pixels = platform::globalPixelRectFor(QRectF(w->frameGeometry()))) vacatedByCaptures.push_back(*pixels);
  }
  for (const QPointer<OverlayWindow>& w : std::vector<QPointer<OverlayWindow>>(overlayWindows_))
    if (w) w->closeCapture();
  overlayWindows_.clear();
  if (!vacatedByCaptures.empty()) waitUntilScreenUnderClosedCapturesRedraws(closing, vacatedByCaptures);
  prepareApplicationWindowsForCapture();
  noteCaptureOpenedAtKey(platform::HandledHotkeyTime::current());
  // From here on a key typed, and a press or drag made, is the capture's,
  // though its window shows only once every screen is frozen.
  platform::displayBackend().earlyKeys().begin();
  platform::displayBackend().earlyPointer().begin();

  const QPoint pointer = QCursor::pos();
  const QStringList titles = hooks_.shortcutTitles ? hooks_.shortcutTitles() : QStringList();
  const QStringList keys = hooks_.shortcutKeys ? hooks_.shortcutKeys() : QStringList();

  // A capture that opens on a whole dimmed screen shows it at once: the
  // display server freezes the screen and dims it before a pixel has been
  // copied out to us, and the capture windows come up over that picture.
  std::unique_ptr<platform::FrozenScreen> frozen;
  if (modeNeedsFrozenSnapshot(mode) && mode != kModeWhiteboard && !pending_.hasInitialSelectionSize)
    frozen = freezeScreenUnderCover(QColor::fromRgbF(0, 0, 0, kSelectionDimAlpha));

  // Every screen is frozen before any capture window shows, so no window of
  // ours is in another screen's snapshot.
  bool failed = false;
  bool initialGiven = false;
  std::vector<OverlayWindow*> created;
  for (QScreen* screen : QGuiApplication::screens()) {
    OverlayWindow* window = OverlayWindow::create(screen, mode, seams_);
    if (!window) {
      failed = true;
      break;
    }
    connect(window, &OverlayWindow::captureWindowWillClose, this, &CaptureTriggers::overlayWindowWillClose);
    // The initial selection goes to the first screen under the pointer only.
    const bool getsInitialSelection =
        !initialGiven && pending_.hasInitialSelectionSize && screen->geometry().contains(pointer);
    initialGiven = initialGiven || getsInitialSelection;
    window->setStartOptions(windowStartOptions(pending_, getsInitialSelection));
    window->state().initialShortcutDescriptions = titles;
    window->state().initialShortcutKeys = keys;
    if (frozen) window->showOverFrozenCover();
    created.push_back(window);
    overlayWindows_.push_back(window);
  }
  if (failed) {
    for (OverlayWindow* w : created) w->closeCapture();
    overlayWindows_.clear();
  }

  // Asked again: while the hot key was still down its own grab stood first.
  if (!failed && !created.empty()) platform::displayBackend().earlyKeys().begin();
  OverlayWindow* pointerWindow = nullptr;
  for (OverlayWindow* w : created) {
    if (failed) break;
    w->orderFront(true);
    w->applyInitialSelectionIfNeeded();
    if (!pointerWindow && w->targetScreen() && w->targetScreen()->geometry().contains(pointer)) pointerWindow = w;
  }
  if (!failed && pointerWindow) {
    // Keys go to the capture view under the pointer.
    pointerWindow->orderFront(true);
    pointerWindow->showInitialShortcutHud();
  }
  if (frozen) {
    // The cover goes once the capture windows stand over it on the server.
    platform::displayBackend().serverSideBlend().finishToolkitRequests();
    frozen.reset();
  }

  const bool opened = hasOpenCaptureWindows();
  if (!opened) {
    platform::displayBackend().earlyKeys().cancel();
    platform::displayBackend().earlyPointer().cancel();
    if (hooks_.restorePinsAfterCapture) hooks_.restorePinsAfterCapture();
    restoreApplicationWindowsAfterCapture();
    platform::logLine("截图启动失败：没有可用的显示器快照或遮罩窗口。");
    if (hooks_.beep) {
      hooks_.beep();
    } else {
      QApplication::beep();
    }
  }
  if (hooks_.scheduleMemoryRelief) hooks_.scheduleMemoryRelief();
  resetOneShotCaptureOptions(pending_);
  return opened;
}

void CaptureTriggers::startCaptureFromMenu(int64_t mode) {
  pending_.fixedPolygonSides = 4;
  clearInitialSelection(pending_);
  triggerScreenshotWithMode(mode);
}

void CaptureTriggers::startIrregularCaptureFromMenu(int64_t irregularMode) {
  pending_.irregularMode = irregularMode;
  startCaptureFromMenu(1);
}

void CaptureTriggers::startFixedShapeCaptureFromMenu(int64_t sides) {
  clearInitialSelection(pending_);
  pending_.fixedPolygonSides = sides;
  triggerScreenshotWithMode(4);
}

void CaptureTriggers::toggleDesktopTool(int kind) {
  if (kind == 0) {
    bool closedAny = false;
    for (const QPointer<OverlayWindow>& w : std::vector<QPointer<OverlayWindow>>(overlayWindows_)) {
      if (w && !w->captureClosed() && w->state().shape.currentMode == 6) {
        w->closeCapture();
        closedAny = true;
      }
    }
    if (closedAny) return;
    if (hooks_.closeAllDesktopTools) hooks_.closeAllDesktopTools();
    triggerScreenshotWithMode(6);
    return;
  }
  if (hooks_.toggleDesktopTool) hooks_.toggleDesktopTool(kind);
}

void CaptureTriggers::prepareApplicationWindowsForCapture() {
  if (hooks_.closeTrayMenu && hooks_.closeTrayMenu()) {
    // Gone from the screen before anything grabs it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  closedWindows_.clear();
  if (hooks_.captureClearEnabled && !hooks_.captureClearEnabled()) return;
  if (hooks_.hidePinsForCapture) hooks_.hidePinsForCapture();
  std::vector<QWidget*> visible;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The tray icon lives inside the tray's own window: hiding it takes it out
    // of the tray for good, and it is never part of the screen image anyway.
    if (!w->isVisible() || isCaptureWindow(w) || platform::isSystemTrayIconWindow(w)) continue;
    visible.push_back(w);
  }
  // Kept bottom to top, so that the reshow puts them back as they stood.
  std::vector<QPointer<QWidget>> hidden;
  for (QWidget* w : platform::WindowStacking::instance().serverBottomToTop(visible)) hidden.push_back(w);
  for (QWidget* w : visible)
    if (std::find(hidden.begin(), hidden.end(), w) == hidden.end()) hidden.insert(hidden.begin(), w);
  // Where they stand: the windows they uncover repaint there before the grab.
  std::vector<QRect> vacated;
  for (const QPointer<QWidget>& w : hidden)
    if (const auto pixels = platform::globalPixelRectFor(QRectF(w->frameGeometry()))) vacated.push_back(*pixels);
  for (const QPointer<QWidget>& w : hidden) {
    // A window manager forgets a hidden window's state (kept above, full
    // screen, off the taskbar): it comes back with the state it had.
    platform::WindowStateKeeper::instance().restoreStatesOnNextShow(w);
    w->hide();
  }
  captureClearHiddenWindows_ = hidden;
  if (!hidden.empty()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Off the screen before the grab: the pins hidden by their store and the
  // windows hidden here are unmapped at once, but a window manager takes their
  // frames down only once it has seen that (a busy one may take a moment; one
  // that hangs is not waited for long).
  std::vector<QWidget*> offScreen;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->isVisible() && w->internalWinId() && !isCaptureWindow(w) && !platform::isSystemTrayIconWindow(w))
      offScreen.push_back(w);
  platform::displayBackend().waitUntilWindowsLeaveScreen(offScreen, kFramesLeaveScreenWithinMs);
  if (!vacated.empty()) {
    // Where they stood over the root's background, it shows again at once;
    // over a window of another program, once that program has drawn.
    std::vector<QRect> others;
    const int64_t ownPid = QCoreApplication::applicationPid();
    for (const platform::WindowListEntry& e : platform::displayBackend().onScreenWindows().value_or(
             std::vector<platform::WindowListEntry>{}))
      if (e.processIdentifier != ownPid && e.width > 0 && e.height > 0)
        others.emplace_back(e.x, e.y, e.width, e.height);
    waitUntilUncoveredWindowsRepaint(uncoveredWindowParts(vacated, others), kUncoveredRepaintWithinMs);
  }
  if (!hidden.empty() && platform::displayBackend().pinWindowControl().compositorRunning()) {
    // And dropped from a compositor's next frame (without one, the server
    // shows the change at once).
    QThread::msleep(16);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void CaptureTriggers::waitUntilScreenUnderClosedCapturesRedraws(const std::vector<QPointer<QWidget>>& closed,
                                                                const std::vector<QRect>& vacated) {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Taken after the events ran, which may have deleted some of them.
  std::vector<QWidget*> gone;
  for (const QPointer<QWidget>& w : closed)
    if (w) gone.push_back(w.data());
  platform::displayBackend().waitUntilWindowsLeaveScreen(gone, kFramesLeaveScreenWithinMs);
  // Front to back: our own windows still shown first (the tray icon, which
  // stands inside the tray's window and which only this process draws), then
  // the other programs' windows.
  std::vector<QRect> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || isCaptureWindow(w)) continue;
    if (const auto pixels = platform::globalPixelRectFor(QRectF(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))))
      windows.push_back(*pixels);
  }
  const int64_t ownPid = QCoreApplication::applicationPid();
  for (const platform::WindowListEntry& e :
       platform::displayBackend().onScreenWindows().value_or(std::vector<platform::WindowListEntry>{}))
    if (e.processIdentifier != ownPid && e.width > 0 && e.height > 0) windows.emplace_back(e.x, e.y, e.width, e.height);
  waitUntilUncoveredWindowsRepaint(uncoveredWindowParts(vacated, windows), kUncoveredRepaintWithinMs,
                                   /*drawOwnWindows=*/true);
}

void CaptureTriggers::restoreApplicationWindowsAfterCapture() {
  auto hidden = std::move(captureClearHiddenWindows_);
  captureClearHiddenWindows_.reset();
  if (hidden) {
    for (const QPointer<QWidget>& kept : *hidden) {
      QWidget* w = kept.data();
      if (!w) continue;
      const bool closed = std::any_of(closedWindows_.begin(), closedWindows_.end(),
                                      [w](const QPointer<QWidget>& c) { return c.data() == w; });
      if (closed) continue;
      w->show();
      w->raise();
    }
  }
  closedWindows_.clear();
}

void CaptureTriggers::setupOverlayCloseObserver() {
  if (closeObserverInstalled_ || !qApp) return;
  closeObserverInstalled_ = true;
  qApp->installEventFilter(this);
}

bool CaptureTriggers::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->isWindow() && !isCaptureWindow(widget)) closedWindows_.push_back(widget);
  }
  return false;
}

void CaptureTriggers::overlayWindowWillClose(OverlayWindow* window) {
  const auto before = overlayWindows_.size();
  overlayWindows_.erase(std::remove_if(overlayWindows_.begin(), overlayWindows_.end(),
                                       [window](const QPointer<OverlayWindow>& w) { return !w || w == window; }),
                        overlayWindows_.end());
  if (before == 0 || !overlayWindows_.empty()) return;
  if (hooks_.restorePinsAfterCapture) hooks_.restorePinsAfterCapture();
  restoreApplicationWindowsAfterCapture();
  if (hooks_.showPendingAutomationOcrText) hooks_.showPendingAutomationOcrText();
}

std::optional<int64_t> parsePolygonSides(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  if (!ok || value < 3 || value > 64) return std::nullopt;
  return value;
}

std::optional<std::pair<int64_t, int64_t>> parseCustomSize(const QString& width, const QString& height) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  auto parse = [](const QString& text) -> std::optional<int64_t> {
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch() || t.size() > 9) return std::nullopt;
    const int64_t v = t.toLongLong();
    if (v < 2 || v > 20000) return std::nullopt;
    return v;
  };
  const auto w = parse(width);
  const auto h = parse(height);
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

std::optional<int> hotkeySlotForKey(const app::ShortcutSettingsStore& store, uint32_t macKeyCode,
                                    uint32_t carbonModifiers) {
  const uint32_t wanted = carbonModifiers & platform::kCarbonShortcutModifiers;
  for (int slot = 0; slot < app::kHotkeySlotCount; ++slot) {
    if (!app::hotkeySlotEnabled(store, slot)) continue;
    if (app::hotkeySlotKeyCode(store, slot) != macKeyCode) continue;
    if ((app::hotkeySlotModifiers(store, slot) & platform::kCarbonShortcutModifiers) != wanted) continue;
    return slot;
  }
  return std::nullopt;
}

std::function<bool(const QKeyEvent&, bool)> makeCaptureHotkeyForwarder(const app::ShortcutSettingsStore& store,
                                                                       HotkeyEventDelivery deliver,
                                                                       HeldKeyRepeatCheck repeatsAHeldKey) {
  auto heldKey = std::make_shared<std::optional<std::pair<uint16_t, int>>>();
  return [&store, deliver = std::move(deliver), repeatsAHeldKey = std::move(repeatsAHeldKey),
          heldKey](const QKeyEvent& event, bool pressed) {
    const auto mac = platform::macKeyCodeForKeyEvent(event);
    if (!mac || !deliver) return false;
    if (!pressed) {
      // The release carries whatever modifiers are still down: match the key held.
      if (!*heldKey || (*heldKey)->first != *mac) return false;
      const int slot = (*heldKey)->second;
      heldKey->reset();
      deliver(app::kHotkeySignature, app::hotkeyIdentifierForSlot(slot), false);
      return true;
    }
    const auto slot = hotkeySlotForKey(store, *mac, platform::carbonModifiersForQt(event.modifiers()));
    if (!slot) return false;
    // A held key repeats its press: the hot key fires once per real press.
    // The toolkit tells a repeat by the press before it in the same window;
    // the first repeats a new capture window gets of a press the previous one
    // had look new to it, and only the server's record tells them apart.
    if (event.isAutoRepeat()) return true;
    if (repeatsAHeldKey && repeatsAHeldKey(event.nativeScanCode(), static_cast<uint32_t>(event.timestamp())))
      return true;
    *heldKey = std::make_pair(*mac, *slot);
    deliver(app::kHotkeySignature, app::hotkeyIdentifierForSlot(*slot), true);
    return true;
  };
}

}  // namespace vex::capture

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_capture_triggers.cpp"
