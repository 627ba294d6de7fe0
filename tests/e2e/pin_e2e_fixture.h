#pragma once
// What the pin end-to-end tests share beyond the harness's pin helpers: a
// plain desktop that only the pin's pixels stand out from, and a row of the
// pin's right-click menu taken by keys.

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

  // Right-clicks at `at` (on a pin), walks down to the row (counted from 1;
  // the keys skip separators) and, when given, into its submenu, and takes
  // the item; the menu closes.
  void pickPinMenuRow(QPoint at, int row, int submenuRow = 0) {
    screen().click(at, 3);
    std::optional<MappedWindow> menu = waitForResidentWindow(
        [&](const MappedWindow& w) { return (w.geometry.topLeft() - at).manhattanLength() <= 4 && w.geometry.height() > 60; },
        10000);
    ASSERT_TRUE(menu.has_value()) << "the pin's menu does not open";
    // Keys go to it once its first rows are drawn (light, apart from the
    // letters and the row under the pointer).
    const QRect rows(menu->geometry.topLeft() + QPoint(8, 8),
                     QSize(std::min(120, menu->geometry.width() - 16), std::min(120, menu->geometry.height() - 16)));
    ASSERT_TRUE(waitFor([&] { return fractionShown(rows, [](QPoint, QRgb c) { return qGray(c) > 150; }) > 0.5; },
                        10000))
        << "the pin's menu is not drawn";
    ASSERT_TRUE(screen().isViewable(menu->id)) << "the pin's menu closed again";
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
