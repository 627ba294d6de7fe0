// Window rectangles of the X window list (root pixels) mapped to global
// points on a desktop of two screens with different pixel ratios: the
// primary screen (1920 x 1080, ratio 1) and a 2560 x 1440 screen with ratio 2
// to its right, 200 pixels lower (Qt's offscreen platform with a screen
// configuration file, which lays screens out as the xcb platform does).
#include "capture/recognition/hover_recognition.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "platform/screen/window_list.h"
#include "support/two_screen_application.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vex::capture {
namespace {

void ensureTwoScreenApplication() {
  static QTemporaryDir* home = new QTemporaryDir;
  test::ensureTwoScreenApplication(home->path(), "capture_hover_screens_test");
}

bool sameRect(const ElementRect& a, const ElementRect& b) {
  return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
         std::abs(a.height - b.height) < 1e-9;
}

TEST(HoverScreens, EachScreenMapsItsWindowsWithItsOwnPixelRatio) {
  ensureTwoScreenApplication();
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  ASSERT_DOUBLE_EQ(QGuiApplication::screens()[1]->devicePixelRatio(), 2.0);
  const std::vector<ScreenPixelLayout> screens = screenPixelLayouts();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_TRUE(sameRect(screens[1].rootPixels, ElementRect{1920, 200, 2560, 1440}));

  struct Case {
    const char* name;
    ElementRect pixels;
    ElementRect points;
  };
  const Case cases[] = {
      {"on the primary screen, ratio 1", {100, 50, 800, 600}, {100, 50, 800, 600}},
      {"on the second screen, halved from its top-left", {1920 + 400, 200 + 300, 800, 600}, {1920 + 200, 200 + 150, 400, 300}},
      {"the second screen's whole area", {1920, 200, 2560, 1440}, {1920, 200, 1280, 720}},
      {"across the border, its centre on the second screen", {1800, 300, 800, 200}, {1860, 250, 400, 100}},
      {"across the border, its centre on the primary screen", {1500, 300, 600, 200}, {1500, 300, 600, 200}},
  };
  for (const Case& c : cases) {
    platform::WindowListEntry entry;
    entry.x = int32_t(c.pixels.x);
    entry.y = int32_t(c.pixels.y);
    entry.width = int32_t(c.pixels.width);
    entry.height = int32_t(c.pixels.height);
    const WindowListItem item = windowListItemFromEntry(entry, screens);
    ASSERT_TRUE(item.bounds) << c.name;
    EXPECT_TRUE(sameRect(*item.bounds, c.points))
        << c.name << ": " << item.bounds->x << "," << item.bounds->y << " " << item.bounds->width << "x"
        << item.bounds->height;
  }
}

TEST(HoverScreens, InterfaceElementsAreMappedWithThePixelRatioOfTheirOwnScreen) {
  ensureTwoScreenApplication();
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  const platform::AtspiServiceOptions options = atspiServiceOptions();
  ASSERT_TRUE(options.displayFrameForRootPixels && options.rootPixelForDisplayPoint);
  struct Case {
    const char* name;
    ElementRect pixels;
    ElementRect points;
  };
  const Case cases[] = {
      {"a button on the primary screen", {100, 50, 80, 24}, {100, 50, 80, 24}},
      {"a button on the second screen, halved from its top-left", {1920 + 400, 200 + 300, 80, 24}, {1920 + 200, 200 + 150, 40, 12}},
      {"a field across the border, its centre on the second screen", {1800, 300, 800, 200}, {1860, 250, 400, 100}},
  };
  for (const Case& c : cases) {
    const platform::AccessibleFrame f = options.displayFrameForRootPixels({c.pixels.x, c.pixels.y, c.pixels.width, c.pixels.height});
    EXPECT_TRUE(sameRect({f.x, f.y, f.width, f.height}, c.points)) << c.name << ": " << f.x << "," << f.y << " " << f.width << "x" << f.height;
    // The point asked for at the element's top-left is the pixel it came from.
    const auto [px, py] = options.rootPixelForDisplayPoint(c.points.x, c.points.y);
    if (c.pixels.x >= 1920 || c.pixels.x + c.pixels.width <= 1920) {
      EXPECT_DOUBLE_EQ(px, c.pixels.x) << c.name;
      EXPECT_DOUBLE_EQ(py, c.pixels.y) << c.name;
    }
  }
}

TEST(HoverScreens, ARectangleOffEveryScreenGoesWithTheScreenItOverlapsMostOrStaysInPixels) {
  const std::vector<ScreenPixelLayout> screens{{{0, 0, 1000, 1000}, 1}, {{1000, 0, 2000, 2000}, 2}};
  // Centre below the first screen, mostly over the second one.
  EXPECT_TRUE(sameRect(rootPixelRectToGlobalPoints({900, 1900, 400, 400}, screens), {950, 950, 200, 200}));
  EXPECT_TRUE(sameRect(rootPixelRectToGlobalPoints({5000, 5000, 10, 10}, {}), {5000, 5000, 10, 10}));
  EXPECT_TRUE(sameRect(rootPixelRectToGlobalPoints({10, 10, 10, 10}, {{{0, 0, 100, 100}, 0}}), {10, 10, 10, 10}));
}

}  // namespace
}  // namespace vex::capture
