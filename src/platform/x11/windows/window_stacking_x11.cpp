// The X side of the stacking service: ConfigureWindow with a sibling and
// Below (or Above alone for the top) on the toolkit's own connection, and the server's order read from the
// root window's children (a managed window counts where its frame stands).
#include "platform/x11/windows/window_stacking_x11.h"

#include "platform/windows/window_stacking.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "platform/x11/toolkit_x11.h"

namespace vex::platform {
namespace {

// The X window of one of our top-level windows; XCB_NONE while it has none.
xcb_window_t xWindowOf(const QWidget* window) {
  return window ? static_cast<xcb_window_t>(window->internalWinId()) : xcb_window_t(XCB_NONE);
}

std::vector<uint64_t> xWindowsOf(const std::vector<QWidget*>& windows) {
  std::vector<uint64_t> ids;
  for (const QWidget* w : windows)
    if (const xcb_window_t id = xWindowOf(w)) ids.push_back(id);
  return ids;
}

class X11WindowStackingBackend final : public WindowStackingBackend {
 public:
  X11WindowStackingBackend(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

  void apply(const std::vector<QWidget*>& bottomToTop) override {
    for (const StackRequest& r : restackRequests(xWindowsOf(bottomToTop))) {
      if (r.sibling == 0) {
        const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, static_cast<xcb_window_t>(r.window), XCB_CONFIG_WINDOW_STACK_MODE, values);
      } else {
        const uint32_t values[] = {static_cast<uint32_t>(r.sibling), XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection_, static_cast<xcb_window_t>(r.window),
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
      }
    }
    xcb_flush(connection_);
  }

  bool stackAbove(QWidget* window, QWidget* sibling) override {
    if (xWindowOf(window) == XCB_NONE || xWindowOf(sibling) == XCB_NONE) return false;
    const xcb_window_t top = rootChildOf(xWindowOf(window));
    const xcb_window_t below = rootChildOf(xWindowOf(sibling));
    if (top == XCB_NONE || below == XCB_NONE || top == below) return false;
    const uint32_t values[] = {static_cast<uint32_t>(below), XCB_STACK_MODE_ABOVE};
    xcb_void_cookie_t cookie = xcb_configure_window_checked(
        connection_, top, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    const bool stacked = error == nullptr;
    free(error);
    return stacked;
  }

  bool windowManagerRunning() override { return x11::windowManagerAnnounced(connection_); }

  void raise(const std::vector<QWidget*>& bottomToTop) override {
    // A configure request with no sibling: the window manager raises the
    // window to the top of its layer.
    for (uint64_t window : xWindowsOf(bottomToTop)) {
      const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
      xcb_configure_window(connection_, static_cast<xcb_window_t>(window), XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(connection_);
  }

  std::vector<QWidget*> serverOrder(const std::vector<QWidget*>& windows) override {
    std::vector<std::pair<xcb_window_t, QWidget*>> topLevelOf;  // root child -> our window
    for (QWidget* w : windows) {
      if (xWindowOf(w) == XCB_NONE) continue;
      const xcb_window_t top = rootChildOf(xWindowOf(w));
      if (top != XCB_NONE) topLevelOf.emplace_back(top, w);
    }
    std::vector<QWidget*> order;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree) return order;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
      for (const auto& [top, ours] : topLevelOf)
        if (top == children[i]) order.push_back(ours);
    }
    free(tree);
    return order;
  }

 private:
  xcb_window_t rootChildOf(xcb_window_t window) { return x11::rootChildOf(connection_, window); }

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

// Whether the window is one a window manager takes on (not override-redirect)
// and nothing of it shows yet, on the root or in a frame: shown a moment ago,
// its map may still wait with the manager, which puts its frame up later.
bool mayAwaitWindowManager(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!attributes) return false;
  const bool managed = !attributes->override_redirect;
  std::free(attributes);
  if (!managed) return false;
  const xcb_window_t top = x11::rootChildOf(c, window);
  return top != XCB_NONE && !x11::isMapped(c, top);
}

// Asks the window manager for a frame size and waits for its answer. It
// handles what reaches it in order, so once it answers it has acted on every
// map and withdrawal we sent before: a window shown and hidden again before it
// got round to framing it has come and gone. False when it has not answered
// within `milliseconds` of `waited`, or offers no such answer.
bool windowManagerCaughtUp(xcb_connection_t* c, const QElapsedTimer& waited, int milliseconds) {
  static xcb_connection_t* probeConnection = nullptr;
  static xcb_window_t probe = XCB_NONE;
  if (probe == XCB_NONE || probeConnection != c) {
    probeConnection = c;
    probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, x11::rootWindow(c), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  const xcb_atom_t extents = x11::internAtom(c, "_NET_FRAME_EXTENTS");
  // A manager that does not answer this request would hold every capture for
  // the whole wait: ask only one that says it answers.
  const xcb_atom_t request = x11::internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const std::vector<xcb_atom_t> supported =
      x11::atomListProperty(c, x11::rootWindow(c), x11::internAtom(c, "_NET_SUPPORTED"));
  if (request == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), request) == supported.end())
    return false;
  xcb_delete_property(c, probe, extents);
  const uint32_t none[5] = {0, 0, 0, 0, 0};
  x11::sendToWindowManager(c, probe, request, none);
  for (;;) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool answered = reply && reply->type != XCB_NONE;
    std::free(reply);
    if (answered) return true;
    if (waited.elapsed() >= milliseconds) return false;
    QThread::msleep(2);
  }
}

}  // namespace

bool waitUntilX11WindowsLeaveScreen(const std::vector<QWidget*>& windows, int milliseconds) {
  xcb_connection_t* c = x11::toolkitConnection();
  if (!c) return true;
  std::vector<xcb_window_t> ids;
  for (QWidget* w : windows)
    if (w && w->internalWinId()) ids.push_back(static_cast<xcb_window_t>(w->internalWinId()));
  QElapsedTimer waited;
  waited.start();
  // A window brought back after the last capture and hidden again at once may
  // not be framed yet: the manager would put its frame up only after this
  // look, over the screen about to be frozen. Its frame is looked for once the
  // manager has caught up.
  if (x11::windowManagerAnnounced(c) &&
      std::any_of(ids.begin(), ids.end(), [c](xcb_window_t id) { return mayAwaitWindowManager(c, id); }))
    windowManagerCaughtUp(c, waited, milliseconds);
  for (;;) {
    xcb_flush(c);
    // A hidden window is unmapped at once, but under a window manager its
    // frame stays on screen, still showing the window's last picture, until
    // the manager has seen the unmap.
    const bool shown = std::any_of(ids.begin(), ids.end(), [c](xcb_window_t id) {
      const xcb_window_t top = x11::rootChildOf(c, id);
      return top != XCB_NONE && x11::isMapped(c, top);
    });
    if (!shown) return true;
    if (waited.elapsed() >= milliseconds) return false;
    QThread::msleep(2);
  }
}

std::unique_ptr<WindowStackingBackend> makeX11WindowStackingBackend() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return nullptr;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return nullptr;
  return std::make_unique<X11WindowStackingBackend>(connection, screen->root);
}

}  // namespace vex::platform
