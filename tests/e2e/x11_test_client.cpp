/*
 * Drives and observes an X server over a connection separate from the program under test. It fakes
 * pointer input through XTEST, reads the screen's pixels, walks the window tree and asks about
 * focus, grabs and selections. Most questions are blocking round trips whose replies are owned by
 * a small holder, and a missing reply becomes an empty result, zero or -1. Input and state changes
 * end in a sync, so the server has processed them before the method returns. The free wait
 * functions poll a condition while keeping this process's Qt events running.
 */
#include "e2e/x11_test_client.h"

#include <functional>

#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/slowness.h"

namespace vex::test {

namespace {

// Reports on stderr the waits that lasted at least a second, whether they succeeded or ran out.
// The environment variable is read once per process, so setting it after the first wait has no
// effect.
void traceWait(const QElapsedTimer& timer, bool met, const std::source_location& where) {
  static const bool tracing = std::getenv("VEX_E2E_TRACE_WAITS") != nullptr;
  if (!tracing || timer.elapsed() < 1000) return;
  const char* file = std::strrchr(where.file_name(), '/');
  std::fprintf(stderr, "wait at %s:%u took %lld ms%s\n", file ? file + 1 : where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<long long>(timer.elapsed()),
               met ? "" : ", to its deadline");
}

}  // namespace

namespace {

// Asks the condition before looking at the clock, so even a deadline of 0 ms gets one check. The
// condition runs on the calling thread, and the time it takes counts against the deadline.
bool waitUntil(const std::function<bool()>& done, int milliseconds, const std::source_location& where) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // The sleep below grows with this value: 5 ms at the start, 15 ms after 400 ms, and 25 ms from
    // 800 ms on.
    const qint64 elapsed = timer.elapsed();
    if (elapsed > milliseconds) {
      traceWait(timer, false, where);
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked often at first, then every 25 ms: each question is round trips
    // to the X server, and a wait of seconds at 5 ms took more of the
    // machine (this process and the server) than the program it waits for.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(25, 5 + elapsed / 40)));
  }
  traceWait(timer, true, where);
  return true;
}

}  // namespace

// For things that must happen eventually: the deadline goes through scaledDeadline first.
bool waitFor(const std::function<bool()>& done, int milliseconds, std::source_location where) {
  return waitUntil(done, scaledDeadline(milliseconds), where);
}

// For things that must happen within a stated time: the limit is used as given, unlike in waitFor.
bool happensWithin(const std::function<bool()>& happened, int milliseconds, std::source_location where) {
  return waitUntil(happened, milliseconds, where);
}

// By convention a window manager owns the selection WM_S<n> of the screen it manages, so an owner
// of WM_S0 means one runs on screen 0. Uses a connection of its own and needs no X11TestClient.
bool windowManagerRunning() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even when it fails, and that object still has to be released
  // with xcb_disconnect.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const char name[] = "WM_S0";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
  bool owned = false;
  if (atom) {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    owned = owner && owner->owner != XCB_NONE;
  }
  xcb_disconnect(c);
  return owned;
}

namespace {

// Owns one reply that xcb allocated with malloc and frees it at the end of the scope. Copying is
// disabled because two owners would free the same memory twice. A null value means the request
// failed or the connection broke, so test it before using the arrow.
template <typename T>
struct Reply {
  T* value = nullptr;
  explicit Reply(T* v) : value(v) {}
  ~Reply() { free(value); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return value; }
  explicit operator bool() const { return value != nullptr; }
};

}  // namespace

// Connects to the display named by the environment. On failure it returns early and leaves the
// connection object in its error state, which connected() then reports to the other methods.
X11TestClient::X11TestClient() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // The setup data lists the screens in order; step forward to the one the display name selected.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  rootDepth_ = it.data->root_depth;
  screenSize_ = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
  // The atom is created if it does not exist yet, so programs that start later and set the
  // property use the same number. The length sent excludes the terminating zero.
  static const char name[] = "_NET_WM_PID";
  Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr));
  if (atom) pidAtom_ = atom->atom;
}

X11TestClient::~X11TestClient() {
  if (connection_ == nullptr) return;
  if (backgroundPixmap_ != 0) xcb_free_pixmap(connection_, backgroundPixmap_);
  xcb_disconnect(connection_);
}

bool X11TestClient::connected() const { return connection_ && !xcb_connection_has_error(connection_); }

QSize X11TestClient::screenSize() const { return screenSize_; }

// Needs a picture of exactly the screen's size and a root depth of 24, since the rows are sent as
// 32-bit pixels without scaling or conversion on the server. The picture is uploaded to a pixmap
// that becomes the root's background. On false, the earlier background stays.
bool X11TestClient::setRootBackground(const QImage& picture) {
  if (!connected() || picture.size() != screenSize_ || rootDepth_ != 24) return false;
  const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
  const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
  xcb_create_pixmap(connection_, rootDepth_, pixmap, root_, screenSize_.width(), screenSize_.height());
  const xcb_gcontext_t gc = xcb_generate_id(connection_);
  xcb_create_gc(connection_, gc, pixmap, 0, nullptr);
  // Strips small enough for a request without the big-requests extension.
  const int stride = screenSize_.width() * 4;
  // At 1920 pixels a row takes 7680 bytes, so a strip holds 26 rows; a height of 1080 then takes
  // 42 strips, the last with 14 rows. A very wide screen still gets one row per strip.
  const int rowsPerStrip = std::max(1, (200 * 1024) / stride);
  for (int y = 0; y < screenSize_.height(); y += rowsPerStrip) {
    const int rows = std::min(rowsPerStrip, screenSize_.height() - y);
    std::vector<uint8_t> strip(static_cast<size_t>(stride) * rows);
    for (int r = 0; r < rows; ++r) std::memcpy(strip.data() + r * stride, pixels.constScanLine(y + r), stride);
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, screenSize_.width(), rows, 0, y, 0, rootDepth_,
                  strip.size(), strip.data());
  }
  xcb_free_gc(connection_, gc);
  const uint32_t value = pixmap;
  // Checked, so that a refusal is known here: the new pixmap is then dropped and the old one
  // remains recorded.
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_change_window_attributes_checked(connection_, root_, XCB_CW_BACK_PIXMAP, &value));
  if (error) {
    free(error);
    xcb_free_pixmap(connection_, pixmap);
    return false;
  }
  // A width and height of 0 extend the cleared area to the window's far edges, which repaints the
  // whole root with the new background. The old pixmap is freed only now that the root no longer
  // refers to it.
  xcb_clear_area(connection_, 0, root_, 0, 0, 0, 0);
  if (backgroundPixmap_ != 0) xcb_free_pixmap(connection_, backgroundPixmap_);
  backgroundPixmap_ = pixmap;
  sync();
  return true;
}

// Reads from the root window, so the windows shown on top of it are in the picture. The rectangle
// must lie within the screen: the server refuses one that reaches outside, and the result is then
// a null image.
QImage X11TestClient::grabScreen(const QRect& rect) {
  if (!connected() || rootDepth_ != 24) return {};
  Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, rect.x(), rect.y(), rect.width(), rect.height(), ~0u),
      nullptr));
  if (!reply) return {};
  const int length = xcb_get_image_data_length(reply.value);
  // The copy below takes width * 4 bytes per row without further checks, so a shorter reply is
  // rejected here: a 100 x 50 area needs 20000 bytes.
  if (length < rect.width() * rect.height() * 4) return {};
  QImage image(rect.size(), QImage::Format_RGB32);
  const uint8_t* data = xcb_get_image_data(reply.value);
  for (int y = 0; y < rect.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    std::memcpy(line, data + static_cast<size_t>(y) * rect.width() * 4, rect.width() * 4);
    for (int x = 0; x < rect.width(); ++x) line[x] |= 0xff000000u;  // the pad byte is undefined
  }
  return image;
}

// Viewable is stricter than mapped: every ancestor must be mapped too. A window that is already
// destroyed gives no reply and counts as not viewable.
bool X11TestClient::isViewable(uint32_t window) {
  if (!connected()) return false;
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Lists the root's direct children only, in stacking order from bottom to top. Under a reparenting
// window manager these are its frames rather than the programs' own windows; viewableWindowsOf
// looks deeper.
std::vector<MappedWindow> X11TestClient::mappedTopLevels() {
  std::vector<MappedWindow> result;
  if (!connected()) return result;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return result;
  const xcb_window_t* children = xcb_query_tree_children(tree.value);
  const int count = xcb_query_tree_children_length(tree.value);
  for (int i = 0; i < count; ++i) {
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    // A window can vanish between the listing and this question; it is skipped rather than failing
    // the whole list.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
    if (!geometry) continue;
    MappedWindow window;
    window.id = children[i];
    window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
    window.pid = windowPid(children[i]);
    result.push_back(window);
  }
  return result;
}

// Answers -1 when the property is missing or is not a single 32-bit number. The number is what the
// window's owner wrote there, not something the server checks.
int64_t X11TestClient::windowPid(uint32_t window) {
  if (pidAtom_ == 0) return -1;
  Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (pid && pid->format == 32 && xcb_get_property_value_length(pid.value) == 4)
    return *static_cast<const uint32_t*>(xcb_get_property_value(pid.value));
  return -1;
}

// Tries the UTF-8 property first and falls back to the older one when the first is missing or
// empty. The read length counts 4-byte units, so at most 4096 bytes of a title come back.
QString X11TestClient::windowTitle(uint32_t window) {
  if (!connected()) return {};
  const auto atom = [&](const char* name) -> xcb_atom_t {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  };
  static const char* const kNames[] = {"_NET_WM_NAME", "WM_NAME"};
  for (const char* name : kNames) {
    const xcb_atom_t property = atom(name);
    if (property == XCB_ATOM_NONE) continue;
    Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (value && value->format == 8 && xcb_get_property_value_length(value.value) > 0)
      return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(value.value)),
                               xcb_get_property_value_length(value.value));
  }
  return {};
}

// Walks the tree below a window and appends the viewable windows with the given pid, a parent
// before its children. Windows of other programs are descended into as well, because a window
// manager's frame holds the client window. The depth limit lets a walk from the root reach seven
// levels down.
void X11TestClient::collectViewable(uint32_t window, QPoint origin, int64_t pid, std::vector<MappedWindow>& out,
                                    int depth) {
  if (depth > 6) return;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.value);
  const int count = xcb_query_tree_children_length(tree.value);
  for (int i = 0; i < count; ++i) {
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    // Skipping the whole subtree loses nothing: below a window that is not viewable, no window is
    // viewable.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
    if (!geometry) continue;
    // Where the server has it now: a window manager may reparent the window
    // between the listing of its old parent and this reply, and its geometry
    // is then relative to the new parent.
    Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, children[i], root_, 0, 0), nullptr));
    // The fallback adds the position within the parent and the border to the parent's origin:
    // origin (100, 50), position (4, 20) and border 1 give (105, 71), the inside corner that the
    // translation also reports.
    const QPoint at = place ? QPoint(place->dst_x, place->dst_y)
                            : origin + QPoint(geometry->x + geometry->border_width, geometry->y + geometry->border_width);
    const int64_t childPid = windowPid(children[i]);
    if (childPid == pid) out.push_back({children[i], QRect(at, QSize(geometry->width, geometry->height)), childPid});
    collectViewable(children[i], at, pid, out, depth + 1);
  }
}

std::vector<MappedWindow> X11TestClient::viewableWindowsOf(int64_t pid) {
  std::vector<MappedWindow> result;
  if (connected()) collectViewable(root_, QPoint(0, 0), pid, result, 0);
  return result;
}

// The same walk as collectViewable without the viewable test, so hidden and unmapped windows are
// found too.
void X11TestClient::collectAll(uint32_t window, int64_t pid, std::vector<uint32_t>& out, int depth) {
  if (depth > 6) return;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.value);
  const int count = xcb_query_tree_children_length(tree.value);
  for (int i = 0; i < count; ++i) {
    if (windowPid(children[i]) == pid) out.push_back(children[i]);
    collectAll(children[i], pid, out, depth + 1);
  }
}

std::vector<uint32_t> X11TestClient::allWindowsOf(int64_t pid) {
  std::vector<uint32_t> result;
  if (connected()) collectAll(root_, pid, result, 0);
  return result;
}

// Zero stands for no owner as well as for a failed question, so callers cannot tell the two apart.
uint32_t X11TestClient::selectionOwner(const char* selectionName) {
  if (!connected()) return 0;
  Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(selectionName)), selectionName),
      nullptr));
  if (!atom) return 0;
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr));
  return owner ? owner->owner : 0;
}

bool X11TestClient::keyboardGrabbedByAnotherClient() {
  if (!connected()) return false;
  // The grab and its release go out together and run one after the other: a
  // probe that held the keyboard until its answer came back would take it
  // from a program grabbing it meanwhile (a menu just shown), which then
  // never gets it. Releasing a grab this client does not hold does nothing.
  const xcb_grab_keyboard_cookie_t grab =
      xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
  // Only the status for a grab held elsewhere counts; other refusals, such as a frozen keyboard,
  // answer false.
  Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(connection_, grab, nullptr));
  return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// The server's table has eight rows, one per modifier, each with the same number of keycodes, and
// the row number is the bit in the mask. With 4 keycodes per row, a key found at index 9 is in row
// 2 and gives mask 4, which is Control. A key that is in no row adds nothing.
uint16_t X11TestClient::modifierMaskOf(const std::vector<uint8_t>& modifierKeycodes) {
  Reply<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
  if (!map) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.value);
  const int perModifier = map->keycodes_per_modifier;
  uint16_t mask = 0;
  for (uint8_t key : modifierKeycodes)
    for (int modifier = 0; modifier < 8; ++modifier)
      for (int i = 0; i < perModifier; ++i)
        if (codes[modifier * perModifier + i] == key) mask |= static_cast<uint16_t>(1u << modifier);
  return mask;
}

// The last keycode is the key itself and those before it are its modifiers; a single keycode is
// tried with no modifiers. Tries to grab the combination and takes a refusal for access as proof
// that another client has it.
bool X11TestClient::hotKeyHeldByAnotherClient(const std::vector<uint8_t>& keycodes) {
  if (!connected() || keycodes.empty()) return false;
  const uint16_t modifiers = modifierMaskOf(std::vector<uint8_t>(keycodes.begin(), keycodes.end() - 1));
  // No other client is served until the ungrab below, so none can ask for the combination during
  // the short time this probe holds it and be refused because of it.
  xcb_grab_server(connection_);
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, keycodes.back(), XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
  if (!error) xcb_ungrab_key(connection_, keycodes.back(), root_, modifiers);
  xcb_ungrab_server(connection_);
  // Makes sure both releases have been carried out before the answer is returned.
  sync();
  constexpr uint8_t kBadAccess = 10;
  const bool held = error && error->error_code == kBadAccess;
  free(error);
  return held;
}

// Zero means the pixel could not be read. It cannot be confused with black, which comes back as
// 0xff000000 because grabScreen sets the alpha byte.
QRgb X11TestClient::pixelAt(QPoint point) {
  const QImage one = grabScreen(QRect(point, QSize(1, 1)));
  return one.isNull() ? 0 : one.pixel(0, 0);
}

void X11TestClient::click(QPoint point, int button) {
  movePointer(point.x(), point.y());
  pressButton(button);
  releaseButton(button);
}

// Sends the motion and the release without a round trip between them, so they reach the server
// back to back, in the order releaseFirst selects. Calling movePointer and releaseButton instead
// would wait for the server after each step.
void X11TestClient::moveAndReleaseTogether(QPoint to, int button, bool releaseFirst) {
  const auto release = [&] {
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
  };
  if (releaseFirst) release();
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(to.x()),
                      static_cast<int16_t>(to.y()), 0);
  if (!releaseFirst) release();
  sync();
}

// The detail byte of 0 makes the position absolute, measured from the root's corner. Coordinates
// are cut to 16 bits.
void X11TestClient::movePointer(int x, int y) {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  sync();
}

// The button stays down on the server until a release is faked, even if the test stops in between;
// releaseHeldButtons clears up such leftovers.
void X11TestClient::pressButton(int button) {
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void X11TestClient::releaseButton(int button) {
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                      0);
  sync();
}

// Asks the server which buttons are down instead of remembering presses, so it also works after
// another client's presses. Button 1 is bit 8 of the mask, so button 3 is tested with 0x400.
void X11TestClient::releaseHeldButtons() {
  if (!connected()) return;
  xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
  const uint16_t held = pointer ? pointer->mask : 0;
  free(pointer);
  for (int button = 1; button <= 5; ++button)
    if (held & (XCB_BUTTON_MASK_1 << (button - 1))) releaseButton(button);
}

// The server handles one client's requests in order, so the reply to this harmless question means
// all earlier ones are done. It says nothing about whether other programs have handled the
// resulting events yet.
void X11TestClient::sync() {
  if (!connected()) return;
  free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// The answer need not be a window: 0 stands for no focus and 1 for focus that follows the pointer.
uint32_t X11TestClient::inputFocus() {
  if (!connected()) return 0;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  const uint32_t focus = reply ? reply->focus : 0;
  free(reply);
  return focus;
}

// Reads what the window manager publishes on the root, which can differ from the server's input
// focus. The atom is only looked up, not created: if nobody has made it, the answer is 0.
uint32_t X11TestClient::activeWindow() {
  if (!connected()) return 0;
  const char name[] = "_NET_ACTIVE_WINDOW";
  Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, uint16_t(std::strlen(name)), name), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return 0;
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.value) < 4) return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(reply.value));
}

// If the window later stops being viewable, the focus reverts to following the pointer.
void X11TestClient::setInputFocus(uint32_t window) {
  if (!connected()) return;
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  sync();
}

// Climbs from the window to the ancestor directly under the root and gives its outer size: 800
// pixels with a border of 1 make 802. A window without a frame is its own top level. The climb
// gives up after eight levels, and the root itself yields nothing.
std::optional<QRect> X11TestClient::frameGeometry(uint32_t window) {
  if (!connected()) return std::nullopt;
  for (int depth = 0; depth < 8 && window != 0; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == tree->root) {
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
      if (!g) return std::nullopt;
      return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    }
    window = tree->parent;
  }
  return std::nullopt;
}

// Finds the title label by shape, as the widest viewable window in the frame that could be one,
// because nothing in the tree marks it. The result is in root coordinates. No frame, or no window
// of a fitting shape, gives nullopt.
std::optional<QRect> X11TestClient::titleLabelGeometry(uint32_t window) {
  if (!connected()) return std::nullopt;
  // The frame: the client's top-level ancestor, when that is not the client.
  uint32_t frame = window, client = window;
  for (int depth = 0; depth < 8; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, frame), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == tree->root) break;
    frame = tree->parent;
  }
  if (frame == client) return std::nullopt;
  const std::optional<QRect> frameRect = frameGeometry(frame);
  if (!frameRect) return std::nullopt;
  std::optional<QRect> label;
  const std::function<void(uint32_t, int)> visit = [&](uint32_t parent, int depth) {
    if (depth > 4) return;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.value);
    const int count = xcb_query_tree_children_length(tree.value);
    for (int i = 0; i < count; ++i) {
      // The program's own window is left out with everything inside it, so a wide, low widget
      // there is not mistaken for the label.
      if (children[i] == client) continue;
      Reply<xcb_get_window_attributes_reply_t> attributes(
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
      if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      Reply<xcb_get_geometry_reply_t> geometry(
          xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
      Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
          connection_, xcb_translate_coordinates(connection_, children[i], root_, 0, 0), nullptr));
      if (!geometry || !place) continue;
      const QRect r(place->dst_x, place->dst_y, geometry->width, geometry->height);
      // The lower limits leave out small buttons and thin borders, and the upper ones the
      // full-width title bar and tall areas. In a frame 400 pixels wide, a label must be 21 to 379
      // wide and 4 to 39 high. Of equally wide ones, the first found stays.
      if (r.height() >= 4 && r.height() < 40 && r.width() < frameRect->width() - 20 && r.width() > 20 &&
          (!label || r.width() > label->width()))
        label = r;
      visit(children[i], depth + 1);
    }
  };
  visit(frame, 0);
  return label;
}

// Asks politely, as a window manager's close button does: the program receives a message and may
// show a question or stay open. Returning means the server has taken the message, not that the
// window is gone.
void X11TestClient::requestClose(uint32_t window) {
  if (!connected()) return;
  const auto intern = [&](const char* name) -> uint32_t {
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return atom ? atom->atom : 0;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = intern("WM_PROTOCOLS");
  event.data.data32[0] = intern("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window,
  // so that client need not have selected any events for it.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  sync();
}

}  // namespace vex::test
