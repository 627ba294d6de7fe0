#pragma once
// What the window-order tests read of the X server and do as "another
// application": a window's _NET_WM_STATE, the stacking order of the root's
// children (a managed window counts where its frame stands), and an ordinary
// window of another client that takes the keyboard focus.

#include <QProcess>
#include <QSet>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "e2e/pin_e2e_fixture.h"

namespace vex::test {

class ServerWindows {
 public:
  ServerWindows() : c_(xcb_connect(nullptr, nullptr)) {
    if (connected()) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~ServerWindows() {
    if (c_) xcb_disconnect(c_);
  }
  ServerWindows(const ServerWindows&) = delete;
  ServerWindows& operator=(const ServerWindows&) = delete;

  bool connected() const { return c_ && !xcb_connection_has_error(c_); }

  // The window's _NET_WM_STATE names as the server holds them.
  QSet<QByteArray> states(uint32_t window) {
    QSet<QByteArray> names;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) names.insert(atomName(atoms[i]));
    }
    std::free(reply);
    return names;
  }

  // A 32-bit CARDINAL property of the window (_NET_WM_WINDOW_OPACITY, say); none when unset.
  std::optional<uint32_t> cardinal(uint32_t window, const char* name) {
    std::optional<uint32_t> value;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
      value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
  }

  // The child of the root that holds the window (its frame under a window manager).
  uint32_t topLevelOf(uint32_t window) {
    for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
      if (!tree) return XCB_NONE;
      const uint32_t parent = tree->parent;
      std::free(tree);
      if (parent == root_) return window;
      window = parent;
    }
    return XCB_NONE;
  }

  // Whether `upper` stands above `lower` among the root's children now.
  bool stacksAbove(uint32_t upper, uint32_t lower) {
    const uint32_t a = topLevelOf(upper), b = topLevelOf(lower);
    if (a == XCB_NONE || b == XCB_NONE || a == b) return false;
    int indexA = -1, indexB = -1;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      if (children[i] == a) indexA = i;
      if (children[i] == b) indexB = i;
    }
    std::free(tree);
    return indexA >= 0 && indexB >= 0 && indexA > indexB;
  }

  // An ordinary (managed) window of another application in one colour; it
  // takes the keyboard as a person's click into it gives it.
  uint32_t openOrdinaryWindow(const QRect& place, uint32_t rgb) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const uint32_t window = xcb_generate_id(c_);
    const uint32_t values[] = {rgb, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, int16_t(place.x()), int16_t(place.y()),
                      uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "another application";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    // Placed where asked (a window manager honours a position the user gave).
    uint32_t hints[18] = {};
    hints[0] = 1 | 2;  // USPosition, USSize
    hints[1] = uint32_t(place.x());
    hints[2] = uint32_t(place.y());
    hints[3] = uint32_t(place.width());
    hints[4] = uint32_t(place.height());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    xcb_map_window(c_, window);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    windows_.push_back(window);
    return window;
  }

  // Gives the window the keyboard: asked of a window manager (as a pager
  // asks), else set directly.
  void focus(uint32_t window, bool windowManager) {
    if (windowManager) {
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = window;
      event.type = atom("_NET_ACTIVE_WINDOW");
      event.data.data32[0] = 2;
      event.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&event));
    } else {
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  // Asks the window to close, as its close button does (WM_DELETE_WINDOW).
  void askToClose(uint32_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  // Whether the keyboard focus is on the window or inside it.
  bool hasFocus(uint32_t window) {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    uint32_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return focus == window || (focus != XCB_NONE && topLevelOf(focus) == topLevelOf(window));
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }
  QByteArray atomName(xcb_atom_t a) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr);
    if (!reply) return {};
    QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
  }

  xcb_connection_t* c_ = nullptr;
  uint32_t root_ = 0;
  std::vector<uint32_t> windows_;
};

class WindowOrderE2eTest : public PinE2eTest {
 protected:
  void SetUp() override {
    PinE2eTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_.connected());
  }

  bool underWindowManager() const { return GetParam() == WindowManager::Openbox; }
  ServerWindows& server() { return server_; }

  // A request as a terminal makes it: a second vexmora process; its exit status.
  int request(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(homePath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VEXMORA_BINARY), arguments);
    if (!process.waitForStarted(vex::test::scaledDeadline(10000))) return -1;
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // Gives another application's window the keyboard (asked again while a
  // window manager has not yet taken the new window on).
  bool giveFocus(uint32_t window) {
    return waitFor(
        [&] {
          server_.focus(window, underWindowManager());
          return waitFor([&] { return server_.hasFocus(window); }, 1000);
        },
        15000);
  }

  // The resident's window that covers the whole screen (a desktop tool's panel).
  std::optional<MappedWindow> fullScreenWindow(int milliseconds = 15000) {
    return waitForResidentWindow([&](const MappedWindow& w) { return w.geometry == screenRect(); }, milliseconds);
  }
  // The settings window, found by its title ("Vexmora 设置" / "Vexmora Settings").
  std::optional<MappedWindow> settingsWindow(int milliseconds = 15000) {
    std::optional<MappedWindow> found;
    waitFor([&] { return (found = settingsWindowShown()).has_value(); }, milliseconds);
    return found;
  }

  // A first launch may open the settings window by itself: it is closed, so
  // that the test starts from a desktop with no window of ours.
  void closeSettingsWindow() {
    ASSERT_EQ(request({QStringLiteral("settings"), QStringLiteral("open"), QStringLiteral("general")}), 0);
    std::optional<MappedWindow> settings = settingsWindow();
    ASSERT_TRUE(settings) << "the settings window does not open";
    ASSERT_TRUE(waitFor(
        [&] {
          server_.askToClose(settings->id);
          return waitFor([&] { return !screen().isViewable(settings->id); }, 2000);
        },
        15000))
        << "the settings window does not close";
  }

  // Share of the rectangle that shows the desktop's picture as it is.
  double patternShown(const QRect& rect) {
    return fractionShown(
        rect, [](QPoint p, QRgb c) { return (c & 0xFFFFFF) == (patternColor(p.x(), p.y()) & 0xFFFFFF); });
  }

 private:
  ServerWindows server_;
};

}  // namespace vex::test
