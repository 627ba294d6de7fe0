// Time from a capture hot-key press (sent through XTest) until every capture
// window is mapped with its frozen image painted. Run it on a large screen:
//   VEX_XVFB_ARGS="-screen 0 3840x2160x24" scripts/with-display build/capture_overlay_bench
// Prints the median, minimum and maximum of the rounds in milliseconds, once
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
#include <cstdio>
#include <map>
#include <string>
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
  auto send = [&](uint8_t type) {
    for (uint8_t k : keys) xcb_test_fake_input(c, type, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
  };

  const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * QGuiApplication::primaryScreen()->devicePixelRatio();
  // Warm: captures one after another, as when the hot key is pressed again
  // soon after a capture closed (the closed windows and grab buffers are
  // reused). Cold: the memory relief has run since the last capture, so every
  // window, backing store and buffer is new.
  auto measure = [&](bool cold, std::vector<double>& times) {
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
      QElapsedTimer timer;
      timer.start();
      send(XCB_KEY_PRESS);
      bool shown = false;
      while (timer.elapsed() < 5000) {
        app.processEvents(QEventLoop::AllEvents, 1);
        if (everyWindowShowsItsSnapshot()) {
          shown = true;
          break;
        }
      }
      const double ms = timer.nsecsElapsed() / 1e6;
      // Releases in reverse order.
      for (int i = 2; i >= 0; --i) xcb_test_fake_input(c, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_flush(c);
      if (!shown) {
        std::fprintf(stderr, "capture_overlay_bench: round %d timed out\n", round);
        return false;
      }
      if (round >= 2) times.push_back(ms);  // the first rounds warm caches and the grab segment
      vex::capture::closeAllOverlayWindows();
      QElapsedTimer settle;
      settle.start();
      while (settle.elapsed() < 60) app.processEvents(QEventLoop::AllEvents, 5);
    }
    std::sort(times.begin(), times.end());
    return true;
  };
  std::vector<double> warm, cold;
  if (!measure(false, warm) || !measure(true, cold)) return 1;
  for (const auto& [label, times] : {std::pair{"warm", &warm}, std::pair{"cold", &cold}}) {
    std::printf("capture_overlay hot key to frozen windows painted, %s (%dx%d px, %zu screen(s), %d rounds): median %.2f ms, min %.2f ms, max %.2f ms (goal < 60 ms)\n",
                label, screen.width(), screen.height(), QGuiApplication::screens().size(), rounds,
                (*times)[times->size() / 2], times->front(), times->back());
  }
  hotkeys->unregisterHotkey(ref);
  xcb_key_symbols_free(symbols);
  xcb_disconnect(c);
  return 0;
}
