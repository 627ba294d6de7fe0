// The tray's history items as a person sees them: the real vexmora binary on
// a private Xvfb and D-Bus session, with and without a window manager, its
// icon docked in a system tray (trayer). A right click on the icon opens the
// tray menu; the keyboard opens "本地历史". With an empty history
// "贴出最近截图" and "清空历史..." are greyed out; after a capture is
// copied they are drawn like the other items. "贴出最近截图" pins the newest
// capture; "清空历史..." asks first (Return keeps the history, "清空"
// reached with Tab clears it). A pin let through with P takes clicks again
// after "恢复穿透贴图".

#include <QSet>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "e2e/vexmora_e2e.h"

namespace tray_history_test {

namespace {

using namespace vex::test;

// Whether a menu row is drawn as an enabled item: its text is black, or it
// is the highlighted row (a saturated background). A disabled row is drawn
// in light grey only.
bool rowLooksEnabled(const QImage& menu, int row, int rows) {
  const int top = menu.height() * row / rows, bottom = menu.height() * (row + 1) / rows;
  int darkest = 255, saturated = 0;
  for (int y = top + 2; y < bottom - 2; ++y) {
    for (int x = 2; x < menu.width() - 2; ++x) {
      const QColor c = menu.pixelColor(x, y);
      darkest = std::min(darkest, qGray(c.rgb()));
      if (c.hsvSaturation() > 120 && c.value() > 80) ++saturated;
    }
  }
  std::printf("row %d: darkest %d, saturated pixels %d\n", row, darkest, saturated);
  return darkest < 80 || saturated > (bottom - top) * menu.width() / 3;
}

class TrayHistoryItems : public VexmoraE2eTest {
 protected:
  std::vector<MappedWindow> residentWindows() {
    std::vector<MappedWindow> result;
    for (const MappedWindow& w : screen().mappedTopLevels()) {
      if (w.pid == residentPid()) result.push_back(w);
    }
    return result;
  }

  // A resident window that was not on screen before; never the settings
  // window, which a capture that just ended may show again only now.
  std::optional<MappedWindow> newWindow(const QSet<uint32_t>& before) {
    const std::optional<MappedWindow> settings = settingsWindowShown();
    for (const MappedWindow& w : residentWindows()) {
      if (before.contains(w.id) || (settings && w.id == settings->id)) continue;
      if (w.geometry.width() > 20 && w.geometry.height() > 20) return w;
    }
    return std::nullopt;
  }

  // The history's entries: a picture beside its meta file (the picture's name
  // is given last, once the rest is written).
  qsizetype historyEntries() {
    const QDir folder(historyFolder());
    qsizetype count = 0;
    for (const QString& meta : folder.entryList({QStringLiteral("*.meta")}, QDir::Files))
      if (folder.exists(meta.chopped(5) + QStringLiteral(".png"))) ++count;
    return count;
  }

  QSet<uint32_t> shownIds() {
    QSet<uint32_t> ids;
    for (const MappedWindow& w : residentWindows()) ids.insert(w.id);
    return ids;
  }

  // What a window shows once it is drawn (no longer what lay beneath it
  // before it was mapped: a window mapped but not yet painted shows that on
  // a busy machine) and its pixels stop changing.
  QImage settled(const MappedWindow& window, const QImage& beneath) {
    QImage shown, previous;
    const bool drawn = waitFor(
        [&] {
          previous = shown;
          shown = screen().grabScreen(window.geometry).convertToFormat(QImage::Format_RGB32);
          return !shown.isNull() && shown != beneath && shown == previous;
        },
        15000);
    EXPECT_TRUE(drawn) << "the window is never drawn";
    return drawn ? shown : QImage();
  }

  struct OpenMenus {
    MappedWindow menu;
    MappedWindow submenu;
    // The screen where the submenu shows, as it was before it opened.
    QImage beneath;
  };

  // Right-clicks the icon in the tray, walks down to "本地历史" with the
  // keyboard and opens it; the menus stay open.
  std::optional<OpenMenus> openHistorySubmenu() {
    const std::optional<MappedWindow> menu = openTrayMenu();
    if (!menu) return std::nullopt;
    QSet<uint32_t> withMenu = shownIds();
    withMenu.insert(menu->id);
    // Thirteen items above it, separators skipped: capture modes, custom size, desktop tools.
    for (int i = 0; i < 14; ++i) keys().tap({keys().keycodeForKeysym(0xff54)});  // Down
    const QImage before = screen().grabScreen(QRect(QPoint(0, 0), screen().screenSize())).convertToFormat(QImage::Format_RGB32);
    keys().tap({keys().keycodeForKeysym(0xff53)});                                 // Right
    // The submenu opens beside the menu (a message panel of ours that shows
    // meanwhile in the screen's middle is no submenu).
    const auto beside = [&](const QRect& w) {
      return std::abs(w.left() - menu->geometry.right()) < 16 || std::abs(w.right() - menu->geometry.left()) < 16;
    };
    std::optional<MappedWindow> submenu;
    EXPECT_TRUE(waitFor(
        [&] {
          for (const MappedWindow& w : residentWindows())
            if (!withMenu.contains(w.id) && w.geometry.height() > 20 && beside(w.geometry)) submenu = w;
          return submenu.has_value();
        },
        15000))
        << "the history item opens no submenu";
    if (!submenu) return std::nullopt;
    return OpenMenus{*menu, *submenu, before.copy(submenu->geometry)};
  }

  // Chooses the tray menu's item reached with `downs` presses of Down.
  void chooseMenuItem(int downs) {
    const std::optional<MappedWindow> menu = openTrayMenu();
    ASSERT_TRUE(menu.has_value()) << "no tray menu";
    for (int i = 0; i < downs; ++i) keys().tap({keys().keycodeForKeysym(0xff54)});  // Down
    keys().tap({keys().keycodeForKeysym(0xff0d)});                                   // Return
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "the menu stays open";
  }

  // The history submenu as shown on the screen; Esc closes it, a second Esc the menu.
  QImage historySubmenu() {
    const std::optional<OpenMenus> menus = openHistorySubmenu();
    if (!menus) return {};
    const QImage shown = settled(menus->submenu, menus->beneath);
    keys().tap({keys().keycodeForKeysym(0xff1b)});
    EXPECT_TRUE(waitFor([&] { return !screen().isViewable(menus->submenu.id); }, 10000)) << "Esc leaves the submenu open";
    keys().tap({keys().keycodeForKeysym(0xff1b)});
    EXPECT_TRUE(waitFor([&] { return !screen().isViewable(menus->menu.id); }, 10000)) << "Esc leaves the menu open";
    return shown;
  }

  // Chooses the history submenu's item `row` with the keyboard (the submenu
  // opens with its first item selected). Both menus close: the submenu goes
  // first, and the menu a moment later on a busy machine, when a window
  // looked for as new meanwhile would be the menu on its way out.
  void chooseHistoryItem(int row) {
    const std::optional<OpenMenus> menus = openHistorySubmenu();
    ASSERT_TRUE(menus.has_value());
    settled(menus->submenu, menus->beneath);
    for (int i = 0; i < row; ++i) keys().tap({keys().keycodeForKeysym(0xff54)});  // Down
    keys().tap({keys().keycodeForKeysym(0xff0d)});                                 // Return
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menus->submenu.id) && !screen().isViewable(menus->menu.id); },
                        10000))
        << "the menu stays open";
  }
};

TEST_P(TrayHistoryItems, EnabledOnceTheHistoryHoldsAnEntry) {
  const QSize screenSize = screen().screenSize();
  picture_ = noisePicture(screenSize);
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());

  // "贴出最近截图", "打开历史文件夹", "清空历史...": only the folder item is usable.
  const QImage empty = historySubmenu();
  ASSERT_FALSE(empty.isNull());
  EXPECT_FALSE(rowLooksEnabled(empty, 0, 3));
  EXPECT_TRUE(rowLooksEnabled(empty, 1, 3));
  EXPECT_FALSE(rowLooksEnabled(empty, 2, 3));

  ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(QPoint(611, 413), QSize(201, 133))));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  ASSERT_TRUE(waitFor([&] { return historyEntries() > 0; }, 20000));

  const QImage filled = historySubmenu();
  ASSERT_FALSE(filled.isNull());
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(rowLooksEnabled(filled, row, 3)) << row;
}

TEST_P(TrayHistoryItems, PinLatestShowsTheNewestCaptureAndClearAsksFirst) {
  const QSize screenSize = screen().screenSize();
  picture_ = noisePicture(screenSize);
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());

  const QRect captured(QPoint(611, 413), QSize(201, 133));
  ASSERT_NO_FATAL_FAILURE(dragSelection(captured));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  const auto entries = [&] { return historyEntries(); };
  ASSERT_TRUE(waitFor([&] { return entries() == 1; }, 20000));

  // Pins and questions are managed windows: under a window manager they sit
  // inside its frames, so they are looked for at any depth.
  const auto windowIds = [&] {
    QSet<uint32_t> ids;
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) ids.insert(w.id);
    return ids;
  };
  // Never the settings window, which the capture may show again only now.
  const auto newWindowOf = [&](const QSet<uint32_t>& before) -> std::optional<MappedWindow> {
    const std::optional<MappedWindow> settings = settingsWindowShown();
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (before.contains(w.id) || (settings && w.id == settings->id)) continue;
      if (w.geometry.width() > 20 && w.geometry.height() > 20) return w;
    }
    return std::nullopt;
  };

  // "贴出最近截图": a pin whose middle shows the middle of the capture.
  const QSet<uint32_t> beforePin = windowIds();
  ASSERT_NO_FATAL_FAILURE(chooseHistoryItem(0));
  const QRect patch(captured.center() - QPoint(4, 4), QSize(8, 8));
  const QImage expected = picture_.copy(patch);
  const auto pinShown = [&] {
    const auto pin = newWindowOf(beforePin);
    if (!pin || pin->geometry.width() < captured.width() || pin->geometry.height() < captured.height()) return false;
    const QImage shown = screen().grabScreen(QRect(pin->geometry.center() - QPoint(4, 4), QSize(8, 8)));
    return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_TRUE(waitFor(pinShown, 20000)) << "the newest capture was not pinned";

  // "清空历史..." asks; Return keeps the history, Tab then Return clears it.
  const QSet<uint32_t> beforeQuestion = windowIds();
  const auto answer = [&](const std::vector<uint32_t>& keysyms) {
    ASSERT_NO_FATAL_FAILURE(chooseHistoryItem(2));
    ASSERT_NO_FATAL_FAILURE(answerQuestion([&] { return newWindowOf(beforeQuestion); }, keysyms));
  };
  ASSERT_NO_FATAL_FAILURE(answer({0xff0d}));  // Return
  EXPECT_EQ(entries(), 1) << "Return cleared the history";
  ASSERT_NO_FATAL_FAILURE(answer({0xff09, 0xff0d}));  // Tab, Return
  EXPECT_TRUE(waitFor([&] { return entries() == 0; }, 20000)) << "the history was not cleared";
}

// A window of the test under everything, counting the clicks that reach it.
class ClickCounter {
 public:
  explicit ClickCounter(const QRect& place) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(place.x()), int16_t(place.y()),
                      uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const uint32_t bottom[] = {XCB_STACK_MODE_BELOW};
    xcb_map_window(c_, window_);
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, bottom);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~ClickCounter() { xcb_disconnect(c_); }
  uint32_t window() const { return window_; }
  // The window a click at the root point would reach: the deepest viewable
  // window there, as the server's own hit test finds it (input regions count).
  uint32_t windowAt(QPoint point) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    uint32_t found = root;
    for (int depth = 0; depth < 16; ++depth) {
      xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
          c_, xcb_translate_coordinates(c_, root, found, int16_t(point.x()), int16_t(point.y())), nullptr);
      const uint32_t child = reply ? reply->child : XCB_NONE;
      std::free(reply);
      if (child == XCB_NONE) break;
      found = child;
    }
    return found;
  }
  int clicks() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) ++clicks_;
      std::free(event);
    }
    return clicks_;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  int clicks_ = 0;
};

TEST_P(TrayHistoryItems, APinLetThroughTakesClicksAgainAfterRestore) {
  picture_ = noisePicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // A click let through must reach the window below the pin: the first
  // launch's settings window would stand between them in the screen's middle.
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  const QRect captured(QPoint(611, 413), QSize(201, 133));
  ASSERT_NO_FATAL_FAILURE(dragSelection(captured));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  ASSERT_TRUE(waitFor([&] { return historyEntries() > 0; }, 20000));

  QSet<uint32_t> before;
  for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) before.insert(w.id);
  ASSERT_NO_FATAL_FAILURE(chooseHistoryItem(0));
  std::optional<MappedWindow> pin;
  const auto findPin = [&] {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (!before.contains(w.id) && w.geometry.width() >= captured.width()) pin = w;
    }
    return pin.has_value();
  };
  // Drawn at its place: its middle shows the middle of the capture.
  const QRect patch(captured.center() - QPoint(4, 4), QSize(8, 8));
  const QImage expected = picture_.copy(patch).convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(waitFor(
      [&] {
        pin.reset();
        if (!findPin()) return false;
        const QImage shown = screen().grabScreen(QRect(pin->geometry.center() - QPoint(4, 4), QSize(8, 8)));
        return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32) == expected;
      },
      20000))
      << "no pin";
  const QPoint middle = pin->geometry.center();
  ClickCounter below(QRect(middle - QPoint(20, 20), QSize(40, 40)));

  // P on the pin once it has the keyboard lets the mouse through: one click
  // in its middle reaches the window below.
  if (screen().inputFocus() != pin->id) screen().click(middle);
  ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == pin->id; }, 30000))
      << "a click does not give the pin the keyboard";
  ASSERT_TRUE(waitFor([&] { return below.windowAt(middle) == pin->id; }, 15000)) << "the pin does not take the mouse";
  keys().tap({keys().keycodeForKeysym('p')});
  ASSERT_TRUE(waitFor([&] { return below.windowAt(middle) == below.window(); }, 20000))
      << "P did not let the mouse through the pin";
  screen().click(middle);
  EXPECT_TRUE(waitFor([&] { return below.clicks() == 1; }, 15000)) << "the click did not reach the window below";

  // "恢复穿透贴图" (after "本地历史" and "设置..."): one drag moves the pin by its distance.
  ASSERT_NO_FATAL_FAILURE(chooseMenuItem(16));
  ASSERT_TRUE(waitFor([&] { return below.windowAt(middle) == pin->id; }, 20000))
      << "the pin still lets the mouse through";
  const QRect start = pin->geometry;
  const QPoint by(120, 60);
  screen().movePointer(middle.x(), middle.y());
  screen().pressButton(1);
  for (int step = 1; step <= 6; ++step) screen().movePointer(middle.x() + by.x() * step / 6, middle.y() + by.y() * step / 6);
  screen().releaseButton(1);
  EXPECT_TRUE(waitFor(
      [&] {
        pin.reset();
        findPin();
        return pin && pin->geometry == start.translated(by);
      },
      20000))
      << "one drag did not move the pin by its distance";
  EXPECT_EQ(below.clicks(), 1) << "a click of the drag went through the pin";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TrayHistoryItems, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace tray_history_test
