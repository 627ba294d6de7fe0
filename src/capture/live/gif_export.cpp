#include "capture/live/gif_export.h"

#include "annotation/render/annotation_renderer.h"
#include "annotation/render/vector_path_painter.h"
#include "capture/live/gif_file_writer.h"
#include "capture/live/gif_frame_reader.h"
#include "capture/live/gif_raw_frames.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <deque>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace vex::capture {

namespace {

constexpr int kDefaultDelayCentiseconds = 10;

// A fixed set of threads for the frames of one export: each keeps its drawing
// and quantising buffers between frames (thread-local).
class WorkerPool {
 public:
  explicit WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
  }
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

bool anyCornerRadius(const std::vector<double>& radii) {
  return std::any_of(radii.begin(), radii.end(), [](double r) { return r > 0; });
}

}  // namespace

bool gifExportNeedsRendering(const GifExportSnapshot& s) {
  const auto& w = s.annotations.watermark;
  return !s.annotations.items.isEmpty() || (w.enabled && !w.presets.isEmpty()) || anyCornerRadius(s.shape.cornerRadii);
}

namespace {

// The selection's shape at the frame's pixel size as coverage, one byte a
// pixel (0 outside, 255 inside, between on the antialiased edge), filled with
// the non-zero rule; empty for an unusable selection. The same for every
// frame of an export, so it is made once.
std::vector<uint8_t> shapeCoverage(const GifExportSnapshot& snapshot, int w, int h) {
  const PlaneRect selection = snapshot.shape.selectedRect.standardized();
  if (w <= 0 || h <= 0 || !(selection.width >= 2) || !(selection.height >= 2)) return {};
  auto path = createOutputSelectionPath(snapshot.shape, uint32_t(w), uint32_t(h));
  if (!path) return {};
  // The output shape is y up from the bitmap's bottom-left.
  const QTransform yUpToRows(1, 0, 0, -1, 0, h);
  QPainterPath shape = yUpToRows.map(annotation::toPainterPath(*path, Qt::WindingFill));
  shape.setFillRule(Qt::WindingFill);
  QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
  if (mask.isNull()) return {};
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillPath(shape, Qt::white);
  p.end();
  std::vector<uint8_t> coverage(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    uint8_t* out = coverage.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) out[x] = uint8_t(qAlpha(row[x]));
  }
  return coverage;
}

// Premultiplied channel times coverage, rounded as the raster engine does.
inline uint32_t scaledByCoverage(uint32_t pixel, uint32_t c) {
  uint32_t rb = (pixel & 0x00ff00ffu) * c;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
  uint32_t ag = ((pixel >> 8) & 0x00ff00ffu) * c;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
  return rb | ag;
}

QImage renderWithCoverage(const QImage& frame, const GifExportSnapshot& snapshot, const std::vector<uint8_t>& coverage) {
  const PlaneRect selection = snapshot.shape.selectedRect.standardized();
  const int w = frame.width(), h = frame.height();
  if (frame.isNull() || coverage.size() != size_t(w) * size_t(h)) return {};

  // Each drawing thread keeps its bitmap from frame to frame: fresh pages
  // cost more than drawing on this machine.
  // The frame's pixels are copied in as bytes, never painted: the renderer
  // converts the bitmap in place, and a painter's engine cached on the image
  // would keep the old channel order.
  thread_local QImage bitmap;
  const QImage source = frame.format() == QImage::Format_ARGB32_Premultiplied
                            ? frame
                            : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (bitmap.size() != frame.size() || bitmap.depth() != 32) bitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull() || source.isNull()) return {};
  bitmap.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  bitmap.setDevicePixelRatio(1.0);
  for (int y = 0; y < h; ++y) std::memcpy(bitmap.scanLine(y), source.constScanLine(y), size_t(w) * 4);
  const double sx = w / selection.width, sy = h / selection.height;
  annotation::RenderSnapshot drawing = snapshot.annotations;
  drawing.selectedRect = QRectF(selection.x, selection.y, selection.width, selection.height);
  drawing.watermark.area = drawing.selectedRect;
  // Caches of the screen are not shared between the frames drawn at once;
  // each frame's pixels differ anyway.
  drawing.patternCache = nullptr;
  drawing.smartRemovalResults = nullptr;
  drawing.spotlightBorderLayer = nullptr;
  if (!drawing.items.isEmpty() || (drawing.watermark.enabled && !drawing.watermark.presets.isEmpty()))
    annotation::renderAnnotationsIntoImage(bitmap, drawing, QPointF(selection.x, selection.y), sx, sy);
  // The renderer leaves its own channel order; the quantiser reads B, G, R, A.
  if (bitmap.format() != QImage::Format_ARGB32_Premultiplied) bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);

  // The shape cuts the frame out: every pixel scaled by its coverage, in place.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
    const uint8_t* c = coverage.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      if (c[x] == 255) continue;
      row[x] = c[x] == 0 ? 0u : scaledByCoverage(row[x], c[x]);
    }
  }
  return bitmap;
}

}  // namespace

QImage renderGifExportFrame(const QImage& frame, const GifExportSnapshot& snapshot) {
  if (frame.isNull()) return {};
  const std::vector<uint8_t> coverage = shapeCoverage(snapshot, frame.width(), frame.height());
  if (coverage.empty()) return {};
  return renderWithCoverage(frame, snapshot, coverage);
}

bool writeAnnotatedGif(const std::string& recording, const std::string& output, const GifExportSnapshot& snapshot,
                       const std::atomic<bool>& cancel, int threads,
                       const std::function<void(int, int)>& progress) {
  // Frames are read one at a time, as they are needed: a long recording is
  // never held decoded in memory. When no frame needs the one before it (a
  // recording's frames never do), reading only takes each frame's stored
  // data and the pool decodes it with the rest of the frame's work; else the
  // frames are composed in order while they are read.
  const GifFrameSurvey survey = surveyGifFrames(recording);
  const int n = survey.frames;
  const bool decodeInPool = survey.allStandAlone;
  GifFrameReader reader;
  GifRawFrameReader rawReader;
  if (n < 1 || !(decodeInPool ? rawReader.open(recording) : reader.open(recording))) return false;
  const int width = decodeInPool ? rawReader.width() : reader.width();
  const int height = decodeInPool ? rawReader.height() : reader.height();
  const std::vector<uint8_t> coverage = shapeCoverage(snapshot, width, height);
  if (coverage.empty()) return false;
  GifFileWriter writer;
  if (!writer.create(output)) return false;
  struct FrameInput {
    std::vector<uint8_t> bgra;  // the composed frame, or a buffer to decode into
    std::optional<RawGifFrame> stored;
  };
  // Frame buffers go back to the reader once drawn, so pages are reused.
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> spare;
  auto job = [width, height, &snapshot, &coverage, &cancel, &mutex, &spare](FrameInput input) -> std::optional<QuantizedGifFrame> {
    QImage rendered;
    // A cancelled export stops drawing at once: the frames still queued are dropped.
    const bool decoded =
        !input.stored || (!cancel.load() && decodeStandAloneGifFrame(*input.stored, width, height, input.bgra));
    if (decoded && !cancel.load()) {
      const QImage frame(input.bgra.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
      rendered = renderWithCoverage(frame, snapshot, coverage);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      spare.push_back(std::move(input.bgra));
    }
    if (rendered.isNull()) return std::nullopt;
    auto quantized =
        quantizeGifFrame(rendered.constBits(), rendered.width(), rendered.height(), int(rendered.bytesPerLine()));
    if (quantized) gifCompressFrame(*quantized);
    return quantized;
  };
  struct InFlight {
    std::future<std::optional<QuantizedGifFrame>> frame;
    int delay = 0;
  };
  // Reading (serial: each frame is drawn over the one before) runs beside
  // writing (serial: one file); frames are drawn, quantised and compressed by
  // a pool of threads between them; at most `depth` frames are in flight.
  const size_t depth = size_t(std::max(1, threads)) * 2;
  WorkerPool pool(std::max(1, threads));
  std::condition_variable changed;
  std::deque<InFlight> inFlight;
  bool readAll = false, readFailed = false, stop = false;
  std::thread readerThread([&] {
    for (;;) {
      FrameInput input;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || inFlight.size() < depth; });
        if (stop) break;
        if (!spare.empty()) {
          input.bgra = std::move(spare.back());
          spare.pop_back();
        }
      }
      int delay = 0;
      bool read = false;
      if (!cancel.load()) {
        if (decodeInPool) {
          input.stored.emplace();
          read = rawReader.next(*input.stored);
          delay = input.stored->delayCentiseconds;
        } else {
          read = reader.next(input.bgra, delay);
        }
      }
      if (!read) {
        std::lock_guard<std::mutex> lock(mutex);
        readAll = true;
        readFailed = decodeInPool ? rawReader.failed() : reader.failed();
        break;
      }
      auto task = std::make_shared<std::packaged_task<std::optional<QuantizedGifFrame>()>>(
          [&job, frame = std::move(input)]() mutable { return job(std::move(frame)); });
      InFlight item{task->get_future(), delay > 0 ? delay : kDefaultDelayCentiseconds};
      pool.post([task] { (*task)(); });
      std::lock_guard<std::mutex> lock(mutex);
      inFlight.push_back(std::move(item));
      changed.notify_all();
    }
    changed.notify_all();
  });
  bool ok = true;
  int written = 0;
  while (ok) {
    InFlight item;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return !inFlight.empty() || readAll; });
      if (inFlight.empty()) {
        ok = !readFailed;
        break;
      }
      item = std::move(inFlight.front());
      inFlight.pop_front();
      changed.notify_all();
    }
    if (cancel.load()) {
      ok = false;
      item.frame.wait();
      break;
    }
    auto quantized = item.frame.get();
    ok = quantized && writer.addFrame(*quantized, item.delay);
    if (!ok) break;
    ++written;
    if (progress) progress(written, std::max(n, written));
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  changed.notify_all();
  readerThread.join();
  for (auto& f : inFlight) f.frame.wait();
  const bool finished = writer.finish();
  if (!ok || !finished || written < 1 || cancel.load()) {
    std::remove(output.c_str());
    return false;
  }
  return true;
}

}  // namespace vex::capture
