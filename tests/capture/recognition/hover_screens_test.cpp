// Window rectangles of the X window list (root pixels) mapped to global
// points on a desktop of two screens with different pixel ratios: the
// primary screen (1920 x 1080, ratio 1) and a 2560 x 1440 screen with ratio 2
// to its right, 200 pixels lower (Qt's offscreen platform with a screen
// configuration file, which lays screens out as the xcb platform does).
#include "capture/recognition/hover_recognition.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/window_list.h"
#include "support/two_screen_application.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vex::capture {

namespace hover_screens_test {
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

// A display server that lists the given windows, and offers the hover's
// window recognition or not.
class ListingBackend final : public platform::DisplayBackend {
 public:
  ListingBackend(bool hover, std::vector<platform::WindowListEntry> windows)
      : hover_(hover), windows_(std::move(windows)) {}
  const char* name() const override { return "listing"; }
  platform::DisplayCapabilities capabilities() const override { return {.windowHoverRecognition = hover_}; }
  Qt::WindowFlags unmanagedWindowFlags() const override { return Qt::FramelessWindowHint; }
  std::optional<std::vector<platform::WindowListEntry>> onScreenWindows() const override { return windows_; }

 private:
  bool hover_;
  std::vector<platform::WindowListEntry> windows_;
};

platform::WindowListEntry otherProgramsWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
  platform::WindowListEntry entry;
  entry.window = platform::WindowHandle(77);
  entry.x = x;
  entry.y = y;
  entry.width = width;
  entry.height = height;
  entry.processIdentifier = int32_t(QCoreApplication::applicationPid()) + 1;
  entry.className = "Gedit";
  entry.instanceName = "gedit";
  return entry;
}

// The hover asks the chosen backend for the windows: one that cannot
// recognise windows gives no window under the pointer, and the capture keeps
// the plain region the user drags.
TEST(HoverScreens, ABackendWithoutWindowRecognitionGivesNoWindowUnderThePointer) {
  ensureTwoScreenApplication();
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  struct Case {
    const char* name;
    bool hover;
    ElementRect pixels;         // the window in root pixels
    ElementRect displayBounds;  // its screen in global display points
    ElementRect displayRect;    // the window in global display points
  };
  const Case cases[] = {
      {"on the primary screen", true, {100, 50, 800, 600}, {0, 0, 1920, 1080}, {100, 50, 800, 600}},
      {"on the second screen, ratio 2", true, {1920 + 400, 200 + 300, 800, 600}, {1920, 200, 1280, 720},
       {2120, 350, 400, 300}},
      {"on the primary screen, no recognition", false, {100, 50, 800, 600}, {0, 0, 1920, 1080}, {100, 50, 800, 600}},
      {"on the second screen, no recognition", false, {1920 + 400, 200 + 300, 800, 600}, {1920, 200, 1280, 720},
       {2120, 350, 400, 300}},
  };
  for (const Case& c : cases) {
    const platform::WindowListEntry window =
        otherProgramsWindow(int32_t(c.pixels.x), int32_t(c.pixels.y), int32_t(c.pixels.width), int32_t(c.pixels.height));
    auto previous = platform::replaceDisplayBackend(std::make_unique<ListingBackend>(c.hover, std::vector{window}));
    HoverWindowLookup lookup({currentWindowListItems, [](int32_t) { return std::string("gedit"); },
                              [] { return 0.0; }});
    const WindowTarget target = lookup.windowTargetAtDisplayPoint(
        c.displayRect.x + c.displayRect.width / 2, c.displayRect.y + c.displayRect.height / 2, c.displayBounds,
        int32_t(QCoreApplication::applicationPid()), true);
    platform::replaceDisplayBackend(std::move(previous));
    if (!c.hover) {
      EXPECT_TRUE(target.isEmpty()) << c.name;
      continue;
    }
    EXPECT_TRUE(sameRect(target.bounds, c.displayRect))
        << c.name << ": " << target.bounds.x << "," << target.bounds.y << " " << target.bounds.width << "x"
        << target.bounds.height;
    EXPECT_EQ(target.ownerProcessIdentifier, window.processIdentifier) << c.name;
  }
}

}  // namespace
}  // namespace hover_screens_test

}  // namespace vex::capture
