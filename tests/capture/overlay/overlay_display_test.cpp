// Capture windows for real on Xvfb: the capture hot key (pressed through XTest)
// freezes the screen and opens a window that shows the frozen image and holds
// the keyboard grab; a drag selects; the hot key pressed again during the
// capture reaches the hot-key handler as an ordinary key; Esc closes
// everything and gives back the Esc monitor. A failed snapshot aborts the
// whole capture, and our own windows hide for the capture and come back after.
#include "annotation/stored_item.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/grab/screen_capture.h"
#include "platform/backend/display_backend.h"
#include "platform/input/global_hotkeys.h"
#include "platform/screen/screen_grab.h"
#include "platform/base/system_log.h"
#include "platform/windows/window_stacking.h"
#include "platform/x11/input/global_hotkeys_x11.h"
#include "support/memory_shortcut_store.h"
#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <string>
#include <vector>
#include "support/slowness.h"

namespace vex::capture {

namespace overlay_display_test {
namespace {

using test::waitUntil;

bool allMappedAndPainted() {
  const auto open = OverlayWindow::openWindows();
  if (open.empty()) return false;
  for (OverlayWindow* w : open) {
    if (!w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) return false;
    if (!w->overlayView() || w->overlayView()->snapshotPaintCount() == 0) return false;
  }
  return true;
}

bool xdotool(const QStringList& args) {
  return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Another X client trying to take the keyboard: refused while a capture window holds it.
bool keyboardGrabbedElsewhere() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return false;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* reply = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  free(reply);
  xcb_flush(c);
  xcb_disconnect(c);
  return grabbed;
}

class OverlayDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    ASSERT_TRUE(dir_.isValid());
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    setMemoryReliefScheduler([this] { ++memoryReliefs_; });
  }
  void TearDown() override {
    closeAllOverlayWindows();
    test::spinEventLoop(50);
    setScreenGrabberForCapture(nullptr);
    platform::setLogSink(nullptr);
    setCaptureHotkeyForwarder(nullptr);
  }

  QTemporaryDir dir_;
  int memoryReliefs_ = 0;
};

TEST_F(OverlayDisplayTest, HotKeyFreezesDragSelectsAndEscCloses) {
  test::X11KeyDriver driver;
  ASSERT_TRUE(driver.connected());
  // Something recognisable on screen: a red window at the top-left.
  QWidget marker(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  marker.setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, Qt::red);
  marker.setPalette(palette);
  marker.setGeometry(0, 0, 200, 200);
  marker.show();
  ASSERT_TRUE(waitUntil([&] { return marker.windowHandle() && marker.windowHandle()->isExposed(); }));
  test::spinEventLoop(100);

  int captures = 0;
  CaptureTriggerHooks hooks;
  hooks.captureClearEnabled = [] { return false; };  // keep the marker in the snapshot
  CaptureTriggers triggers(hooks, OverlayCollaborators{});

  app::MemoryShortcutStore store;
  auto hotkeys = platform::displayBackend().createGlobalHotkeys();
  const uint32_t captureId = app::hotkeyIdentifierForSlot(0);
  auto deliver = [&](uint32_t signature, uint32_t id, bool pressed) {
    if (signature == app::kHotkeySignature && id == captureId && pressed) {
      ++captures;
      triggers.triggerScreenshotWithMode(0);
    }
  };
  hotkeys->setEventHandler([&](platform::GlobalHotkeyId id, platform::GlobalHotkeyEventKind kind) {
    deliver(id.signature, id.id, kind == platform::GlobalHotkeyEventKind::Pressed);
  });
  platform::GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(app::hotkeySlotKeyCode(store, 0), app::hotkeySlotModifiers(store, 0),
                                    {app::kHotkeySignature, captureId}, &ref),
            platform::kHotkeyStatusOk);
  setCaptureHotkeyForwarder(makeCaptureHotkeyForwarder(store, deliver));

  const uint8_t super = driver.keycodeForKeysym(0xffeb), shift = driver.keycodeForKeysym(0xffe1);
  const uint8_t keyA = 30 + 8, escape = 1 + 8;
  driver.tap({super, shift, keyA});
  ASSERT_TRUE(waitUntil(allMappedAndPainted, 5000));
  EXPECT_EQ(captures, 1);
  const auto open = OverlayWindow::openWindows();
  ASSERT_EQ(open.size(), static_cast<size_t>(QGuiApplication::screens().size()));
  OverlayWindow* window = open.front();
  EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Visible));
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->geometry(), window->targetScreen()->geometry());
  // The frozen image is what was on screen: the red marker at the top-left.
  const QImage& frozen = window->desktopSnapshot();
  ASSERT_FALSE(frozen.isNull());
  EXPECT_EQ(frozen.size(), window->targetScreen()->geometry().size() * window->targetScreen()->devicePixelRatio());
  EXPECT_EQ(QColor(frozen.pixel(50, 50)), QColor(Qt::red));
  // The window shows it dimmed: the red at 60 %.
  const QImage shown = window->grab().toImage();
  const QColor dimmed = shown.pixelColor(50, 50);
  EXPECT_NEAR(dimmed.red(), 153, 3);
  EXPECT_EQ(dimmed.green(), 0);
  // The keyboard belongs to the capture.
  ASSERT_TRUE(waitUntil([&] { return window->isKeyCaptureWindow(); }));
  ASSERT_TRUE(waitUntil(keyboardGrabbedElsewhere, 2000));
  EXPECT_GE(escapeMonitorReferenceCount(), 1);

  // Drag out a selection with the real pointer.
  ASSERT_TRUE(xdotool({"mousemove", "100", "100", "mousedown", "1", "mousemove", "250", "200", "mousemove", "400", "300",
                       "mouseup", "1"}));
  const double height = window->overlayView()->height();
  ASSERT_TRUE(waitUntil([&] { return !window->overlayView()->state().selection.isDragging &&
                                     selectionIsUsable(window->state().selectedRect()); }));
  EXPECT_EQ(window->state().selectedRect(), QRectF(100, height - 300, 300, 200));
  // Moving it from inside keeps its size.
  ASSERT_TRUE(xdotool({"mousemove", "200", "200", "mousedown", "1", "mousemove", "230", "180", "mousemove", "250", "150",
                       "mouseup", "1"}));
  ASSERT_TRUE(waitUntil([&] { return window->state().selectedRect().x() == 150; }));
  EXPECT_EQ(window->state().selectedRect(), QRectF(150, height - 250, 300, 200));

  // The capture hot key again: an ordinary key for the grabbing window, handed to the handler.
  driver.tap({super, shift, keyA});
  ASSERT_TRUE(waitUntil([&] { return captures == 2; }));
  ASSERT_TRUE(waitUntil(allMappedAndPainted, 5000));
  EXPECT_FALSE(selectionIsUsable(OverlayWindow::openWindows().front()->state().selectedRect()));
  EXPECT_EQ(escapeMonitorReferenceCount(), static_cast<int64_t>(OverlayWindow::openWindows().size()));
  ASSERT_TRUE(waitUntil([] { return OverlayWindow::openWindows().front()->isKeyCaptureWindow(); }));

  // Esc closes everything and frees it.
  const int reliefsBefore = memoryReliefs_;
  driver.tap({escape});
  ASSERT_TRUE(waitUntil([] { return OverlayWindow::openWindows().empty(); }));
  EXPECT_FALSE(triggers.hasOpenCaptureWindows());
  EXPECT_EQ(escapeMonitorReferenceCount(), 0);
  EXPECT_FALSE(escapeMonitorInstalled());
  EXPECT_GT(memoryReliefs_, reliefsBefore);
  ASSERT_TRUE(waitUntil([] { return !keyboardGrabbedElsewhere(); }, 2000));
  hotkeys->unregisterHotkey(ref);
}

TEST_F(OverlayDisplayTest, FailedSnapshotAbortsTheWholeCapture) {
  platform::NullScreenGrabber nullGrabber;
  setScreenGrabberForCapture(&nullGrabber);
  std::vector<std::string> lines;
  platform::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  int beeps = 0, restores = 0, hides = 0;
  CaptureTriggerHooks hooks;
  hooks.beep = [&] { ++beeps; };
  hooks.restorePinsAfterCapture = [&] { ++restores; };
  hooks.hidePinsForCapture = [&] { ++hides; };
  CaptureTriggers triggers(hooks, OverlayCollaborators{});
  QWidget own;
  own.resize(100, 100);
  own.show();
  ASSERT_TRUE(waitUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));
  triggers.pending().hasInitialSelectionSize = true;
  triggers.pending().automationOutput = 2;
  EXPECT_FALSE(triggers.presentOverlaysWithMode(0));
  EXPECT_TRUE(OverlayWindow::openWindows().empty());
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(restores, 1);
  EXPECT_TRUE(own.isVisible());  // our own window came back
  EXPECT_EQ(escapeMonitorReferenceCount(), 0);
  bool logged = false;
  for (const auto& l : lines) logged = logged || l.find("截图启动失败：没有可用的显示器快照或遮罩窗口。") != std::string::npos;
  EXPECT_TRUE(logged);
  // The one-shot options are used up even by a failed start.
  EXPECT_FALSE(triggers.pending().hasInitialSelectionSize);
  EXPECT_EQ(triggers.pending().automationOutput, 0);
}

TEST_F(OverlayDisplayTest, OwnWindowsHideForTheCaptureAndComeBack) {
  int restores = 0;
  CaptureTriggerHooks hooks;
  hooks.restorePinsAfterCapture = [&] { ++restores; };
  CaptureTriggers triggers(hooks, OverlayCollaborators{});
  QWidget kept, closedMeanwhile;
  kept.resize(120, 80);
  closedMeanwhile.resize(120, 80);
  kept.show();
  closedMeanwhile.show();
  ASSERT_TRUE(waitUntil([&] { return kept.windowHandle()->isExposed() && closedMeanwhile.windowHandle()->isExposed(); }));
  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  EXPECT_FALSE(kept.isVisible());
  EXPECT_FALSE(closedMeanwhile.isVisible());
  // Every window was frozen before it showed: none of ours is in a snapshot.
  closedMeanwhile.close();
  closeAllOverlayWindows();
  EXPECT_EQ(restores, 1);
  EXPECT_TRUE(kept.isVisible());
  EXPECT_FALSE(closedMeanwhile.isVisible());
  EXPECT_FALSE(triggers.hasOpenCaptureWindows());
}

TEST_F(OverlayDisplayTest, HiddenWindowsComeBackInTheirOrderAndTheTrayIconStays) {
  CaptureTriggers triggers(CaptureTriggerHooks{}, OverlayCollaborators{});
  // Three overlapping windows of ours, bottom to top; the tray icon's widget
  // (embedded in the tray, named so by Qt) must never be hidden.
  auto makeWindow = [](QColor colour) {
    auto* w = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    w->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    return w;
  };
  std::unique_ptr<QWidget> bottom(makeWindow(Qt::red)), middle(makeWindow(Qt::green)), top(makeWindow(Qt::blue));
  std::unique_ptr<QWidget> trayIcon(makeWindow(Qt::yellow));
  trayIcon->setObjectName(QStringLiteral("QSystemTrayIconSys"));
  trayIcon->setGeometry(600, 0, 22, 22);
  bottom->setGeometry(0, 0, 300, 300);
  middle->setGeometry(50, 50, 300, 300);
  top->setGeometry(100, 100, 300, 300);
  // Shown in another order than they end up stacked.
  for (QWidget* w : {top.get(), trayIcon.get(), bottom.get(), middle.get()}) w->show();
  bottom->raise();
  middle->raise();
  top->raise();
  ASSERT_TRUE(waitUntil([&] { return top->windowHandle()->isExposed() && middle->windowHandle()->isExposed(); }));
  const std::vector<QWidget*> order{bottom.get(), middle.get(), top.get()};
  ASSERT_EQ(platform::WindowStacking::instance().serverBottomToTop({top.get(), bottom.get(), middle.get()}), order);

  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  EXPECT_FALSE(top->isVisible());
  EXPECT_TRUE(trayIcon->isVisible());
  closeAllOverlayWindows();
  ASSERT_TRUE(waitUntil([&] { return top->isVisible() && middle->isVisible() && bottom->isVisible(); }));
  test::spinEventLoop(50);
  EXPECT_EQ(platform::WindowStacking::instance().serverBottomToTop({middle.get(), top.get(), bottom.get()}), order);
  EXPECT_TRUE(trayIcon->isVisible());
}

// The first frame of a frozen capture without a selection is the screen
// dimmed all over, which the display server can show before the first paint;
// anything with a hole, no dimming or a live desktop needs the real paint.
TEST_F(OverlayDisplayTest, OnlyAFrozenCaptureWithoutSelectionStartsFromTheServerSideDim) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::gray);
  const struct {
    int64_t mode;
    bool selection;
    bool dimmed;
  } cases[] = {{kModeRect, false, true},       {kModeIrregular, false, true}, {kModeFixed, false, true},
               {kModeRect, true, false},       {kModeWhiteboard, false, false}, {kModeGif, false, false},
               {kModeDelay, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.selection ? " with a selection" : ""));
    OverlayWindow* window = OverlayWindow::create(screen, c.mode, OverlayCollaborators{}, picture);
    ASSERT_TRUE(window);
    if (c.selection) window->state().setSelectedRect(QRectF(100, 100, 300, 200));
    const auto dim = window->overlayView()->wholeScreenDimBeforeFirstPaint();
    ASSERT_EQ(dim.has_value(), c.dimmed);
    if (dim) { EXPECT_EQ(*dim, QColor::fromRgbF(0, 0, 0, 0.4)); }
    window->orderFront(true);
    if (c.dimmed) {
      ASSERT_TRUE(waitUntil([&] { return window->overlayView()->snapshotPaintCount() > 0; }, 15000));
      EXPECT_FALSE(window->overlayView()->wholeScreenDimBeforeFirstPaint()) << "painted: the paint shows it now";
    }
    closeAllOverlayWindows();
    test::spinEventLoop(20);
  }
}

TEST_F(OverlayDisplayTest, PopupMenusAndDialogsGetTheKeyboardAndTheCaptureTakesItBack) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::gray);
  OverlayWindow* window = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  ASSERT_TRUE(window);
  window->orderFront(true);
  ASSERT_TRUE(waitUntil([] { return keyboardGrabbedElsewhere(); }, 8000)) << "the capture holds no grab";

  QMenu menu;
  menu.addAction(QStringLiteral("one"));
  menu.addAction(QStringLiteral("two"));
  menu.popup(QPoint(200, 200));
  ASSERT_TRUE(menu.isVisible());
  // Open until the server shows it (or something else closed it: either way
  // the popup's grab is over once it has gone).
  waitUntil([&] { return !menu.isVisible() || (menu.windowHandle() && menu.windowHandle()->isExposed()); }, 8000);
  menu.close();
  EXPECT_TRUE(waitUntil([&] { return window->isKeyCaptureWindow() && keyboardGrabbedElsewhere(); }, 8000))
      << "the keyboard is not taken back after the menu";

  test::X11KeyDriver driver;
  ASSERT_TRUE(driver.connected());
  QDialog dialog;
  auto* field = new QLineEdit(&dialog);
  dialog.resize(200, 60);
  dialog.show();
  field->setFocus();
  ASSERT_TRUE(waitUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }, 8000));
  EXPECT_FALSE(window->isKeyCaptureWindow());
  // The dialog is the one typed into.
  dialog.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return dialog.isActiveWindow(); }, 8000));
  driver.tap({driver.keycodeForKeysym('k')});
  EXPECT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("k"); }, 8000));
  dialog.close();
  EXPECT_TRUE(waitUntil([&] { return window->isKeyCaptureWindow() && keyboardGrabbedElsewhere(); }, 8000))
      << "the keyboard is not taken back after the dialog";
}

TEST_F(OverlayDisplayTest, KeysTypedDuringACaptureReachAFieldInsideTheCaptureView) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::gray);
  OverlayWindow* window = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  ASSERT_TRUE(window);
  window->orderFront(true);
  ASSERT_TRUE(waitUntil([] { return keyboardGrabbedElsewhere(); }, 8000));
  auto* field = new QLineEdit(window->overlayView());
  field->setGeometry(100, 100, 200, 30);
  field->show();
  field->setFocus();
  ASSERT_EQ(window->focusWidget(), field);
  test::X11KeyDriver driver;
  ASSERT_TRUE(driver.connected());
  for (uint32_t keysym : {'v', 'e', 'x'}) driver.tap({driver.keycodeForKeysym(keysym)});
  EXPECT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("vex"); }, 8000)) << field->text().toStdString();
  // The view keeps the grab, and a key the field has no use for still
  // reaches the capture: Esc closes it.
  EXPECT_TRUE(window->isKeyCaptureWindow());
  driver.tap({driver.keycodeForKeysym(0xff1b)});
  EXPECT_TRUE(waitUntil([&] { return window->captureClosed(); }, 8000));
}

TEST_F(OverlayDisplayTest, EscapeMonitorLivesUntilTheLastWindowIsTornDown) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  OverlayWindow* first = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  OverlayWindow* second = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(escapeMonitorReferenceCount(), 2);
  first->closeCapture();
  first->closeCapture();  // a second close finds nothing left to free
  EXPECT_TRUE(first->desktopSnapshot().isNull());
  EXPECT_EQ(escapeMonitorReferenceCount(), 1);
  EXPECT_TRUE(escapeMonitorInstalled());
  second->overlayView()->teardownResources();
  second->overlayView()->teardownResources();
  EXPECT_EQ(escapeMonitorReferenceCount(), 0);
  EXPECT_FALSE(escapeMonitorInstalled());
  second->closeCapture();
  EXPECT_EQ(escapeMonitorReferenceCount(), 0);
}

TEST_F(OverlayDisplayTest, DiscardConfirmationDecidesTheReset) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::green);
  OverlayWindow* window = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  ASSERT_TRUE(window);
  window->orderFront(true);
  int asked = 0, answer = 1001;
  class Answer final : public OverlayAlert {
   public:
    explicit Answer(int response) : response_(response) {}
    int run() override {
      // The capture windows are hidden while an alert runs.
      for (OverlayWindow* w : OverlayWindow::openWindows())
        if (w->isVisible()) return -1;
      return response_;
    }
    int response_;
  };
  setOverlayAlertFactory([&](const QString& title, const QString&, const QStringList& buttons) {
    ++asked;
    EXPECT_EQ(title, QStringLiteral("丢弃标注"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("丢弃"), QStringLiteral("取消")}));
    return std::unique_ptr<OverlayAlert>(new Answer(answer));
  });
  OverlayView* view = window->overlayView();
  // Nothing to lose: no question.
  EXPECT_TRUE(view->confirmDiscardAnnotations());
  EXPECT_EQ(asked, 0);
  window->state().setSelectedRect(QRectF(10, 10, 200, 100));
  view->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{"tool", "arrow"}}));
  answer = 1001;  // "取消"
  view->resetToInitialCaptureState();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view->state().model.annotations.size(), 1);
  EXPECT_EQ(window->state().selectedRect(), QRectF(10, 10, 200, 100));
  EXPECT_TRUE(window->isVisible());  // shown again after the alert
  answer = 1000;  // "丢弃"
  view->resetToInitialCaptureState();
  EXPECT_TRUE(view->state().model.annotations.isEmpty());
  EXPECT_TRUE(view->state().model.undoHistory.isEmpty());
  EXPECT_FALSE(selectionIsUsable(window->state().selectedRect()));
  EXPECT_EQ(view->state().selection.activeHandle, -1);
  window->closeCapture();
}

// Keys reach us on two connections: an Esc typed in a window of ours just
// before the capture hot key can be read only after the hot key has opened a
// capture. Forced here by reading the hot key's connection first. The Esc was
// meant for the window that had the keyboard then: the new capture stays.
TEST_F(OverlayDisplayTest, EscTypedJustBeforeTheHotKeyLeavesTheCaptureItOpensOpen) {
  test::X11KeyDriver driver;
  ASSERT_TRUE(driver.connected());
  driver.setAutoRepeat(false);
  QWidget own;
  own.setGeometry(300, 300, 200, 120);
  own.show();
  own.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == own.windowHandle(); }, 15000));

  int captures = 0;
  CaptureTriggers triggers(CaptureTriggerHooks{}, OverlayCollaborators{});
  app::MemoryShortcutStore store;
  auto hotkeys = platform::X11GlobalHotkeys::open();
  ASSERT_TRUE(hotkeys);
  const uint32_t captureId = app::hotkeyIdentifierForSlot(0);
  hotkeys->setEventHandler([&](platform::GlobalHotkeyId id, platform::GlobalHotkeyEventKind kind) {
    if (id.id == captureId && kind == platform::GlobalHotkeyEventKind::Pressed) {
      ++captures;
      triggers.triggerScreenshotWithMode(0);
    }
  });
  platform::GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(app::hotkeySlotKeyCode(store, 0), app::hotkeySlotModifiers(store, 0),
                                    {app::kHotkeySignature, captureId}, &ref),
            platform::kHotkeyStatusOk);
  hotkeys->processPendingEvents();

  const uint8_t super = driver.keycodeForKeysym(0xffeb), shift = driver.keycodeForKeysym(0xffe1);
  const uint8_t keyA = 30 + 8, escape = 1 + 8;
  driver.tap({escape});
  driver.tap({super, shift, keyA});
  driver.sync();
  // The toolkit's loop does not run until the hot key has been handled.
  const auto deadline = std::chrono::steady_clock::now() + vex::test::scaledDeadline(std::chrono::seconds(15));
  while (captures == 0 && std::chrono::steady_clock::now() < deadline) {
    hotkeys->processPendingEvents();
    if (captures == 0) QThread::yieldCurrentThread();
  }
  ASSERT_EQ(captures, 1);
  ASSERT_TRUE(triggers.hasOpenCaptureWindows());

  // Now the toolkit reads the Esc; an observer that runs before the capture's
  // own key handling tells when it has.
  struct EscSeen final : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) seen = true;
      return false;
    }
  } observer;
  qApp->installEventFilter(&observer);
  ASSERT_TRUE(waitUntil([&] { return observer.seen && allMappedAndPainted(); }, 15000))
      << (observer.seen ? "the Esc typed before the hot key closed the new capture" : "the Esc never came");
  qApp->removeEventFilter(&observer);
  EXPECT_TRUE(triggers.hasOpenCaptureWindows());

  // An Esc typed now is the capture's.
  ASSERT_TRUE(waitUntil([] { return OverlayWindow::openWindows().front()->isKeyCaptureWindow(); }, 15000));
  driver.tap({escape});
  EXPECT_TRUE(waitUntil([&] { return !triggers.hasOpenCaptureWindows(); }, 15000));
  driver.setAutoRepeat(true);
  hotkeys->unregisterHotkey(ref);
}

}  // namespace
}  // namespace overlay_display_test

}  // namespace vex::capture
