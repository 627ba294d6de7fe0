#pragma once
// What the corpus test and the fuzz target of the editable state share: a
// capture window that keeps what the state gives it, placed where the state
// was written (so nothing moves), and the rule that a state read and written
// again gives its items back as they came in.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <optional>

#include "annotation/model/annotation_model.h"
#include "annotation/model/editable_state.h"
#include "platform/data/property_list.h"

namespace vex::annotation::round_trip {

class RecordingCapture {
 public:
  explicit RecordingCapture(QPointF selectionOrigin = {40, 30}) : selection_(selectionOrigin, QSizeF(320, 200)) {}
  EditableCapture record() const {
    EditableCapture c;
    c.selectedRect = selection_;
    c.irregularMode = mode_;
    c.irregularAnchors = anchors_;
    c.irregularPath = path_;
    c.irregularPathClosed = closed_;
    c.fixedPolygonSides = sides_;
    c.cornerRadii = radii_;
    c.longEditingScrollOffset = scroll_;
    c.longEditingDocumentSize = {320, 900};
    return c;
  }
  void apply(const RestoredCapture& r) {
    scroll_ = r.longEditingScrollOffset;
    if (r.irregularMode) mode_ = *r.irregularMode;
    anchors_ = r.irregularAnchors;
    closed_ = r.irregularPathClosed;
    sides_ = r.fixedPolygonSides;
    radii_ = r.cornerRadii;
    if (r.path == RestoredCapture::Path::Replaced) path_ = r.irregularPath;
  }

 private:
  QRectF selection_;
  int mode_ = 0;
  QList<QPointF> anchors_;
  std::optional<VectorPath> path_;
  bool closed_ = false;
  qint64 sides_ = 4;
  QVariantList radii_;
  QPointF scroll_;
};

inline bool restoreInto(const QByteArray& data, AnnotationModel& model, WatermarkSettingsState& watermark,
                        RecordingCapture& capture) {
  std::optional<RestoredCapture> restored;
  if (!restoreEditableState(data, model, watermark, capture.record(), restored)) return false;
  if (restored) capture.apply(*restored);
  return true;
}

// One state read into a fresh model through a window at its own selection
// origin, written again, and read once more.
struct Pass {
  bool read = false;
  QList<AnnotationItem> items;       // after the first read
  std::optional<QByteArray> written;  // the state written from them
  QVariantMap writtenRoot;
  bool reread = false;
  QList<AnnotationItem> rereadItems;
};

inline QPointF savedSelectionOrigin(const QVariantMap& root) {
  return {numberValue(root.value(QStringLiteral("selectionX"))).value_or(0),
          numberValue(root.value(QStringLiteral("selectionY"))).value_or(0)};
}

inline Pass readWriteRead(const QByteArray& data) {
  Pass pass;
  const auto root = vex::platform::readPropertyList(data);
  const QPointF origin = root ? savedSelectionOrigin(root->toMap()) : QPointF();
  RecordingCapture capture(origin);
  AnnotationModel model;
  WatermarkSettingsState watermark;
  pass.read = restoreInto(data, model, watermark, capture);
  if (!pass.read) return pass;
  pass.items = model.annotations;
  pass.written = serializeEditableState(model.annotations, watermark, capture.record());
  if (!pass.written) return pass;
  if (const auto written = vex::platform::readPropertyList(*pass.written)) pass.writtenRoot = written->toMap();
  RecordingCapture again(savedSelectionOrigin(pass.writtenRoot));
  AnnotationModel reread;
  WatermarkSettingsState rereadWatermark;
  pass.reread = restoreInto(*pass.written, reread, rereadWatermark, again);
  pass.rereadItems = reread.annotations;
  return pass;
}

// The items a reader of `schema` must write back for `input`: unchanged for
// schemas 3 and 4; for schema 2 numbered 1, 2, 3, ... in list order with every
// caption link removed. Empty when the input root holds no item list.
inline QVariantList expectedWrittenItems(const QVariantMap& inputRoot) {
  const qint64 schema = integerValue(inputRoot.value(QStringLiteral("schema"))).value_or(0);
  QVariantList items = inputRoot.value(QStringLiteral("annotations")).toList();
  if (schema != 2) return items;
  quint64 next = 1;
  for (QVariant& entry : items) {
    QVariantMap item = entry.toMap();
    item.insert(QStringLiteral("annotationId"), next++);
    item.remove(QStringLiteral("captionOwnerId"));
    entry = item;
  }
  return items;
}

// A property-list integer keeps its value whether it was read as signed or
// unsigned; compare by value, everything else as it is.
inline bool sameValue(const QVariant& a, const QVariant& b) {
  if (vex::platform::plistIsInteger(a) && vex::platform::plistIsInteger(b)) {
    return a.toULongLong() == b.toULongLong();
  }
  if (a.metaType() != b.metaType()) return false;
  // A sticker's picture is stored as TIFF with its alpha premultiplied: one
  // read in another pixel format is the same picture when its pixels are.
  if (a.metaType().id() == QMetaType::QImage) {
    const auto premultiplied = [](const QVariant& v) { return v.value<QImage>().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    return premultiplied(a) == premultiplied(b);
  }
  if (a.metaType().id() == QMetaType::QVariantMap) {
    const QVariantMap ma = a.toMap(), mb = b.toMap();
    if (ma.keys() != mb.keys()) return false;
    for (auto it = ma.begin(); it != ma.end(); ++it) {
      if (!sameValue(it.value(), mb.value(it.key()))) return false;
    }
    return true;
  }
  if (a.metaType().id() == QMetaType::QVariantList) {
    const QVariantList la = a.toList(), lb = b.toList();
    if (la.size() != lb.size()) return false;
    for (qsizetype i = 0; i < la.size(); ++i) {
      if (!sameValue(la[i], lb[i])) return false;
    }
    return true;
  }
  // NaN reals are stored and read back as NaN: the same value for a file.
  if (a.metaType().id() == QMetaType::Double && std::isnan(a.toDouble()) && std::isnan(b.toDouble())) return true;
  return a == b;
}

// The first key of item `index` that did not go out as it came in, or none.
inline std::optional<QString> firstChangedKey(const QVariantMap& expected, const QVariantMap& written) {
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    if (!written.contains(it.key()) || !sameValue(it.value(), written.value(it.key()))) return it.key();
  }
  for (auto it = written.begin(); it != written.end(); ++it) {
    if (!expected.contains(it.key())) return it.key();
  }
  return std::nullopt;
}

}  // namespace vex::annotation::round_trip
