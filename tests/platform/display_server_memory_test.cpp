// The display server's image count of a process, read through the chosen
// backend for real on Xvfb: a pixmap made by this process shows, and is gone
// once freed.
#include "platform/backend/display_backend.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

namespace display_server_memory_test {
namespace {

std::optional<vex::platform::DisplayServerMemory> memoryOf(int64_t processIdentifier) {
  return vex::platform::displayBackend().displayServerMemoryOfProcess(processIdentifier);
}

}  // namespace

TEST(DisplayServerMemory, CountsThePixmapsOfAProcess) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

  const auto before = memoryOf(getpid());
  ASSERT_TRUE(before.has_value());
  EXPECT_GE(before->connections, 1);

  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 256, 128);
  // A round trip: the server has made it before it is counted.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const auto with = memoryOf(getpid());
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ(with->images, before->images + 1);
  EXPECT_GE(with->imageBytes - before->imageBytes, 256 * 128 * 3);

  xcb_free_pixmap(c, pixmap);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const auto after = memoryOf(getpid());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->images, before->images);

  EXPECT_FALSE(memoryOf(0).has_value());
  xcb_disconnect(c);
}

}  // namespace display_server_memory_test
