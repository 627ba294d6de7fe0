#pragma once
// What the placement tests of a capture's windows share: a fresh resident in
// a UI language and scale with the usage guide on, our windows besides the
// capture windows as the X server stacks them, and the wait until none of
// them covers another, each lies whole on the screen and the controls stand
// in front of the rest.

#include "e2e/vexmora_e2e.h"
#include "platform/data/user_defaults.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_geometry.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vex::test {

struct Look {
  const char* language;  // LANGUAGE of the resident: the UI language of a first launch
  int scale;             // QT_SCALE_FACTOR
};
inline constexpr Look kLooks[] = {{"zh_CN", 1}, {"en_US", 1}, {"zh_CN", 2}, {"en_US", 2}};

inline std::string describeWindows(const std::vector<MappedWindow>& windows) {
  std::ostringstream out;
  for (const MappedWindow& w : windows)
    out << " 0x" << std::hex << w.id << std::dec << " " << w.geometry.width() << "x" << w.geometry.height() << "+"
        << w.geometry.x() << "+" << w.geometry.y();
  return out.str();
}

class CapturePlacementTest : public VexmoraE2eTest {
 protected:
  // A fresh resident in that look with the usage guide on (a setting a new
  // user turns on first), its first-launch settings window closed.
  void startIn(const Look& look) {
    if (residentRunning()) stopResident();
    look_ = look;
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    vex::platform::UserDefaults defaults(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                         QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
    ASSERT_TRUE(defaults.setBool(QStringLiteral("ToolbarUsageGuideEnabled"), true));
    // Each launch takes its language from the locale, as a first one does.
    defaults.removeObject(QStringLiteral("VexmoraUiLanguage"));
    ASSERT_NO_FATAL_FAILURE(startResident());
    if (settingsWindowShown()) {
      ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    }
  }

  // Our windows besides the capture windows, bottom to top as the server stacks them.
  std::vector<MappedWindow> shownBesideCapture() {
    std::vector<MappedWindow> out;
    for (const MappedWindow& w : residentWindows())
      if (w.geometry != screenRect()) out.push_back(w);
    return out;
  }

  static std::vector<vex::toolbar::ToolbarAction> defaultItems(bool whiteboard = false) {
    return vex::toolbar::visibleToolbarItemsForMask(vex::toolbar::normalizedToolbarVisibleMask(std::nullopt),
                                                    whiteboard);
  }
  // The toolbar of those items as the screen shows it in the current look:
  // in rows where one row is wider than the screen.
  QSize toolbarSize(bool whiteboard = false) {
    const double room = double(screenRect().width()) / look_.scale;
    return (vex::toolbar::toolbarSizeForItemCount(int(defaultItems(whiteboard).size()), false, room) * look_.scale)
        .toSize();
  }
  // Where a person clicks the action's button on the toolbar shown as `bar`.
  QPoint toolbarButtonCentre(const MappedWindow& bar, std::string_view action, bool whiteboard = false) const {
    const QRectF button = vex::toolbar::toolbarActionRect(action, defaultItems(whiteboard),
                                                          QSizeF(bar.geometry.size()) / look_.scale, false);
    return bar.geometry.topLeft() + (button.center() * look_.scale).toPoint();
  }

  // Waits until no two of our windows overlap, each lies inside the screen
  // and `isControl` windows stand above every other one; fails with what the
  // server shows last.
  void expectPlacedApart(const char* state, const std::function<bool(const MappedWindow&)>& isControl) {
    SCOPED_TRACE(state);
    std::vector<MappedWindow> shown;
    std::string fault;
    const bool apart = waitFor(
        [&] {
          shown = shownBesideCapture();
          fault.clear();
          for (size_t i = 0; i < shown.size(); ++i) {
            if (!screenRect().contains(shown[i].geometry)) fault = "a window outside the screen";
            for (size_t j = i + 1; j < shown.size(); ++j) {
              if (shown[i].geometry.intersects(shown[j].geometry)) fault = "two windows overlap";
              if (isControl(shown[i]) && !isControl(shown[j])) fault = "a control stands under a hint";
            }
          }
          return fault.empty();
        },
        10000);
    EXPECT_TRUE(apart) << fault << " (" << look_.language << ", scale " << look_.scale
                       << "):" << describeWindows(shown);
  }

  // The colour HUD beside the pointer at places in the selection near the
  // toolbar and near the guide's usual place, placed apart at each.
  void expectColourHudPlacedApart(const QRect& selection, const std::function<bool(const MappedWindow&)>& isControl) {
    for (const QPoint at : {selection.bottomRight() - QPoint(8, 8), selection.bottomLeft() + QPoint(8, -8),
                            QPoint(screenRect().width() / 2, selection.bottom() - 4)}) {
      screen().movePointer(at.x() - 1, at.y());
      screen().movePointer(at.x(), at.y());
      expectPlacedApart("the colour HUD by the pointer", isControl);
    }
  }

  // Taps Esc that many times and waits until the capture has closed.
  void leaveCapture(int escapes) {
    for (int i = 0; i < escapes; ++i) tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the capture stays after Esc";
  }

  Look look_{};
};

}  // namespace vex::test
