// Frozen-screen snapshot against the bare X grab it is built on.
//
//   scripts/with-display env VEX_XVFB_ARGS="-screen 0 3840x2160x24" build/capture_grab_bench [iterations]
//
// (a) the project's snapshot of the whole primary screen (captureScreenRect:
//     display list, y flip, root-pixel mapping, MIT-SHM grab and the fused
//     copy / alpha / 8-bit pass into a new image), and
// (b) a bare xcb_shm_get_image of the same screen into an attached segment,
// measured alternately in one run; medians and their ratio are printed, with
// the GetImage fallback for reference.

#include "capture/grab/screen_capture.h"
#include "platform/x11/grab/screen_grab_x11.h"
#include "platform/base/system_log.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

template <typename F>
double millisecondsOf(F&& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The reference: one segment attached once, then only the request and its reply.
class BareShmGrab {
 public:
  bool open() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    size_t bytes = size_t(screen_->width_in_pixels) * screen_->height_in_pixels * 4;
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    address_ = shmat(id, nullptr, 0);
    seg_ = xcb_generate_id(c_);
    xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_checked(c_, seg_, uint32_t(id), 0));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      std::free(error);
      return false;
    }
    return true;
  }
  bool grab() {
    auto cookie = xcb_shm_get_image(c_, screen_->root, 0, 0, screen_->width_in_pixels, screen_->height_in_pixels,
                                    ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0);
    auto* reply = xcb_shm_get_image_reply(c_, cookie, nullptr);
    bool ok = reply != nullptr;
    std::free(reply);
    return ok;
  }
  bool grabPlain() {
    auto cookie = xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, 0, 0, screen_->width_in_pixels,
                                screen_->height_in_pixels, ~0u);
    auto* reply = xcb_get_image_reply(c_, cookie, nullptr);
    bool ok = reply != nullptr;
    std::free(reply);
    return ok;
  }
  int width() const { return screen_->width_in_pixels; }
  int height() const { return screen_->height_in_pixels; }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_shm_seg_t seg_ = 0;
  void* address_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;
  QGuiApplication app(argc, argv);
  vex::platform::setLogSink([](std::string_view) {});  // keep syslog out of the figures

  BareShmGrab bare;
  if (!bare.open()) {
    std::fprintf(stderr, "capture_grab_bench: no X display with MIT-SHM\n");
    return 1;
  }
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  const QRectF screenRect(0, 0, primary.width(), primary.height());  // the primary screen in global screen points

  vex::platform::X11ScreenGrabberOptions plainOptions;
  plainOptions.useSharedMemory = false;
  auto plain = vex::platform::createX11ScreenGrabber({}, plainOptions);

  // Warm up: segments attached, pages touched, display list cached.
  bare.grab();
  QImage warm = vex::capture::captureScreenRect(screenRect);
  if (warm.isNull()) {
    std::fprintf(stderr, "capture_grab_bench: snapshot failed\n");
    return 1;
  }

  std::vector<double> bareTimes, snapshotTimes, fallbackTimes, barePlainTimes;
  for (int i = 0; i < iterations; ++i) {
    bareTimes.push_back(millisecondsOf([&] { bare.grab(); }));
    snapshotTimes.push_back(millisecondsOf([&] {
      QImage image = vex::capture::captureScreenRect(screenRect);
      if (image.isNull()) std::abort();
    }));
  }
  if (plain) {
    vex::capture::setScreenGrabberForCapture(plain.get());
    for (int i = 0; i < std::max(3, iterations / 4); ++i) {
      barePlainTimes.push_back(millisecondsOf([&] { bare.grabPlain(); }));
      fallbackTimes.push_back(millisecondsOf([&] { (void)vex::capture::captureScreenRect(screenRect); }));
    }
    vex::capture::setScreenGrabberForCapture(nullptr);
  }

  const double bareMedian = median(bareTimes), snapshotMedian = median(snapshotTimes);
  std::printf("screen %dx%d, %d iterations\n", bare.width(), bare.height(), iterations);
  std::printf("bare xcb_shm_get_image           median %8.2f ms\n", bareMedian);
  std::printf("frozen-screen snapshot (MIT-SHM) median %8.2f ms\n", snapshotMedian);
  std::printf("ratio snapshot / bare grab              %8.2f (goal: within 2)\n", snapshotMedian / bareMedian);
  if (!fallbackTimes.empty()) {
    std::printf("bare xcb_get_image               median %8.2f ms\n", median(barePlainTimes));
    std::printf("snapshot through GetImage        median %8.2f ms\n", median(fallbackTimes));
  }
  return 0;
}
