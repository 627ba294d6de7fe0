#include "history/history_entry_repair.h"

#include "annotation/model/annotation_model.h"
#include "annotation/model/editable_state.h"
#include "annotation/render/annotation_renderer.h"
#include "annotation/render/watermark_spotlight_drawing.h"
#include "platform/data/property_list.h"

#include <QVariantMap>

#include <cmath>

namespace vex::history {

HistorySetRepair decideHistorySetRepair(const HistorySetCondition& c) {
  if (!c.pictureExists) return HistorySetRepair::LeaveToCleanup;
  if (c.pictureReads) return c.entryListed ? HistorySetRepair::Keep : HistorySetRepair::RebuildMeta;
  if (c.sourceReads) return HistorySetRepair::RebuildPicture;
  return c.entryListed ? HistorySetRepair::Keep : HistorySetRepair::SetAside;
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

  annotation::RenderSnapshot snapshot;
  snapshot.items = model.annotations;
  snapshot.watermark.enabled = watermark.enabled;
  snapshot.watermark.presets = watermark.presets;
  snapshot.watermark.activeIndex = watermark.presetIndex;
  snapshot.watermark.scale = watermark.scale;
  if (const auto* preset = annotation::drawnWatermarkPreset(snapshot.watermark);
      preset && preset->kind == annotation::kWatermarkKindImage) {
    const QImage picture = QImage::fromData(preset->editableImageData);
    if (!picture.isNull()) snapshot.watermark.images.insert(preset->identifier, picture);
  }
  if (snapshot.items.isEmpty() && !(snapshot.watermark.enabled && !snapshot.watermark.presets.isEmpty())) {
    return source;
  }
  // The document's origin in the stored view, as the capture's output maps it.
  const QPointF offset = selection - scroll;
  snapshot.selectedRect = QRectF(offset, document);
  snapshot.workingRect = snapshot.selectedRect;
  snapshot.watermark.area = snapshot.selectedRect;
  QImage bitmap = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return source;
  bitmap.setDevicePixelRatio(1.0);
  annotation::renderAnnotationsIntoImage(bitmap, snapshot, offset, pixelsPerPoint, pixelsPerPoint);
  return bitmap;
}

}  // namespace vex::history
