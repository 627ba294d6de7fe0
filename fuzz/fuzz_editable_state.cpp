// Fuzzes the reader of editable states (a capture's annotations, selection
// shape and watermarks kept for editing again). A state that restores and
// is written again restores again: a capture stays editable after its next
// save, whatever schema it was read from.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariantList>

#include "annotation/annotation_host.h"
#include "annotation/annotation_model.h"
#include "annotation/editable_state.h"
#include "fuzz_require.h"

namespace {

// The capture window as far as the state goes: it keeps what it is given.
class RecordingHost : public vex::annotation::AnnotationHost {
 public:
  QRectF selectedRect() const override { return {40, 30, 320, 200}; }
  int irregularMode() const override { return mode_; }
  void setIrregularMode(int mode) override { mode_ = mode; }
  QList<QPointF> irregularAnchorPoints() const override { return anchors_; }
  void setIrregularAnchorPoints(const QList<QPointF>& anchors) override { anchors_ = anchors; }
  std::optional<vex::annotation::VectorPath> irregularPath() const override { return path_; }
  void setIrregularPath(std::optional<vex::annotation::VectorPath> path) override { path_ = std::move(path); }
  bool irregularPathClosed() const override { return closed_; }
  void setIrregularPathClosed(bool closed) override { closed_ = closed; }
  qint64 fixedPolygonSides() const override { return sides_; }
  void setFixedPolygonSides(qint64 sides) override { sides_ = sides; }
  QVariantList cornerRadii() const override { return radii_; }
  void setCornerRadii(const QVariantList& radii) override { radii_ = radii; }
  QPointF longEditingScrollOffset() const override { return scroll_; }
  void setLongEditingScrollOffset(QPointF offset) override { scroll_ = offset; }
  QSizeF longEditingDocumentSize() const override { return {320, 900}; }

 private:
  int mode_ = 0;
  QList<QPointF> anchors_;
  std::optional<vex::annotation::VectorPath> path_;
  bool closed_ = false;
  qint64 sides_ = 4;
  QVariantList radii_;
  QPointF scroll_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::annotation;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  RecordingHost host;
  AnnotationModel model;
  WatermarkSettingsState watermark;
  if (!restoreEditableState(bytes, model, watermark, host)) return 0;
  // Some states read but cannot be written (a text with NUL, which a
  // property-list string cannot hold); the ones written must read again.
  const auto written = serializeEditableState(model.annotations, watermark, host);
  if (!written) return 0;
  RecordingHost again;
  AnnotationModel reread;
  WatermarkSettingsState rereadWatermark;
  vex::fuzz::require(restoreEditableState(*written, reread, rereadWatermark, again),
                     "a state written after restoring does not restore");
  vex::fuzz::require(reread.annotations.size() == model.annotations.size(), "a rewritten state lost items");
  return 0;
}
