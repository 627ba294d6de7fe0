#include "capture/live/gif_export.h"

#include "annotation/annotation_renderer.h"
#include "annotation/vector_path_painter.h"
#include "capture/live/gif_file_writer.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <future>

namespace vex::capture {

namespace {

constexpr int kDefaultDelayCentiseconds = 10;

bool anyCornerRadius(const std::vector<double>& radii) {
  return std::any_of(radii.begin(), radii.end(), [](double r) { return r > 0; });
}

}  // namespace

bool gifExportNeedsRendering(const GifExportSnapshot& s) {
  const auto& w = s.annotations.watermark;
  return !s.annotations.items.isEmpty() || (w.enabled && !w.presets.isEmpty()) || anyCornerRadius(s.shape.cornerRadii);
}

QImage renderGifExportFrame(const QImage& frame, const GifExportSnapshot& snapshot) {
  const PlaneRect selection = snapshot.shape.selectedRect.standardized();
  if (frame.isNull() || !(selection.width >= 2) || !(selection.height >= 2)) return {};
  const int w = frame.width(), h = frame.height();
  auto path = createOutputSelectionPath(snapshot.shape, uint32_t(w), uint32_t(h));
  if (!path) return {};
  // The output shape is y up from the bitmap's bottom-left.
  const QTransform yUpToRows(1, 0, 0, -1, 0, h);
  QPainterPath clip = yUpToRows.map(annotation::toPainterPath(*path, Qt::WindingFill));
  clip.setFillRule(Qt::WindingFill);

  QImage bitmap = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  bitmap.setDevicePixelRatio(1.0);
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

  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipPath(clip);
  p.drawImage(0, 0, bitmap);
  p.end();
  return out;
}

bool writeAnnotatedGif(const std::string& recording, const std::string& output, const GifExportSnapshot& snapshot,
                       const std::atomic<bool>& cancel, int threads,
                       const std::function<void(int, int)>& progress) {
  auto decoded = decodeGifFile(recording);
  if (!decoded || decoded->frames.empty()) return false;
  GifFileWriter writer;
  if (!writer.create(output)) return false;
  const int n = int(decoded->frames.size());
  const int width = decoded->width, height = decoded->height;
  auto job = [&](int i) -> std::optional<QuantizedGifFrame> {
    const auto& f = decoded->frames[size_t(i)];
    const QImage frame(f.bgra.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
    const QImage rendered = renderGifExportFrame(frame, snapshot);
    if (rendered.isNull()) return std::nullopt;
    return quantizeGifFrame(rendered.constBits(), rendered.width(), rendered.height(), int(rendered.bytesPerLine()));
  };
  std::deque<std::future<std::optional<QuantizedGifFrame>>> inFlight;
  int next = 0;
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) {
    while (next < n && int(inFlight.size()) < std::max(1, threads)) inFlight.push_back(std::async(std::launch::async, job, next++));
    if (cancel.load()) {
      ok = false;
      break;
    }
    auto quantized = inFlight.front().get();
    inFlight.pop_front();
    if (!quantized) {
      ok = false;
      break;
    }
    const int delay = decoded->frames[size_t(i)].delayCentiseconds > 0 ? decoded->frames[size_t(i)].delayCentiseconds
                                                                         : kDefaultDelayCentiseconds;
    ok = writer.addFrame(*quantized, delay);
    if (ok && progress) progress(i + 1, n);
  }
  for (auto& f : inFlight) f.wait();
  const bool finished = writer.finish();
  if (!ok || !finished || cancel.load()) {
    std::remove(output.c_str());
    return false;
  }
  return true;
}

}  // namespace vex::capture
