#pragma once
// The end-to-end harness: the real `vexmora` process on a private Xvfb and
// D-Bus session (scripts/with-display), HOME and the XDG folders in a
// temporary folder, `AutoUpdateEnabled` stored as NO, driven as a person
// drives it and read back as a person reads it. Every e2e test derives its
// fixture from `VexmoraE2eTest` and runs once per window manager:
//
//   INSTANTIATE_TEST_SUITE_P(WindowManagers, MyTest, kAllWindowManagers, windowManagerName);
//
// Helpers (all waits poll a condition with a generous deadline, never sleep):
// - the screen: `screen()` is an X client of the test's own; `setPatternBackground()`
//   puts a known picture (`patternColor(x, y)`) on the root window;
//   `screen().grabScreen(rect)` / `screen().pixelAt(p)` read the screen as
//   shown; `fractionShown(rect, predicate)` counts pixels that satisfy a test
//   (`shownDimmed`, `isDarkPanelPixel`), `pictureShownUndimmed(rect)` compares
//   with the picture.
// - our windows: `residentWindows()` lists the resident's viewable windows at
//   any depth in root coordinates; `waitForResidentWindow(predicate)` finds one
//   by its geometry (`captureWindows()`, `toolbarWindow()`, `colorHudWindow()`,
//   `trayIconWindow()` are the common ones);
//   `screen().keyboardGrabbedByAnotherClient()` tells whether a capture holds
//   the keyboard.
// - input: `keys()` taps keys through XTest (`typeText` types plain ASCII),
//   `screen().click(point)`, `drag(rect)`; `openCapture()` presses the capture
//   hot key until a capture window shows (`tapHotKey` for any hot key); `clickToolbarAction("copy")` clicks a
//   toolbar button where the toolbar's own layout code puts it on screen.
// - the clipboard as another X client reads it: `readClipboard(type)`;
//   `putTextOnTheClipboard(text)` makes another client own it.
// - extras: `startTray()` starts an XEmbed tray (trayer) before the resident.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/x11_test_client.h"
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

struct Difference {
  int count = 0;
  std::string first;
};
// Pixels of `image` that differ from the picture placed at `origin`.
Difference compareWithPattern(const QImage& image, QPoint origin);

class VexmoraE2eTest : public ::testing::TestWithParam<WindowManager> {
 protected:
  void SetUp() override;
  void TearDown() override;

  X11TestClient& screen() { return screen_; }
  X11KeyDriver& keys() { return keys_; }
  QRect screenRect() { return QRect(QPoint(0, 0), screen_.screenSize()); }
  QString homePath() const { return home_.path(); }
  const QProcessEnvironment& environment() const { return env_; }

  void setPatternBackground();
  void startTray();
  void startResident();
  // Quits the resident as the tray's Quit does (its state is written first).
  void stopResident();
  std::string residentOutput();
  int64_t residentPid() const { return resident_.processId(); }
  bool residentRunning() const { return resident_.state() == QProcess::Running; }

  std::vector<MappedWindow> residentWindows();
  std::optional<MappedWindow> waitForResidentWindow(const std::function<bool(const MappedWindow&)>& matches,
                                                    int milliseconds = 8000,
                                                    std::source_location where = std::source_location::current());
  std::vector<MappedWindow> captureWindows();
  // Waits up to `milliseconds` for the toolbar; 0 looks once (to tell that it has gone).
  std::optional<MappedWindow> toolbarWindow(int milliseconds = 8000,
                                            std::source_location where = std::source_location::current());
  std::optional<MappedWindow> colorHudWindow(std::source_location where = std::source_location::current());
  std::optional<MappedWindow> trayIconWindow();

  bool openCapture();
  // Taps a global hot key until shown() (see tapHotKeyUntil).
  bool tapHotKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms, const std::function<bool()>& shown);
  void drag(const QRect& from);
  // Where the toolbar's layout puts the button of `action` on the screen.
  std::optional<QPoint> toolbarActionCentre(std::string_view action);
  bool clickToolbarAction(std::string_view action);
  void typeText(std::string_view ascii);
  void tapKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms = {});

  // Share of the rectangle's pixels that pass the test (0 when unreadable).
  double fractionShown(const QRect& rect, const std::function<bool(QPoint, QRgb)>& test);
  bool pictureShownUndimmed(const QRect& rect);
  bool pictureShownDimmed(const QRect& rect);

  QByteArray readClipboard(const QString& type);
  void putTextOnTheClipboard(const QByteArray& text);
  bool textOwnerRunning() const { return textOwner_.state() == QProcess::Running; }
  QString historyFolder() const;

 private:
  void startWindowManager();
  void stopProcess(QProcess& process);

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess textOwner_;
  QProcess windowManager_;
  QProcess tray_;
  QByteArray log_;
  X11TestClient screen_;
  X11KeyDriver keys_;
};

}  // namespace vex::test
