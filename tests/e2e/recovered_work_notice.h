#pragma once
// A notice of lost or recovered work as a person reads it off the screen: a
// dark panel with white lettering centred on the screen, larger than the
// quick message's 240 x 48 because it also says where the work is now, that
// is still there 5 s after it was first seen (a quick message is gone after
// 1.5 s) and goes when clicked.

#include "e2e/vexmora_e2e.h"

#include <QElapsedTimer>

#include <cstdlib>
#include <optional>

namespace vex::test {

template <class Base>
class WithRecoveredWorkNotice : public Base {
 protected:
  // The notice's window, drawn or not.
  std::optional<QRect> recoveredWorkNoticeWindow() {
    const double s = this->uiScale();
    const QPoint centre = this->screenRect().center();
    for (const MappedWindow& w : this->residentWindows()) {
      const QRect g = w.geometry;
      // Narrower than the settings window, wider than a HUD's toast.
      if (g.width() < 240 * s || g.width() > 440 * s || g.height() < 48 * s || g.height() > 240 * s) continue;
      if (std::abs(g.center().x() - centre.x()) <= 2 && std::abs(g.center().y() - centre.y()) <= 2) return g;
    }
    return std::nullopt;
  }
  // The notice as shown: its dark panel with light lettering on it.
  std::optional<QRect> recoveredWorkNoticeShown() {
    const std::optional<QRect> place = recoveredWorkNoticeWindow();
    if (!place) return std::nullopt;
    if (this->fractionShown(*place, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) < 0.6) return std::nullopt;
    if (this->fractionShown(*place, [](QPoint, QRgb c) { return qGray(c) > 200; }) < 0.01) return std::nullopt;
    return place;
  }

  // Waits for the notice, watches it for 5 s from when it was first seen,
  // then clicks it away.
  void expectNoticeReadThenClickedAway(int milliseconds = 30000) {
    std::optional<QRect> place;
    ASSERT_TRUE(waitFor([&] { return (place = recoveredWorkNoticeShown()).has_value(); }, milliseconds))
        << "no notice on the screen";
    QElapsedTimer sinceSeen;
    sinceSeen.start();
    EXPECT_TRUE(place->width() > int(240 * this->uiScale()) || place->height() > int(48 * this->uiScale()))
        << "the notice holds no more than the quick message's two short lines: it does not say where the work is";
    const int left = 5000 - int(sinceSeen.elapsed());
    if (left > 0) {
      EXPECT_FALSE(happensWithin([&] { return !recoveredWorkNoticeShown().has_value(); }, left))
          << "the notice went after " << sinceSeen.elapsed() << " ms, before it could be read";
    }
    EXPECT_TRUE(recoveredWorkNoticeShown().has_value()) << "the notice went before 5 s";
    // Read: a click takes it away.
    this->screen().click(place->center());
    EXPECT_TRUE(waitFor([&] { return !recoveredWorkNoticeWindow().has_value(); }, 10000))
        << "a click does not take the notice away";
  }
};

}  // namespace vex::test
