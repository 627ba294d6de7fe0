// Time from a capture hot-key press (sent through XTest) until every capture
// window is mapped with its frozen image painted, and until the first pixel of
// the capture shows on the screen (a root pixel read every 0.5 ms on a thread
// and connection of its own; the desktop is made white so the dimmed capture
// differs from it). Run it on a large screen:
//   VEX_XVFB_ARGS="-screen 0 3840x2160x24" scripts/with-display build/capture_overlay_bench
// Prints the medians, 90th percentiles, minimum and maximum of the rounds in
// milliseconds, once for captures in quick succession (warm) and once after
// the memory relief freed everything a closed capture keeps (cold).
//
// Options:
//   N                 rounds per phase (30)
//   --busy            one busy loop per core beside the benchmark, as a build does
//   --resident=PATH   drive the real program instead of the capture code inside
//                     this process: PATH starts as a new user's resident (fresh
//                     home), and only the first pixel on the screen is timed; a
//                     cold round waits until its kept windows have expired
//   --settings-open   with --resident: the first launch's settings window stays
//                     open, so each capture first hides it and waits for what
//                     it covered (the white desktop here) to show again; each
//                     round starts once the window is back on the screen
#include "bench_support.h"
#include "app/hotkeys/shortcut_slots.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/backend/display_backend.h"
#include "platform/input/global_hotkeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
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
#include <functional>
#include <memory>
#include <string>
#include <thread>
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


double loadAverage() {
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  return load[0];
}

struct Times {
  std::vector<double> painted, onScreen;
  double loadBefore = 0, loadAfter = 0;
};

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return -1;
  const size_t i = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
  return sorted[i];
}

// The X side of the benchmark: the key taps and the screen probe.
class BenchDisplay {
 public:
  bool open() {
    c_ = xcb_connect(nullptr, nullptr);
    probe_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_) || xcb_connection_has_error(probe_)) return false;
    symbols_ = xcb_key_symbols_alloc(c_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    hotKey_ = {keycode(0xffeb), keycode(0xffe1), uint8_t(30 + 8)};  // Super+Shift+A
    escape_ = keycode(0xff1b);
    // A white desktop: the capture's dimming shows as a darker pixel.
    const uint32_t white = 0xffffff;
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &white);
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // a round trip: applied
    return true;
  }
  ~BenchDisplay() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    if (probe_) xcb_disconnect(probe_);
    if (c_) xcb_disconnect(c_);
  }

  // A tap, as a person presses a hot key: a key held down repeats after the
  // server's repeat delay, and each repeat would start the capture again.
  void tap(const std::vector<uint8_t>& keys) {
    for (uint8_t k : keys) xcb_test_fake_input(c_, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
      xcb_test_fake_input(c_, XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  void tapHotKey() { tap(hotKey_); }
  void tapEscape() { tap({escape_}); }

  // Another client holds Super+Shift+A: a grab of our own is refused.
  bool hotKeyGrabbedElsewhere() {
    return vex::bench::keyGrabbedByAnotherClient(c_, root_, hotKey_[2], XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);
  }

  // Whether a window of the process `pid` larger than 100 x 100 px, not as
  // large as the screen, stands mapped on the root (no window manager here)
  // and shows something other than the white desktop.
  bool processWindowShown(int64_t pid) {
    if (pidAtom_ == XCB_ATOM_NONE) {
      const char name[] = "_NET_WM_PID";
      xcb_intern_atom_reply_t* atom =
          xcb_intern_atom_reply(probe_, xcb_intern_atom(probe_, 0, sizeof name - 1, name), nullptr);
      if (atom) pidAtom_ = atom->atom;
      free(atom);
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(probe_, xcb_query_tree(probe_, root_), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    bool shown = false;
    for (int i = 0; i < count && !shown; ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(probe_, xcb_get_window_attributes(probe_, children[i]), nullptr);
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(probe_, xcb_get_geometry(probe_, children[i]), nullptr);
      xcb_get_property_reply_t* p = xcb_get_property_reply(
          probe_, xcb_get_property(probe_, 0, children[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(probe_)).data;
      if (a && g && p && a->map_state == XCB_MAP_STATE_VIEWABLE && xcb_get_property_value_length(p) == 4 &&
          *static_cast<const uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid) && g->width > 100 &&
          g->height > 100 && g->width < screen->width_in_pixels) {
        // Drawn: the window's own background shows somewhere near its top left or middle.
        const int16_t x = g->x, y = g->y, w = int16_t(g->width), h = int16_t(g->height);
        shown = !pixelIsWhite(int16_t(x + 4), int16_t(y + 4)) || !pixelIsWhite(int16_t(x + w / 2), int16_t(y + 20)) ||
                !pixelIsWhite(int16_t(x + w / 2), int16_t(y + h / 2));
      }
      free(a);
      free(g);
      free(p);
    }
    free(tree);
    return shown;
  }

  // A corner no HUD of the capture covers.
  bool probeIsWhite() { return pixelIsWhite(7, 7); }

  bool pixelIsWhite(int16_t x, int16_t y) {
    auto cookie = xcb_get_image(probe_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x, y, 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(probe_, cookie, nullptr);
    bool isWhite = true;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, xcb_get_image_data(reply), 4);
      isWhite = (pixel & 0xffffff) == 0xffffff;
    }
    free(reply);
    return isWhite;
  }

 private:
  uint8_t keycode(uint32_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    const uint8_t code = codes ? codes[0] : 0;
    free(codes);
    return code;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_connection_t* probe_ = nullptr;
  xcb_key_symbols_t* symbols_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
  std::vector<uint8_t> hotKey_;
  uint8_t escape_ = 0;
};

// Runs one capture: taps the hot key and returns the time until the probe
// turns dark (beside the event loop, which the capture blocks while it
// starts), or -1. `painted` is polled on this thread while it waits.
double timeOneCapture(BenchDisplay& display, const std::function<void()>& turn, const std::function<bool()>& painted,
                      double* paintedAt) {
  QElapsedTimer timer;
  timer.start();
  std::atomic<double> visible{-1};
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    while (!stop && timer.elapsed() < 10000) {
      if (!display.probeIsWhite()) {
        visible = timer.nsecsElapsed() / 1e6;
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  display.tapHotKey();
  double paintedTime = painted ? -1 : 0;
  while (timer.elapsed() < 10000 && (paintedTime < 0 || visible < 0)) {
    turn();
    if (paintedTime < 0 && painted()) paintedTime = timer.nsecsElapsed() / 1e6;
  }
  stop = true;
  watcher.join();
  if (paintedAt) *paintedAt = paintedTime;
  return paintedTime < 0 ? -1 : visible.load();
}

void waitMilliseconds(const std::function<void()>& turn, int milliseconds) {
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < milliseconds) turn();
}

bool waitUntil(const std::function<void()>& turn, const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    turn();
  }
  return true;
}

void print(const char* label, const Times& t, QSize screen, int rounds, bool busy, bool resident,
           bool settingsOpen = false) {
  const auto& s = t.onScreen;
  if (resident) {
    std::printf("capture_overlay (the resident program%s) hot key to first pixel on screen, %s (%dx%d px, %zu screen(s), %d rounds, %s, load average %.1f-%.1f): "
                "median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms\n",
                settingsOpen ? ", its settings window open" : "", label, screen.width(), screen.height(),
                size_t(QGuiApplication::screens().size()), rounds,
                busy ? "every core busy" : "no busy loops", t.loadBefore, t.loadAfter, percentile(s, 0.5),
                percentile(s, 0.9), s.front(), s.back());
    return;
  }
  const auto& p = t.painted;
  std::printf("capture_overlay hot key to frozen windows painted / first pixel on screen, %s (%dx%d px, %zu screen(s), %d rounds, %s, load average %.1f-%.1f): "
              "median %.2f / %.2f ms, p90 %.2f / %.2f ms, min %.2f / %.2f ms, max %.2f / %.2f ms (goal warm < 60 ms, cold < 120 ms)\n",
              label, screen.width(), screen.height(), size_t(QGuiApplication::screens().size()), rounds,
              busy ? "every core busy" : "no busy loops", t.loadBefore, t.loadAfter, percentile(p, 0.5),
              percentile(s, 0.5), percentile(p, 0.9), percentile(s, 0.9), p.front(), s.front(), p.back(), s.back());
}

// The capture code of this process, started by its own hot-key registration.
int runInProcess(QApplication& app, BenchDisplay& display, int rounds, bool busy) {
  vex::capture::setMemoryReliefScheduler([] {});
  vex::capture::CaptureTriggerHooks hooks;
  hooks.captureClearEnabled = [] { return false; };
  vex::capture::CaptureTriggers triggers(hooks, vex::capture::OverlayCollaborators{});
  DefaultShortcuts store;
  auto hotkeys = vex::platform::displayBackend().createGlobalHotkeys();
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
  const auto turn = [&] { app.processEvents(QEventLoop::AllEvents, 1); };
  // Warm: captures one after another, as when the hot key is pressed again
  // soon after a capture closed (the closed windows and grab buffers are
  // reused). Cold: the memory relief has run since the last capture, so every
  // window, backing store and buffer is new.
  auto measure = [&](bool cold, Times& t) {
    t.loadBefore = loadAverage();
    for (int round = 0; round < rounds + 2; ++round) {
      if (cold) {
        vex::capture::closeAllOverlayWindows();  // a late repeat of the hot key may have opened one
        vex::capture::releaseSpareCaptureWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        waitMilliseconds(turn, 60);
      }
      if (!display.probeIsWhite()) {
        std::fprintf(stderr, "capture_overlay_bench: the desktop is not white before round %d\n", round);
        return false;
      }
      double painted = -1;
      const double visible = timeOneCapture(display, turn, everyWindowShowsItsSnapshot, &painted);
      if (painted < 0 || visible < 0) {
        std::fprintf(stderr, "capture_overlay_bench: round %d timed out\n", round);
        return false;
      }
      if (round >= 2) {  // the first rounds warm caches and the grab segment
        t.painted.push_back(painted);
        t.onScreen.push_back(visible);
      }
      vex::capture::closeAllOverlayWindows();
      waitMilliseconds(turn, 60);
    }
    std::sort(t.painted.begin(), t.painted.end());
    std::sort(t.onScreen.begin(), t.onScreen.end());
    t.loadAfter = loadAverage();
    return true;
  };
  std::unique_ptr<vex::bench::EveryCoreBusy> spinning;
  if (busy) spinning = std::make_unique<vex::bench::EveryCoreBusy>();
  Times warm, cold;
  if (!measure(false, warm) || !measure(true, cold)) return 1;
  spinning.reset();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * QGuiApplication::primaryScreen()->devicePixelRatio();
  print("warm", warm, screen, rounds, busy, false);
  print("cold", cold, screen, rounds, busy, false);
  hotkeys->unregisterHotkey(ref);
  return 0;
}

// The real program as a new user starts it; the capture is closed with Esc.
int runResident(QApplication& app, BenchDisplay& display, const QString& program, int rounds, bool busy,
                bool settingsOpen) {
  QTemporaryDir home;
  const QProcessEnvironment env = vex::bench::newUserEnvironment(home.path());
  if (!settingsOpen) {
    // The first launch's window would stand on the white desktop: seen already.
    const QString defaults = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
    QDir().mkpath(defaults);
    QFile file(defaults + QStringLiteral("/defaults.plist"));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>PermissionPageShownAtLaunch</key><true/></dict></plist>\n");
    file.close();
  }

  QProcess resident;
  resident.setProcessEnvironment(env);
  resident.setWorkingDirectory(home.path());
  resident.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  resident.start(program, {});
  if (!resident.waitForStarted(5000)) {
    std::fprintf(stderr, "capture_overlay_bench: %s did not start\n", qPrintable(program));
    return 1;
  }
  const auto turn = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  if (!waitUntil(turn, [&] { return display.hotKeyGrabbedElsewhere(); }, 30000)) {
    std::fprintf(stderr, "capture_overlay_bench: the resident never grabbed the capture hot key\n");
    return 1;
  }
  // The kept windows of a closed capture expire 6 s after it closed; the
  // memory relief follows their deletion.
  constexpr int kColdPauseMs = 8000;
  auto measure = [&](bool cold, Times& t) {
    t.loadBefore = loadAverage();
    for (int round = 0; round < rounds + 2; ++round) {
      if (!waitUntil(turn, [&] { return display.probeIsWhite(); }, 10000)) {
        std::fprintf(stderr, "capture_overlay_bench: the desktop is not white before round %d\n", round);
        return false;
      }
      // The settings window comes back as the capture closes.
      if (settingsOpen && !waitUntil(turn, [&] { return display.processWindowShown(resident.processId()); }, 30000)) {
        std::fprintf(stderr, "capture_overlay_bench: no settings window before round %d\n", round);
        return false;
      }
      waitMilliseconds(turn, cold ? kColdPauseMs : 100);
      const double visible = timeOneCapture(display, turn, nullptr, nullptr);
      if (visible < 0) {
        std::fprintf(stderr, "capture_overlay_bench: round %d timed out\n", round);
        return false;
      }
      if (round >= 2) t.onScreen.push_back(visible);
      // Esc goes to the capture once it holds the keyboard.
      QElapsedTimer closing;
      closing.start();
      while (!display.probeIsWhite() && closing.elapsed() < 10000) {
        display.tapEscape();
        waitMilliseconds(turn, 50);
      }
    }
    std::sort(t.onScreen.begin(), t.onScreen.end());
    t.loadAfter = loadAverage();
    return true;
  };
  std::unique_ptr<vex::bench::EveryCoreBusy> spinning;
  if (busy) spinning = std::make_unique<vex::bench::EveryCoreBusy>();
  Times warm, cold;
  const bool measured = measure(false, warm) && measure(true, cold);
  spinning.reset();
  resident.terminate();
  if (!resident.waitForFinished(10000)) resident.kill();
  if (!measured) return 1;
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * QGuiApplication::primaryScreen()->devicePixelRatio();
  print("warm", warm, screen, rounds, busy, true, settingsOpen);
  print("cold", cold, screen, rounds, busy, true, settingsOpen);
  (void)app;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  int rounds = 30;
  bool busy = false;
  QString resident;
  bool settingsOpen = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--busy")) {
      busy = true;
    } else if (arg == QLatin1String("--settings-open")) {
      settingsOpen = true;
    } else if (arg.startsWith(QLatin1String("--resident="))) {
      resident = arg.mid(11);
    } else if (arg.toInt() > 0) {
      rounds = arg.toInt();
    } else {
      std::fprintf(stderr, "usage: capture_overlay_bench [ROUNDS] [--busy] [--resident=PROGRAM [--settings-open]]\n");
      return 2;
    }
  }
  if (settingsOpen && resident.isEmpty()) {
    std::fprintf(stderr, "capture_overlay_bench: --settings-open needs --resident\n");
    return 2;
  }
  BenchDisplay display;
  if (!display.open()) return 1;
  return resident.isEmpty() ? runInProcess(app, display, rounds, busy)
                            : runResident(app, display, resident, rounds, busy, settingsOpen);
}
