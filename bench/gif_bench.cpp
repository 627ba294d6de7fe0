// GIF recording and writing.
//
//   scripts/with-display build/gif_bench
//
// (a) recording a 1920 x 1080 region at 15 fps for 10 s as the capture does:
//     plain root grabs on a 67 ms timer handed to the encoding threads;
//     frames grabbed, merged for want of memory, the most memory the waiting
//     frames held, and the median grab time;
// (b) the encoder's cost of one 1920 x 1080 and one 641 x 401 frame, step by
//     step (quantise, compress, write; giflib's own compression beside);
// (c) writing a 10 s, 15 fps, 1280 x 720 GIF with annotations (150 frames
//     rendered, quantised in parallel and written in order), off the main
//     thread, on 1, 2 and all threads (alone with --export; --threads=N for
//     one count).

#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"
#include "capture/grab/screen_capture.h"
#include "capture/live/gif_encoding_queue.h"
#include "capture/live/gif_export.h"
#include "capture/live/gif_file_writer.h"
#include "capture/live/live_capture_rules.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Screen-like content: flat panels, text-sized strokes, a photo-like gradient.
QImage screenLikeFrame(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(240, 240, 240));
  QPainter p(&image);
  QRandomGenerator random(uint32_t(seed) + 1);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(30, 60, 120));
  g.setColorAt(1, QColor(200, 120, 40));
  p.fillRect(QRect(w / 2, h / 3, w / 3, h / 2), g);
  for (int i = 0; i < 400; ++i) {
    p.fillRect(QRect(random.bounded(w), random.bounded(h), 4 + random.bounded(60), 2 + random.bounded(10)),
               QColor::fromRgb(random.generate() | 0xff000000u));
  }
  p.setPen(Qt::black);
  p.drawText(QRect(20 + seed % 50, 20, w, 40), QStringLiteral("Frame %1").arg(seed));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  // --export: only (c), for profiling it.
  const bool exportOnly = app.arguments().contains(QStringLiteral("--export"));

  // (a) recording.
  if (!exportOnly) {
    const QRectF region(0, 0, 1920, 1080);
    vex::capture::GifEncodingQueue queue;
    const std::string path = (dir.path() + QStringLiteral("/rec.gif")).toStdString();
    queue.start(path, vex::capture::GifEncodingQueue::memoryBudget(1920 * 1080 * 4, std::nullopt),
                vex::capture::GifEncodingQueue::encodingThreads());
    std::vector<double> grabs;
    int frames = 0, late = 0;
    const int total = 150, interval = 67;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    const auto started = Clock::now();
    // The capture's schedule: frame k due k + 1 intervals after the start; a
    // late tick makes the next one sooner.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const auto t0 = Clock::now();
      const QImage frame = vex::capture::captureLiveRegionFrame(region);
      grabs.push_back(ms(Clock::now() - t0));
      queue.addFrame(frame, vex::capture::gifFrameDelayCentiseconds(frames, total, 10));
      ++frames;
      if (frames >= total) {
        app.quit();
        return;
      }
      const auto elapsed = int64_t(ms(Clock::now() - started));
      const int64_t wait = vex::capture::gifFrameWaitMs(frames, interval, elapsed);
      if (wait == 0 && elapsed >= (frames + 1) * interval) ++late;
      timer.start(int(wait));
    });
    timer.start(interval);
    app.exec();
    const double recordSeconds = ms(Clock::now() - started) / 1000;
    const auto f0 = Clock::now();
    queue.finish();
    std::printf("recording 1920x1080, 15 fps, 10 s: %d frames in %.1f s (%.1f fps), %d late, %d merged into the frame before, "
                "total delay %lld cs (written %lld cs), peak held %.0f MiB, grab median %.1f ms, finish wait %.0f ms\n",
                frames, recordSeconds, frames / recordSeconds, late, queue.mergedFrames(),
                (long long)queue.totalDelayCentiseconds(), (long long)queue.writtenDelayCentiseconds(),
                double(queue.peakHeldBytes()) / (1 << 20), median(grabs), ms(Clock::now() - f0));
  }

  // (b) one frame through the encoder, step by step: quantise, compress
  // (this program's LZW, as the encoding threads do), write the compressed
  // frame; and the same frame written with giflib's own LZW for comparison.
  if (!exportOnly) {
    for (const QSize size : {QSize(1920, 1080), QSize(641, 401)}) {
      std::vector<double> quantise, compress, writeCompressed, writeGiflib;
      vex::capture::GifFileWriter ours, theirs;
      ours.create((dir.path() + QStringLiteral("/ours%1.gif").arg(size.width())).toStdString());
      theirs.create((dir.path() + QStringLiteral("/giflib%1.gif").arg(size.width())).toStdString());
      for (int i = 0; i < 15; ++i) {
        const QImage frame = screenLikeFrame(size.width(), size.height(), i);
        const auto t0 = Clock::now();
        auto q = vex::capture::quantizeGifFrame(frame.constBits(), frame.width(), frame.height(),
                                                int(frame.bytesPerLine()));
        const auto t1 = Clock::now();
        theirs.addFrame(*q, 7);
        const auto t2 = Clock::now();
        vex::capture::gifCompressFrame(*q);
        const auto t3 = Clock::now();
        ours.addFrame(*q, 7);
        const auto t4 = Clock::now();
        quantise.push_back(ms(t1 - t0));
        writeGiflib.push_back(ms(t2 - t1));
        compress.push_back(ms(t3 - t2));
        writeCompressed.push_back(ms(t4 - t3));
      }
      ours.finish();
      theirs.finish();
      std::printf("encoder, one %dx%d frame (median): quantise %.2f ms, compress %.2f ms, write %.2f ms; "
                  "giflib's compress and write %.2f ms\n",
                  size.width(), size.height(), median(quantise), median(compress), median(writeCompressed),
                  median(writeGiflib));
    }
  }

  // (c) export with annotations.
  {
    const QString recording = dir.path() + QStringLiteral("/source.gif");
    {
      vex::capture::GifFileWriter writer;
      writer.create(recording.toStdString());
      for (int i = 0; i < 150; ++i) {
        const QImage frame = screenLikeFrame(1280, 720, i);
        writer.addFrame(*vex::capture::quantizeGifFrame(frame.constBits(), 1280, 720, int(frame.bytesPerLine())), 7);
      }
      writer.finish();
    }
    vex::capture::GifExportSnapshot snapshot;
    snapshot.shape.currentMode = 3;
    snapshot.shape.selectedRect = {0, 0, 1280, 720};
    snapshot.shape.cornerRadii = {24, 24, 24, 24};
    snapshot.shape.viewWidth = 1920;
    snapshot.shape.viewHeight = 1080;
    snapshot.annotations.selectedRect = QRectF(0, 0, 1280, 720);
    // One frame drawn into every frame of the export.
    snapshot.annotations.items.append(vex::annotation::decodeAnnotation(QVariantMap{
        {"tool", "frame"},
        {"start", vex::annotation::pointDictionary({100, 100})},
        {"end", vex::annotation::pointDictionary({600, 400})},
        {"strokeWidth", 4.0}}));
    std::atomic<bool> cancel{false};
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) std::printf("load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    // --threads=N: that one count only.
    std::vector<int> counts{1, 2, int(std::max(2u, std::thread::hardware_concurrency()))};
    for (const QString& a : app.arguments())
      if (a.startsWith(QStringLiteral("--threads="))) counts = {std::max(1, a.mid(10).toInt())};
    for (int threads : counts) {
      // Wall time depends on the machine's load; the processor time of all
      // threads says how much work an export is.
      std::vector<double> runs, work;
      for (int run = 0; run < 5; ++run) {
        const std::string out = (dir.path() + QStringLiteral("/out%1-%2.gif").arg(threads).arg(run)).toStdString();
        const auto t0 = Clock::now();
        const std::clock_t c0 = std::clock();
        const bool ok = vex::capture::writeAnnotatedGif(recording.toStdString(), out, snapshot, cancel, threads, {});
        work.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
        runs.push_back(ms(Clock::now() - t0));
        if (!ok) std::printf("export failed\n");
      }
      std::printf("export 1280x720, 150 frames, rounded corners and a frame drawn in, %d thread(s): median %.0f ms "
                  "(goal 3000 ms), processor time %.0f ms\n",
                  threads, median(runs), median(work));
    }
  }
  return 0;
}
