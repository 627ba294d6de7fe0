#include "platform/x11/grab/display_server_memory_x11.h"
#include "platform/x11/grab/screen_grab_x11.h"
#include "platform/x11/windows/window_list_x11.h"

#include "platform/screen_grab_test_picture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <xcb/randr.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>
#include <vector>

#include "support/slowness.h"

namespace screen_grab_x11_test {

using namespace vex::platform;
using vex::test::patternColor;
using vex::test::XPictureWindows;

namespace {

constexpr int kPictureX = 300, kPictureY = 200, kPictureW = 160, kPictureH = 120;

class X11ScreenGrabTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows.connected()) << "needs an X display";
    picture = windows.showPattern(kPictureX, kPictureY, kPictureW, kPictureH);
    X11ScreenGrabberOptions options;
    options.useSharedMemory = GetParam();
    grabber = createX11ScreenGrabber({}, options);
    ASSERT_NE(grabber, nullptr);
  }
  void TearDown() override { windows.destroy(picture); }

  ScreenGrabMethod expectedMethod() const {
    return GetParam() ? ScreenGrabMethod::SharedMemory : ScreenGrabMethod::GetImage;
  }

  // Every pixel of a grab that lies on the picture matches the pattern, opaque.
  static void expectPattern(const QImage& image, int grabX, int grabY) {
    int checked = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        int px = grabX + x - kPictureX, py = grabY + y - kPictureY;
        if (px < 0 || py < 0 || px >= kPictureW || py >= kPictureH) continue;
        ASSERT_EQ(image.pixel(x, y), 0xff000000u | patternColor(px, py)) << "at " << x << "," << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 0);
  }

  XPictureWindows windows;
  xcb_window_t picture = 0;
  std::unique_ptr<X11ScreenGrabber> grabber;
};

TEST_P(X11ScreenGrabTest, GrabsRootPixelsExactlyAndOpaque) {
  EXPECT_EQ(grabber->desktopPixelSize(), QSize(windows.rootWidth(), windows.rootHeight()));
  // Inside the picture, around it (root background included), and twice to
  // reuse the shared segment, then a larger grab that needs a new one.
  const QRect rects[] = {{kPictureX + 10, kPictureY + 5, 50, 40},
                                 {kPictureX - 20, kPictureY - 10, kPictureW + 40, kPictureH + 20},
                                 {kPictureX + 10, kPictureY + 5, 50, 40},
                                 {0, 0, windows.rootWidth(), windows.rootHeight()}};
  for (const QRect& r : rects) {
    ScreenGrabError error;
    auto image = grabber->grabGlobalPixels(r, &error);
    ASSERT_TRUE(image) << error.message.toStdString();
    EXPECT_EQ(image->size(), QSize(r.width(), r.height()));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(grabber->lastMethod(), expectedMethod());
    expectPattern(*image, r.x(), r.y());
    // Depth-24 pixels carry an undefined padding byte; every grabbed pixel must be opaque.
    for (int y = 0; y < image->height(); y += 7)
      for (int x = 0; x < image->width(); x += 5) ASSERT_EQ(qAlpha(image->pixel(x, y)), 255);
  }
}

// Whole-screen grabs land in memory the server writes into: an image kept
// alive keeps its pixels while later grabs run, the idle memory is released,
// and the screen changes in between.
TEST_P(X11ScreenGrabTest, WholeScreenImagesKeepTheirPixelsAcrossLaterGrabsAndReleases) {
  const QRect whole{0, 0, windows.rootWidth(), windows.rootHeight()};
  ASSERT_GE(size_t(whole.width()) * size_t(whole.height()) * 4, size_t(4) << 20) << "a screen of at least 4 MiB";
  auto first = grabber->grabGlobalPixels(whole);
  ASSERT_TRUE(first);
  expectPattern(*first, 0, 0);
  const QPoint onPicture(kPictureX + 30, kPictureY + 30);
  xcb_window_t cover = windows.showSolid(kPictureX + 20, kPictureY + 20, 60, 50, 0x00ff00ff);
  for (int round = 0; round < 3; ++round) {
    auto later = grabber->grabGlobalPixels(whole);
    ASSERT_TRUE(later) << "round " << round;
    EXPECT_EQ(later->pixel(onPicture), 0xffff00ffu) << "round " << round;
    EXPECT_EQ(qAlpha(later->pixel(later->width() - 1, later->height() - 1)), 255);
    if (round == 1) grabber->releaseIdleMemory();
  }
  // The first image is untouched by the grabs and the release after it.
  expectPattern(*first, 0, 0);
  grabber->releaseIdleMemory();
  expectPattern(*first, 0, 0);
  windows.destroy(cover);
}

// A screen-sized grab arrives in strips of rows through a few reused slots:
// pictures at the top, across strip boundaries and at the bottom (long after
// the slots have been reused) all come out exact.
TEST_P(X11ScreenGrabTest, WholeScreenGrabsAreExactFromTopToBottom) {
  const int h = windows.rootHeight();
  const int tops[] = {0, h / 3 - 61, h / 2 + 17, h - kPictureH};
  std::vector<xcb_window_t> pictures;
  for (int top : tops) pictures.push_back(windows.showPattern(kPictureX + 200, top, kPictureW, kPictureH));
  auto image = grabber->grabGlobalPixels({0, 0, windows.rootWidth(), h});
  ASSERT_TRUE(image);
  EXPECT_EQ(grabber->lastMethod(), expectedMethod());
  for (int top : tops) {
    for (int y = 0; y < kPictureH; y += 3)
      for (int x = 0; x < kPictureW; x += 7)
        ASSERT_EQ(image->pixel(kPictureX + 200 + x, top + y), 0xff000000u | patternColor(x, y))
            << "picture at row " << top << ", pixel " << x << "," << y;
  }
  for (xcb_window_t w : pictures) windows.destroy(w);
}

TEST_P(X11ScreenGrabTest, PartsOutsideTheRootAreTransparent) {
  const int w = windows.rootWidth(), h = windows.rootHeight();
  auto image = grabber->grabGlobalPixels({w - 30, h - 20, 50, 40});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(50, 40));
  EXPECT_EQ(qAlpha(image->pixel(10, 10)), 255);   // on the root
  EXPECT_EQ(image->pixel(35, 10), 0u);            // right of the root
  EXPECT_EQ(image->pixel(10, 25), 0u);            // below the root

  auto corner = grabber->grabGlobalPixels({-10, -10, 20, 20});
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->pixel(0, 0), 0u);
  EXPECT_EQ(qAlpha(corner->pixel(15, 15)), 255);
}

TEST_P(X11ScreenGrabTest, RefusesEmptyAndOffRootRectangles) {
  const QRect bad[] = {{0, 0, 0, 10}, {10, 10, 10, -1}, {-100, 0, 50, 50}, {windows.rootWidth(), 0, 5, 5}};
  for (const QRect& r : bad) {
    ScreenGrabError error;
    EXPECT_FALSE(grabber->grabGlobalPixels(r, &error));
    EXPECT_EQ(error.code, int(ScreenGrabErrorCode::EmptyRect));
    EXPECT_EQ(error.domain, QString::fromLatin1(kScreenGrabErrorDomain));
  }
}

// A server held by another client never answers: the grab gives up after the
// bounded wait, and the late answer does not leak into the next grab.
TEST_P(X11ScreenGrabTest, ReportsATimeOutAndRecovers) {
  X11ScreenGrabberOptions options;
  options.useSharedMemory = GetParam();
  options.timeoutMilliseconds = 300;
  auto shortWait = createX11ScreenGrabber({}, options);
  ASSERT_NE(shortWait, nullptr);
  ASSERT_TRUE(shortWait->grabGlobalPixels({kPictureX, kPictureY, 30, 30}));  // segment set up

  XPictureWindows holder;
  xcb_grab_server(holder.connection());
  holder.sync();
  auto started = std::chrono::steady_clock::now();
  ScreenGrabError error;
  EXPECT_FALSE(shortWait->grabGlobalPixels({0, 0, 64, 64}, &error));
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(error.code, int(ScreenGrabErrorCode::TimedOut));
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  // At most five times the wait on a busy machine, and the test's own delay.
  EXPECT_LT(waited, std::chrono::milliseconds(5 * 300 + vex::test::scaledDeadline(500)));
  xcb_ungrab_server(holder.connection());
  holder.sync();

  auto image = shortWait->grabGlobalPixels({kPictureX + 3, kPictureY + 4, 40, 30}, &error);
  ASSERT_TRUE(image) << error.message.toStdString();
  expectPattern(*image, kPictureX + 3, kPictureY + 4);
}

TEST_P(X11ScreenGrabTest, ConcealedWindowShowsWhatLiesBelowUntilReleased) {
  // A solid window over part of the picture.
  xcb_window_t cover = windows.showSolid(kPictureX + 20, kPictureY + 20, 60, 50, 0x00ff00ff);
  const QRect r{kPictureX + 30, kPictureY + 30, 20, 20};
  auto covered = grabber->grabGlobalPixels(r);
  ASSERT_TRUE(covered);
  EXPECT_EQ(covered->pixel(5, 5), 0xffff00ffu);
  {
    auto concealed = grabber->concealX11Window(cover);
    ASSERT_NE(concealed, nullptr);
    auto below = grabber->grabGlobalPixels(r);
    ASSERT_TRUE(below);
    expectPattern(*below, r.x(), r.y());
  }
  windows.sync();
  auto back = grabber->grabGlobalPixels(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixel(5, 5), 0xffff00ffu);
  EXPECT_EQ(grabber->concealX11Window(0), nullptr);
  EXPECT_EQ(grabber->concealWindow(nullptr), nullptr);
  windows.destroy(cover);
}

// A frozen screen is on the screen, dimmed, the moment the freeze returns;
// grabs read the screen as it was frozen (not the cover, not a window mapped
// since), and releasing it gives back the live screen. While it stands, the
// window list names the cover as ours, so nothing takes it for another
// program's window under the pointer.
TEST_P(X11ScreenGrabTest, FrozenScreenShowsDimmedAndGrabsReadItUntilReleased) {
  const QRect r{kPictureX + 30, kPictureY + 30, 20, 20};
  const QRgb original = patternColor(30 + 5, 30 + 5);
  ASSERT_EQ(windows.rootPixel(r.x() + 5, r.y() + 5), original);
  xcb_window_t later = 0;
  {
    auto frozen = grabber->freezeScreen(QColor::fromRgbF(0, 0, 0, 0.5));
    ASSERT_NE(frozen, nullptr);
    const QRgb dimmed = windows.rootPixel(r.x() + 5, r.y() + 5);
    const auto listed = x11OnScreenWindows();
    ASSERT_TRUE(listed && !listed->empty());
    EXPECT_EQ(listed->front().processIdentifier, int32_t(getpid())) << "the frontmost window is not marked as ours";
    for (auto [got, was] : {std::pair{qRed(dimmed), qRed(original)}, std::pair{qGreen(dimmed), qGreen(original)},
                            std::pair{qBlue(dimmed), qBlue(original)}})
      EXPECT_NEAR(got, was / 2, 1) << "shown " << std::hex << dimmed << " for " << original;
    later = windows.showSolid(kPictureX + 20, kPictureY + 20, 60, 50, 0x00ff00ff);
    auto kept = grabber->grabGlobalPixels(r);
    ASSERT_TRUE(kept);
    expectPattern(*kept, r.x(), r.y());
    EXPECT_EQ(grabber->freezeScreen(QColor(Qt::black)), nullptr) << "one freeze at a time";
  }
  windows.sync();
  EXPECT_EQ(windows.rootPixel(r.x() + 5, r.y() + 5), 0x00ff00ffu);
  auto live = grabber->grabGlobalPixels(r);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->pixel(5, 5), 0xffff00ffu);
  windows.destroy(later);
}

// Gives the screen a new size through RandR, as a display settings tool does:
// the output's one CRTC off, the screen resized, the CRTC on again with a mode
// of the new size (made when the server has none). False when refused.
bool resizeScreen(xcb_connection_t* c, QSize size) {
  const auto free = [](auto* p) { std::free(p); };
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  std::unique_ptr<xcb_randr_query_version_reply_t, decltype(free)> version(
      xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 2), nullptr), free);
  std::unique_ptr<xcb_randr_get_screen_resources_reply_t, decltype(free)> resources(
      xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, screen->root), nullptr), free);
  if (!version || !resources || resources->num_crtcs < 1 || resources->num_outputs < 1) return false;
  const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(resources.get())[0];
  xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(resources.get())[0];
  xcb_randr_mode_t mode = 0;
  const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(resources.get());
  for (int i = 0; i < resources->num_modes; ++i)
    if (modes[i].width == size.width() && modes[i].height == size.height()) mode = modes[i].id;
  if (!mode) {
    const QByteArray name = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height()) + "-test";
    xcb_randr_mode_info_t info{};
    info.width = uint16_t(size.width());
    info.height = uint16_t(size.height());
    info.dot_clock = uint32_t(60 * size.width() * size.height());
    info.hsync_start = info.hsync_end = info.htotal = info.width;
    info.vsync_start = info.vsync_end = info.vtotal = info.height;
    info.name_len = uint16_t(name.size());
    std::unique_ptr<xcb_randr_create_mode_reply_t, decltype(free)> made(
        xcb_randr_create_mode_reply(c, xcb_randr_create_mode(c, screen->root, info, uint32_t(name.size()), name.data()),
                                    nullptr),
        free);
    if (!made) return false;
    mode = made->mode;
    std::free(xcb_request_check(c, xcb_randr_add_output_mode_checked(c, output, mode)));
  }
  const auto setCrtc = [&](xcb_randr_mode_t m) {
    std::unique_ptr<xcb_randr_set_crtc_config_reply_t, decltype(free)> set(
        xcb_randr_set_crtc_config_reply(
            c, xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, XCB_CURRENT_TIME, 0, 0, m,
                                         XCB_RANDR_ROTATION_ROTATE_0, m ? 1 : 0, m ? &output : nullptr),
            nullptr),
        free);
    return set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
  };
  if (!setCrtc(0)) return false;
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_randr_set_screen_size_checked(c, screen->root, uint16_t(size.width()), uint16_t(size.height()),
                                           uint32_t(size.width() / 4), uint32_t(size.height() / 4)));
  std::free(error);
  return !error && setCrtc(mode);
}

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(5000)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The screen changes size between captures (a monitor plugged in, the
// resolution changed): the grabber takes in the new size, a freeze covers and
// keeps all of the new screen, and leaves no picture behind.
TEST(X11ScreenGrabberResize, FreezesFollowTheScreensSize) {
  XPictureWindows windows;
  ASSERT_TRUE(windows.connected()) << "needs an X display";
  const QSize original(windows.rootWidth(), windows.rootHeight());
  const QSize smaller(original.width() * 2 / 3, original.height() * 2 / 3);
  auto grabber = createX11ScreenGrabber();
  ASSERT_NE(grabber, nullptr);
  const auto pixmaps = [] {
    const auto memory = x11DisplayServerMemoryOfProcess(getpid());
    return memory ? memory->images : -1;
  };
  const int64_t before = pixmaps();
  ASSERT_GE(before, 0) << "the server does not tell its pixmaps";
  // The later tests of this program want the screen as it was.
  const auto restore = qScopeGuard([&] { resizeScreen(windows.connection(), original); });
  for (const QSize size : {smaller, original}) {
    SCOPED_TRACE(size.width());
    ASSERT_TRUE(resizeScreen(windows.connection(), size)) << "the server refused the size";
    ASSERT_TRUE(waitFor([&] { return grabber->desktopPixelSize() == size; }))
        << "the grabber kept " << grabber->desktopPixelSize().width() << " px";
    {
      auto frozen = grabber->freezeScreen(QColor::fromRgbF(0, 0, 0, 0.5));
      ASSERT_NE(frozen, nullptr);
      const auto whole = grabber->grabGlobalPixels(QRect(QPoint(0, 0), size));
      ASSERT_TRUE(whole);
      EXPECT_EQ(qAlpha(whole->pixel(size.width() - 1, size.height() - 1)), 255) << "the far corner is not frozen";
      ScreenGrabError error;
      EXPECT_FALSE(grabber->grabGlobalPixels(QRect(size.width(), 0, 10, 10), &error)) << "grabbed off the screen";
    }
    EXPECT_EQ(pixmaps(), before) << "a picture was left behind";
  }
}

// The cover holds the frozen screen on the screen: a window beneath that
// draws itself anew while frozen shows through neither on the screen (every
// pixel of it stays the frozen picture, dimmed) nor in a grab, and the
// release shows what it drew.
TEST(X11FrozenScreen, AWindowBeneathThatRepaintsDoesNotShowThrough) {
  XPictureWindows windows;
  ASSERT_TRUE(windows.connected()) << "needs an X display";
  auto grabber = createX11ScreenGrabber();
  ASSERT_NE(grabber, nullptr);
  constexpr uint32_t kRepainted = 0x0000ff00;
  const xcb_window_t picture = windows.showPattern(kPictureX, kPictureY, kPictureW, kPictureH);
  const auto pictureGone = qScopeGuard([&] { windows.destroy(picture); });
  {
    auto frozen = grabber->freezeScreen(QColor::fromRgbF(0, 0, 0, 0.5));
    ASSERT_NE(frozen, nullptr);
    windows.repaintSolid(picture, kRepainted);
    const std::vector<uint32_t> shown = windows.rootPixels(kPictureX, kPictureY, kPictureW, kPictureH);
    ASSERT_EQ(shown.size(), size_t(kPictureW * kPictureH));
    for (int y = 0; y < kPictureH; ++y) {
      for (int x = 0; x < kPictureW; ++x) {
        const QRgb got = shown[size_t(y * kPictureW + x)], was = patternColor(x, y);
        ASSERT_TRUE(std::abs(qRed(got) - qRed(was) / 2) <= 1 && std::abs(qGreen(got) - qGreen(was) / 2) <= 1 &&
                    std::abs(qBlue(got) - qBlue(was) / 2) <= 1)
            << "shown " << std::hex << got << " for " << was << " at " << std::dec << x << "," << y;
      }
    }
    const auto kept = grabber->grabGlobalPixels(QRect(kPictureX, kPictureY, kPictureW, kPictureH));
    ASSERT_TRUE(kept);
    for (int y = 0; y < kPictureH; ++y)
      for (int x = 0; x < kPictureW; ++x)
        ASSERT_EQ(kept->pixel(x, y), 0xff000000u | patternColor(x, y)) << "grabbed at " << x << "," << y;
  }
  // The release reaches the server on the grabber's connection.
  EXPECT_TRUE(waitFor([&] { return windows.rootPixel(kPictureX + 5, kPictureY + 5) == kRepainted; }))
      << "the release shows " << std::hex << windows.rootPixel(kPictureX + 5, kPictureY + 5);
}

INSTANTIATE_TEST_SUITE_P(Paths, X11ScreenGrabTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "GetImageFallback"; });

TEST(X11ScreenGrabberOpen, UnreachableDisplayGivesNoGrabber) {
  EXPECT_EQ(createX11ScreenGrabber(":987"), nullptr);
  NullScreenGrabber null;
  ScreenGrabError error;
  EXPECT_FALSE(null.grabGlobalPixels({0, 0, 10, 10}, &error));
  EXPECT_EQ(error.code, int(ScreenGrabErrorCode::NoDisplay));
}

}  // namespace

}  // namespace screen_grab_x11_test
