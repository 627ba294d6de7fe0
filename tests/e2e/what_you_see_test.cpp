// What the capture shows is what it delivers, and what it offers is what is on
// the screen: a mosaic stroke drawn after a spotlight is as bright in the
// copied PNG as on the screen, and the whiteboard is made from a window that
// sets no _NET_WM_PID (as many X clients do), while a press over no window
// says so; the whiteboard's background colour chosen on its toolbar shows at
// once. The real vexmora process on a private Xvfb, driven by XTest,
// without a window manager and under openbox.

#include <QImage>
#include <QProcess>

#include "e2e/vexmora_e2e.h"

#include <algorithm>

namespace vex::test {
namespace what_you_see_test {
namespace {

// Mean grey level (0..255) of an image's pixels.
double meanGrey(const QImage& image) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return -1;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) sum += qGray(rgb.pixel(x, y));
  return sum / (double(rgb.width()) * rgb.height());
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class WhatYouSee : public VexmoraE2eTest {
 protected:
  // Clicks a toolbar button once the toolbar is drawn.
  bool clickToolbarButton(std::string_view action) {
    const auto bar = toolbarWindow();
    if (!bar) return false;
    if (!waitFor([&] { return fractionShown(bar->geometry, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5; },
                 15000))
      return false;
    return clickToolbarAction(action);
  }

  QImage buttonImage(std::string_view action) {
    const auto centre = toolbarActionCentre(action);
    return centre ? screen().grabScreen(QRect(*centre - QPoint(12, 12), QSize(24, 24))) : QImage();
  }

  // The button's resting active look: highlighted, neither hovered nor
  // pressed, read on its highlight left of the icon.
  static bool restingActive(const QImage& button) {
    if (button.isNull()) return false;
    const QRgb highlight = button.pixel(0, button.height() / 2);
    return qBlue(highlight) > 215 && qGreen(highlight) > 90 && qGreen(highlight) < 115;
  }

  // The button shows the same resting active icon in two reads: the tool is
  // taken and the toolbar has seen the pointer leave.
  bool settledActive(std::string_view action, QImage* icon = nullptr) {
    QImage last;
    const bool settled = waitFor(
        [&] {
          const QImage again = buttonImage(action);
          const bool same = restingActive(again) && again == last;
          last = again;
          return same;
        },
        15000);
    if (icon) *icon = last;
    return settled;
  }

  // Clicks a tool's button and waits until the tool is taken, the pointer
  // resting inside the selection.
  bool chooseTool(std::string_view action, QPoint rest) {
    if (!clickToolbarButton(action)) return false;
    screen().movePointer(rest.x(), rest.y());
    return settledActive(action);
  }

  // Taps X and waits until the button's icon shows the next variant, settled.
  bool nextVariant(std::string_view action) {
    QImage before;
    if (!settledActive(action, &before)) return false;
    tapKey('x');
    if (!waitFor([&] { return buttonImage(action) != before; }, 15000)) return false;
    return settledActive(action);
  }

  QImage copiedImage() {
    QByteArray png;
    if (!waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); },
                 15000))
      return {};
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
  }

  // A window with a plain colour that sets no _NET_WM_PID, shown.
  bool showWindowWithoutProcess(QProcess& client, const QRect& where, const char* colour, QRgb shown) {
    waitUntilWindowsAreTakenOn();
    if (HasFatalFailure()) return false;
    client.setProcessEnvironment(environment());
    client.start(QStringLiteral("xmessage"),
                 {QStringLiteral("-geometry"),
                  QStringLiteral("%1x%2+%3+%4").arg(where.width()).arg(where.height()).arg(where.x()).arg(where.y()),
                  QStringLiteral("-bg"), QLatin1String(colour), QStringLiteral("no process named")});
    if (!client.waitForStarted(vex::test::scaledDeadline(5000))) return false;
    if (!waitFor([&] { return near(screen().pixelAt(where.center()), shown, 3); }, 15000)) return false;
    // The client names no process: xprop finds no _NET_WM_PID on it.
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"),
                                                           QStringLiteral("Xmessage")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (ids.isEmpty()) return false;
    for (const QString& id : ids) {
      const QString pid = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id.trimmed(), QStringLiteral("_NET_WM_PID")});
      if (!pid.contains("not found")) return false;
    }
    return true;
  }
};

TEST_P(WhatYouSee, AMosaicStrokeOverASpotlightIsAsBrightInTheCopyAsOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(301, 203), QSize(520, 340));
  screen().movePointer(selection.x(), selection.y());
  ASSERT_TRUE(openCapture());
  drag(selection);
  ASSERT_TRUE(toolbarWindow().has_value());

  // The frame button's X key goes frame, frame dashed, ellipse, ellipse
  // dashed, spotlight: a spotlight on the upper left of the selection.
  ASSERT_TRUE(chooseTool("frame", selection.center()));
  for (int press = 1; press <= 4; ++press) ASSERT_TRUE(nextVariant("frame")) << "press " << press;
  drag(QRect(selection.topLeft() + QPoint(20, 20), QSize(140, 100)));
  // The rest of the selection is dimmed.
  const QRect band(selection.x() + 220, selection.y() + 250, 200, 8);
  auto pictureGreyOf = [](const QRect& area) {
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x) picture.setPixel(x, y, patternColor(area.x() + x, area.y() + y));
    return meanGrey(picture);
  };
  const double pictureGrey = pictureGreyOf(band);
  ASSERT_TRUE(waitFor([&] { return meanGrey(screen().grabScreen(band)) < 0.5 * pictureGrey; }, 15000))
      << "no spotlight: " << meanGrey(screen().grabScreen(band)) << " against " << pictureGrey;

  // A mosaic stroke across the dimmed part, drawn over the spotlight: it
  // shows the picture's pixels, undimmed.
  ASSERT_TRUE(chooseTool("mosaic", QPoint(band.left() - 20, band.center().y())));
  drag(QRect(QPoint(band.left() - 20, band.center().y()), QPoint(band.right() + 20, band.center().y())));
  // The screen is read once the whole stroke is drawn: bright to the band's
  // right end (the drag's last motion handled), and alike in two reads. A
  // busy program draws the stroke as its motions come in; read earlier, the
  // band is partly dimmed still.
  const QRect bandEnd(band.right() - 15, band.top(), 16, band.height());
  const double bandEndGrey = pictureGreyOf(bandEnd);
  double onScreen = 0, endOnScreen = 0;
  QImage previous;
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage shown = screen().grabScreen(band);
        const bool settled = !shown.isNull() && shown == previous;
        previous = shown;
        onScreen = meanGrey(shown);
        endOnScreen = meanGrey(shown.copy(bandEnd.translated(-band.topLeft())));
        return settled && onScreen > 0.8 * pictureGrey && endOnScreen > 0.8 * bandEndGrey;
      },
      15000))
      << "the stroke is not shown bright to its end: " << onScreen << " against " << pictureGrey << ", at the end "
      << endOnScreen << " against " << bandEndGrey;

  tapKey('c', {0xffe3});
  const QImage copied = copiedImage();
  ASSERT_FALSE(copied.isNull()) << residentOutput();
  ASSERT_EQ(copied.size(), selection.size());
  const double inCopy = meanGrey(copied.copy(band.translated(-selection.topLeft())));
  EXPECT_NEAR(inCopy, onScreen, 0.08 * onScreen) << "the copy shows the stroke otherwise than the screen did";
  // And the dimming stays where the screen showed it.
  const QRect dimmed(selection.x() + 220, selection.y() + 60, 200, 8);
  const double dimmedInCopy = meanGrey(copied.copy(dimmed.translated(-selection.topLeft())));
  EXPECT_LT(dimmedInCopy, 0.5 * pictureGreyOf(dimmed));
}

TEST_P(WhatYouSee, TheWhiteboardTakesAWindowThatNamesNoProcessAndSaysWhenThereIsNone) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  QProcess source;
  const QRect where(300, 250, 240, 160);
  const QRgb sourceBlue = 0xFF3366AA;
  ASSERT_TRUE(showWindowWithoutProcess(source, where, "#3366aa", sourceBlue))
      << "no window without _NET_WM_PID at " << where.x() << "," << where.y();
  ASSERT_NO_FATAL_FAILURE(startResident());

  // Super+Alt+W over the empty desktop: no window to take.
  const QPoint empty(screenRect().width() - 200, screenRect().height() - 200);
  screen().movePointer(empty.x(), empty.y());
  ASSERT_TRUE(tapHotKey('w', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
  const QSize toastSize(196, 36);
  auto toastShown = [&] {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.size() == toastSize) return true;
    return false;
  };
  // Any toast of the start has gone before the press.
  ASSERT_TRUE(waitFor([&] { return !toastShown(); }, 15000));
  screen().movePointer(empty.x() + 3, empty.y());
  screen().movePointer(empty.x(), empty.y());
  screen().click(empty);
  EXPECT_TRUE(waitFor(toastShown, 8000)) << "a press over no window says nothing";

  // Over the window without a process: it becomes the whiteboard and the rest
  // of the screen the plain background.
  const QPoint inSource = where.center();
  const QPoint corner(screenRect().width() - 30, screenRect().height() - 30);
  auto background = [&](QPoint p) {
    const QRgb c = screen().pixelAt(p);
    return near(c, 0xFFFFFFFF, 2) || near(c, 0xFF000000, 2);
  };
  for (int step = 0; step < 4; ++step) screen().movePointer(inSource.x() + 4 - 2 * (step % 2), inSource.y() + step);
  screen().movePointer(inSource.x(), inSource.y());
  screen().click(inSource);
  EXPECT_TRUE(waitFor([&] { return background(corner); }, 15000)) << std::hex << screen().pixelAt(corner) << " at the corner\n" << residentOutput();
  EXPECT_TRUE(near(screen().pixelAt(inSource), sourceBlue, 3)) << "the source stays where it was";
  source.kill();
  source.waitForFinished(2000);
}

TEST_P(WhatYouSee, TheWhiteboardsBackgroundColourChosenOnItsToolbarShowsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  QProcess source;
  const QRect where(300, 250, 240, 160);
  ASSERT_TRUE(showWindowWithoutProcess(source, where, "#3366aa", 0xFF3366AA)) << "no window to make a whiteboard of";
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QPoint inSource = where.center();
  screen().movePointer(inSource.x(), inSource.y());
  ASSERT_TRUE(tapHotKey('w', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
  for (int step = 0; step < 4; ++step) screen().movePointer(inSource.x() + 4 - 2 * (step % 2), inSource.y() + step);
  screen().movePointer(inSource.x(), inSource.y());
  screen().click(inSource);
  const QPoint corner(screenRect().width() - 30, screenRect().height() - 30);
  const auto plain = [&](QRgb colour) { return near(screen().pixelAt(corner), colour, 2); };
  ASSERT_TRUE(waitFor([&] { return plain(0xFFFFFFFF) || plain(0xFF000000); }, 15000))
      << "no whiteboard: " << std::hex << screen().pixelAt(corner) << " at the corner";
  const bool wasWhite = plain(0xFFFFFFFF);

  // Its toolbar's background button opens the two swatches; the other one is
  // chosen, and the whiteboard shows it with nothing else done.
  const std::vector<uint32_t> before = residentWindowIds();
  const std::optional<QPoint> button = whiteboardToolbarActionCentre("whiteboard-background");
  ASSERT_TRUE(button) << "no whiteboard toolbar with a background button";
  screen().movePointer(button->x() - 3, button->y());
  screen().click(*button);
  std::optional<MappedWindow> swatches;
  // A small window of its own beside the toolbar, two swatches wide.
  ASSERT_TRUE(waitFor(
      [&] {
        for (const MappedWindow& w : residentWindows())
          if (std::find(before.begin(), before.end(), w.id) == before.end() && w.geometry.width() <= 80 * uiScale())
            swatches = w;
        return swatches.has_value();
      },
      15000))
      << "the background button opens no swatches";
  const double scale = uiScale();
  const QPoint swatch = swatches->geometry.topLeft() + QPoint(qRound((wasWhite ? 18 : 42) * scale), qRound(17 * scale));
  screen().movePointer(swatch.x() - 2, swatch.y());
  screen().click(swatch);
  EXPECT_TRUE(waitFor([&] { return plain(wasWhite ? 0xFF000000 : 0xFFFFFFFF); }, 15000))
      << "the whiteboard stays " << (wasWhite ? "white" : "black") << ": " << std::hex << screen().pixelAt(corner)
      << " at the corner";
  source.kill();
  source.waitForFinished(2000);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WhatYouSee, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace what_you_see_test
}  // namespace vex::test
