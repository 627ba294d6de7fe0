// Time from the copy command of a capture (the toolbar's "copy") until every
// capture window is closed, and until another X client (xclip) has read the
// PNG from the clipboard, for 1920x1080 and 3840x2160 selections: plain, and
// with annotations and rounded corners. The screen shows a desktop-like picture
// (text, flat panels, a photo-like area), since the PNG's cost depends on it.
// Run it on a 4K screen so both sizes fit:
//   VEX_XVFB_ARGS="-screen 0 3840x2160x24" scripts/with-display build/capture_copy_bench [rounds]
// Prints the median, minimum and maximum of each case in milliseconds.
#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"
#include "capture/output/capture_output_clipboard.h"
#include "capture/output/capture_output_files.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/output/png_strip_encoder.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "e2e/x11_test_client.h"
#include "history/capture_history.h"
#include "toolbar/capture_toolbar_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vex::capture;
using vex::annotation::AnnotationItem;
using vex::annotation::decodeAnnotation;
using vex::annotation::pointDictionary;
using vex::annotation::pointList;

// A desktop: window panels with lines of text, and a photo-like area of
// gradients and noise that compresses poorly.
QImage desktopPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(236, 238, 241));
  QPainter p(&image);
  QRandomGenerator random(7);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  p.setFont(font);
  const int panelWidth = 900, panelHeight = 620;
  for (int y = 20; y + panelHeight < size.height(); y += panelHeight + 30) {
    for (int x = 20; x + panelWidth < size.width(); x += panelWidth + 30) {
      p.fillRect(x, y, panelWidth, panelHeight, Qt::white);
      p.fillRect(x, y, panelWidth, 32, QColor(52, 101, 164));
      p.setPen(QColor(40, 40, 40));
      for (int line = 0; line < 30; ++line) {
        QString text;
        for (int word = 0; word < 14; ++word) {
          text += QString::number(random.bounded(100000), 36) + QLatin1Char(' ');
        }
        p.drawText(x + 16, y + 56 + line * 19, text);
      }
    }
  }
  // The photo-like area: a quarter of the screen.
  const QRect photo(size.width() / 2, size.height() / 2, size.width() / 2, size.height() / 2);
  for (int y = photo.top(); y <= photo.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = photo.left(); x <= photo.right(); ++x) {
      const int noise = static_cast<int>(random.bounded(24));
      line[x] = qRgb((x / 8 + noise) & 0xff, (y / 6 + noise) & 0xff, ((x + y) / 12 + noise) & 0xff);
    }
  }
  return image;
}

// Annotations spread over the selection (view points, y up).
void addAnnotations(OverlayView& view, const QRectF& selection) {
  auto at = [&](double fx, double fy) { return QPointF(selection.x() + selection.width() * fx, selection.y() + selection.height() * fy); };
  auto& model = view.state().model;
  auto add = [&](AnnotationItem item) {
    item.common.annotationId = quint64(model.allocateAnnotationID());
    model.appendAnnotationAndRecord(item);
  };
  for (int i = 0; i < 6; ++i) {
    add(decodeAnnotation(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary(at(0.1 + i * 0.12, 0.2))},
         {"end", pointDictionary(at(0.15 + i * 0.12, 0.45))}, {"strokeWidth", 4.0}}));
    add(decodeAnnotation(QVariantMap{{"tool", "frame"}, {"start", pointDictionary(at(0.05 + i * 0.15, 0.6))},
         {"end", pointDictionary(at(0.15 + i * 0.15, 0.8))}, {"strokeWidth", 3.0}}));
  }
  std::vector<QPointF> stroke;
  for (int k = 0; k <= 200; ++k) stroke.push_back(at(0.05 + k * 0.004, 0.5 + 0.1 * std::sin(k * 0.1)));
  add(decodeAnnotation(QVariantMap{{"tool", "brush"}, {"points", pointList(stroke)}, {"strokeWidth", 5.0}}));
  add(decodeAnnotation(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({at(0.6, 0.1), at(0.9, 0.4)})}}));
  add(decodeAnnotation(QVariantMap{{"tool", "text"}, {"text", QStringLiteral("标注 Annotation")}, {"center", pointDictionary(at(0.3, 0.9))},
       {"width", 260.0}, {"height", 56.0}, {"fontSize", 24.0}}));
  add(decodeAnnotation(QVariantMap{{"tool", "badge"}, {"center", pointDictionary(at(0.5, 0.5))}, {"width", 30.0}, {"height", 30.0},
       {"fontSize", 15.0}}));
}

bool everyWindowShowsItsSnapshot() {
  const auto open = OverlayWindow::openWindows();
  if (open.empty()) return false;
  for (auto* w : open) {
    if (!w->windowHandle() || !w->windowHandle()->isExposed()) return false;
    if (!w->overlayView() || w->overlayView()->snapshotPaintCount() == 0) return false;
  }
  return true;
}

template <typename Predicate>
bool spinUntil(QApplication& app, Predicate done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    app.processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

// Width and height from a PNG's header, or 0 x 0.
QSize pngSize(const QByteArray& png) {
  if (png.size() < 24 || !png.startsWith("\x89PNG\r\n\x1a\n")) return {};
  auto be32 = [&](int offset) {
    return (static_cast<uint8_t>(png[offset]) << 24) | (static_cast<uint8_t>(png[offset + 1]) << 16) |
           (static_cast<uint8_t>(png[offset + 2]) << 8) | static_cast<uint8_t>(png[offset + 3]);
  };
  return QSize(static_cast<int>(be32(16)), static_cast<int>(be32(20)));
}

// One read of the clipboard's PNG by another X client; empty when it got none.
QByteArray readClipboardPng(QApplication& app) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                        QStringLiteral("image/png"), QStringLiteral("-o")});
  // This process serves the clipboard: keep its event loop running.
  spinUntil(app, [&] { return xclip.state() == QProcess::NotRunning; }, 10000);
  if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return {};
  return xclip.readAllStandardOutput();
}

struct Case {
  const char* name;
  QSize pixels;
  bool annotatedAndShaped;
};

struct Timings {
  std::vector<double> offScreen, closed, served, readAgain;
};

// The clipboard's PNG level against its neighbours, on the same picture.
void printPngLevels(const QImage& picture) {
  std::printf("PNG encoding of the %dx%d desktop picture (clipboard level %d):\n", picture.width(), picture.height(),
              kClipboardPngZlibLevel);
  for (int level : {0, 1, 2, 3, 6, 9}) {
    std::vector<double> times;
    std::vector<double> stripTimes;
    qsizetype bytes = 0, stripBytes = 0;
    for (int i = 0; i < 3; ++i) {
      QElapsedTimer timer;
      timer.start();
      bytes = encodePng(picture, level).size();
      times.push_back(timer.nsecsElapsed() / 1e6);
      timer.restart();
      stripBytes = encodePngInStrips(picture, level).size();
      stripTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::sort(stripTimes.begin(), stripTimes.end());
    std::printf("  zlib level %d: Qt's writer median %8.2f ms, %6.2f MB; in strips median %8.2f ms, %6.2f MB\n",
                level, times[1], bytes / 1e6, stripTimes[1], stripBytes / 1e6);
  }
}

void printStats(const char* what, std::vector<double> values, double goal) {
  std::sort(values.begin(), values.end());
  std::printf("  %-22s median %8.2f ms, min %8.2f ms, max %8.2f ms", what, values[values.size() / 2], values.front(),
              values.back());
  if (goal > 0) std::printf(" (goal < %.0f ms)", goal);
  std::printf("\n");
}

// The copy command as the toolbar's button and the copy key send it.
void sendCopyCommand(OverlayView& view) {
  // A copy: the command ends the capture that holds the seams.
  const std::shared_ptr<CaptureToolbar> toolbar = captureSeams(view).toolbar;
  toolbar->handleToolbarAction(view, {vex::annotation::ToolbarActionId::Copy});
}

}  // namespace

int main(int argc, char** argv) {
  // History entries and settings of the run go to a private folder.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    const std::string path = home.path().toStdString() + "/" + name;
    setenv(name, path.c_str(), 1);
  }
  unsetenv("VEXMORA_SELF_TEST");
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  int rounds = 10;
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));

  QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = screen->devicePixelRatio();
  const QSize screenPixels = screen->geometry().size() * scale;
  vex::test::X11TestClient x11;
  const QImage picture = x11.connected() ? desktopPicture(x11.screenSize()) : QImage();
  if (picture.isNull() || !x11.setRootBackground(picture)) {
    std::fprintf(stderr, "capture_copy_bench: the desktop picture could not be shown\n");
    return 1;
  }
  printPngLevels(picture);

  setMemoryReliefScheduler([] {});
  // The toolbar and outputs as the application installs them: the real
  // clipboard, the shared history, the process's "copied" message.
  OverlayCollaborators seams;
  vex::toolbar::addCaptureToolbar(seams, {});
  CaptureTriggerHooks hooks;
  hooks.captureClearEnabled = [] { return false; };
  CaptureTriggers triggers(hooks, seams);

  const Case cases[] = {{"1920x1080 plain", {1920, 1080}, false},
                        {"1920x1080 annotated, rounded corners", {1920, 1080}, true},
                        {"3840x2160 plain", {3840, 2160}, false},
                        {"3840x2160 annotated, rounded corners", {3840, 2160}, true}};
  std::printf("capture_copy: copy command to windows closed and to the PNG read by xclip (%dx%d px screen, %d rounds)\n",
              screenPixels.width(), screenPixels.height(), rounds);
  for (const Case& c : cases) {
    if (c.pixels.width() > screenPixels.width() || c.pixels.height() > screenPixels.height()) {
      std::printf("%s: skipped, the screen is smaller\n", c.name);
      continue;
    }
    Timings timings;
    for (int round = 0; round < rounds + 1; ++round) {
      if (!triggers.presentOverlaysWithMode(kModeRect) || !spinUntil(app, everyWindowShowsItsSnapshot, 5000)) {
        std::fprintf(stderr, "capture_copy_bench: the capture windows did not open\n");
        return 1;
      }
      OverlayWindow* window = OverlayWindow::openWindows().front();
      OverlayView* view = window->overlayView();
      const QSizeF points(c.pixels.width() / scale, c.pixels.height() / scale);
      const QRectF selection(0, view->viewBounds().height() - points.height(), points.width(), points.height());
      window->state().setSelectedRect(selection);
      window->resetCornerRadiiForCurrentMode();
      if (c.annotatedAndShaped) {
        for (double& radius : window->state().shape.cornerRadii) radius = 48;
        addAnnotations(*view, selection);
      }
      window->refreshSelectionDisplay();
      spinUntil(app, [] { return false; }, 30);

      // The X server's view: when the capture windows really leave the screen.
      std::vector<uint32_t> ids;
      for (auto* w : OverlayWindow::openWindows()) ids.push_back(static_cast<uint32_t>(w->winId()));
      std::atomic<double> offScreen{-1};
      QElapsedTimer timer;
      std::atomic<bool> started{false};
      std::thread watcher([&] {
        vex::test::X11TestClient observer;
        while (!started.load()) std::this_thread::yield();
        while (timer.elapsed() < 5000) {
          if (std::none_of(ids.begin(), ids.end(), [&](uint32_t id) { return observer.isViewable(id); })) {
            offScreen = timer.nsecsElapsed() / 1e6;
            return;
          }
        }
      });
      timer.start();
      started = true;
      sendCopyCommand(*view);
      if (!spinUntil(app, [] { return OverlayWindow::openWindows().empty(); }, 5000)) {
        std::fprintf(stderr, "capture_copy_bench: the copy did not close the capture\n");
        return 1;
      }
      const double closed = timer.nsecsElapsed() / 1e6;
      watcher.join();
      QByteArray png;
      while (png.isEmpty() && timer.elapsed() < 10000) png = readClipboardPng(app);
      const double served = timer.nsecsElapsed() / 1e6;
      // Once more, now that the PNG is ready: what the transfer alone costs.
      QElapsedTimer again;
      again.start();
      const bool sameAgain = readClipboardPng(app) == png;
      const double readAgain = again.nsecsElapsed() / 1e6;
      if (pngSize(png) != c.pixels || !sameAgain) {
        std::fprintf(stderr, "capture_copy_bench: %s: the clipboard PNG is %dx%d\n", c.name, pngSize(png).width(),
                     pngSize(png).height());
        return 1;
      }
      if (round > 0) {  // the first round warms caches
        timings.offScreen.push_back(offScreen.load());
        timings.closed.push_back(closed);
        timings.served.push_back(served);
        timings.readAgain.push_back(readAgain);
      }
      // The history write of this copy ends before the next round starts.
      vex::history::VexmoraCaptureHistory::sharedHistory().shutdown();
      spinUntil(app, [] { return false; }, 30);
    }
    std::printf("%s:\n", c.name);
    printStats("windows off screen (X)", timings.offScreen, 0);
    printStats("windows closed", timings.closed, 50);
    printStats("PNG served to xclip", timings.served, c.pixels.width() >= 3840 ? 400 : 0);
    printStats("same PNG read again", timings.readAgain, 0);
  }
  return 0;
}
