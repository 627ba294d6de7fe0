// Our ordinary windows and lists on a monitor too small for their designed
// size (a netbook's 1024x600, a 1280x720 monitor at scale 2), in both UI
// languages, without a window manager and under openbox, read as a person
// sees them: the help window opens whole with its title bar on the monitor
// and its "Close" button takes a click; the OCR panel's language list opens
// whole on the monitor beside its picker and its rows take a click; the save
// dialog opens whole and saves. On a desk of two monitors of different sizes
// the alerts and the save dialog open whole on the pointer's monitor.

#include "e2e/text_picture.h"
#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

namespace vex::test {
namespace small_monitor_windows_test {
namespace {

struct Desk {
  const char* language;
  int scale;
  QRect monitor;
};

const Desk kSmallDesks[] = {
    {"zh_CN", 1, QRect(0, 0, 1024, 600)},
    {"en_US", 1, QRect(0, 0, 1024, 600)},
    {"zh_CN", 2, QRect(0, 0, 1280, 720)},
    {"en_US", 2, QRect(0, 0, 1280, 720)},
};

std::string deskName(const Desk& desk) {
  return std::string(desk.language) + " scale " + std::to_string(desk.scale) + " on " +
         std::to_string(desk.monitor.width()) + "x" + std::to_string(desk.monitor.height());
}

bool isDarkText(QRgb shown) { return qGray(shown) < 110; }

// The OCR panel's language list and text panes (24, 24, 27), or a hovered row.
bool isListBackground(QRgb shown) {
  const auto near = [&](int r, int g, int b) {
    return std::abs(qRed(shown) - r) <= 4 && std::abs(qGreen(shown) - g) <= 4 && std::abs(qBlue(shown) - b) <= 4;
  };
  return near(24, 24, 27) || near(52, 52, 58);
}

// The picker's own blue (30, 122, 255), not a text selection's highlight.
bool isPickerBlue(QRgb p) { return qBlue(p) > 235 && qRed(p) < 60 && qGreen(p) > 100 && qGreen(p) < 145; }

// A point on the lowest picker title (blue text) in the left half of the
// panel, if any: its lowest rows lie about 5 points under the picker's middle.
std::optional<QPoint> lowestPickerTitleIn(const QImage& shown, QPoint origin, int scale) {
  for (int y = shown.height() - 1; y >= 0; --y) {
    int first = -1, count = 0;
    for (int x = 0; x < shown.width() / 2; ++x) {
      if (!isPickerBlue(shown.pixel(x, y))) continue;
      if (first < 0) first = x;
      ++count;
    }
    if (count >= 2) return origin + QPoint(first + 12 * scale, y - 5 * scale);
  }
  return std::nullopt;
}

class WindowsOnASmallMonitor : public VexmoraE2eTest {
 protected:
  // A first launch on the desk, in its language and scale; a monitor that
  // is the whole screen is the server's own.
  void launchOn(const Desk& desk) { launchOn(desk, {desk.monitor}); }
  void launchOn(const Desk& desk, const std::vector<QRect>& monitors) {
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    if (monitors != std::vector<QRect>{screenRect()}) {
      ASSERT_TRUE(setX11Monitors(monitors));
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(desk.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(desk.scale));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
  }

  std::optional<QPoint> lowestPickerTitle(const QRect& panel, int scale) {
    return lowestPickerTitleIn(screen().grabScreen(panel), panel.topLeft(), scale);
  }

  // A request as a terminal makes it; its exit status.
  int request(const QStringList& arguments) { return commandLineExitCode(*startCommandLine(arguments)); }

  std::optional<MappedWindow> windowTitled(const QRegularExpression& title) {
    return waitForResidentWindow([&](const MappedWindow& w) { return title.match(screen().windowTitle(w.id)).hasMatch(); },
                                 20000);
  }

  // The window's content once it and its frame (its title bar above it
  // under a window manager) lie whole on the monitor.
  std::optional<QRect> wholeWithItsTitleBar(const MappedWindow& window, const QRect& monitor) {
    std::optional<QRect> frame, content;
    const bool whole = waitFor(
        [&] {
          frame = screen().frameGeometry(window.id);
          content.reset();
          for (const MappedWindow& w : residentWindows())
            if (w.id == window.id) content = w.geometry;
          return frame && content && monitor.contains(*frame) && frame->contains(*content) &&
                 (!underWindowManager() || frame->top() < content->top());
        },
        10000);
    if (!whole && frame)
      ADD_FAILURE() << "the frame " << frame->width() << "x" << frame->height() << "+" << frame->x() << "+"
                    << frame->y() << " is not whole on the monitor, or has no title bar";
    return whole ? content : std::nullopt;
  }
};

TEST_P(WindowsOnASmallMonitor, TheHelpWindowOpensWholeAndItsCloseButtonTakesAClick) {
  const QRegularExpression title(QStringLiteral("^Vexmora (完整使用帮助|User Guide)$"));
  for (const Desk& desk : kSmallDesks) {
    SCOPED_TRACE(deskName(desk));
    ASSERT_NO_FATAL_FAILURE(launchOn(desk));
    ASSERT_EQ(request({QStringLiteral("help")}), 0);
    const std::optional<MappedWindow> help = windowTitled(title);
    ASSERT_TRUE(help) << "no help window";
    const std::optional<QRect> window = wholeWithItsTitleBar(*help, desk.monitor);
    ASSERT_TRUE(window);
    // "关闭" / "Close" at the bottom right (86 x 32, 18 from the right and
    // 16 from the bottom), clicked once its label is drawn.
    const QPoint close = window->bottomRight() - QPoint(18 + 43, 16 + 16) * desk.scale;
    const QRect label(close - QPoint(20, 6) * desk.scale, QSize(40, 12) * desk.scale);
    ASSERT_TRUE(waitFor([&] { return fractionShown(label, [](QPoint, QRgb c) { return isDarkText(c); }) > 0.03; },
                        15000))
        << "no button label at the window's bottom right";
    screen().click(close);
    EXPECT_TRUE(waitFor([&] { return !screen().isViewable(help->id); }, 15000)) << "the click did not close the window";
  }
}

// The capture's own windows need the monitor to be the whole screen (a
// screen of its own, 1600x720: as low as the small desks, and wide enough for
// the capture's toolbar at scale 2).
class CaptureWindowsOnALowMonitor : public WindowsOnASmallMonitor {};

// The translate tool's panel beside a selection low on the monitor: its
// lower picker (the target language's, whose list opens downward where there
// is room) sits near the monitor's bottom.
TEST_P(CaptureWindowsOnALowMonitor, TheLanguageListOpensWholeAndItsRowsTakeAClick) {
  const QRect wide = screenRect();
  const Desk desks[] = {{"zh_CN", 1, wide}, {"zh_CN", 2, wide}, {"en_US", 2, wide}};
  for (const Desk& desk : desks) {
    SCOPED_TRACE(deskName(desk));
    const int s = desk.scale;
    // At the monitor's right, where the toolbar (right-aligned with the
    // selection) has room; the panel opens at its left.
    const QRect selection(QPoint(desk.monitor.width() / s - 240, desk.monitor.height() / s - 170) * s,
                          QSize(220, 100) * s);
    const QString file = homePath() + QStringLiteral("/text.png");
    QFile::remove(file);
    ASSERT_TRUE(drawTextLine(file, screenRect().size(), selection.topLeft() + QPoint(16, 60) * s, 28 * s,
                             QStringLiteral("Hello")));
    ASSERT_TRUE(showPicture(QImage(file)));
    ASSERT_NO_FATAL_FAILURE(launchOn(desk));
    // The selection is dragged out; its toolbar shows once it is made.
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    drag(selection);
    ASSERT_TRUE(clickToolbarAction("translate")) << "no toolbar";

    // The panel, 280 points wide, shows its two pickers once it is in
    // translation mode; the lowest blue title is the target's.
    std::optional<QPoint> picker;
    ASSERT_TRUE(waitFor(
        [&] {
          for (const MappedWindow& w : residentWindows())
            if (w.geometry.width() == 280 * s && (picker = lowestPickerTitle(w.geometry, s)).has_value()) return true;
          return false;
        },
        150000))  // the recogniser's first start is slow on a loaded machine
        << "no language picker in a panel";
    const std::vector<uint32_t> before = residentWindowIds();
    const QImage title = screen().grabScreen(QRect(*picker - QPoint(8, 8) * s, QSize(90, 16) * s));
    screen().click(*picker);
    std::optional<MappedWindow> list;
    ASSERT_TRUE(waitFor([&] { return (list = residentPopup(before)).has_value(); }, 15000)) << "no language list";
    EXPECT_TRUE(desk.monitor.contains(list->geometry))
        << "the list " << list->geometry.width() << "x" << list->geometry.height() << "+" << list->geometry.x() << "+"
        << list->geometry.y() << " is not whole on the monitor";
    // Its rows drawn on the list's dark background; the last one shown is chosen.
    const QRect rows = list->geometry.intersected(desk.monitor);
    ASSERT_TRUE(waitFor([&] { return fractionShown(rows, [](QPoint, QRgb c) { return isListBackground(c); }) > 0.5; },
                        15000))
        << "the list's rows are not shown";
    screen().click(QPoint(rows.left() + 30 * s, rows.bottom() - 12 * s));
    EXPECT_TRUE(waitFor([&] { return !screen().isViewable(list->id); }, 15000)) << "the click on a row did not reach it";
    EXPECT_TRUE(waitFor([&] { return screen().grabScreen(QRect(*picker - QPoint(8, 8) * s, QSize(90, 16) * s)) != title; },
                        15000))
        << "the picker does not show the chosen language";
    tapKey(0xff1b);  // Esc ends the capture
    EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000));
  }
}

// A capture saved through the save dialog at scale 2 on a monitor 360
// points high: the dialog opens whole with its title bar on the monitor, and
// a name typed into it with Return writes the file.
TEST_P(CaptureWindowsOnALowMonitor, TheSaveDialogOpensWholeAndSaves) {
  const QRect wide = screenRect();
  for (const Desk& desk : {Desk{"zh_CN", 2, wide}, Desk{"en_US", 2, wide}}) {
    SCOPED_TRACE(deskName(desk));
    const int s = desk.scale;
    ASSERT_NO_FATAL_FAILURE(launchOn(desk));
    const QRect selection(QPoint(desk.monitor.width() / s - 240, 100) * s, QSize(200, 100) * s);
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    drag(selection);
    ASSERT_TRUE(clickToolbarAction("save")) << "no toolbar";
    const std::optional<MappedWindow> dialog = saveDialogWithTheKeyboard();
    ASSERT_TRUE(dialog) << "no save dialog with the keyboard";
    ASSERT_TRUE(wholeWithItsTitleBar(*dialog, desk.monitor));
    const QString name = QStringLiteral("small-%1.png").arg(QString::fromLatin1(desk.language));
    EXPECT_FALSE(saveThroughTheDialog(name).isEmpty()) << "no file written";
  }
}

// A desk of a 1920x1080 monitor with a 3840x2160 one at its right (a screen
// of its own, 5760x2160): alerts and dialogs open whole on the monitor they
// belong on, not across the border between the two.
class DialogsOnADesk : public WindowsOnASmallMonitor {
 protected:
  static constexpr QRect kSmall{0, 0, 1920, 1080}, kLarge{1920, 0, 3840, 2160};

  // The history dock: the window 102 points high at the bottom of `monitor`.
  std::optional<MappedWindow> dockOn(const QRect& monitor, int scale, int milliseconds) {
    return waitForResidentWindow(
        [&](const MappedWindow& w) {
          return w.geometry.height() == 102 * scale && monitor.contains(w.geometry) &&
                 w.geometry.bottom() > monitor.bottom() - 140 * scale;
        },
        milliseconds);
  }

  // A capture shows on `monitor`: its capture window covers the monitor, and
  // the frozen screen's cover (untitled, over the monitor or the screen) has gone.
  bool captureShownOn(const QRect& monitor) {
    bool shown = false;
    for (const MappedWindow& w : residentWindows()) {
      if (w.geometry != monitor && w.geometry != screenRect()) continue;
      const QString title = screen().windowTitle(w.id);
      if (title.isEmpty()) return false;
      shown = shown || (w.geometry == monitor && title == QLatin1String(kCaptureWindowTitle));
    }
    return shown;
  }
};

// The dock's clear alert and a capture's save dialog, in both UI languages
// and at scale 1 and 2, each on either monitor: read back from the X server
// whole on the monitor it belongs on (the pointer's) with its title bar; the
// alert answered with the keyboard, the dialog saving a file.
TEST_P(DialogsOnADesk, AlertsAndSaveDialogsOpenWholeOnThePointersMonitor) {
  struct Case {
    Desk desk;
    QRect alertMonitor, saveMonitor;
  } const cases[] = {
      {{"zh_CN", 1, kSmall}, kSmall, kLarge},
      {{"en_US", 1, kSmall}, kLarge, kSmall},
      {{"en_US", 2, kSmall}, kLarge, kLarge},
      {{"zh_CN", 2, kSmall}, kSmall, kLarge},
  };
  for (const Case& c : cases) {
    const int s = c.desk.scale;
    const auto monitorName = [](const QRect& monitor) { return monitor == kSmall ? "small" : "large"; };
    SCOPED_TRACE(std::string(c.desk.language) + " scale " + std::to_string(s) + ", the alert on the " +
                 monitorName(c.alertMonitor) + " monitor, the dialog on the " + monitorName(c.saveMonitor));
    ASSERT_NO_FATAL_FAILURE(launchOn(c.desk, {kSmall, kLarge}));
    if (settingsWindowShown()) {
      ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    }

    // The dock opens under the pointer, near the border between the two.
    const QPoint nearTheBorder = c.alertMonitor == kSmall ? QPoint(kSmall.right() - 120, 300) : QPoint(kLarge.x() + 120, 300);
    screen().movePointer(nearTheBorder.x(), nearTheBorder.y());
    ASSERT_TRUE(tapHotKey('h', {0xffeb, 0xffe1}, [&] { return dockOn(c.alertMonitor, s, 0).has_value(); }))
        << "Super+Shift+H opened no dock under the pointer";
    const std::optional<MappedWindow> dock = dockOn(c.alertMonitor, s, 5000);
    ASSERT_TRUE(dock);
    ASSERT_NO_FATAL_FAILURE(clickHistoryDockBin(dock->geometry));
    const auto question = [&]() -> std::optional<MappedWindow> {
      for (const MappedWindow& w : residentWindows())
        if (w.id != dock->id && w.geometry.height() > 40 * s && w.geometry.width() > 100 * s) return w;
      return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return question().has_value(); }, 20000)) << "the bin asked nothing";
    EXPECT_TRUE(wholeWithItsTitleBar(*question(), c.alertMonitor)) << "the clear alert is not whole on its monitor";
    ASSERT_NO_FATAL_FAILURE(answerQuestion(question, {0xff0d}));  // Return keeps the history

    // A capture, saved through its dialog.
    const QRect selection(c.saveMonitor.topLeft() + QPoint(600, 300), QSize(300, 200) * s);
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(tapHotKey('a', {0xffeb, 0xffe1}, [&] { return captureShownOn(c.saveMonitor); }))  // Super+Shift+A
        << "no capture under the pointer";
    drag(selection);
    ASSERT_TRUE(clickToolbarAction("save")) << "no toolbar";
    const std::optional<MappedWindow> dialog = saveDialogWithTheKeyboard();
    ASSERT_TRUE(dialog) << "no save dialog with the keyboard";
    EXPECT_TRUE(wholeWithItsTitleBar(*dialog, c.saveMonitor)) << "the save dialog is not whole on its monitor";
    // A name that begins like the files saved before it: typing it offers
    // no completions that could take the keys meant for the name.
    const QString name =
        QStringLiteral("desk-%1-%2-%3.png").arg(&c - cases).arg(QString::fromLatin1(c.desk.language)).arg(s);
    EXPECT_FALSE(saveThroughTheDialog(name).isEmpty()) << "no file written";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowsOnASmallMonitor, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, DialogsOnADesk, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureWindowsOnALowMonitor, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace small_monitor_windows_test
}  // namespace vex::test
