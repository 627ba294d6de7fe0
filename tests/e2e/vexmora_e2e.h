#pragma once
// The end-to-end harness: the real `vexmora` process on a private Xvfb and
// D-Bus session (scripts/with-display), started as a new user starts it the
// first time: HOME and the XDG folders in an empty temporary folder with
// nothing written beforehand, the accessibility bus off, the UI language from
// the locale. The first launch therefore opens the settings window (its
// permission rows) and `startResident()` waits until it shows. A test that
// needs something else (a stored setting, the accessibility bus on) sets it
// itself and says why. No update check leaves the machine: HTTPS goes to a
// proxy on a closed local port (loopback excepted), so nothing is stored.
// Every resident the harness started ends with SIGTERM and must exit 0 within
// its time, and every second `vexmora` of a command line must have ended by
// itself; either failing fails the test.
//
// Every e2e test derives its fixture from `VexmoraE2eTest` and runs once per
// window manager:
//
//   INSTANTIATE_TEST_SUITE_P(WindowManagers, MyTest, kAllWindowManagers, windowManagerName);
//
// Every deadline below is a quiet machine's: each test measures how slow the
// machine is as it starts (support/slowness.h, logged as "test slowness") and
// every wait for the program's work waits that many times longer, so that a
// busy machine makes a run slower, not red. A grace period that proves an
// absence is no deadline: `happensWithin` watches for a fixed time.
//
// Helpers (all waits poll a condition with a generous deadline, never sleep):
// - the screen: `screen()` is an X client of the test's own; `setPatternBackground()`
//   puts a known picture (`patternColor(x, y)`) on the root window,
//   `showPicture(image)` any other; `screen().grabScreen(rect)` /
//   `screen().pixelAt(p)` read the screen as shown; `fractionShown(rect,
//   predicate)` counts pixels that satisfy a test (`shownDimmed`,
//   `isDarkPanelPixel`), `pictureShownUndimmed(rect)` compares with the pattern,
//   `shownUndimmed(block)` with the picture given to `showPicture`.
// - our windows: `residentWindows()` lists the resident's viewable windows at
//   any depth in root coordinates; `waitForResidentWindow(predicate)` finds one
//   by its geometry (`captureWindows()`, `toolbarWindow()`, `colorHudWindow()`,
//   `trayIconWindow()`, `settingsWindowShown()` are the common ones);
//   `windowNamed(pattern)` finds a visible window of the resident by its title;
//   `screen().keyboardGrabbedByAnotherClient()` tells whether a capture holds
//   the keyboard.
// - input: `keys()` taps keys through XTest (`typeText` types plain ASCII),
//   `screen().click(point)`, `drag(rect)`; `openCapture()` presses the capture
//   hot key once the resident holds it and waits for the capture it starts,
//   never one still closing (`tapHotKey` for any hot key, `tapHeldHotKey` for
//   raw keycodes); `waitUntilCaptureEnded()` waits until the resident has no
//   capture window, shown or hidden, where no capture window shown is no end
//   (after a save dialog, a save or a recording);
//   `dragSelection(rect)` opens a capture and selects; `clickToolbarAction("copy")`
//   clicks a toolbar button, once the toolbar is drawn, where the toolbar's own
//   layout code puts it on screen at the resident's scale (QT_SCALE_FACTOR).
// - a capture's start: `CoverWatch` sees the frozen screen's cover the moment
//   it maps (before any capture window), or a window of ours the moment the
//   start hides it; `pauseResident()` holds the program there as a machine
//   too busy to run it would.
// - the clipboard as another X client reads it: `readClipboard(type)`,
//   `copiedImage()` for a copied picture;
//   `putTextOnTheClipboard(text)` makes another client own it (`putOnTheClipboard`
//   with a type).
// - the tray: `startTray()` starts an XEmbed tray (trayer) before the resident;
//   `openSettingsFromTray()` chooses "设置..." in the icon's menu.
// - what a test sets itself: `writeDefaults(entries)`, `enableAccessibility()`.
// - a command line: `startCommandLine(arguments)` starts a second `vexmora`.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/x11_test_client.h"
#include "support/busy_loops.h"
#include "support/slowness.h"
#include "support/x11_key_driver.h"

namespace vex::test {

enum class WindowManager { None, Openbox };
inline const auto kAllWindowManagers = ::testing::Values(WindowManager::None, WindowManager::Openbox);
std::string windowManagerName(const ::testing::TestParamInfo<WindowManager>& info);

// The screen's picture: 48-pixel cells of distinct colours with a small ramp
// inside each, so that a shift by one pixel, a flip or a scaled copy shows.
QRgb patternColor(int x, int y);
// The capture window shows the frozen screen at 60 % outside the selection.
bool shownDimmed(QRgb shown, QRgb original);
// The dark, nearly opaque panels of the toolbar, HUDs and guides.
bool isDarkPanelPixel(QRgb shown);

// A picture that compresses badly, so that a large capture of it takes a
// while to encode and write.
QImage noisePicture(QSize size);
// The "key=value" lines of a file (a history entry's meta file).
QMap<QString, QString> readKeyValues(const QString& path);

// The settings window's tabs inside its content area: the tabs of a row share
// its width evenly (the window's width less 8 px each side) from (8, 8);
// pages start 36 px down, sub-pages 28 px further.
inline QPoint settingsTabCentre(int index, int windowWidth = 500, int count = 6) {
  const int tab = (windowWidth - 16) / count;
  return QPoint(8 + tab * index + tab / 2, 8 + 14);
}
inline QPoint settingsSubTabCentre(int index, int count = 3, int windowWidth = 500) {
  const int tab = (windowWidth - 16) / count;
  return QPoint(8 + tab * index + tab / 2, 36 + 14);
}
inline constexpr QPoint kSettingsPageOrigin(8, 36);
inline constexpr QPoint kSettingsSubPageOrigin(8, 64);

struct Difference {
  int count = 0;
  std::string first;
};
// Pixels of `image` that differ from the picture placed at `origin`.
Difference compareWithPattern(const QImage& image, QPoint origin);

// A live capture's panel: its designed height and at least its designed width
// (a text item widens it where its title needs more room, never by much).
inline bool isCapturePanel(QSize shown, QSize designed) {
  return shown.height() == designed.height() && shown.width() >= designed.width() &&
         shown.width() <= designed.width() + 120;
}

// Every core kept busy for as long as it lives, as other programs would:
// `loopsPerCore` spinning threads for each core this test may run on
// (`coresWeMayRunOn`), so that a test pinned to two cores spins its loops
// there, not on every core of the machine. One a core halves what the test's
// programs get; kHeavyLoadLoopsPerCore leaves them an eighth, the seven to
// eight times normal slowness of a full `make test` on two busy cores.
inline constexpr unsigned kHeavyLoadLoopsPerCore = 7;
class EveryCoreBusy : public BusyLoops {
 public:
  explicit EveryCoreBusy(unsigned loopsPerCore = 1) : BusyLoops(coresWeMayRunOn() * std::max(1u, loopsPerCore)) {}
};

// The frozen screen's cover, seen the moment the server maps it: the first
// full-screen window a process maps without a window manager's say (a capture
// puts it up at once; its windows come a while later). A client of its own
// that listens to the root window's children.
class CoverWatch {
 public:
  CoverWatch();
  ~CoverWatch();
  CoverWatch(const CoverWatch&) = delete;
  CoverWatch& operator=(const CoverWatch&) = delete;

  // Windows made and mapped so far are not the next capture's.
  void forgetEarlierMaps();
  // Calls `shown` the moment such a window, made since, maps: what the server
  // told of it as it was made (on the root, screen-sized, unmanaged) is all
  // that is looked at then, so that a test too busy to run soon acts no later
  // still. Whose it is is asked after: another process's goes to `notOurs`
  // (undoing what `shown` did) and the wait goes on. False when none of
  // `pid` maps within the time.
  bool waitForCover(int64_t pid, int milliseconds, const std::function<void()>& shown,
                    const std::function<void()>& notOurs);
  // Whether the server still knows the window.
  bool exists(uint32_t window);
  // Starts watching `window` (a window of ours that a capture hides as it
  // starts); its unmaps reported before this call do not count.
  void watchUnmap(uint32_t window);
  // Calls `unmapped` the moment the server unmaps the watched `window`,
  // waiting on the connection itself, so the call comes as soon as the server
  // reports it; false when it stays mapped within the time.
  bool waitForUnmap(uint32_t window, int milliseconds, const std::function<void()>& unmapped);

 private:
  // Whether the server reports an event that `matches` (an xcb event) within the time.
  bool waitForEvent(int milliseconds, const std::function<bool(const void* event)>& matches);
  bool ownedBy(uint32_t window, int64_t pid);

  xcb_connection_t* c_;
  uint32_t root_ = 0;
  QSize screenSize_;
  uint32_t pidAtom_ = 0;
  std::vector<uint32_t> made_;  // screen-sized unmanaged windows made since forgetEarlierMaps
};

// A capture's start, told apart from a capture that is still closing: every
// capture the capture hot key starts puts up the frozen screen's cover, a
// window made for that start alone, before its own windows show; a closing
// capture (shown again for a moment after its save dialog, or still standing
// when the hot key comes) makes none, and its windows may be those the next
// capture uses again. A client of its own that listens to the root window's
// children from its construction on: construct it before the hot key.
class CaptureStartWatch {
 public:
  CaptureStartWatch();
  ~CaptureStartWatch();
  CaptureStartWatch(const CaptureStartWatch&) = delete;
  CaptureStartWatch& operator=(const CaptureStartWatch&) = delete;

  // Whether a screen-sized, unmanaged window of `pid` made since the watch
  // began has mapped (from what the server has reported so far; a cover gone
  // again by the time it is looked at counts). Once it has, every capture
  // window the server shows is the new capture's: the closing one was taken
  // down before the cover went.
  bool started(int64_t pid);

 private:
  xcb_connection_t* c_;
  uint32_t root_ = 0;
  QSize screenSize_;
  uint32_t pidAtom_ = 0;
  std::vector<uint32_t> made_;
  bool started_ = false;
};

// Taps a global hot key once, as a person does once the program runs: waits
// up to 30 s until another client holds the combination (modifier keys, then
// the key), taps it, and waits up to `milliseconds` for done(). A tap made
// before the grab would reach whatever window has the keyboard.
bool tapHeldHotKey(X11TestClient& screen, X11KeyDriver& keys, const std::vector<uint8_t>& keycodes,
                   const std::function<bool()>& done, int milliseconds = 15000);

class VexmoraE2eTest : public ::testing::TestWithParam<WindowManager> {
 protected:
  // The harness starts the build tree's vexmora, or the program at `program`
  // (an installed copy), wherever it starts vexmora. VEX_E2E_VEXMORA_BINARY in
  // the environment names another build to start in place of the build tree's
  // (one built with AddressSanitizer, say), for a run by hand.
  VexmoraE2eTest();
  explicit VexmoraE2eTest(QString program);

  void SetUp() override;
  void TearDown() override;

  X11TestClient& screen() { return screen_; }
  X11KeyDriver& keys() { return keys_; }
  QRect screenRect() { return QRect(QPoint(0, 0), screen_.screenSize()); }
  QString homePath() const { return home_.path(); }
  const QProcessEnvironment& environment() const { return env_; }
  // An environment variable for the programs the test starts from now on.
  void setResidentEnvironment(const QString& name, const QString& value) { env_.insert(name, value); }

  bool underWindowManager() const { return GetParam() == WindowManager::Openbox; }
  // A window manager slow to answer: stopped until resumed (resumed at the
  // latest as the test ends).
  void pauseWindowManager();
  void resumeWindowManager();
  // The resident stopped as a machine too busy to run it does (SIGSTOP), until
  // resumed (resumed at the latest as the test ends).
  void pauseResident();
  void resumeResident();
  // Under a window manager, waits until it takes new windows on: it owns its
  // selection a while before that, and a window mapped in between is never shown.
  void waitUntilWindowsAreTakenOn();
  // Under a window manager, waits until it has handled everything the server
  // sent it before this call (the input played through `screen()` so far
  // too): it answers a request of the test's own, which it reads after them.
  // The focus it gives on a press shows before it lets the window have the
  // press; its answer shows after.
  void waitUntilWindowManagerCaughtUp();

  void setPatternBackground();
  // Puts `picture` (the screen's size) on the root window; `picture()` and
  // `shownUndimmed` compare with it.
  bool showPicture(const QImage& picture);
  void startTray();
  // Starts the resident (the harness's program, or `program`) and waits until it
  // answers on the session bus and, at a first launch with the accessibility
  // bus off, until its settings window shows.
  void startResident();
  void startResidentProgram(const QString& program);
  // Starts the resident (the harness's program unless `program` is given) and
  // returns at once, waiting for nothing of it (under a window manager it
  // starts once the manager takes windows on).
  void launchResident(const QString& program = QString());
  // Ends the resident as a logout does (SIGTERM; its state is written first)
  // and fails the test unless it exits 0 within its time.
  void stopResident();
  // Ends the resident as a crash or `kill -9` does (SIGKILL): nothing of its
  // own runs any more; that end is the test's own, not a crash.
  void killResident();
  std::string residentOutput();
  int64_t residentPid() const { return resident_.processId(); }
  bool residentRunning() const { return resident_.state() == QProcess::Running; }
  // Waits until the resident ended by itself (a quit from the tray or a command
  // line, an update's restart) and fails the test unless it exited 0.
  bool waitForResidentExit(int milliseconds);

  // A second `vexmora` with `arguments`, as a terminal starts it. It must end
  // by itself before it goes (before the test ends); the test checks its exit
  // code (`commandLineExitCode`).
  // `prepare` may set the process up further before it starts (its own
  // environment, standard error read apart).
  std::unique_ptr<QProcess> startCommandLine(const QStringList& arguments,
                                             const std::function<void(QProcess&)>& prepare = nullptr);
  // Ends a second `vexmora` as a stopped script or a closed terminal does
  // (SIGKILL); that end is the test's own, not a crash.
  static void stopCommandLine(QProcess& process);
  // The exit code of a second `vexmora`; -1 when it crashed or did not end in time.
  static int commandLineExitCode(QProcess& process, int milliseconds = 60000);

  std::vector<MappedWindow> residentWindows();
  std::optional<MappedWindow> waitForResidentWindow(const std::function<bool(const MappedWindow&)>& matches,
                                                    int milliseconds = 8000,
                                                    std::source_location where = std::source_location::current());
  // The capture windows: full screen and titled as the capture window is.
  static constexpr char kCaptureWindowTitle[] = "Vexmora Capture";
  static constexpr char kSpareCaptureWindowTitle[] = "Vexmora Capture (spare)";
  std::vector<MappedWindow> captureWindows();
  // Waits up to `milliseconds` for the toolbar; 0 looks once (to tell that it has gone).
  std::optional<MappedWindow> toolbarWindow(int milliseconds = 8000,
                                            std::source_location where = std::source_location::current());
  std::optional<MappedWindow> colorHudWindow(std::source_location where = std::source_location::current());
  // The icon docked in the tray and laid out there, within `milliseconds` (0
  // looks once).
  std::optional<MappedWindow> trayIconWindow(int milliseconds = 30000);
  // The settings window as it shows now (500 px wide, titled "Vexmora ...").
  std::optional<MappedWindow> settingsWindowShown();
  // Whether the window's frame (its title bar with it) comes to lie whole on
  // the screen within the time.
  bool frameWholeOnTheScreen(const MappedWindow& window, int milliseconds = 10000);
  // Closes the settings window as its title bar's close button does
  // (WM_DELETE_WINDOW) and waits until it has gone.
  void closeSettingsWindow();

  // Presses the capture hot key once the resident holds it and waits until
  // the capture it starts shows (`CaptureStartWatch`): a capture window that
  // stood before the key, or that shows again for a moment while it closes,
  // is not taken for it.
  bool openCapture();
  // The ids of the resident's capture windows, shown or hidden: a capture
  // hidden for its save dialog keeps its windows. A closed one keeps them
  // hidden a few seconds for the next capture, under another name
  // (kSpareCaptureWindowTitle), which this leaves out.
  std::vector<uint32_t> captureWindowIds();
  // Waits until the capture has really ended: no window of the resident is a
  // capture window any more, shown or hidden (a capture hides itself while its
  // save dialog is up and while it writes the file, and shows again for a
  // moment before it closes). No capture window shown is no end after a
  // dialog, a save or a recording. False when one is still there in time.
  bool waitUntilCaptureEnded(int milliseconds = 30000,
                             std::source_location where = std::source_location::current());
  // Waits until the windows closed captures keep for the next one have gone
  // as well (a few seconds after the capture): what those captures owned has
  // then been freed while the resident runs on.
  bool waitUntilKeptCaptureWindowsGone(int milliseconds = 30000,
                                       std::source_location where = std::source_location::current());
  // Taps a global hot key once the resident holds it (see tapHeldHotKey).
  bool tapHotKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms, const std::function<bool()>& shown);
  void drag(const QRect& from);
  // The scale the resident draws at (QT_SCALE_FACTOR of the programs the test starts).
  double uiScale() const;
  // Where the toolbar's layout puts the button of `action` on the screen, at
  // the resident's scale.
  std::optional<QPoint> toolbarActionCentre(std::string_view action);
  std::optional<QPoint> toolbarActionCentreOn(const MappedWindow& bar, std::string_view action) const;
  // The toolbar once it is drawn on the screen and keeps its place; none
  // when it is not within 15 s.
  std::optional<MappedWindow> drawnToolbarWindow();
  // Clicks the button of `action` once the toolbar is drawn (a click on a
  // toolbar still mapping may reach the capture view below it).
  bool clickToolbarAction(std::string_view action);
  // The whiteboard's toolbar (its own set of buttons) once it is drawn, and
  // where it shows the button of `action`; none when either is missing.
  std::optional<QPoint> whiteboardToolbarActionCentre(std::string_view action);
  // A notice at `place` reads whole: white text on its dark panel, the ink
  // clear of the panel's left and right edges, and `stillShown` true 3 s
  // after `sinceShown` began (checked to its end, the panel's colour first).
  void expectNoticeReadableFor3s(const QRect& place, const QElapsedTimer& sinceShown,
                                 const std::function<bool()>& stillShown);
  void typeText(std::string_view ascii);
  void tapKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms = {});
  // The keycodes of the modifier keys, then of the key.
  std::vector<uint8_t> keycodesFor(uint32_t keysym, const std::vector<uint32_t>& modifierKeysyms = {});

  // Opens a capture with the pointer at the selection's corner, drags out the
  // selection and waits until it shows the picture undimmed.
  void dragSelection(const QRect& selection);
  // Waits until the capture shows `selection` selected: the picture undimmed
  // inside it, dimmed outside.
  void waitUntilSelectionShown(const QRect& selection);
  // The in-app copy key; the capture windows close once the copy is handed on.
  void copyWithTheKeyboard();
  // A block of the screen outside the selection, in the corner farthest from
  // it (none when the selection is the whole screen).
  static std::optional<QRect> outsideBlock(const QRect& selection, const QRect& screen);
  // Blocks of 32 x 32 inside the selection's corners and at its centre.
  static std::vector<QRect> probeBlocks(const QRect& selection);
  // The block shows the picture given to `showPicture` as it is.
  bool shownUndimmed(const QRect& block);
  // The capture hot key answers (launch has registered the hot keys); the
  // capture it opened is closed again.
  void waitUntilLaunched();
  // Answers a modal question of the resident: waits until `findQuestion`
  // shows it and it holds the keyboard, types `keysyms` once it is drawn, and
  // waits until it closes.
  void answerQuestion(const std::function<std::optional<MappedWindow>()>& findQuestion,
                      const std::vector<uint32_t>& keysyms);

  // Clicks the history dock's bin (`dock`: the dock's window) as a person
  // does: points at the dock beside its cards until its buttons show (the
  // red bin among them), then at the bin until its tip shows, and clicks once.
  // Each step waits for what it shows: two moves sent at once reach the
  // toolkit as one, and a move that ends where the pointer already was is none.
  void clickHistoryDockBin(const QRect& dock);

  // Pins. The pin of `selection`: its frame is the selection and a 10-pixel
  // margin (the drag may end a pixel or two short).
  static bool isPinOf(const QRect& selection, const QRect& geometry);
  std::optional<MappedWindow> pinWindowOf(const QRect& selection, int milliseconds = 8000);
  // Opens a capture, drags out `selection` and clicks the toolbar's Pin; the
  // capture closes and the pin's window shows where the selection was.
  void pinWithToolbar(const QRect& selection);

  // The save dialog the last action opened, once it holds the keyboard (keys
  // typed before go elsewhere): the window of ours with the input focus, at
  // least 300 x 200, that is neither a capture window, nor the settings
  // window, nor one whose place `excluded` names; none when no such window
  // has the keyboard within the time.
  std::optional<MappedWindow> saveDialogWithTheKeyboard(
      const std::function<bool(const QRect&)>& excluded = nullptr, int milliseconds = 20000,
      std::source_location where = std::source_location::current());
  // Saves through the save dialog the last action opened: waits until it
  // holds the keyboard (`saveDialogWithTheKeyboard`), types `fileName` over
  // the proposed name and Return. Answers the
  // file written in the home folder or its Pictures ("" when none came).
  QString saveThroughTheDialog(const QString& fileName,
                               const std::function<bool(const QRect&)>& excluded = nullptr);
  // Types `name` (a file name or a whole path) into that dialog and Return;
  // false when no dialog took the keyboard.
  bool typeIntoTheSaveDialog(const QString& name, const std::function<bool(const QRect&)>& excluded = nullptr);
  // The same with a paste (a long path, as a person pastes one).
  bool pasteIntoTheSaveDialog(const QString& name, const std::function<bool(const QRect&)>& excluded = nullptr);

  // Share of the rectangle's pixels that pass the test (0 when unreadable).
  double fractionShown(const QRect& rect, const std::function<bool(QPoint, QRgb)>& test);
  bool pictureShownUndimmed(const QRect& rect);
  bool pictureShownDimmed(const QRect& rect);

  QByteArray readClipboard(const QString& type);
  // The picture copied to the clipboard (its PNG), once there within 20 s; null otherwise.
  QImage copiedImage();
  void putTextOnTheClipboard(const QByteArray& text);
  // Another client owns the clipboard with `data` as the one MIME `type` (a
  // picture's image/png, a file manager's text/uri-list); empty `type`: text.
  void putOnTheClipboard(const QByteArray& data, const QString& type);
  bool textOwnerRunning() const { return textOwner_.state() == QProcess::Running; }
  QString historyFolder() const;

  // What a test sets itself before the resident starts.
  // The user defaults file holding `entries` (plist XML inside <dict>).
  void writeDefaults(const QByteArray& entries);
  // A stored user default (invalid when none is stored).
  QVariant storedValue(const QString& key);
  // The next start is a first launch again (after a resident of the test
  // ended): the settings window opens by itself, the UI language follows the locale.
  void forgetFirstLaunch();
  // Switches the desktop's accessibility bus on and waits for its registry.
  void enableAccessibility();

  // A helper program's standard output ("" when it failed or took too long).
  QString run(const QString& program, const QStringList& arguments);
  // Where a visible window whose title matches `pattern` shows its content
  // (xwininfo's absolute place holds under a window manager's frame too);
  // `requiredType` filters on its _NET_WM_WINDOW_TYPE.
  std::optional<QRect> windowNamed(const QString& pattern, const QString& requiredType = QString());
  std::optional<QRect> windowPlace(const QString& id);
  // Names `pid` as the process of the visible windows of `windowClass` (a
  // test client such as xmessage names none); false when there is none.
  bool nameWindowsProcess(const QString& windowClass, int64_t pid);
  // The visible client windows of the resident, wherever a window manager framed them.
  std::vector<QRect> residentClientWindows();
  // A menu of ours: a tall window on the root window itself (no window manager
  // frames a menu), neither in `before` (ids of our windows before it opened)
  // nor the settings window.
  std::optional<MappedWindow> residentPopup(const std::vector<uint32_t>& before = {});
  std::vector<uint32_t> residentWindowIds();
  // Right-clicks the tray icon once, when it is drawn in the tray, and waits for
  // its menu, drawn and holding the keyboard; fails the test when none opens.
  std::optional<MappedWindow> openTrayMenu();
  // Opens the tray menu and chooses "设置..." with the keyboard.
  std::optional<QRect> openSettingsFromTray();
  std::optional<QRect> settingsWindow();
  // A click at `place` inside `window`'s content.
  void click(const QRect& window, QPoint place);

  // The picture a test put on the root window (`showPicture`, or
  // `screen().setRootBackground(picture_)`): `shownUndimmed` compares with it.
  QImage picture_;

 private:
  bool enterIntoTheSaveDialog(const QString& name, bool paste, const std::function<bool(const QRect&)>& excluded);
  void startWindowManager();
  void stopProcess(QProcess& process);
  void turnAccessibilityBusOff();
  bool firstLaunchWindowExpected();
  void checkResidentExit(const char* how);

  const QString program_;
  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess textOwner_;
  QProcess windowManager_;
  bool windowManagerPaused_ = false;
  bool residentPaused_ = false;
  QProcess tray_;
  QByteArray log_;
  bool accessibilityEnabled_ = false;
  bool residentStarted_ = false;
  bool residentExitChecked_ = false;
  QElapsedTimer sinceTrayIconClick_;
  X11TestClient screen_;
  X11KeyDriver keys_;
};

}  // namespace vex::test
