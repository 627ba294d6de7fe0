// Annotation rendering, mosaic and smart-removal costs at 4K output size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <type_traits>

#include "annotation/model/annotation_codec.h"
#include "annotation/editor/annotation_editor.h"
#include "annotation/hit_testing/annotation_hit_testing.h"
#include "annotation/hit_testing/annotation_hit_testing_pick.h"
#include "annotation/render/annotation_renderer.h"
#include "annotation/geometry/smart_removal_engine.h"
#include "annotation/geometry/vector_path.h"
#include "annotation/render/mosaic_drawing.h"
#include "annotation/render/annotation_renderer.h"
#include "annotation/render/mosaic_drawing.h"
#include "annotation/geometry/smart_removal_engine.h"
#include "annotation/geometry/vector_path.h"
#include "platform/backend/display_backend.h"

using namespace vex::annotation;

namespace {

// An item from its stored dictionary, in the form the model keeps (the same
// source builds against a tree whose items are the dictionaries themselves).
template <typename Item = AnnotationItem>
Item itemFrom(const QVariantMap& map) {
  // The condition depends on the template parameter, so only the chosen branch is instantiated,
  // and returning the map needs no conversion to AnnotationItem.
  if constexpr (std::is_same_v<Item, QVariantMap>) {
    return map;
  } else {
    return decodeAnnotation(map);
  }
}

// These serve both as image size in pixels and, in snapshotOf and BenchHost, as the selection's
// size in item coordinates, so the two must change together. Many item positions below are
// literals chosen for this size.
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// Gives the same opaque picture on each run. For x = 100, y = 50 the bytes are 850 & 255 = 82, 100
// ^ 50 = 86 and 5000 >> 6 = 78. Alpha stays 255, so the colour bytes are already valid as
// premultiplied values.
QImage texturedImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[x * 4] = static_cast<uchar>((x * 7 + y * 3) & 0xFF);
      row[x * 4 + 1] = static_cast<uchar>((x ^ y) & 0xFF);
      row[x * 4 + 2] = static_cast<uchar>((x * y) >> 6 & 0xFF);
      row[x * 4 + 3] = 255;
    }
  }
  return image;
}

// Builds 500 items: 100 arrows, 100 lines, 50 frames, 50 ellipses, 100 texts, 50 badges, 30 brush
// strokes, 10 mosaics and 10 stickers. Nothing is random, so rendering and hit testing measure the
// same list on each run.
QList<AnnotationItem> mixedItems() {
  QList<AnnotationItem> items;
  // Scatters i over [0, span) without a random generator: at(1, 97, 3800) is 62 / 97 * 3800, about
  // 2429. The moduli used are primes, so values repeat only after mod steps. Using different
  // moduli for x and y keeps whole points from repeating together.
  auto at = [](int i, int mod, double span) { return (i * 7919 % mod) / static_cast<double>(mod) * span; };
  for (int i = 0; i < 100; ++i) {
    // The end point uses later indices (i + 5, i + 3) than the start, so no arrow has zero length.
    // The styles cycle through 0 to 11.
    items.append(itemFrom(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary({at(i, 97, 3800), at(i, 89, 2100)})},
                  {"end", pointDictionary({at(i + 5, 97, 3800), at(i + 3, 89, 2100)})}, {"strokeWidth", 4.0},
                  {"arrowStyle", i % 12}}));
    // The three radii match the three points, and only the middle one, where the two segments
    // meet, is nonzero.
    items.append(itemFrom(QVariantMap{{"tool", "line"}, {"points", pointList({{at(i, 83, 3800), at(i, 79, 2100)}, {at(i + 1, 83, 3800), at(i + 2, 79, 2100)},
                                                          {at(i + 4, 83, 3800), at(i + 5, 79, 2100)}})},
                  {"cornerRadii", QVariantList{0.0, 30.0, 0.0}}, {"strokeWidth", 3.0}, {"lineStyle", i % 5}}));
  }
  for (int i = 0; i < 50; ++i) {
    // The largest s is about (3451, 1872), so even the ellipse's far corner at s + (260, 150) lies
    // inside the output. The ellipse starts 20 points inside the frame's unrotated box, so the two
    // overlap.
    const QPointF s(at(i, 71, 3500), at(i, 67, 1900));
    items.append(itemFrom(QVariantMap{{"tool", "frame"}, {"start", pointDictionary(s)}, {"end", pointDictionary(s + QPointF(200, 120))},
                  {"strokeWidth", 3.0}, {"frameStyle", i % 2}, {"cornerRadius", 8.0}, {"rotationRadians", i * 0.05}}));
    items.append(itemFrom(QVariantMap{{"tool", "ellipse"}, {"start", pointDictionary(s + QPointF(20, 20))},
                  {"end", pointDictionary(s + QPointF(260, 150))}, {"strokeWidth", 3.0}, {"frameStyle", i % 2}}));
  }
  for (int i = 0; i < 100; ++i) {
    // The number makes each string different, and every seventh text is unrotated, so both
    // straight and turned text are drawn.
    items.append(itemFrom(QVariantMap{{"tool", "text"}, {"text", QStringLiteral("标注文字 Annotation %1").arg(i)},
                  {"center", pointDictionary({at(i, 61, 3600) + 100, at(i, 59, 2000) + 50})}, {"width", 260.0},
                  {"height", 56.0}, {"fontSize", 18.0}, {"rotationRadians", (i % 7) * 0.1}}));
  }
  for (int i = 0; i < 50; ++i) {
    items.append(itemFrom(QVariantMap{{"tool", "badge"}, {"center", pointDictionary({at(i, 53, 3700) + 50, at(i, 47, 2000) + 50})},
                  {"width", 30.0}, {"height", 30.0}, {"fontSize", 15.0}, {"badgeShape", i % 9}}));
  }
  for (int i = 0; i < 30; ++i) {
    std::vector<QPointF> points;
    // Each stroke has 200 points 3 apart, 597 wide in all, on a sine of height 40 that runs
    // through a little over three waves.
    for (int k = 0; k < 200; ++k) points.push_back({at(i, 43, 3000) + k * 3, at(i, 41, 1800) + 40 * std::sin(k * 0.1)});
    items.append(itemFrom(QVariantMap{{"tool", "brush"}, {"points", pointList(points)}, {"strokeWidth", 5.0}}));
  }
  for (int i = 0; i < 10; ++i) {
    const QPointF s(i * 360 + 20, 100 + i * 150);
    // Odd i gives pattern 0; i = 0, 2, 4, 6, 8 gives 1, 3, 5, 2, 4. Patterns 1 to 5 thus appear
    // once each and pattern 0 five times. The boxes are 300 wide and 360 apart, so they do not
    // overlap.
    items.append(itemFrom(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({s, s + QPointF(300, 200)})},
                  {"mosaicPattern", i % 2 ? 0 : 1 + i % 5}, {"mosaicColorMask", 511}, {"mosaicSeed", i + 1}}));
  }
  // One translucent picture (alpha 200) serves all ten stickers, so drawing them has to blend with
  // what lies beneath.
  QImage sticker(128, 128, QImage::Format_ARGB32_Premultiplied);
  sticker.fill(QColor(40, 160, 220, 200));
  for (int i = 0; i < 10; ++i) {
    items.append(itemFrom(QVariantMap{{"tool", "sticker"}, {"stickerImage", sticker}, {"center", pointDictionary({300.0 + i * 330, 1800.0})},
                  {"width", 120.0}, {"height", 120.0}, {"rotationRadians", i * 0.2}}));
  }
  return items;
}

// Takes the list by value and moves it into the snapshot. Both rectangles cover the full output;
// the remaining fields keep their defaults until a benchmark sets them.
RenderSnapshot snapshotOf(QList<AnnotationItem> items) {
  RenderSnapshot s;
  s.items = std::move(items);
  s.selectedRect = s.workingRect = QRectF(0, 0, kWidth, kHeight);
  return s;
}

void BM_RenderMixIntoOutput(benchmark::State& state) {
  const QImage base = texturedImage(kWidth, kHeight);
  const RenderSnapshot snapshot = snapshotOf(mixedItems());
  for (auto _ : state) {
    // A fresh copy lets each iteration draw on the untouched picture. The copy is inside the timed
    // loop, so the result includes moving 3840 x 2160 x 4 bytes, about 33 MB.
    QImage image = base.copy();
    renderAnnotationsIntoImage(image, snapshot, {0, 0}, 1, 1);
    benchmark::DoNotOptimize(image.constBits());
  }
}
// The iteration count is fixed, so the library does not search for one. Three repetitions of five
// renders are run, and only their aggregates, such as mean and median, are printed.
BENCHMARK(BM_RenderMixIntoOutput)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_BoxPixelMosaicFullSelection(benchmark::State& state) {
  const QImage base = texturedImage(kWidth, kHeight);
  // The two points are opposite corners of the whole output, so this single item touches every
  // pixel.
  const RenderSnapshot snapshot = snapshotOf({itemFrom(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"},
                                               {"points", pointList({{0, 0}, {kWidth, kHeight}})}, {"mosaicPattern", 0}})});
  for (auto _ : state) {
    QImage image = base.copy();
    renderAnnotationsIntoImage(image, snapshot, {0, 0}, 1, 1);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_BoxPixelMosaicFullSelection)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PatternMosaicFullSelection(benchmark::State& state) {
  const QImage base = texturedImage(kWidth, kHeight);
  // The pattern comes from the Arg values registered below, 1 and 5. Seed and colour mask are
  // fixed, so iterations differ in nothing.
  const AnnotationItem item = itemFrom(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{0, 0}, {kWidth, kHeight}})},
                            {"mosaicPattern", static_cast<int>(state.range(0))}, {"mosaicColorMask", 511}, {"mosaicSeed", 7}});
  for (auto _ : state) {
    QImage image = base.copy();
    QPainter p(&image);
    beginYUpPainting(p, kHeight);
    // The same call the screen makes on every redraw of the canvas.
    drawPatternMosaicItem(p, RenderMapping{}, item);
    // The painter is ended before the pixels are read, so all its drawing has reached the image.
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PatternMosaicFullSelection)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PatternMosaicScreenRedrawCached(benchmark::State& state) {
  QImage canvas = texturedImage(kWidth, kHeight);
  const AnnotationItem item = itemFrom(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{0, 0}, {kWidth, kHeight}})},
                            {"mosaicPattern", 5}, {"mosaicColorMask", 511}, {"mosaicSeed", 7}});
  PatternMosaicCache cache;
  {
    // The inner block destroys this painter before the loop opens its own, since a QImage can have
    // only one active painter at a time.
    QPainter p(&canvas);
    beginYUpPainting(p, kHeight);
    drawPatternMosaicItem(p, RenderMapping{}, item, &cache);  // the first redraw paints the cells
  }
  for (auto _ : state) {
    // Each pass paints over the same canvas, so unlike the uncached benchmark no image copy is
    // timed. The cache is declared outside the loop and carries over from the warm-up draw.
    QPainter p(&canvas);
    beginYUpPainting(p, kHeight);
    drawPatternMosaicItem(p, RenderMapping{}, item, &cache);
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_PatternMosaicScreenRedrawCached)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_SmartRemovalLargestBox(benchmark::State& state) {
  // 512 x 512 = 262,144 pixels: the largest hole the engine takes.
  const QImage base = texturedImage(1400, 1400);
  // The hole is centred: 444 + 512 + 444 = 1400, leaving 444 pixels of picture on each side. The
  // mask holds one byte per pixel of its own box, not of the image, all set to 1.
  RemovalMask mask{444, 444, 512, 512, std::vector<uint8_t>(512 * 512, 1)};
  for (auto _ : state) {
    // The fill writes into the image it is given, so each run needs its own copy of the unfilled
    // picture.
    QImage image = base.copy();
    const int result = inpaintMaskedRegion(image.bits(), image.width(), image.height(),
                                           static_cast<int>(image.bytesPerLine()), mask, {});
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SmartRemovalLargestBox)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// A minimal host for the editor. The image must be set before the editor asks for it, and at
// kWidth x kHeight to agree with selectedRect. Returning it by value shares the pixels, so a
// capture costs no deep copy.
class BenchHost : public AnnotationHost {
 public:
  QImage image;
  QRectF selectedRect() const override { return {0, 0, kWidth, kHeight}; }
  QImage captureCurrentSelectionImage() override { return image; }
};

void BM_SmartRemovalPreviewRebuildMainThread(benchmark::State& state) {
  BenchHost host;
  host.image = texturedImage(kWidth, kHeight);
  AnnotationEditor editor(host);
  editor.model.appendAnnotationAndRecord(itemFrom(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"},
                                          {"points", pointList({{1000, 800}, {1200, 950}})}}));
  editor.ensureSmartRemovalPreview();  // the fill is computed once, when the item is made
  for (auto _ : state) {
    // The invalidation is timed together with the rebuild it calls for.
    editor.invalidateMosaicPreview();  // a full rebuild, as after undo
    benchmark::DoNotOptimize(editor.ensureSmartRemovalPreview());
  }
}
BENCHMARK(BM_SmartRemovalPreviewRebuildMainThread)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_SmartRemovalPreviewAfterNewItemMainThread(benchmark::State& state) {
  BenchHost host;
  host.image = texturedImage(kWidth, kHeight);
  AnnotationEditor editor(host);
  for (int i = 0; i < 5; ++i) {
    // The boxes are 150 wide and start at x = 200, 700, 1200, 1700 and 2200, so they stay clear of
    // one another.
    editor.model.appendAnnotationAndRecord(itemFrom(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"},
                                            {"points", pointList({{200.0 + i * 500, 800}, {350.0 + i * 500, 950}})}}));
  }
  editor.ensureSmartRemovalPreview();
  int next = 0;
  for (auto _ : state) {
    // Adding the stroke and dropping the old preview image are setup and stay out of the time. The
    // list grows as the loop runs: the three timed calls see 6, 7 and 8 items.
    state.PauseTiming();
    // Each stroke is shifted by 7 (x from 100, 107, 114), so no two are identical. At y = 300 to
    // 330 with a 28 wide brush they stay well away from the boxes at 800.
    editor.model.appendAnnotationAndRecord(itemFrom(QVariantMap{{"tool", "smartRemoval"}, {"mode", "smear"}, {"brushDiameter", 28.0},
                                            {"points", pointList({{100.0 + next * 7, 300}, {400.0 + next * 7, 330}})}}));
    ++next;
    // Only the composed image is cleared here, in contrast to the invalidateMosaicPreview call of
    // the rebuild benchmark above.
    editor.previews.smartRemovalPreviewImage = QImage();
    state.ResumeTiming();
    benchmark::DoNotOptimize(editor.ensureSmartRemovalPreview());
  }
}
BENCHMARK(BM_SmartRemovalPreviewAfterNewItemMainThread)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// Undo takes the box away, redo brings it back: the preview is rebuilt each
// time. Timed: the redo. Arg 0: a small box (200 x 150 points) or the largest
// hole (504 + 2 x 4 = 512 pixels a side); Arg 1: the fills kept (1) or
// computed again at each rebuild (0, as before).
void BM_SmartRemovalRedoMainThread(benchmark::State& state) {
  BenchHost host;
  host.image = texturedImage(kWidth, kHeight);
  AnnotationEditor editor(host);
  // A point used as a width and height: the second corner becomes (1504, 1304) or (1200, 950),
  // both inside the selection.
  const QPointF size = state.range(0) ? QPointF(504, 504) : QPointF(200, 150);
  editor.model.appendAnnotationAndRecord(itemFrom(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"},
                                          {"points", pointList({{1000, 800}, QPointF(1000, 800) + size})}}));
  editor.ensureSmartRemovalPreview();
  for (auto _ : state) {
    state.PauseTiming();
    editor.undoLastAnnotation();
    // A new, empty result store drops the fills kept so far. This happens on every pass, after the
    // undo and before the timed redo, because the redo would otherwise leave fills for the next
    // pass to reuse.
    if (!state.range(1)) editor.smartRemovalResults = std::make_shared<SmartRemovalResults>();
    state.ResumeTiming();
    editor.redoLastAnnotation();
    // Only reads the finished picture: the redo itself has to bring the preview up to date, so
    // there is no ensureSmartRemovalPreview call here.
    benchmark::DoNotOptimize(editor.previews.smartRemovalPreviewImage.constBits());
  }
}
BENCHMARK(BM_SmartRemovalRedoMainThread)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// The clip covers the full canvas, so it cuts nothing away while the drawing still receives a clip
// path.
std::optional<VectorPath> wholeScreenClip() {
  VectorPath clip;
  clip.moveTo({0, 0});
  clip.lineTo({kWidth, 0});
  clip.lineTo({kWidth, kHeight});
  clip.lineTo({0, kHeight});
  clip.closeSubpath();
  return clip;
}

// Screen frames while a pattern box is dragged over most of a 3840 x 2160
// selection, the pointer moving one point right and one down per frame. One
// frame per repetition, so the median is a frame's; the cache and the drag
// carry on from one repetition to the next. Arg 0: the screen's pattern cache
// in use (1) or not (0, as before).
void BM_PatternMosaicDragFrame(benchmark::State& state) {
  // The library calls this function anew for each repetition; static storage is what lets the
  // cache and the frame numbers survive between calls.
  static std::shared_ptr<PatternMosaicCache> cache = std::make_shared<PatternMosaicCache>();
  // One counter per Arg, so the runs with and without the cache follow the same 40 pointer
  // positions, offsets 0 to 39, and can be compared.
  static int frames[2] = {0, 0};
  int& frame = frames[state.range(0) ? 1 : 0];
  QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  RenderSnapshot snapshot = snapshotOf({});
  if (state.range(0)) snapshot.patternCache = cache;
  // The item list is empty, so the box comes only from the tool and live state set here, as in a
  // drag not yet finished.
  snapshot.tools.activeTool = kToolMosaic;
  snapshot.tools.mosaicMode = 1;
  snapshot.tools.mosaicPattern = 5;
  snapshot.tools.currentMosaicSeed = 7;
  snapshot.live.isAnnotating = true;
  snapshot.live.annotationStartPoint = QPointF(20, kHeight - 20);
  const auto clip = wholeScreenClip();
  for (auto _ : state) {
    // The y axis points up, so a smaller y moves the pointer down. From the start at (20, 2140),
    // frame 0 spans 2980 x 1740 and frame 5 spans 2985 x 1745.
    snapshot.live.annotationCurrentPoint = QPointF(3000 + frame, 400 - frame);
    ++frame;
    QPainter p(&canvas);
    beginYUpPainting(p, kHeight);
    drawAnnotationPreview(p, {0, 0}, snapshot, clip);
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_PatternMosaicDragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(40)->ReportAggregatesOnly(true);

// A screen redraw of a 3840 x 2160 capture with one spotlight and its border.
void BM_SpotlightScreenRedraw(benchmark::State& state) {
  QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  RenderSnapshot snapshot = snapshotOf({itemFrom(QVariantMap{{"tool", "spotlightRect"}, {"start", pointDictionary({900, 600})},
                                         {"end", pointDictionary({1900, 1300})}, {"strokeWidth", 3.0},
                                         {"cornerRadius", 12.0}, {"opacity", 0.6}})});
  // Created once outside the loop, so all redraws of a run share the same layer object.
  snapshot.spotlightBorderLayer = std::make_shared<SpotlightBorderLayer>();
  const auto clip = wholeScreenClip();
  for (auto _ : state) {
    QPainter p(&canvas);
    beginYUpPainting(p, kHeight);
    drawAnnotationPreview(p, {0, 0}, snapshot, clip);
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_SpotlightScreenRedraw)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// Pointer moves over the mixed capture: each probe asks what the editor asks
// on a move (the arrow under the pointer, then the arrow, line and frame
// picks), 1,000 probes spread over the 3840 x 2160 selection.
void BM_HitTestMixPointerMoves(benchmark::State& state) {
  const QList<AnnotationItem> items = mixedItems();
  std::vector<PlanePoint> probes;
  // Probe 1 lands at (239, 1049). The largest product, 999 x 104729, still fits an int.
  // Multiplying by 1.0 makes the values doubles, as a brace initialiser rejects narrowing from
  // int.
  for (int i = 0; i < 1000; ++i) probes.push_back({(i * 7919 % 3840) * 1.0, (i * 104729 % 2160) * 1.0});
  for (auto _ : state) {
    // Each answer adds 0 or 1, so the sum depends on all 4,000 calls and the compiler cannot drop
    // them. One iteration's time covers all 1,000 probes.
    qint64 found = 0;
    for (const PlanePoint& p : probes) {
      found += hoveredArrowIndexAtPoint(items, p) != kNoIndex;
      found += static_cast<bool>(pickArrowAtPoint(items, kNoIndex, kNoIndex, p));
      found += static_cast<bool>(pickLineAtPoint(items, kNoIndex, p));
      found += static_cast<bool>(pickFrameAtPoint(items, kNoIndex, p));
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HitTestMixPointerMoves)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// The key names one capture start asks for (40 keys) on the X display.
void BM_KeyNamesOfOneCaptureStart(benchmark::State& state) {
  // Skips only this benchmark when DISPLAY is unset or empty; the others still run. The return is
  // needed because SkipWithError does not leave the function.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display (scripts/with-display)");
    return;
  }
  const uint32_t keys[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E,
                           0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C,
                           0x1D, 0x1F, 0x20, 0x22, 0x23, 0x25, 0x26, 0x28, 0x2D, 0x2E, 0x31, 0x35};
  for (auto _ : state) {
    // One iteration looks up the whole list, so the reported time is for 40 names, not one.
    for (uint32_t key : keys) benchmark::DoNotOptimize(vex::platform::displayBackend().keyboardLayout().characterForMacKeyCode(key));
  }
}
BENCHMARK(BM_KeyNamesOfOneCaptureStart)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin on construction. A
  // platform already chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Text drawing needs a live QGuiApplication, so it is created before the benchmarks run and
  // outlives them. It removes Qt's own options from argc and argv before the benchmark library
  // parses the rest.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
