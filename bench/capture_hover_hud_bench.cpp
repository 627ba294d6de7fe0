// What a pointer move costs in a capture before a selection exists.
//
//   scripts/with-display build/capture_hover_hud_bench [iterations] [windows]
//
// (a) fetching the X window list (done at most every 0.15 s) with the given
//     number of other windows mapped,
// (b) the window lookup against the cached list (every 0.03 s at most),
// (c) the colour HUD's update: the 15 x 15 sample of a frozen 1920 x 1080
//     snapshot, its read-outs and the HUD window's placement and repaint.
// Medians in microseconds are printed.

#include "capture/recognition/color_picker_hud_window.h"
#include "capture/recognition/hover_recognition.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/screen/window_list.h"

#include <QApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

template <typename F>
double microsecondsOf(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Other applications' windows: a grid of small mapped windows owned by a pid
// that is not ours.
void mapOtherWindows(xcb_connection_t* c, int count) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const char* name = "_NET_WM_PID";
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const uint32_t pid = 1;
  for (int i = 0; i < count; ++i) {
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0x00808080u, 1u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(40 + (i % 10) * 180),
                      int16_t(40 + (i / 10) * 120), 160, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (atom) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, w);
  }
  std::free(atom);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int windows = argc > 2 ? std::max(0, std::atoi(argv[2])) : 40;
  QApplication app(argc, argv);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  mapOtherWindows(c, windows);

  std::vector<double> fetch, lookup, hud;
  std::optional<std::vector<vex::capture::WindowListItem>> list;
  for (int i = 0; i < iterations; ++i) fetch.push_back(microsecondsOf([&] { list = vex::capture::currentWindowListItems(); }));
  if (!list) {
    std::fprintf(stderr, "window list unavailable\n");
    return 1;
  }

  QScreen* screen = QGuiApplication::primaryScreen();
  const QRectF display = vex::platform::qtGlobalToDisplayRect(QRectF(screen->geometry()));
  const vex::capture::ElementRect bounds{display.x(), display.y(), display.width(), display.height()};
  for (int i = 0; i < iterations; ++i) {
    const double x = 50 + (i * 37) % 1800, y = 50 + (i * 53) % 900;
    lookup.push_back(microsecondsOf([&] {
      volatile auto target = vex::capture::windowTargetAtDisplayPoint(*list, x, y, bounds, 0, true).windowNumber;
      (void)target;
    }));
  }

  QImage snapshot(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  snapshot.fill(QColor(30, 120, 200));
  vex::capture::ColorPickerHudWindow window(screen);
  const QRectF frame = vex::capture::screenFrameInScreenPoints(screen);
  for (int i = 0; i < iterations; ++i) {
    const QPointF p(frame.x() + 100 + (i * 37) % 1600, frame.y() + 100 + (i * 53) % 800);
    hud.push_back(microsecondsOf([&] {
      window.showForSnapshot(snapshot, p, screen);
      QCoreApplication::processEvents();
    }));
  }

  std::printf("window list fetch (%d other windows): median %.1f us\n", windows, median(fetch));
  std::printf("window lookup over %zu windows:      median %.2f us\n", list->size(), median(lookup));
  std::printf("colour HUD update (sample + repaint): median %.1f us\n", median(hud));
  xcb_disconnect(c);
  return 0;
}
