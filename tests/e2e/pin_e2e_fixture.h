#pragma once
// The pin set-up the pin end-to-end tests share: a selection pinned in place
// with the capture toolbar's Pin, the pin's window found by its frame (the
// selection and its 10-pixel margin), a plain desktop that only the pin's
// pixels stand out from, and a row of the pin's right-click menu taken by keys.

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "e2e/vexmora_e2e.h"

namespace vex::test {

class PinE2eTest : public VexmoraE2eTest {
 protected:
  static constexpr QRgb kPlainDesktop = qRgb(90, 90, 96);
  // Keysyms of the menu keys.
  static constexpr uint32_t kMenuDown = 0xff54, kMenuRight = 0xff53, kMenuReturn = 0xff0d;

  static QImage plainPicture(QSize size, QRgb colour = kPlainDesktop) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  }
  bool showPlainDesktop(QRgb colour = kPlainDesktop) {
    return screen().setRootBackground(plainPicture(screenRect().size(), colour));
  }

  // The pin of `selection`: its frame is the selection and a 10-pixel margin
  // (the drag may end a pixel or two short).
  static bool isPinOf(const QRect& selection, const QRect& geometry) {
    const QRect pin = selection.adjusted(-10, -10, 10, 10);
    return std::abs(geometry.left() - pin.left()) <= 2 && std::abs(geometry.top() - pin.top()) <= 2 &&
           std::abs(geometry.right() - pin.right()) <= 2 && std::abs(geometry.bottom() - pin.bottom()) <= 2;
  }
  std::optional<MappedWindow> pinWindowOf(const QRect& selection, int milliseconds = 8000) {
    return waitForResidentWindow([&](const MappedWindow& w) { return isPinOf(selection, w.geometry); },
                                 milliseconds);
  }

  // Opens a capture, drags out `selection` and clicks the toolbar's Pin; the
  // capture closes and the pin's window shows where the selection was.
  void pinWithToolbar(const QRect& selection) {
    ASSERT_TRUE(openCapture());
    drag(selection);
    ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";
    bool closed = false;
    // A click that lands before the toolbar is drawn is repeated; a second Pin
    // cannot happen because the first one closes the capture.
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
      ASSERT_TRUE(clickToolbarAction("pin"));
      closed = waitFor([&] { return captureWindows().empty(); }, 10000);
    }
    ASSERT_TRUE(closed) << "the capture stays open after Pin";
    ASSERT_TRUE(pinWindowOf(selection, 15000).has_value()) << "no pin at the selection";
  }

  // Right-clicks at `at` (on a pin), walks down to the row (counted from 1;
  // the keys skip separators) and, when given, into its submenu, and takes
  // the item; the menu closes.
  void pickPinMenuRow(QPoint at, int row, int submenuRow = 0) {
    std::optional<MappedWindow> menu;
    // The first right-click after the pin's menu was left by a key often opens
    // nothing, and a menu that closes again before it is drawn (the button's
    // release may land on its first row) is opened once more: the click is
    // repeated after a few seconds, a stray one landing at most on the harmless
    // first row ("复制图片").
    for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
      screen().click(at, 3);
      menu = waitForResidentWindow(
          [&](const MappedWindow& w) {
            return (w.geometry.topLeft() - at).manhattanLength() <= 4 && w.geometry.height() > 60;
          },
          4000);
      if (!menu) continue;
      // Drawn once its first rows show (light, apart from the letters and the
      // row under the pointer).
      const QRect rows(menu->geometry.topLeft() + QPoint(8, 8),
                       QSize(std::min(120, menu->geometry.width() - 16), std::min(120, menu->geometry.height() - 16)));
      const uint32_t id = menu->id;
      if (!waitFor(
              [&] {
                return screen().isViewable(id) &&
                       fractionShown(rows, [](QPoint, QRgb c) { return qGray(c) > 150; }) > 0.5;
              },
              10000) ||
          !screen().isViewable(id))
        menu.reset();
    }
    ASSERT_TRUE(menu.has_value()) << "the pin's menu does not open";
    for (int i = 0; i < row; ++i) tapKey(kMenuDown);
    if (submenuRow > 0) {
      // Right opens the submenu on its first item.
      tapKey(kMenuRight);
      ASSERT_TRUE(waitFor(
          [&] {
            for (const MappedWindow& w : residentWindows())
              if (w.id != menu->id && w.geometry.left() >= menu->geometry.right() - 8 && w.geometry.height() > 100)
                return true;
            return false;
          },
          10000))
          << "the submenu does not open";
      for (int i = 1; i < submenuRow; ++i) tapKey(kMenuDown);
    }
    tapKey(kMenuReturn);
    const uint32_t id = menu->id;
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(id); }, 10000)) << "the menu stays open";
  }
};

}  // namespace vex::test
