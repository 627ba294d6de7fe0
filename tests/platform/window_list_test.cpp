/*
 * Checks what x11OnScreenWindows() reports about windows the test itself puts on an X server, and
 * how window type names turn into a layer and a system interface flag. The fixture opens its own
 * xcb connection, creates windows with the properties a toolkit would set, and plays the window
 * manager by writing properties on the root window. The reading function is not handed that
 * connection, so a display test makes a round trip to the server before each reading. One display
 * test runs without a manager; the other adds a manager's stacking list and then takes the manager
 * away.
 */
#include "platform/x11/windows/window_list_x11.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vex::platform {

namespace window_list_test {
namespace {

// The last two rows cover lists of several types: the KDE override name is passed over and the
// dock after it counts, while NORMAL ahead of DOCK gives the normal layer and no system interface.
TEST(WindowListLayers, TypesGiveLayersAndSystemInterface) {
  struct Case {
    std::vector<std::string> types;
    int64_t layer;
    bool system;
  } cases[] = {
      {{}, kNormalWindowLayer, false},
      {{"_NET_WM_WINDOW_TYPE_NORMAL"}, kNormalWindowLayer, false},
      {{"_NET_WM_WINDOW_TYPE_DIALOG"}, kNormalWindowLayer, false},
      {{"_NET_WM_WINDOW_TYPE_DOCK"}, kDockWindowLayer, true},
      {{"_NET_WM_WINDOW_TYPE_NOTIFICATION"}, kNotificationWindowLayer, true},
      {{"_NET_WM_WINDOW_TYPE_DESKTOP"}, kDesktopWindowLayer, false},
      {{"_NET_WM_WINDOW_TYPE_POPUP_MENU"}, kPopupWindowLayer, false},
      {{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"}, kDockWindowLayer, true},
      {{"_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DOCK"}, kNormalWindowLayer, false},
  };
  for (const Case& c : cases) {
    // Starts as true so that the rows expecting false fail if the call leaves the flag unwritten.
    bool system = true;
    EXPECT_EQ(windowLayerForTypes(windowTypesForAtomNames(c.types), &system), c.layer);
    EXPECT_EQ(system, c.system);
  }
  EXPECT_LT(kDesktopWindowLayer, 0);
}

// Test windows of our own on the private display, described the way a
// toolkit would describe them.
class WindowListDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error state is asked for
    // rather than a null pointer.
    ASSERT_FALSE(xcb_connection_has_error(connection));
    // Points into setup data owned by the connection, so it is valid until the disconnect.
    screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  }
  // Properties on the root window outlive the client that set them; left behind, the stacking list
  // and the check window id would show up in a later test's reading. Deleting one that was not set
  // is no error in X, so both tests share this path. The flush sends the queued requests before
  // the connection closes.
  void TearDown() override {
    if (!connection) return;
    xcb_delete_property(connection, screen->root, atom("_NET_CLIENT_LIST_STACKING"));
    xcb_delete_property(connection, screen->root, atom("_NET_SUPPORTING_WM_CHECK"));
    for (xcb_window_t w : created) xcb_destroy_window(connection, w);
    xcb_flush(connection);
    xcb_disconnect(connection);
  }

  xcb_atom_t atom(const char* name) {
    // The 0 asks the server to create the atom if the name is new. Waiting for the reply also
    // sends whatever was queued before it.
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    // A failed request gives a null reply, which becomes XCB_ATOM_NONE; free() accepts null.
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return a;
  }

  // Creates, describes and maps a top-level window, and records it for TearDown. A null type
  // leaves the type property off, and so does an opacity of 1.0 for the opacity property, so those
  // windows test what the reader assumes by default. The map request may still be queued on
  // return: callers need a round trip before they read the list.
  xcb_window_t makeWindow(int16_t x, int16_t y, uint16_t w, uint16_t h, const char* type,
                          int pid, double opacity = 1.0) {
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const uint32_t pidValue = static_cast<uint32_t>(pid);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pidValue);
    // WM_CLASS holds two strings, instance then class, each ended by a null byte. sizeof counts
    // the inner null and the final one, 12 + 1 + 11 + 1 = 25 bytes, where strlen would stop after
    // the instance name.
    const char wmClass[] = "vexmora-test\0VexmoraTest";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof(wmClass), wmClass);
    if (type) {
      const xcb_atom_t typeAtom = atom(type);
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                          XCB_ATOM_ATOM, 32, 1, &typeAtom);
    }
    if (opacity < 1.0) {
      // Opacity is stored as a fraction of the largest 32-bit value. 0.5 gives 2147483647.5, cut
      // to 2147483647, so it reads back slightly below one half and is compared with a tolerance.
      const uint32_t value = static_cast<uint32_t>(opacity * 4294967295.0);
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                          atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    xcb_map_window(connection, window);
    created.push_back(window);
    return window;
  }

  // A running window manager's check window: it names itself, and the root names it.
  xcb_window_t announceWindowManager() {
    const xcb_window_t check = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t name = atom("_NET_SUPPORTING_WM_CHECK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, name, XCB_ATOM_WINDOW, 32, 1, &check);
    // Both properties must hold the same id: a root property alone could be left over from a
    // manager that has quit. The check window is not added to the created list, as the test
    // destroys it itself.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, name, XCB_ATOM_WINDOW, 32, 1, &check);
    return check;
  }

  // The result points into the list, so the list must outlive it and stay unchanged.
  const WindowListEntry* find(const std::vector<WindowListEntry>& list, xcb_window_t window) {
    for (const WindowListEntry& entry : list) {
      if (entry.window == WindowHandle(window)) return &entry;
    }
    return nullptr;
  }

  // A missing window gets list.size(), which compares as behind every window that was found.
  size_t indexOf(const std::vector<WindowListEntry>& list, xcb_window_t window) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].window == WindowHandle(window)) return i;
    }
    return list.size();
  }

  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  std::vector<xcb_window_t> created;
};

TEST_F(WindowListDisplayTest, MappedTopLevelsInStackingOrderWithoutAWindowManager) {
  const xcb_window_t back = makeWindow(40, 50, 300, 200, "_NET_WM_WINDOW_TYPE_NORMAL", 4242);
  const xcb_window_t front = makeWindow(100, 120, 200, 100, "_NET_WM_WINDOW_TYPE_DOCK", 4343, 0.5);
  // Same kind of window as the others but without the map request, so being unmapped is what must
  // keep it out of the list.
  const xcb_window_t hidden = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, hidden, screen->root, 0, 0, 50, 50, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  created.push_back(hidden);  // never mapped
  // The focus itself is of no interest. The server handles one connection's requests in order, so
  // once this reply arrives the windows and their properties are in place for the reader.
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

  const auto list = x11OnScreenWindows();
  ASSERT_TRUE(list.has_value());
  const WindowListEntry* b = find(*list, back);
  const WindowListEntry* f = find(*list, front);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(find(*list, hidden), nullptr);
  // Index 0 is the frontmost window, and a window created later starts above its siblings.
  EXPECT_LT(indexOf(*list, front), indexOf(*list, back));  // front to back

  EXPECT_EQ(b->x, 40);
  EXPECT_EQ(b->y, 50);
  EXPECT_EQ(b->width, 300);
  EXPECT_EQ(b->height, 200);
  EXPECT_EQ(b->processIdentifier, 4242);
  EXPECT_EQ(b->instanceName, "vexmora-test");
  EXPECT_EQ(b->className, "VexmoraTest");
  EXPECT_EQ(b->layer, kNormalWindowLayer);
  EXPECT_DOUBLE_EQ(b->opacity, 1.0);
  EXPECT_FALSE(b->systemInterface);

  EXPECT_EQ(f->layer, kDockWindowLayer);
  EXPECT_TRUE(f->systemInterface);
  EXPECT_NEAR(f->opacity, 0.5, 1e-6);
  EXPECT_EQ(f->windowTypes, std::vector<WindowType>{WindowType::Dock});

  // Raising the back window puts it in front.
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  // With no sibling named, this stack mode puts the window above all its siblings.
  xcb_configure_window(connection, back, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const auto raised = x11OnScreenWindows();
  ASSERT_TRUE(raised.has_value());
  EXPECT_LT(indexOf(*raised, back), indexOf(*raised, front));
}

TEST_F(WindowListDisplayTest, ManagerStackingListWithFrameExtents) {
  // Created in the order first, second, unlisted, which is also their bottom to top order in the
  // window tree. The manager's list below reverses the first two, so the order of the result tells
  // which source was used.
  const xcb_window_t first = makeWindow(200, 220, 320, 240, nullptr, 5151);
  const xcb_window_t second = makeWindow(10, 30, 100, 80, nullptr, 5252);
  const xcb_window_t unlisted = makeWindow(0, 0, 60, 60, nullptr, 5353);  // not listed by the manager: left out
  const uint32_t extents[4] = {4, 6, 28, 2};  // left, right, top, bottom
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, first, atom("_NET_FRAME_EXTENTS"),
                      XCB_ATOM_CARDINAL, 32, 4, extents);
  // Bottom to top, as a window manager lists them.
  const xcb_window_t stacking[2] = {second, first};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root,
                      atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32, 2, stacking);
  const xcb_window_t check = announceWindowManager();
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

  const auto list = x11OnScreenWindows();
  ASSERT_TRUE(list.has_value());
  // The exact size matters: the unlisted window is mapped, yet must not appear while the manager's
  // list is in force.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].window, WindowHandle(first));
  EXPECT_EQ((*list)[1].window, WindowHandle(second));
  // The reported rectangle includes the frame. The origin moves out by left and top, 200 - 4 = 196
  // and 220 - 28 = 192; the size grows by both sides, 320 + 4 + 6 = 330 and 240 + 28 + 2 = 270.
  EXPECT_EQ((*list)[0].x, 196);
  EXPECT_EQ((*list)[0].y, 192);
  EXPECT_EQ((*list)[0].width, 330);
  EXPECT_EQ((*list)[0].height, 270);
  EXPECT_EQ((*list)[0].processIdentifier, 5151);
  // No frame extents were set on this window, so its own geometry comes back unchanged.
  EXPECT_EQ((*list)[1].x, 10);
  EXPECT_EQ((*list)[1].width, 100);

  // The manager quits and leaves its list behind: the windows on the screen
  // are read from the window tree again, the unlisted one included.
  xcb_destroy_window(connection, check);
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const auto afterManager = x11OnScreenWindows();
  ASSERT_TRUE(afterManager.has_value());
  // This is the telling check: the leftover list names the other two windows but not this one, so
  // it can only come from the window tree.
  EXPECT_NE(find(*afterManager, unlisted), nullptr);
  EXPECT_NE(find(*afterManager, first), nullptr);
  EXPECT_NE(find(*afterManager, second), nullptr);
}

}  // namespace
}  // namespace window_list_test

}  // namespace vex::platform
