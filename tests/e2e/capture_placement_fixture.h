#pragma once
// What the placement tests of a capture's windows share: a fresh resident in
// a UI language and scale with the usage guide on (on one monitor or on a
// desk of several), our windows besides the capture windows as the X server
// stacks them, and the wait until none of them covers another, each lies
// whole on the monitor of the selection, the controls stand in front of the
// rest, and the usage guide and the colour HUD show wherever they have room.

#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"
#include "platform/data/user_defaults.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_geometry.h"

#include <algorithm>
#include <functional>
#include <map>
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

// Whether a window of `size` fits somewhere inside `area` clear of every one
// of `taken`. A free place slides left and up until it meets the area's edge
// or one of them, so those edges are the only places to try.
inline bool roomFor(QSize size, const QRect& area, const std::vector<QRect>& taken) {
  std::vector<int> xs{area.left()}, ys{area.top()};
  for (const QRect& t : taken) {
    xs.push_back(t.right() + 1);
    ys.push_back(t.bottom() + 1);
  }
  for (const int x : xs)
    for (const int y : ys) {
      const QRect place(QPoint(x, y), size);
      if (area.contains(place) &&
          std::none_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(place); }))
        return true;
    }
  return false;
}

class CapturePlacementTest : public VexmoraE2eTest {
 protected:
  // A desk of these monitors (RandR monitors over the one screen) for the
  // residents started from now on; none: the screen is the one monitor.
  void setDesk(const std::vector<QRect>& monitors) { monitors_ = monitors; }
  // The monitor the next selections lie on.
  void selectOn(const QRect& monitor) { monitor_ = monitor; }
  QRect monitor() { return monitor_.isEmpty() ? screenRect() : monitor_; }

  // A fresh resident in that look with the usage guide on (a setting a new
  // user turns on first), its first-launch settings window closed.
  void startIn(const Look& look) {
    if (residentRunning()) stopResident();
    look_ = look;
    if (!monitors_.empty()) {
      ASSERT_TRUE(setX11Monitors(monitors_)) << "the server made no desk of monitors";
    }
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

  bool coversAMonitor(const QRect& geometry) {
    return geometry == screenRect() || std::find(monitors_.begin(), monitors_.end(), geometry) != monitors_.end();
  }

  // The capture shows on the selection's monitor: a capture window covers
  // it, and the frozen screen's cover (untitled) has gone.
  bool captureShown() {
    bool shown = false;
    for (const MappedWindow& w : residentWindows()) {
      if (!coversAMonitor(w.geometry)) continue;
      const QString title = screen().windowTitle(w.id);
      if (title.isEmpty()) return false;
      shown = shown || (w.geometry == monitor() && title == QLatin1String(kCaptureWindowTitle));
    }
    return shown;
  }
  // The capture of Super+`modifier`+`key` opened under the pointer, on the
  // selection's monitor.
  bool openCaptureWith(uint32_t key, uint32_t modifier) {
    return tapHotKey(key, {0xffeb, modifier}, [&] { return captureShown(); });
  }

  // Our windows besides the capture windows, bottom to top as the server stacks them.
  std::vector<MappedWindow> shownBesideCapture() {
    std::vector<MappedWindow> out;
    for (const MappedWindow& w : residentWindows())
      if (!coversAMonitor(w.geometry)) out.push_back(w);
    return out;
  }

  static std::vector<vex::toolbar::ToolbarAction> defaultItems(bool whiteboard = false) {
    return vex::toolbar::visibleToolbarItemsForMask(vex::toolbar::normalizedToolbarVisibleMask(std::nullopt),
                                                    whiteboard);
  }
  // The toolbar of those items as the monitor shows it in the current look:
  // in rows where one row is wider than the monitor.
  QSize toolbarSize(bool whiteboard = false) {
    const double room = double(monitor().width()) / look_.scale;
    return (vex::toolbar::toolbarSizeForItemCount(int(defaultItems(whiteboard).size()), false, room) * look_.scale)
        .toSize();
  }
  // Where a person clicks the action's button on the toolbar shown as `bar`.
  QPoint toolbarButtonCentre(const MappedWindow& bar, std::string_view action, bool whiteboard = false) const {
    const QRectF button = vex::toolbar::toolbarActionRect(action, defaultItems(whiteboard),
                                                          QSizeF(bar.geometry.size()) / look_.scale, false);
    return bar.geometry.topLeft() + (button.center() * look_.scale).toPoint();
  }

  // The usage guide: our one hint 360 points wide (a toolbar in two rows may
  // be as wide).
  bool isGuide(const MappedWindow& w) const { return w.geometry.width() == 360 * look_.scale; }
  // The guide of that kind (its rows: "shortcuts" as a capture opens, after
  // the selection and after a recording, or a tool's) seen in this language,
  // in points: the same rows take the same room at every scale.
  std::string guideKey(const std::string& kind) const { return std::string(look_.language) + "/" + kind; }
  void keepGuideSize(const std::string& kind, QSize shown) { guideSizes_[guideKey(kind)] = shown / look_.scale; }

  // Waits for the guide a capture shows as it opens, where no control stands
  // yet, and keeps its size.
  void learnGuideSize(const std::string& kind = "shortcuts") {
    const std::optional<MappedWindow> guide =
        waitForResidentWindow([&](const MappedWindow& w) { return isGuide(w); }, 15000);
    ASSERT_TRUE(guide) << "no usage guide as the capture opens (" << look_.language << ", scale " << look_.scale
                       << ")";
    keepGuideSize(kind, guide->geometry.size());
  }

  // The fault of the guide in `shown`: hidden though a place of its size on
  // the monitor, 12 points inside its edges as the guide keeps, covers no
  // control. Its size is known once it was seen in this language (at scale 1
  // before scale 2).
  std::string guideFault(const std::vector<MappedWindow>& shown, const std::string& kind,
                         const std::function<bool(const MappedWindow&)>& isControl) {
    std::vector<QRect> controls;
    for (const MappedWindow& w : shown) {
      if (isGuide(w) && !isControl(w)) {
        keepGuideSize(kind, w.geometry.size());
        return {};
      }
      if (isControl(w)) controls.push_back(w.geometry);
    }
    // The guide keeps clear of the selection with its handles and size label too.
    if (!selection_.isEmpty()) {
      const int reach = 8 * look_.scale;
      controls.push_back(selection_.adjusted(-reach, -reach, reach, reach));
      const QSize label = QSize(140, 24) * look_.scale;
      controls.emplace_back(QPoint(selection_.left(), selection_.top() - 6 * look_.scale - label.height()), label);
    }
    const auto known = guideSizes_.find(guideKey(kind));
    if (known == guideSizes_.end()) return {};
    const int margin = 12 * look_.scale;
    const QRect area = monitor().adjusted(margin, margin, -margin, -margin);
    if (!roomFor(known->second * look_.scale, area, controls)) return {};
    return "the usage guide of " + std::to_string(known->second.width()) + "x" +
           std::to_string(known->second.height()) + " points hides though it has room";
  }

  // Waits until no two of our windows overlap, each lies inside the
  // selection's monitor, `isControl` windows stand above every other one and
  // the guide of `guideKind` shows wherever it has room; fails with what the
  // server shows last.
  void expectPlacedApart(const char* state, const std::function<bool(const MappedWindow&)>& isControl,
                         const std::string& guideKind = "shortcuts") {
    SCOPED_TRACE(state);
    std::vector<MappedWindow> shown;
    std::string fault;
    const bool apart = waitFor(
        [&] {
          shown = shownBesideCapture();
          fault = guideFault(shown, guideKind, isControl);
          for (size_t i = 0; i < shown.size(); ++i) {
            if (!monitor().contains(shown[i].geometry)) fault = "a window outside the selection's monitor";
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

  // The colour HUD, 135 x 218 points, beside the pointer.
  bool isColourHud(const MappedWindow& w) const { return w.geometry.size() == QSize(135, 218) * look_.scale; }
  // Whether the HUD has a place at a corner beside the pointer, 10 points off
  // it, on the monitor 8 points inside its edges and clear of our other
  // windows (with two pixels to spare for the rounding of points).
  bool colourHudHasRoom(QPoint pointer, const std::vector<MappedWindow>& shown) {
    const int s = look_.scale, gap = 10 * s;
    const QSize hud = QSize(135, 218) * s;
    const QRect area = monitor().adjusted(8 * s, 8 * s, -8 * s, -8 * s);
    for (const MappedWindow& w : shown)
      if (!isColourHud(w) && w.geometry.contains(pointer)) return false;  // over a control it steps aside
    for (const QPoint corner : {QPoint(pointer.x() + gap, pointer.y() + gap),
                                QPoint(pointer.x() - gap - hud.width(), pointer.y() + gap),
                                QPoint(pointer.x() + gap, pointer.y() - gap - hud.height()),
                                QPoint(pointer.x() - gap - hud.width(), pointer.y() - gap - hud.height())}) {
      const QRect place = QRect(corner, hud).adjusted(-2, -2, 2, 2);
      if (area.contains(place) && std::none_of(shown.begin(), shown.end(), [&](const MappedWindow& w) {
            return !isColourHud(w) && w.geometry.intersects(place);
          }))
        return true;
    }
    return false;
  }

  // The colour HUD beside the pointer at places in the selection near the
  // toolbar and near the guide's usual place, placed apart at each, and shown
  // where it has room beside the pointer.
  void expectColourHudPlacedApart(const QRect& selection, const std::function<bool(const MappedWindow&)>& isControl) {
    const QRect m = monitor();
    for (const QPoint at : {selection.bottomRight() - QPoint(8, 8), selection.bottomLeft() + QPoint(8, -8),
                            QPoint(std::clamp(m.center().x(), selection.left() + 8, selection.right() - 8),
                                   selection.bottom() - 4)}) {
      screen().movePointer(at.x() - 1, at.y());
      screen().movePointer(at.x(), at.y());
      expectPlacedApart("the colour HUD by the pointer", isControl);
      std::vector<MappedWindow> shown;
      const bool hudShownWithRoom = waitFor(
          [&] {
            shown = shownBesideCapture();
            return std::any_of(shown.begin(), shown.end(), [&](const MappedWindow& w) { return isColourHud(w); }) ||
                   !colourHudHasRoom(at, shown);
          },
          10000);
      EXPECT_TRUE(hudShownWithRoom) << "the colour HUD hides beside the pointer at " << at.x() << "," << at.y()
                                    << " though it has room (" << look_.language << ", scale " << look_.scale
                                    << "):" << describeWindows(shown);
    }
  }

  // A drag that makes the selection, kept for the guide's room.
  void drag(const QRect& from) {
    selection_ = from;
    VexmoraE2eTest::drag(from);
  }

  // Taps Esc that many times and waits until the capture has closed.
  void leaveCapture(int escapes) {
    selection_ = QRect();
    for (int i = 0; i < escapes; ++i) tapKey(0xff1b);
    ASSERT_TRUE(waitFor(
        [&] {
          const std::vector<MappedWindow> shown = residentWindows();
          return std::none_of(shown.begin(), shown.end(), [&](const MappedWindow& w) {
            return coversAMonitor(w.geometry) && screen().windowTitle(w.id) == QLatin1String(kCaptureWindowTitle);
          });
        },
        15000))
        << "the capture stays after Esc";
  }

  Look look_{};
  std::vector<QRect> monitors_;
  QRect monitor_;
  std::map<std::string, QSize> guideSizes_;  // language/kind: points
  QRect selection_;  // the selection of the capture up, pixels
};

}  // namespace vex::test
