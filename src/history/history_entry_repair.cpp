#include "history/history_entry_repair.h"

#include "annotation/model/annotation_model.h"
#include "annotation/model/editable_state.h"
#include "annotation/render/annotation_renderer.h"
#include "annotation/render/edit_session_snapshot.h"
#include "platform/data/property_list.h"

#include <QVariantMap>

#include <cmath>

namespace vex::history {

HistorySetRepair decideHistorySetRepair(const HistorySetCondition& c) {
  if (c.pictureExists && c.pictureReads) return c.entryListed ? HistorySetRepair::Keep : HistorySetRepair::RebuildMeta;
  // The source is a whole capture of its own: a set that lost its picture
  // (deleted by hand, or a write cut off after the source was in place)
  // comes back from it.
  if (c.sourceReads) return HistorySetRepair::RebuildPicture;
  // The writer puts the picture in place last and a source only whole, so a
  // set with neither is what an interrupted write leaves.
  if (!c.pictureExists && !c.sourceExists) return HistorySetRepair::LeaveToCleanup;
  return HistorySetRepair::SetAside;
}

namespace {

double numberIn(const QVariantMap& map, const char* key) {
  return vex::platform::plistNumber(map.value(QLatin1String(key))).value_or(0.0);
}

}  // namespace

QImage renderHistoryPictureFromSource(const QImage& source, const std::optional<QByteArray>& editFile) {
  if (source.isNull()) return {};
  if (!editFile || editFile->isEmpty()) return source;
  const auto root = vex::platform::readPropertyList(*editFile);
  if (!root || root->typeId() != QMetaType::QVariantMap) return source;
  const QVariantMap edit = root->toMap();
  const double viewportWidth = numberIn(edit, "viewportWidth");
  const QByteArray state = edit.value(QStringLiteral("state")).toByteArray();
  if (!(viewportWidth >= 1) || !std::isfinite(viewportWidth) || state.isEmpty()) return source;
  // Where the selection and the long image's scroll stood when the state was
  // written: reading the state back over that same selection moves nothing.
  const auto stateRoot = vex::platform::readPropertyList(state);
  if (!stateRoot || stateRoot->typeId() != QMetaType::QVariantMap) return source;
  const QVariantMap stored = stateRoot->toMap();
  const QPointF selection(numberIn(stored, "selectionX"), numberIn(stored, "selectionY"));
  const QPointF scroll(numberIn(stored, "longScrollX"), numberIn(stored, "longScrollY"));
  const double pixelsPerPoint = source.width() / viewportWidth;
  const QSizeF document(source.width() / pixelsPerPoint, source.height() / pixelsPerPoint);

  annotation::AnnotationModel model;
  annotation::WatermarkSettingsState watermark;
  annotation::EditableCapture capture;
  capture.selectedRect = QRectF(selection, document);
  capture.longEditingDocumentSize = document;
  std::optional<annotation::RestoredCapture> restored;
  if (!annotation::restoreEditableState(state, model, watermark, capture, restored)) return source;

  const bool watermarkDrawn = watermark.enabled && !watermark.presets.isEmpty();
  if (model.annotations.isEmpty() && !watermarkDrawn) return source;
  // The document's origin in the stored view, as the capture's output maps it.
  const QPointF offset = selection - scroll;
  annotation::SnapshotOptions options;
  options.target = annotation::SnapshotTarget::Output;
  options.selectedRect = QRectF(offset, document);
  options.backingScale = pixelsPerPoint;
  // An image watermark travels in the state with its picture.
  options.watermarkImage = [](const annotation::VexmoraWatermarkPreset& preset) {
    return QImage::fromData(preset.editableImageData);
  };
  const annotation::RenderSnapshot snapshot =
      annotation::documentSnapshot(model.annotations, annotation::ToolState{}, watermark, options);
  QImage bitmap = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return source;
  bitmap.setDevicePixelRatio(1.0);
  annotation::renderAnnotationsIntoImage(bitmap, snapshot, offset, pixelsPerPoint, pixelsPerPoint);
  return bitmap;
}

}  // namespace vex::history
