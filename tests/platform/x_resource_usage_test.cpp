// The X server's pixmap count of a process, read for real on Xvfb: a pixmap
// made by this process shows, and is gone once freed.
#include "platform/x11/x_resource_usage.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

TEST(XResourceUsage, CountsThePixmapsOfAProcess) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

  const auto before = vex::platform::xResourceUsageOfProcess(getpid());
  ASSERT_TRUE(before.has_value());
  EXPECT_GE(before->clients, 1);

  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 256, 128);
  // A round trip: the server has made it before it is counted.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const auto with = vex::platform::xResourceUsageOfProcess(getpid());
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ(with->pixmaps, before->pixmaps + 1);
  EXPECT_GE(with->pixmapBytes - before->pixmapBytes, 256 * 128 * 3);

  xcb_free_pixmap(c, pixmap);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const auto after = vex::platform::xResourceUsageOfProcess(getpid());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->pixmaps, before->pixmaps);

  EXPECT_FALSE(vex::platform::xResourceUsageOfProcess(0).has_value());
  xcb_disconnect(c);
}
