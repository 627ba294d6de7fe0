// Capture options and the save panel as a person meets them: a size chosen
// in the tray's custom-size submenu gives a capture whose selection has that
// size (read back from the copied PNG), a size the user added in pixels at
// scale 2 too; a name typed with another extension
// is saved as a PNG file ending in ".png"; the capture hot key pressed while
// the save panel is open leaves the panel and the capture alone; a name typed
// faster than a busy program follows reaches the panel whole and saves; the
// tray's "Custom Sides" asks for the number of sides under its whole title and
// starts that capture. Every case runs without a window manager and under
// openbox.

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>

#include "e2e/vexmora_e2e.h"
#include "e2e/window_title_fit.h"

namespace capture_options_test {

namespace {

using namespace vex::test;

constexpr uint32_t kDown = 0xff54, kRight = 0xff53, kReturn = 0xff0d, kEscape = 0xff1b;

class CaptureOptions : public VexmoraE2eTest {
 protected:
  // A capture opened with the pointer at the selection's corner, then the
  // selection dragged out.
  void selectFromItsCorner(const QRect& selection) {
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    drag(selection);
  }

  // The icon is docked and drawn: its place and pixels stay the same for half a second.
  void waitUntilTrayIconSettles() {
    std::optional<MappedWindow> icon = trayIconWindow();
    ASSERT_TRUE(icon) << "the icon is not in the tray";
    QImage shown;
    QElapsedTimer unchanged;
    unchanged.start();
    ASSERT_TRUE(waitFor(
        [&] {
          icon = trayIconWindow();
          const QImage now = icon ? screen().grabScreen(icon->geometry) : QImage();
          if (now.isNull() || now != shown) {
            shown = now;
            unchanged.restart();
            return false;
          }
          return unchanged.elapsed() >= 500;
        },
        20000))
        << "the icon never settled in the tray";
  }

  // The tray menu's custom-size submenu ("自定义", its ninth item), entered
  // on its first item ("新增尺寸...").
  void openCustomSizeSubmenu() {
    ASSERT_TRUE(openTrayMenu().has_value()) << "the tray icon's menu does not open";
    for (int i = 0; i < 9; ++i) tapKey(kDown);
    tapKey(kRight);
  }

  // Ctrl+C once the capture holds the keyboard; the copied picture.
  QImage copyWhenTheCaptureTakesKeys() {
    // It shows a moment before it takes the keyboard, longer on a busy
    // machine, and a key before would go elsewhere.
    if (!waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000)) return {};
    tapKey('c', {0xffe3});
    return copiedImage();
  }
};

TEST_P(CaptureOptions, ALogoSizeFromTheTrayGivesASelectionOfThatSize) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilTrayIconSettles());
  screen().movePointer(700, 400);

  // The keys walk the menu once it is drawn and holds the keyboard.
  // In "自定义", "Logo 尺寸" follows "新增尺寸..." and "比例截图"; "512 x 256"
  // is its fourth size.
  ASSERT_NO_FATAL_FAILURE(openCustomSizeSubmenu());
  tapKey(kDown);
  tapKey(kDown);
  tapKey(kRight);
  for (int i = 0; i < 3; ++i) tapKey(kDown);
  tapKey(kReturn);
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000))
      << "the tray's 512 x 256 item started no capture";
  // The selection is made already: the toolbar shows, and the copy key copies it.
  ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar: the size did not reach the capture";
  const QImage copied = copyWhenTheCaptureTakesKeys();
  ASSERT_FALSE(copied.isNull()) << "nothing copied";
  EXPECT_EQ(copied.size(), QSize(512, 256));
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));

  // The size applies to that capture only: the hot key's capture starts without a selection.
  ASSERT_TRUE(openCapture());
  // A preset selection shows its toolbar as the capture windows come up,
  // before the shortcut guide that the capture shows last: once the guide
  // (or a toolbar) stands, and a window manager has handled what came
  // before, a toolbar would show.
  const auto guideOrToolbar = [&] {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry != screenRect() && w.geometry.width() > 100 && w.geometry.size() != QSize(135, 218) &&
          screenRect().contains(w.geometry))
        return true;
    return false;
  };
  ASSERT_TRUE(waitFor(guideOrToolbar, 15000)) << "the capture shows neither its shortcut guide nor a toolbar";
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowManagerCaughtUp());
  EXPECT_FALSE(toolbarWindow(0).has_value()) << "the tray's size was used again";
  tapKey(kEscape);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// "固定形状 > 自定义边数" in the tray asks for the number of sides in a dialog
// whose title a window manager shows whole (its English title is long, and an
// alert laid out for the Chinese one had it shortened to "Custom Re… gon
// Sides"); the typed number starts the capture.
TEST_P(CaptureOptions, TheCustomSidesDialogShowsItsWholeTitleAndStartsTheCapture) {
  const struct {
    const char* language;  // LANGUAGE of the resident
    const char* title;
  } looks[] = {{"en_US", "Custom Regular Polygon Sides"}, {"zh_CN", "自定义正多边形边数"}};
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  for (const auto& look : looks) {
    SCOPED_TRACE(look.language);
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    // The UI language follows the locale at a first launch.
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(waitUntilTrayIconSettles());
    screen().movePointer(700, 400);

    // "固定形状" is the menu's eighth item; "自定义边数" the second of its submenu.
    ASSERT_TRUE(openTrayMenu().has_value()) << "the tray icon's menu does not open";
    for (int i = 0; i < 8; ++i) tapKey(kDown);
    tapKey(kRight);
    tapKey(kDown);
    tapKey(kReturn);
    const QString title = QString::fromUtf8(look.title);
    const std::optional<MappedWindow> dialog =
        waitForResidentWindow([&](const MappedWindow& w) { return screen().windowTitle(w.id) == title; }, 15000);
    ASSERT_TRUE(dialog) << "no dialog titled " << look.title;
    EXPECT_TRUE(frameWholeOnTheScreen(*dialog)) << "the dialog is not whole on the screen";
    if (underWindowManager()) {
      const TitleRoom room = waitForRoomForTheTitle(screen(), dialog->id);
      EXPECT_TRUE(room.whole()) << "the title needs " << room.needed << " px, its label has " << room.given;
    }

    // The field has the keyboard with its number chosen: six sides replace it.
    ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == dialog->id; }, 15000)) << "the dialog has no keyboard";
    tapKey('a', {0xffe3});
    typeText("6");
    tapKey(kReturn);
    ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000)) << "the typed sides started no capture";
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
    tapKey(kEscape);
    EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// A size the user adds ("新增尺寸...", whose dialog says "单位：px") names the
// picture's pixels: on a screen drawn at scale 2 its capture copies a picture
// of exactly the typed width and height, not twice that, and its selection
// covers that many pixels of the screen, centred there.
TEST_P(CaptureOptions, AnAddedSizeGivesAPictureOfThosePixelsAtScaleTwo) {
  setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilTrayIconSettles());
  screen().movePointer(700, 400);

  // "新增尺寸..." is the submenu's first item; its dialog takes the width
  // (focused) and the height, and Return saves.
  ASSERT_NO_FATAL_FAILURE(openCustomSizeSubmenu());
  tapKey(kReturn);
  const auto dialogShown = [&] {
    return windowNamed(QStringLiteral("新增截图尺寸")).has_value() ||
           windowNamed(QStringLiteral("Add Capture Size")).has_value();
  };
  ASSERT_TRUE(waitFor(dialogShown, 15000)) << "no dialog to add a size";
  // Keys typed before it holds the keyboard go elsewhere.
  ASSERT_TRUE(saveDialogWithTheKeyboard().has_value()) << "the dialog to add a size does not take the keyboard";
  const QSize typed(640, 360);
  tapKey('a', {0xffe3});
  typeText(std::to_string(typed.width()));
  tapKey(0xff09);  // Tab: the height field
  tapKey('a', {0xffe3});
  typeText(std::to_string(typed.height()));
  tapKey(kReturn);
  ASSERT_TRUE(waitFor([&] { return !dialogShown(); }, 15000)) << "the dialog stays after Return";

  // "我的尺寸" follows "比例截图", "Logo 尺寸" and "图标尺寸"; the size is its first item.
  ASSERT_NO_FATAL_FAILURE(openCustomSizeSubmenu());
  for (int i = 0; i < 4; ++i) tapKey(kDown);
  tapKey(kRight);
  tapKey(kReturn);
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 15000)) << "the added size started no capture";
  ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar: the size did not reach the capture";

  // On the screen: the selection undimmed, centred, that many pixels wide and
  // high; the pattern dimmed just outside it.
  const QRect screenArea = screenRect();
  const QRect selection(QPoint((screenArea.width() - typed.width()) / 2, (screenArea.height() - typed.height()) / 2),
                        typed);
  const QRect inside = selection.adjusted(4, 4, -4, -4);
  const auto dimmedBesides = [&](const QRect& band) {
    return fractionShown(band, [](QPoint p, QRgb c) { return shownDimmed(c, patternColor(p.x(), p.y())); }) > 0.9;
  };
  EXPECT_TRUE(waitFor(
      [&] {
        return pictureShownUndimmed(QRect(inside.topLeft(), QSize(inside.width(), 8))) &&
               dimmedBesides(QRect(selection.left() - 12, selection.center().y(), 8, 8)) &&
               dimmedBesides(QRect(selection.right() + 5, selection.center().y(), 8, 8)) &&
               dimmedBesides(QRect(selection.center().x(), selection.top() - 12, 8, 8));
      },
      15000))
      << "the selection is not the " << typed.width() << " x " << typed.height() << " pixels in the middle of the screen";

  const QImage copied = copyWhenTheCaptureTakesKeys();
  ASSERT_FALSE(copied.isNull()) << "nothing copied";
  EXPECT_EQ(copied.size(), typed) << "the copied picture is " << copied.width() << " x " << copied.height()
                                  << " pixels";
  // What it shows is the screen's pixels there, one for one.
  EXPECT_EQ(compareWithPattern(copied.convertToFormat(QImage::Format_RGB32), selection.topLeft()).count, 0);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(CaptureOptions, ATypedJpegNameIsSavedAsAPngAndTheHotKeyLeavesThePanelAlone) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(301, 211), QSize(257, 181));
  ASSERT_NO_FATAL_FAILURE(selectFromItsCorner(selection));
  ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(selection.center() - QPoint(8, 8), QSize(16, 16))); },
                      10000));
  ASSERT_TRUE(clickToolbarAction("save"));
  const std::optional<MappedWindow> dialog = saveDialogWithTheKeyboard(nullptr, 15000);
  ASSERT_TRUE(dialog) << "no save dialog";
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 8000));

  // The capture hot key while the panel is open starts no second capture:
  // the program says it let the key go, and a capture it started would have
  // stood by then (the key's handler shows it before it returns).
  const auto keyLetGo = [&] {
    return QString::fromStdString(residentOutput()).count(QStringLiteral("截图对话框打开时忽略截图快捷键"));
  };
  const qsizetype letGoBefore = keyLetGo();
  tapKey('a', {0xffeb, 0xffe1});  // Super+Shift+A
  EXPECT_TRUE(waitFor([&] { return keyLetGo() > letGoBefore || !captureWindows().empty(); }, 15000))
      << "the hot key over the panel was never handled";
  EXPECT_TRUE(captureWindows().empty()) << "a second capture opened over the panel";
  ASSERT_TRUE(screen().isViewable(dialog->id)) << "the panel went away";

  const QString folder = homePath() + QStringLiteral("/HOME");
  const QStringList candidates = {folder + QStringLiteral("/typed-shot.jpg.png"),
                                  folder + QStringLiteral("/Pictures/typed-shot.jpg.png")};
  const auto savedPath = [&]() -> QString {
    for (const QString& path : candidates)
      if (QFile::exists(path)) return path;
    return {};
  };
  // Typed once the panel has the keyboard.
  ASSERT_TRUE(saveDialogWithTheKeyboard(nullptr, 15000)) << "the save panel does not take the keyboard";
  tapKey('a', {0xffe3});
  typeText("typed-shot.jpg");
  tapKey(kReturn);
  waitFor([&] { return !savedPath().isEmpty(); }, 15000);
  const QString path = savedPath();
  ASSERT_FALSE(path.isEmpty()) << "no typed-shot.jpg.png under " << folder.toStdString();
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/typed-shot.jpg")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Pictures/typed-shot.jpg")));
  QByteArray bytes;
  ASSERT_TRUE(waitFor(
      [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        bytes = file.readAll();
        return !QImage::fromData(bytes, "PNG").isNull();
      },
      10000));
  EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
  const QImage image = QImage::fromData(bytes, "PNG");
  EXPECT_EQ(image.size(), selection.size());
  EXPECT_EQ(compareWithPattern(image, selection.topLeft()).count, 0);
  // The save ends the capture: its windows go, not only hide as they do for the dialog.
  EXPECT_TRUE(waitUntilCaptureEnded()) << "the capture did not end after the save";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// The selection's highlight in a text field (the style's blue behind white letters).
bool isSelectionHighlight(QRgb c) { return qBlue(c) > 160 && qRed(c) < 90 && qGreen(c) > 110 && qGreen(c) < 170; }

// Pixels of selected text in `shown`'s lower half (the name field, below the
// folder's list): highlight with highlight all around it, which the thin
// focus frames of the field and the default button, in the same blue, are not.
int selectedTextPixels(const QImage& shown) {
  int count = 0;
  for (int y = shown.height() / 2; y < shown.height() - 1; ++y)
    for (int x = 1; x < shown.width() - 1; ++x) {
      bool solid = true;
      for (int dy = -1; dy <= 1 && solid; ++dy)
        for (int dx = -1; dx <= 1 && solid; ++dx) solid = isSelectionHighlight(shown.pixel(x + dx, y + dy));
      if (solid) ++count;
    }
  return count;
}

// A second name typed into the save panel while the program is busy, after
// the first letter only was seen, where a file saved before begins with the
// same letters: every key typed reaches the name and the Return saves it.
TEST_P(CaptureOptions, ANameTypedWhileTheProgramIsBusyArrivesWhole) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(301, 211), QSize(257, 181));
  ASSERT_NO_FATAL_FAILURE(selectFromItsCorner(selection));
  ASSERT_TRUE(clickToolbarAction("save")) << "no toolbar";
  ASSERT_FALSE(saveThroughTheDialog(QStringLiteral("shot-a.png")).isEmpty()) << "the first save wrote nothing";

  ASSERT_NO_FATAL_FAILURE(selectFromItsCorner(selection));
  ASSERT_TRUE(clickToolbarAction("save")) << "no toolbar";
  const std::optional<MappedWindow> dialog = saveDialogWithTheKeyboard();
  ASSERT_TRUE(dialog) << "no save panel with the keyboard";
  // Ctrl+A selects the proposed name; the first letter replaces it.
  tapKey('a', {0xffe3});
  const auto selectedText = [&] { return selectedTextPixels(screen().grabScreen(dialog->geometry)); };
  ASSERT_TRUE(waitFor([&] { return selectedText() >= 50; }, 15000)) << "the proposed name is not selected";
  typeText("s");
  ASSERT_TRUE(waitFor([&] { return selectedText() == 0; }, 15000))
      << "the first letter did not replace the proposed name";
  // The rest comes while the program cannot run, as on a machine too busy for it.
  ASSERT_NO_FATAL_FAILURE(pauseResident());
  typeText("hot-b.png");
  tapKey(kReturn);
  resumeResident();

  const QString home = homePath() + QStringLiteral("/HOME");
  const auto saved = [&](const QString& file) {
    return QFile::exists(home + QLatin1Char('/') + file) || QFile::exists(home + QStringLiteral("/Pictures/") + file);
  };
  EXPECT_TRUE(waitFor([&] { return saved(QStringLiteral("shot-b.png")); }, 20000)) << "no shot-b.png saved";
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty() && !screen().isViewable(dialog->id); }, 10000))
      << "the save panel is still open";
  EXPECT_TRUE(waitUntilCaptureEnded()) << "the capture did not end after the save";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(CaptureOptions, ACaptureStartedAgainByTheHotKeyKeepsItsShortcutGuide) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  screen().movePointer(700, 400);
  const auto isGuide = [&](const MappedWindow& w) {
    return w.geometry != screenRect() && w.geometry.size() != QSize(135, 218) && w.geometry.width() > 100 &&
           screenRect().contains(w.geometry);
  };
  // Shown, and still shown a second and a half later.
  const auto guideStaysShown = [&] {
    QElapsedTimer shown;
    bool showing = false;
    return waitFor(
        [&] {
          const std::vector<MappedWindow> windows = residentWindows();
          const bool now = std::any_of(windows.begin(), windows.end(), isGuide);
          if (!now) {
            showing = false;
            return false;
          }
          if (!showing) {
            showing = true;
            shown.start();
          }
          return shown.elapsed() >= 1500;
        },
        15000);
  };
  ASSERT_TRUE(openCapture());
  ASSERT_TRUE(guideStaysShown()) << "the first capture shows no shortcut guide";

  const auto triggers = [&] { return QString::fromStdString(residentOutput()).count(QStringLiteral("触发截图")); };
  const qsizetype before = triggers();
  // The hot key again, while the capture is open: a new capture starts at once.
  tapKey('a', {0xffeb, 0xffe1});  // Super+Shift+A
  ASSERT_TRUE(waitFor([&] { return triggers() > before; }, 15000)) << "the hot key did not start the capture again";
  ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 10000));
  EXPECT_TRUE(guideStaysShown()) << "the new capture lost its shortcut guide";
  tapKey(kEscape);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(CaptureOptions, TheCopiedToastHiddenByTheNextCaptureDoesNotComeBack) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The toast shows in the middle of the screen, where the first launch's
  // settings window stands and comes back after each capture.
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  const QRect selection(QPoint(201, 151), QSize(301, 171));
  ASSERT_NO_FATAL_FAILURE(selectFromItsCorner(selection));
  ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(selection.center() - QPoint(8, 8), QSize(16, 16))); },
                      10000));
  // The toast "已复制到剪贴板": a dark panel in the middle of the screen.
  const QRect toast(screenRect().center() - QPoint(60, 10), QSize(120, 20));
  const auto toastShown = [&] { return fractionShown(toast, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5; };
  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitFor(toastShown, 10000)) << "no toast after the copy";
  // The next capture at once, closed again at once. Its own start, told
  // apart from the copied capture's windows, which may still be going.
  CaptureStartWatch start;
  tapKey('a', {0xffeb, 0xffe1});  // Super+Shift+A
  ASSERT_TRUE(waitFor([&] { return start.started(residentPid()) && !captureWindows().empty(); }, 10000));
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
  tapKey(kEscape);
  // The program shows again what the capture hid before it takes the capture
  // window down: once that is gone (and a window manager has handled what
  // came before), a toast brought back stands over the middle of the screen.
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowManagerCaughtUp());
  const std::vector<MappedWindow> shown = residentWindows();
  const auto overTheToast = [&](const MappedWindow& w) { return w.geometry.intersects(toast); };
  std::string over;
  for (const MappedWindow& w : shown)
    if (overTheToast(w))
      over += " \"" + screen().windowTitle(w.id).toStdString() + "\" at " + std::to_string(w.geometry.x()) + "," +
              std::to_string(w.geometry.y()) + " " + std::to_string(w.geometry.width()) + "x" +
              std::to_string(w.geometry.height());
  EXPECT_TRUE(over.empty()) << "the toast came back after the capture: a window of ours over its place:" << over;
  EXPECT_FALSE(toastShown()) << "the toast came back after the capture";
  EXPECT_TRUE(pictureShownUndimmed(toast));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureOptions, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_options_test
