// A capture wired whole, as a person sees it: the personal watermark chosen
// in the settings on the screen and in the copied image, the eyedropper
// taking a colour off the frozen screen, the X key stepping the eraser button
// through its three variants, the whiteboard drawing where the pointer is
// after a zoom (with the eyedropper's colour HUD reading the board) and
// keeping it when one Esc closes its background swatches, and the
// chosen device frame drawn around the selection. The
// real vexmora process on a private Xvfb, driven by XTest, without a window
// manager and under openbox.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QVariantMap>

#include <cstdio>

#include "annotation/model/toolbar_preferences_codec.h"
#include "capture/output/device_shell.h"
#include "e2e/vexmora_e2e.h"
#include "platform/data/user_defaults.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_geometry.h"

namespace capture_wiring_test {

namespace {

using namespace vex::test;

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// No pixel of the picture is pure green: every channel of it lies in 20..235.
constexpr QRgb kWatermarkGreen = 0xFF00FF00;
// The default colour of new annotations.
bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110; }

int countPixels(const QImage& image, const std::function<bool(QRgb)>& test) {
  int count = 0;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) count += test(argb.pixel(x, y)) ? 1 : 0;
  return count;
}

class CaptureWiring : public VexmoraE2eTest {
 protected:
  QString defaultsPath() const {
    return environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora/defaults.plist");
  }

  // The picture on the screen, the resident up, a capture and a selection.
  void openCaptureAndSelect() {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    screen().movePointer(selection_.x(), selection_.y());
    ASSERT_TRUE(openCapture());
    const QPoint probe(screenRect().width() - 40, screenRect().height() - 40);
    ASSERT_TRUE(waitFor([&] { return shownDimmed(screen().pixelAt(probe), patternColor(probe.x(), probe.y())); }, 15000));
    drag(selection_);
    ASSERT_TRUE(toolbarWindow().has_value());
  }

  // A control is clicked once it is drawn at its place (the toolbar and
  // pickers are separate windows that may show a moment after mapping).
  bool clickWhenDrawn(QPoint p, const std::function<bool(QRgb)>& drawn) {
    if (!waitFor([&] { return drawn(screen().pixelAt(p)); }, 15000)) return false;
    screen().movePointer(p.x() - 2, p.y());
    screen().click(p);
    return true;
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

  // A toolbar button is clicked once the toolbar's dark strip is on the screen.
  bool clickOnShownBar(const QRect& bar, QPoint button) {
    if (!waitFor([&] { return fractionShown(bar, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5; }, 15000))
      return false;
    screen().movePointer(button.x() - 3, button.y());
    screen().click(button);
    return true;
  }
  bool clickToolbarButton(std::string_view action) {
    const auto bar = toolbarWindow();
    const auto centre = toolbarActionCentre(action);
    return bar && centre && clickOnShownBar(bar->geometry, *centre);
  }

  QImage eraserButton() {
    const auto centre = toolbarActionCentre("eraser");
    return centre ? screen().grabScreen(QRect(*centre - QPoint(12, 12), QSize(24, 24))) : QImage();
  }

  // A window (xmessage) turned into the whiteboard's source, started once the
  // window manager (if any) takes windows on: Super+Alt+W over it, a hover
  // and a click; the rest of the screen then shows the board's background.
  void openWhiteboardOverAWindow(QProcess& source) {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    source.setProcessEnvironment(environment());
    ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
    source.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("240x160+300+250"),
                                              QStringLiteral("-bg"), QStringLiteral("#3366aa"),
                                              QStringLiteral("whiteboard source")});
    ASSERT_TRUE(source.waitForStarted(vex::test::scaledDeadline(5000)));
    ASSERT_TRUE(waitFor([&] { return near(screen().pixelAt(kInSource), kSourceBlue, 3); }, 15000)) << "xmessage did not show: " << std::hex << screen().pixelAt(kInSource) << " "
                             << source.readAllStandardError().toStdString()
                             << run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                                    .toStdString();
    // Window recognition takes windows that name their process; xmessage names none.
    ASSERT_TRUE(nameWindowsProcess(QStringLiteral("Xmessage"), source.processId()));
    ASSERT_NO_FATAL_FAILURE(startResident());

    screen().movePointer(kInSource.x(), kInSource.y());
    // Super+Alt+W: the whiteboard.
    ASSERT_TRUE(tapHotKey('w', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
    // Hovering highlights the window; a click makes it the whiteboard and the
    // rest of the screen turns into the plain background.
    const QPoint corner(screenRect().width() - 30, screenRect().height() - 30);
    for (int step = 0; step < 4; ++step) screen().movePointer(kInSource.x() + 4 - 2 * (step % 2), kInSource.y() + step);
    screen().movePointer(kInSource.x(), kInSource.y());
    screen().click(kInSource);
    ASSERT_TRUE(waitFor([&] { return boardBackground(corner); }, 15000)) << std::hex << screen().pixelAt(corner) << " at the corner, " << screen().pixelAt(kInSource)
                            << " in the source\n"
                            << residentOutput();
    ASSERT_TRUE(near(screen().pixelAt(kInSource), kSourceBlue, 3)) << "the source stays where it was";
  }

  // The whiteboard's plain background (white or black) shows at the point.
  bool boardBackground(QPoint p) {
    const QRgb c = screen().pixelAt(p);
    return near(c, 0xFFFFFFFF, 2) || near(c, 0xFF000000, 2);
  }

  static constexpr QRgb kSourceBlue = 0xFF3366AA;
  static constexpr QPoint kInSource{420, 330};

  const QRect selection_{QPoint(333, 217), QSize(401, 263)};
};

TEST_P(CaptureWiring, TheChosenImageWatermarkShowsOnTheCaptureAndInTheCopiedImage) {
  // A pure green picture as the one preset, tiled at full opacity, switched on.
  const QString folder = environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/Watermarks");
  ASSERT_TRUE(QDir().mkpath(folder));
  QImage mark(24, 24, QImage::Format_RGB32);
  mark.fill(kWatermarkGreen);
  const QString markPath = folder + QStringLiteral("/e2e-green.png");
  ASSERT_TRUE(mark.save(markPath, "PNG"));
  {
    vex::platform::UserDefaults defaults(defaultsPath());
    ASSERT_TRUE(defaults.setBool(QStringLiteral("WatermarkEnabled"), true));
    const QVariantMap preset{{QStringLiteral("id"), QStringLiteral("e2e-green")},
                             {QStringLiteral("kind"), qint64(1)},
                             {QStringLiteral("positions"), qint64(511)},
                             {QStringLiteral("placement"), qint64(1)},
                             {QStringLiteral("opacity"), 1.0},
                             {QStringLiteral("text"), QString()},
                             {QStringLiteral("imagePath"), markPath}};
    ASSERT_TRUE(defaults.setObject(QStringLiteral("WatermarkPresets"), QVariantList{preset}));
  }
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());

  // On the screen: green tiles inside the selection, none outside it.
  ASSERT_TRUE(waitFor([&] { return countPixels(screen().grabScreen(selection_), [](QRgb c) { return near(c, kWatermarkGreen, 8); }) > 200; },
                      15000))
      << "no watermark drawn over the selection";
  const QRect outside(QPoint(20, 20), QSize(200, 150));
  EXPECT_EQ(countPixels(screen().grabScreen(outside), [](QRgb c) { return near(c, kWatermarkGreen, 40); }), 0);

  tapKey('c', {0xffe3});  // Ctrl+C
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000));
  const QImage copied = copiedImage();
  ASSERT_FALSE(copied.isNull()) << residentOutput();
  EXPECT_EQ(copied.size(), selection_.size());
  const int green = countPixels(copied, [](QRgb c) { return near(c, kWatermarkGreen, 8); });
  EXPECT_GT(green, 200) << "the copied image carries the watermark";
  // The rest of the image is still the picture.
  int picture = 0;
  for (int y = 0; y < copied.height(); y += 7)
    for (int x = 0; x < copied.width(); x += 7)
      picture += copied.pixel(x, y) == patternColor(selection_.x() + x, selection_.y() + y) ? 1 : 0;
  EXPECT_GT(picture, 100);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(CaptureWiring, TheEyedropperPicksTheColourClickedAndTheNextStrokeHasIt) {
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());
  ASSERT_TRUE(clickToolbarButton("brush"));
  // The palette opens under the brush button; its eyedropper is the last quick cell.
  std::optional<MappedWindow> palette;
  ASSERT_TRUE(waitFor([&] { return (palette = waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 200)).has_value(); },
                      15000));
  const QPoint eyedropper = palette->geometry.topLeft() + QPoint(6 + 24 * 8 + 12, 17);
  ASSERT_TRUE(clickWhenDrawn(eyedropper, [&](QRgb c) { return !shownDimmed(c, patternColor(eyedropper.x(), eyedropper.y())); }));
  // The palette leaves while the colour is picked.
  ASSERT_TRUE(waitFor([&] { return !waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 50); },
                      15000));

  // A click on one cell of the picture picks its colour, and the palette comes back.
  const QPoint picked(selection_.x() + 30, selection_.y() + 200);
  const QRgb expected = patternColor(picked.x(), picked.y());
  screen().movePointer(picked.x() - 3, picked.y());
  screen().click(picked);
  ASSERT_TRUE(waitFor([&] { return waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 50).has_value(); },
                      15000))
      << "the palette did not come back after the pick";

  // A stroke across another part of the picture is drawn in the picked colour.
  const int strokeY = selection_.y() + 60;
  drag(QRect(QPoint(selection_.x() + 60, strokeY), QPoint(selection_.x() + 360, strokeY)));
  const QPoint middle(selection_.x() + 210, strokeY);
  EXPECT_TRUE(waitFor([&] { return near(screen().pixelAt(middle), expected, 6); }, 15000))
      << std::hex << screen().pixelAt(middle) << " vs " << expected;
  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000));
  const QImage copied = copiedImage();
  ASSERT_FALSE(copied.isNull());
  int onStroke = 0;
  for (int x = 80; x < 340; ++x) onStroke += near(copied.pixel(x, 60), expected, 6) ? 1 : 0;
  EXPECT_GT(onStroke, 200) << "the copied stroke has the picked colour";
}

TEST_P(CaptureWiring, TheChosenDeviceFrameIsDrawnAroundTheSelectionWhileItIsEdited) {
  // The frame chosen in an earlier capture is kept in the toolbar preferences.
  constexpr int64_t kMacDark = 14;
  vex::annotation::ToolbarPreferencesRecord record;
  record.shellStyle = int32_t(kMacDark);
  const auto bytes = vex::annotation::encodeToolbarPreferences(record);
  const QString folder = environment().value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile file(folder + QStringLiteral("/toolbar-preferences.bin"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
  file.close();
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());

  // Between the selection and the frame's outer edge, on the sides the
  // toolbar and the pointer's colour HUD leave free, the frame covers the
  // dimmed picture; the selection shows the picture as it is.
  const auto layout = vex::capture::shellPreviewLayout(kMacDark, QRectF(selection_));
  ASSERT_TRUE(layout.visible);
  const QRect sel = selection_;
  const QRectF outer = layout.outer;
  ASSERT_GE(sel.x() - outer.left(), 2);
  const std::vector<QPoint> onFrame{
      QPoint(int((outer.left() + sel.left()) / 2), sel.center().y()),
      QPoint(int((outer.right() + sel.right() + 1) / 2), sel.center().y()),
      QPoint(sel.center().x(), int((outer.top() + sel.top()) / 2)),
  };
  auto frameShown = [&] {
    for (const QPoint& p : onFrame) {
      const QRgb shown = screen().pixelAt(p), picture = patternColor(p.x(), p.y());
      if (shownDimmed(shown, picture) || shown == picture) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(frameShown, 15000)) << [&] {
    std::string s;
    for (const QPoint& p : onFrame) {
      char text[64];
      std::snprintf(text, sizeof text, "(%d,%d) %08x; ", p.x(), p.y(), screen().pixelAt(p));
      s += text;
    }
    return s;
  }();
  const QRect inside(sel.x() + 40, sel.y() + 40, 120, 80);
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(inside); }, 15000)) << "the selection shows through the frame";
  // Far from the frame the screen stays dimmed.
  const QPoint far(int(outer.left()) - 40, sel.center().y());
  EXPECT_TRUE(shownDimmed(screen().pixelAt(far), patternColor(far.x(), far.y())));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(CaptureWiring, XStepsTheEraserButtonThroughItsThreeVariants) {
  // Every press counts: none may be repeated by the server, while a loaded
  // machine keeps the test from letting the key go. The server repeats again
  // however the test ends: the next tests on this display type as people do.
  keys().setAutoRepeat(false);
  struct RepeatAgain {
    X11KeyDriver& keys;
    ~RepeatAgain() { keys.setAutoRepeat(true); }
  } repeatAgain{keys()};
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());
  ASSERT_TRUE(clickToolbarButton("eraser"));
  // The pointer rests inside the selection, off the toolbar, while the icons are read.
  screen().movePointer(selection_.center().x(), selection_.center().y());
  // The button's resting active look: neither hovered nor pressed, read on its
  // highlight left of the icon. Until the toolbar has taken the pointer's
  // leave, the icon still changes by itself, and a change read then would be
  // counted for the next press.
  auto restingActive = [](const QImage& button) {
    if (button.isNull()) return false;
    const QRgb highlight = button.pixel(0, button.height() / 2);
    return qBlue(highlight) > 215 && qGreen(highlight) > 90 && qGreen(highlight) < 115;
  };
  // Shown and settled: the same resting icon in two reads.
  auto settledIcon = [&](QImage& icon) {
    const QImage again = eraserButton();
    const bool same = restingActive(again) && again == icon;
    icon = again;
    return same;
  };
  QImage plain;
  ASSERT_TRUE(waitFor([&] { return settledIcon(plain); }, 15000))
      << "highlight " << std::hex << (plain.isNull() ? 0u : plain.pixel(0, plain.height() / 2));

  std::vector<QImage> shown{plain};
  for (int press = 1; press <= 4; ++press) {
    const QImage before = shown.back();
    tapKey('x');
    QImage now;
    ASSERT_TRUE(waitFor([&] { return (now = eraserButton()) != before && restingActive(now); }, 15000)) << "press " << press;
    ASSERT_TRUE(waitFor([&] { return settledIcon(now); }, 15000));
    shown.push_back(now);
  }
  EXPECT_NE(shown[1], shown[2]);
  EXPECT_NE(shown[2], shown[3]);
  EXPECT_NE(shown[1], shown[3]);
  EXPECT_EQ(shown[3], shown[0]) << "three presses go round the three variants";
  EXPECT_EQ(shown[4], shown[1]);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(CaptureWiring, AWhiteboardStrokeLandsUnderThePointerAfterZoomingAndIsCopiedThere) {
  QProcess source;
  ASSERT_NO_FATAL_FAILURE(openWhiteboardOverAWindow(source));
  auto background = [&](QPoint p) { return boardBackground(p); };

  // Three wheel notches up beside the source zoom in about that point: the
  // source grows away from it, its top-left corner moves right and down.
  const QPoint zoomAt(200, 200);
  // The source's blue area, found from the inside out.
  int left = kInSource.x(), top = kInSource.y();
  while (left > 0 && near(screen().pixelAt(QPoint(left - 1, kInSource.y())), kSourceBlue, 3)) --left;
  while (top > 0 && near(screen().pixelAt(QPoint(kInSource.x(), top - 1)), kSourceBlue, 3)) --top;
  ASSERT_GT(left, zoomAt.x() + 20);
  ASSERT_GT(top, zoomAt.y() + 20);
  const QPoint nearCorner(left + 6, top + 6);
  ASSERT_TRUE(near(screen().pixelAt(nearCorner), kSourceBlue, 3));
  screen().movePointer(zoomAt.x(), zoomAt.y());
  for (int notch = 0; notch < 3; ++notch) {
    screen().pressButton(4);
    screen().releaseButton(4);
  }
  ASSERT_TRUE(waitFor([&] { return background(nearCorner); }, 15000)) << "no zoom";

  // The brush on the whiteboard's toolbar, then a stroke far from the zoom point.
  const auto items = vex::toolbar::visibleToolbarItemsForMask(vex::toolbar::normalizedToolbarVisibleMask(std::nullopt), true);
  const QSize barSize = vex::toolbar::toolbarSizeForItemCount(int(items.size()), false).toSize();
  const auto bar = waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == barSize; }, 15000);
  ASSERT_TRUE(bar);
  const QPoint brush = bar->geometry.topLeft() +
                       vex::toolbar::toolbarActionRect("brush", items, QSizeF(barSize), false).center().toPoint();
  ASSERT_TRUE(clickOnShownBar(bar->geometry, brush));
  // Taken once the colour palette opens beside the toolbar.
  ASSERT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 15000))
      << "the brush button was not taken";
  const int strokeY = 500;
  drag(QRect(QPoint(600, strokeY), QPoint(900, strokeY)));
  const QPoint middle(750, strokeY);
  EXPECT_TRUE(waitFor([&] { return reddish(screen().pixelAt(middle)); }, 15000))
      << "the stroke is not under the pointer: " << std::hex << screen().pixelAt(middle);

  // The eyedropper's colour HUD reads the board as shown, not the frozen
  // desktop: where the source was before the zoom the board now shows its
  // background, and so does the HUD's centre cell.
  const auto palette = waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 15000);
  ASSERT_TRUE(palette);
  const QPoint eyedropper = palette->geometry.topLeft() + QPoint(6 + 24 * 8 + 12, 17);
  ASSERT_TRUE(clickWhenDrawn(eyedropper, [](QRgb c) { return qGray(c) < 120; }));
  std::optional<MappedWindow> hud;
  QPoint centreCell;
  auto hudShowsBackground = [&] {
    // Moves as a hand makes them, so the HUD follows the pointer.
    screen().movePointer(nearCorner.x() - 3, nearCorner.y());
    screen().movePointer(nearCorner.x(), nearCorner.y());
    hud = waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(135, 218); }, 500);
    if (!hud) return false;
    centreCell = hud->geometry.topLeft() + QPoint(67, 67);
    return background(centreCell);
  };
  EXPECT_TRUE(waitFor(hudShowsBackground, 15000))
      << (hud ? "the HUD's centre shows " : "no HUD ") << std::hex << (hud ? screen().pixelAt(centreCell) : 0u);

  // The copy holds the whole whiteboard as shown, the stroke at the same place.
  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000));
  const QImage copied = copiedImage();
  ASSERT_FALSE(copied.isNull()) << residentOutput();
  EXPECT_EQ(copied.size(), screenRect().size());
  int onStroke = 0;
  for (int x = 640; x < 860; ++x) onStroke += reddish(copied.pixel(x, strokeY)) ? 1 : 0;
  EXPECT_GT(onStroke, 180) << "the copied stroke is where it was drawn";
  source.kill();
  source.waitForFinished(2000);
}

// Step badges set one after another on the whiteboard: each click sets a
// badge and opens its caption for typing (closing the one before), and all
// six stay on the board, then go into the copy.
TEST_P(CaptureWiring, SixStepBadgesSetOneAfterAnotherAllStayOnTheWhiteboard) {
  QProcess source;
  ASSERT_NO_FATAL_FAILURE(openWhiteboardOverAWindow(source));
  const std::optional<QPoint> badgeTool = whiteboardToolbarActionCentre("badge");
  ASSERT_TRUE(badgeTool) << "no badge button on the whiteboard's toolbar";
  screen().movePointer(badgeTool->x() - 3, badgeTool->y());
  // The first badge shows that the button was taken.
  screen().click(*badgeTool);

  // A column right of the source, each badge's caption opening to its right.
  std::vector<QPoint> badges;
  for (int i = 0; i < 6; ++i) badges.push_back(QPoint(680, 170 + 56 * i));
  auto badgeShownAt = [&](QPoint at) {
    return countPixels(screen().grabScreen(QRect(at - QPoint(8, 8), QSize(17, 17))), reddish) > 40;
  };
  for (const QPoint at : badges) {
    ASSERT_TRUE(boardBackground(at + QPoint(0, 12))) << "the board is not plain at " << at.x() << "," << at.y();
    screen().movePointer(at.x() - 2, at.y());
    screen().click(at);
    ASSERT_TRUE(waitFor([&] { return badgeShownAt(at); }, 15000))
        << "no badge where the board was clicked at " << at.x() << "," << at.y() << "\n" << residentOutput();
  }
  for (const QPoint at : badges) EXPECT_TRUE(badgeShownAt(at)) << "the badge at " << at.y() << " went";

  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitUntilCaptureEnded()) << residentOutput();
  const QImage copied = copiedImage();
  ASSERT_EQ(copied.size(), screenRect().size()) << residentOutput();
  for (const QPoint at : badges)
    EXPECT_GT(countPixels(copied.copy(QRect(at - QPoint(8, 8), QSize(17, 17))), reddish), 40)
        << "the copy lacks the badge at " << at.y();
  EXPECT_TRUE(residentRunning()) << residentOutput();
  source.kill();
  source.waitForFinished(2000);
}

// The whiteboard's background swatches are a picker like the others: one Esc
// with them open closes them and nothing else. The board, its stroke and the
// capture stay on the screen, and the copy made after holds the stroke.
TEST_P(CaptureWiring, OneEscInTheWhiteboardsBackgroundSwatchesClosesThemAndKeepsTheDrawing) {
  QProcess source;
  ASSERT_NO_FATAL_FAILURE(openWhiteboardOverAWindow(source));
  const std::optional<QPoint> brush = whiteboardToolbarActionCentre("brush");
  ASSERT_TRUE(brush) << "no brush button on the whiteboard's toolbar";
  screen().movePointer(brush->x() - 3, brush->y());
  screen().click(*brush);
  ASSERT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 15000))
      << "the brush button was not taken";
  const int strokeY = 520;
  drag(QRect(QPoint(600, strokeY), QPoint(900, strokeY)));
  const QRect stroke(640, strokeY - 2, 220, 5);
  const auto strokeShown = [&] { return countPixels(screen().grabScreen(stroke), reddish) > 180; };
  ASSERT_TRUE(waitFor(strokeShown, 15000)) << "the stroke does not show";

  const std::optional<QPoint> button = whiteboardToolbarActionCentre("whiteboard-background");
  ASSERT_TRUE(button) << "no background button on the whiteboard's toolbar";
  screen().movePointer(button->x() - 3, button->y());
  screen().click(*button);
  // The swatches take the palette's place beside the toolbar: two swatches wide.
  std::optional<uint32_t> swatches;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const MappedWindow& w : residentWindows())
          if (w.geometry.width() >= 40 * uiScale() && w.geometry.width() <= 80 * uiScale() &&
              w.geometry.height() >= 24 * uiScale() && w.geometry.height() <= 40 * uiScale())
            swatches = w.id;
        return swatches.has_value();
      },
      15000))
      << "the background button opens no swatches";

  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return !screen().isViewable(*swatches); }, 15000)) << "Esc left the swatches open";
  EXPECT_FALSE(happensWithin([&] { return captureWindows().empty() || !strokeShown(); }, 1500))
      << "one Esc in the swatches closed the whiteboard or lost its stroke";

  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitUntilCaptureEnded()) << residentOutput();
  const QImage copied = copiedImage();
  ASSERT_EQ(copied.size(), screenRect().size()) << "no copy of the whiteboard";
  EXPECT_GT(countPixels(copied.copy(stroke), reddish), 180) << "the copy lacks the stroke";
  EXPECT_TRUE(residentRunning()) << residentOutput();
  source.kill();
  source.waitForFinished(2000);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureWiring, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_wiring_test
