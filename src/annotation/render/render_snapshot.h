#pragma once
// Everything one drawing of the annotations reads, as an immutable value. The
// screen takes a snapshot of the live view state on the main thread; a worker
// (the GIF export) renders from its own frozen snapshot and never touches the
// live view, the main thread's caches or the user interface.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

#include "annotation/model/annotation_item.h"
#include "annotation/model/edit_session.h"
#include "annotation/render/render_mapping.h"
#include "annotation/geometry/smart_removal_results.h"
#include "annotation/model/tool_state.h"
#include "annotation/model/watermark_preset.h"

namespace vex::annotation {

struct WatermarkRenderState {
  bool enabled = false;
  QList<vex::annotation::VexmoraWatermarkPreset> presets;
  qint64 activeIndex = 0;
  double scale = 1.0;
  QRectF area;                      // the selection in view points
  QHash<QString, QImage> images;    // decoded image of each image preset, by identifier
};

// Selection and hover state that only the screen draws.
struct RenderChrome {
  qint64 selectedArrowIndex = kNoIndex;
  qint64 hoveredArrowIndex = kNoIndex;
  int activeArrowHandle = 0;
  qint64 selectedLineIndex = kNoIndex;
  qint64 selectedFrameIndex = kNoIndex;
  qint64 selectedTextIndex = kNoIndex;
  int activeTextHandle = 0;
  int hoveredTextHandle = 0;
  int activeFrameRotateCorner = -1;
  int hoveredFrameRotateCorner = -1;
  bool textEditorOpen = false;
  qint64 editingTextIndex = kNoIndex;
  std::optional<AnnotationItem> editingTextAnnotation;
  bool lineDrawing = false;
  qint64 lineContinuationIndex = kNoIndex;
  std::vector<QPointF> linePoints;  // the vertices of the polyline being drawn
  std::vector<double> lineCornerRadii;
};

struct PreviewImages {
  QImage mosaicPreviewImage;
  QImage smartRemovalPreviewImage;
  QRectF mosaicPreviewSelectionRect;
  QPointF mosaicPreviewContentOffset;
  QPointF smartRemovalPreviewContentOffset;
};

struct CornerReadout {
  bool visible = false;
  QString label;
  QPointF origin;  // item coordinates
};

// Painted pattern-mosaic areas, replayed on redraws. Entries are pure
// functions of their key, so the cache is shared safely under its lock.
class PatternMosaicCache {
 public:
  QImage find(const QString& key);
  // A new painting of one item (its `family`: pattern, colours, seed) replaces
  // the item's earlier one: while a box is dragged its older grids are never
  // drawn again, and keeping them would only grow the process by a
  // full-screen image per grid.
  void insert(const QString& family, const QString& key, const QImage& image);
  qsizetype entryCount();
  quint64 insertCount();

 private:
  struct Entry {
    QString family;
    QString key;
    QImage image;
  };
  static constexpr qsizetype kMaxEntries = 32;
  static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
  std::mutex mutex_;
  QList<Entry> entries_;
  quint64 inserts_ = 0;
};

// The screen's spotlight border layer, kept between redraws: a full-screen
// layer is tens of megabytes to allocate and fault in. A drawing uses it while
// it holds the mutex; one that finds it busy draws into a layer of its own.
struct SpotlightBorderLayer {
  std::mutex mutex;
  QImage border;
};

struct RenderSnapshot {
  QList<AnnotationItem> items;       // the render list (the frozen copy during a GIF export)
  QRectF selectedRect;               // the parent window's selection (view points)
  QRectF workingRect;                // annotationWorkingRect: what the spotlight mask darkens
  ToolState tools;
  RenderChrome chrome;
  LivePreview live;
  PreviewImages previews;
  WatermarkRenderState watermark;
  CornerReadout cornerReadout;
  int captureMode = 0;
  double backingScale = 1.0;
  // The screen's cache of painted pattern mosaics; none for worker renders.
  std::shared_ptr<PatternMosaicCache> patternCache;
  // Fills of smart removals already computed for this capture; none recomputes.
  std::shared_ptr<SmartRemovalResults> smartRemovalResults;
  // The screen's spotlight layer; none allocates a layer for the one drawing.
  std::shared_ptr<SpotlightBorderLayer> spotlightBorderLayer;
};

// Messages a drawing wants shown (smart-removal failures). The renderer never
// shows them itself; the main thread decides whether the window can show them.
struct RenderReport {
  QStringList messages;
  QStringList logLines;
};

// Where one drawing goes: the painter (already y-up, see beginYUpPainting),
// and for the output the bitmap whose pixels mosaic and smart removal rewrite.
struct RenderTarget {
  QPainter* painter = nullptr;
  QImage* bitmap = nullptr;  // Format_RGBA8888_Premultiplied, output only
  RenderMapping mapping;
  // Output only: the captured pixels before any item was drawn. A pixel
  // mosaic shows them pixelated, as the screen shows its preview of them, so
  // what an earlier item (a spotlight's dimming, an arrow) left is not what
  // the mosaic shows.
  const QImage* captured = nullptr;
  // Output only: the captured pixels with the smart removals so far applied,
  // where the next removal fills its hole (as the screen's preview does); the
  // filled hole is then copied into the bitmap.
  QImage* removals = nullptr;
};

}  // namespace vex::annotation
