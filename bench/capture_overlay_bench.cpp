// Time from a capture hot-key press (sent through XTest) until every capture
// window is mapped with its frozen image painted, and until the first pixel of
// the capture shows on the screen (a root pixel read every 0.5 ms on a thread
// and connection of its own; the desktop is made white so the dimmed capture
// differs from it). Run it on a large screen:
//   VEX_XVFB_ARGS="-screen 0 3840x2160x24" scripts/with-display build/capture_overlay_bench
// Prints the medians, minimum and maximum of the rounds in milliseconds, once
// for captures in quick succession (warm) and once after the memory relief
// freed everything a closed capture keeps (cold).
#include "app/shortcut_slots.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/global_hotkeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xcb/xcb_keysyms.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Slot keys as they are stored: none, so every slot reads its default shortcut.
class DefaultShortcuts final : public vex::app::ShortcutSettingsStore {
 public:
  std::optional<int64_t> storedInteger(const std::string&) const override { return std::nullopt; }
  std::optional<bool> storedBool(const std::string&) const override { return std::nullopt; }
  bool hasStoredValue(const std::string&) const override { return false; }
  void setInteger(const std::string&, int64_t) override {}
  void setBool(const std::string&, bool) override {}
  void removeValue(const std::string&) override {}
  void synchronize() override {}
};

bool everyWindowShowsItsSnapshot() {
  const auto open = vex::capture::OverlayWindow::openWindows();
  if (open.empty()) return false;
  for (auto* w : open) {
    if (!w->windowHandle() || !w->windowHandle()->isExposed()) return false;
    if (!w->overlayView() || w->overlayView()->snapshotPaintCount() == 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  int rounds = 30;
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));

  vex::capture::setMemoryReliefScheduler([] {});
  vex::capture::CaptureTriggerHooks hooks;
  hooks.captureClearEnabled = [] { return false; };
  vex::capture::CaptureTriggers triggers(hooks);
  DefaultShortcuts store;
  auto hotkeys = vex::platform::createGlobalHotkeys();
  const uint32_t id = vex::app::hotkeyIdentifierForSlot(0);
  hotkeys->setEventHandler([&](vex::platform::GlobalHotkeyId, vex::platform::GlobalHotkeyEventKind kind) {
    if (kind == vex::platform::GlobalHotkeyEventKind::Pressed) triggers.triggerScreenshotWithMode(0);
  });
  vex::platform::GlobalHotkeyRef ref = 0;
  if (hotkeys->registerHotkey(vex::app::hotkeySlotKeyCode(store, 0), vex::app::hotkeySlotModifiers(store, 0),
                              {vex::app::kHotkeySignature, id}, &ref) != vex::platform::kHotkeyStatusOk) {
    std::fprintf(stderr, "capture_overlay_bench: the capture hot key could not be registered\n");
    return 1;
  }

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  auto keycode = [&](uint32_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t code = codes ? codes[0] : 0;
    free(codes);
    return code;
  };
  const uint8_t keys[] = {keycode(0xffeb), keycode(0xffe1), 30 + 8};  // Super+Shift+A
  // A tap, as a person presses a hot key: a key held down repeats after the
  // server's repeat delay, and each repeat would start the capture again.
  auto tap = [&] {
    for (uint8_t k : keys) xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (int i = 2; i >= 0; --i) xcb_test_fake_input(c, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
  };

  // A white desktop: the capture's dimming shows as a darker pixel.
  xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t white = 0xffffff;
  xcb_change_window_attributes(c, root->root, XCB_CW_BACK_PIXEL, &white);
  xcb_clear_area(c, 0, root->root, 0, 0, 0, 0);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip: applied
  xcb_connection_t* probeConnection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(probeConnection)) return 1;
  const QPoint probe(7, 7);  // a corner no HUD of the capture covers
  auto probeIsWhite = [&] {
    xcb_connection_t* p = probeConnection;
    auto cookie = xcb_get_image(p, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, int16_t(probe.x()), int16_t(probe.y()), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(p, cookie, nullptr);
    bool isWhite = true;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, xcb_get_image_data(reply), 4);
      isWhite = (pixel & 0xffffff) == 0xffffff;
    }
    free(reply);
    return isWhite;
  };

  const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * QGuiApplication::primaryScreen()->devicePixelRatio();
  // Warm: captures one after another, as when the hot key is pressed again
  // soon after a capture closed (the closed windows and grab buffers are
  // reused). Cold: the memory relief has run since the last capture, so every
  // window, backing store and buffer is new.
  auto measure = [&](bool cold, std::vector<double>& times, std::vector<double>& onScreen) {
    for (int round = 0; round < rounds + 2; ++round) {
      if (cold) {
        vex::capture::closeAllOverlayWindows();  // a late repeat of the hot key may have opened one
        vex::capture::releaseSpareCaptureWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 60) app.processEvents(QEventLoop::AllEvents, 5);
      }
      if (!probeIsWhite()) {
        std::fprintf(stderr, "capture_overlay_bench: the desktop is not white before round %d\n", round);
        return false;
      }
      QElapsedTimer timer;
      timer.start();
      // The screen is watched beside the event loop, which the capture blocks while it starts.
      std::atomic<double> visible{-1};
      std::atomic<bool> stop{false};
      std::thread watcher([&] {
        while (!stop && timer.elapsed() < 10000) {
          if (!probeIsWhite()) {
            visible = timer.nsecsElapsed() / 1e6;
            return;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
      });
      tap();
      double painted = -1;
      while (timer.elapsed() < 10000 && (painted < 0 || visible < 0)) {
        app.processEvents(QEventLoop::AllEvents, 1);
        if (painted < 0 && everyWindowShowsItsSnapshot()) painted = timer.nsecsElapsed() / 1e6;
      }
      stop = true;
      watcher.join();
      if (painted < 0 || visible < 0) {
        std::fprintf(stderr, "capture_overlay_bench: round %d timed out\n", round);
        return false;
      }
      if (round >= 2) {  // the first rounds warm caches and the grab segment
        times.push_back(painted);
        onScreen.push_back(visible);
      }
      vex::capture::closeAllOverlayWindows();
      QElapsedTimer settle;
      settle.start();
      while (settle.elapsed() < 60) app.processEvents(QEventLoop::AllEvents, 5);
    }
    std::sort(times.begin(), times.end());
    std::sort(onScreen.begin(), onScreen.end());
    return true;
  };
  std::vector<double> warm, cold, warmOnScreen, coldOnScreen;
  if (!measure(false, warm, warmOnScreen) || !measure(true, cold, coldOnScreen)) return 1;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  for (const auto& [label, times, onScreen] : {std::tuple{"warm", &warm, &warmOnScreen}, std::tuple{"cold", &cold, &coldOnScreen}}) {
    std::printf("capture_overlay hot key to frozen windows painted / first pixel on screen, %s (%dx%d px, %zu screen(s), %d rounds, load average %.1f): "
                "median %.2f / %.2f ms, min %.2f / %.2f ms, max %.2f / %.2f ms (goal warm < 60 ms, cold < 120 ms)\n",
                label, screen.width(), screen.height(), QGuiApplication::screens().size(), rounds, load[0],
                (*times)[times->size() / 2], (*onScreen)[onScreen->size() / 2], times->front(), onScreen->front(),
                times->back(), onScreen->back());
  }
  xcb_disconnect(probeConnection);
  hotkeys->unregisterHotkey(ref);
  xcb_key_symbols_free(symbols);
  xcb_disconnect(c);
  return 0;
}
