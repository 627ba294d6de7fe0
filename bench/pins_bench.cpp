// Pin timings, run by hand under a display (scripts/with-display):
//   1. a 3840x2160 capture pinned until the pin is on screen (and until its
//      smooth copy at the shown size replaced the first, fast drawing);
//   2. 100 pins restored after a restart (hidden, pixels not loaded), and 20
//      full-screen pins with their editable sources: until the restore
//      returns (the start goes on from there) and until the checks it leaves
//      for after the start have come back; then their group shown and the
//      quit after it, until it has written what it writes;
//   3. one zoom animation frame of a 1920x1080 pin (the animation's step and
//      its paint), and for comparison a frame applied by resizing the window.
// Prints medians in milliseconds; never fails on time.
#include "pins/pin_group_persistence.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vex::pins;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

QImage noise(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
  }
  return image;
}

void settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void closeAll() {
  PinStore::shared().pinGroupsShutDown = true;
  for (PinWindow* pin : PinStore::shared().allPins()) pin->closePin();
  settle();
  PinStore::shared().pinGroupsShutDown = false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir folder;
  qputenv("VEXMORA_PIN_GROUP_DIRECTORY", folder.path().toUtf8());
  installPinGroupPersistence();

  const QImage capture4k = noise(3840, 2160);
  std::vector<double> pinned, smooth, created, ordered;
  for (int run = 0; run < 7; ++run) {
    QElapsedTimer t;
    t.start();
    PinWindow* pin = PinWindow::initWithImage(capture4k, {0, 0, 1920, 1080});
    created.push_back(double(t.nsecsElapsed()) / 1e6);
    if (qEnvironmentVariableIsSet("PINS_BENCH_PHASES")) {
      QElapsedTimer phase;
      phase.start();
      pin->show();
      const double shown = double(phase.nsecsElapsed()) / 1e6;
      pin->raise();
      std::printf("    show %.1f ms, raise %.1f ms\n", shown, double(phase.nsecsElapsed()) / 1e6 - shown);
    }
    pin->orderFront(false);
    while (!pin->isVisible()) QCoreApplication::processEvents();
    ordered.push_back(double(t.nsecsElapsed()) / 1e6);
    QCoreApplication::processEvents();  // the first paint
    pinned.push_back(double(t.nsecsElapsed()) / 1e6);
    QElapsedTimer waited;
    waited.start();
    while (!pin->smoothImageShown() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    smooth.push_back(double(t.nsecsElapsed()) / 1e6);
    PinGroupPersistence::shared().waitForPendingWrites();
    closeAll();
  }
  std::printf("4K capture pinned until shown: median %.1f ms (goal < 100 ms)\n", median(pinned));
  std::printf("  of which created / ordered front: median %.1f / %.1f ms\n", median(created), median(ordered));
  std::printf("  until its smooth copy is drawn: median %.1f ms\n", median(smooth));

  // Pins on disk, then restarts: the restore, and the restore with the checks it leaves behind.
  const auto restarts = [&](const char* what, const QImage& picture, int count, bool editable) {
    PinStore::shared().pinGroupsShutDown = false;
    for (int i = 0; i < count; ++i) {
      PinWindow* made = PinWindow::initWithImage(picture, {double(20 + i * 5), 100, 400, 300});
      // An editable source as a capture leaves one: the picture again.
      if (made && editable)
        made->captureArtifact()->configureEditableSourceImage(picture, QByteArray(), QSizeF(picture.size()), 0, false);
    }
    PinGroupPersistence::shared().shutdownPinGroups();
    closeAll();
    std::vector<double> restored, checked;
    for (int run = 0; run < 5; ++run) {
      PinStore::shared().pinGroupsShutDown = false;
      QElapsedTimer t;
      t.start();
      PinGroupPersistence::shared().restorePersistedPinGroups();
      restored.push_back(double(t.nsecsElapsed()) / 1e6);
      while (PinGroupPersistence::shared().restoreChecksRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      checked.push_back(double(t.nsecsElapsed()) / 1e6);
      PinGroupPersistence::shared().shutdownPinGroups();
      closeAll();
    }
    std::printf("%s restored: median %.1f ms, with the checks after the start %.1f ms (goal < 1000 ms)\n", what,
                median(restored), median(checked));
    // The group shown after a restart, then the quit: until it has written
    // what it writes, and the pin files it wrote (their names change when
    // a file is written again).
    std::vector<double> quits;
    int rewritten = 0;
    const QString directory = PinGroupPersistence::shared().pinGroupDirectory();
    for (int run = 0; run < 3; ++run) {
      PinStore::shared().pinGroupsShutDown = false;
      PinGroupPersistence::shared().restorePersistedPinGroups();
      while (PinGroupPersistence::shared().restoreChecksRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      const QStringList before = QDir(directory).entryList({QStringLiteral("*.png"), QStringLiteral("*.edit")}, QDir::Files);
      PinStore::shared().toggleCurrentPinGroupVisibility();
      settle();
      QElapsedTimer t;
      t.start();
      PinGroupPersistence::shared().shutdownPinGroups();
      quits.push_back(double(t.nsecsElapsed()) / 1e6);
      const QStringList after = QDir(directory).entryList({QStringLiteral("*.png"), QStringLiteral("*.edit")}, QDir::Files);
      for (const QString& name : after) rewritten += before.contains(name) ? 0 : 1;
      closeAll();
    }
    std::printf("%s shown after a restart, then the quit: median %.1f ms, %d pin files written in %zu runs (goal < 2000 ms)\n",
                what, median(quits), rewritten, quits.size());
    // The next case starts from an empty folder.
    for (const QString& name : QDir(PinGroupPersistence::shared().pinGroupDirectory()).entryList(QDir::Files))
      QFile::remove(PinGroupPersistence::shared().pinGroupDirectory() + QLatin1Char('/') + name);
  };
  restarts("100 pins of 400x300", noise(400, 300), 100, false);
  restarts("20 pins of 1920x1080 with their editable sources", noise(1920, 1080), 20, true);

  PinStore::shared().pinGroupsShutDown = false;
  PinWindow* pin = PinWindow::initWithImage(noise(1920, 1080), {0, 0, 1920, 1080});
  pin->orderFront(false);
  settle();
  // The animation itself: wheel-sized targets one after another, each step
  // and its paint timed (the step's own clock decides how far it moves).
  std::vector<double> animated;
  for (int zoom = 0; zoom < 8 && animated.size() < 60; ++zoom) {
    const PinRect base = pin->frame();
    const double k = (zoom % 2 == 0) ? 1.06 : 1 / 1.06;
    const double w = (base.width - 20) * k + 20, h = (base.height - 20) * k + 20;
    pin->queueZoomToFrame(PinRect{base.midX() - w / 2, base.midY() - h / 2, w, h});
    while (pin->isZoomAnimating() && animated.size() < 60) {
      QElapsedTimer t;
      t.start();
      pin->stepZoomAnimation();
      pin->repaint();
      animated.push_back(double(t.nsecsElapsed()) / 1e6);
      QThread::msleep(4);  // the display's frame interval, roughly
    }
    pin->stopZoomAnimation();
    settle();
  }
  std::vector<double> frames;
  // For comparison: frames applied by resizing the window (the animation's drawing path).
  pin->state().borderResizeActive = true;
  for (int i = 0; i < 60; ++i) {
    PinRect f = pin->frame();
    const double grow = (i % 2 == 0) ? 7.3 : -7.3;
    QElapsedTimer t;
    t.start();
    pin->applyPinnedFrame(PinRect{f.x - grow / 2, f.y - grow / 2, f.width + grow, f.height + grow}, false);
    pin->repaint();
    frames.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  pin->state().borderResizeActive = false;
  // The same frame's drawing alone, into an image, without the window system.
  std::vector<double> paints;
  QImage target(pin->size(), QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 20; ++i) {
    pin->state().borderResizeActive = true;
    QElapsedTimer t;
    t.start();
    pin->render(&target);
    paints.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  pin->state().borderResizeActive = false;
  std::printf("  of which drawing: median %.2f ms\n", median(paints));
  std::printf("zoom animation frame of a 1920x1080 pin: median %.2f ms (goal < 8 ms)\n", median(animated));
  std::printf("  a frame applied by resizing the window instead: median %.2f ms\n", median(frames));
  closeAll();
  PinGroupPersistence::shared().waitForPendingWrites();
  return 0;
}
