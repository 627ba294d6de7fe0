/*
 * Turns the annotations, watermark settings and selection shape of a capture into a binary
 * property list, and reads such a list back. Saving maps whiteboard items to view coordinates,
 * encodes pictures to bytes and gives up altogether if a part can't be written. Restoring first
 * has parseState check and decode the data into a ParsedState, and after that changes the model
 * and the watermark. The capture itself is not changed here: its new scroll offset, mode, anchors
 * and path go back to the caller in a RestoredCapture. Coordinates are stored along with the
 * selection's origin, so that restoring can shift them to where the selection is now.
 */
#include "annotation/model/editable_state.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>
#include <cmath>

#include "annotation/model/annotation_codec.h"
#include "platform/data/property_list.h"
#include "platform/base/system_log.h"

namespace vex::annotation {

namespace {

const QString kAnnotationId = QStringLiteral("annotationId");
const QString kCaptionOwnerId = QStringLiteral("captionOwnerId");
const QString kStickerImage = QStringLiteral("stickerImage");
const QString kStickerImageData = QStringLiteral("stickerImageData");
// Refused as an identifier, because the next free one is the largest plus one, and that sum would
// wrap round to 0.
constexpr quint64 kAllOnes = ~quint64{0};

// An empty result means the encoding failed; the callers test for that and give up the save.
QByteArray encodeImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) return {};
  return bytes;
}

// TIFF keeps unassociated alpha, which its reader premultiplies with another
// rounding than ours: a picture with alpha is stored premultiplied, so that it
// reads back with the very pixels it was drawn with.
QImage stickerPictureToStore(const QImage& image) {
  // Pictures of more than 32 bits a pixel stay as they are, since the conversion would cut their
  // channels down to 8 bits.
  if (!image.hasAlphaChannel() || image.depth() > 32) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double numberOr(const QVariantMap& map, const QString& key, double fallback) {
  return numberValue(map.value(key)).value_or(fallback);
}

}  // namespace

std::optional<QImage> decodeEmbeddedImage(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is asked for before the pixels are decoded, so an oversized picture is turned down
  // without its memory being allocated. 4096 a side still passes, 4097 does not, and a picture
  // whose reader can't tell its size beforehand is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > 4096 || size.height() > 4096) return std::nullopt;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  return image;
}

void appendPathElementToList(QVariantList& list, const PathElement& element) {
  QVariantList points;
  // Writes just the points this element type uses, so leftover slots of the points array don't
  // reach the saved state.
  for (int i = 0; i < element.pointCount(); ++i) {
    points.append(pointDictionary({element.points[i].x, element.points[i].y}));
  }
  list.append(QVariantMap{{QStringLiteral("type"), static_cast<qint64>(element.type)}, {QStringLiteral("points"), points}});
}

QVariantList serializedPathElements(const VectorPath& path) {
  QVariantList list;
  for (const PathElement& element : path.elements()) appendPathElementToList(list, element);
  return list;
}

// Gives no path at all if one element is malformed, rather than a path with a gap. An empty list
// is not an error: it gives an empty path, so callers that take "no elements" to mean "no path"
// test the list first.
std::optional<VectorPath> pathFromSerializedElements(const QVariant& elements) {
  if (elements.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  const QVariantList list = elements.toList();
  if (list.size() > kMaxSerializedPathElements) return std::nullopt;
  VectorPath path;
  for (const QVariant& entry : list) {
    if (entry.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap element = entry.toMap();
    const QVariant points_value = element.value(QStringLiteral("points"));
    if (points_value.metaType().id() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList points = points_value.toList();
    if (points.size() > 3) return std::nullopt;
    const auto type = integerValue(element.value(QStringLiteral("type")));
    // Checked before the cast below, which would otherwise make an enum value out of whatever
    // number was stored.
    if (!type || *type < 0 || *type > 4) return std::nullopt;
    std::vector<PathPoint> read;
    for (const QVariant& p : points) {
      if (p.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
      const QPointF point = pointFromDictionary(p);
      read.push_back({point.x(), point.y()});
    }
    // The type and the number of points are each in range by now; append can still refuse them
    // together, and that fails the whole path.
    if (!path.append(static_cast<PathElementType>(*type), read)) return std::nullopt;
  }
  return path;
}

AnnotationItem annotationForEditableSerialization(const AnnotationItem& item,
                                                 const std::optional<EditableCapture::Whiteboard>& whiteboard) {
  // Without a whiteboard the item is already in the coordinates to be saved.
  if (!whiteboard) return item;
  const double scale = whiteboard->scale;
  AnnotationItem copy = item;
  const QPointF offset = whiteboard->offset;
  // Scales first, then offsets: with scale 2 and offset (10, 5) the point (30, 40) becomes (70,
  // 85).
  const auto to_view = [scale, offset](QPointF p) {
    return QPointF(p.x() * scale + offset.x(), p.y() * scale + offset.y());
  };
  if (copy.kind == AnnotationKind::Other) mapOtherItemPoints(copy, to_view);
  forEachPointOf(copy, [&to_view](QPointF& p) { p = to_view(p); });
  // A value that isn't set stays unset, so the saved item doesn't gain a field that the original
  // lacked.
  auto scaled = [scale](std::optional<double>& value) {
    if (value) *value *= scale;
  };
  auto scaled_list = [scale](std::optional<std::vector<double>>& values) {
    if (values) {
      for (double& v : *values) v *= scale;
    }
  };
  // Lengths take the scale but not the offset: at scale 2 a stroke of 3 becomes 6. A new body
  // field that holds a length has to be added here, or it would be saved at whiteboard size beside
  // scaled points.
  scaled(copy.common.strokeWidth);
  if (BoxBody* box = copy.box()) {
    scaled(box->width);
    scaled(box->height);
    scaled(box->fontSize);
  } else if (MosaicBody* mosaic = copy.mosaic()) {
    scaled(mosaic->brushDiameter);
  } else if (FrameBody* frame = copy.frame()) {
    scaled(frame->cornerRadius);
    scaled_list(frame->cornerRadii);
  } else if (LineBody* line = copy.line()) {
    scaled_list(line->cornerRadii);
  }
  return copy;
}

// Returns nothing if a picture can't be encoded, an image watermark has no usable bytes, or the
// result is over the size limit. The inputs are left unchanged, and the whiteboard mapping works
// on copies.
std::optional<QByteArray> serializeEditableState(const QList<AnnotationItem>& annotations,
                                                 const WatermarkSettingsState& watermark,
                                                 const EditableCapture& capture) {
  QVariantList items;
  for (const AnnotationItem& original : annotations) {
    QVariantMap item = encodeAnnotation(annotationForEditableSerialization(original, capture.whiteboard));
    const QVariant sticker = item.value(kStickerImage);
    // A property list holds bytes but no picture objects, so the picture is taken out of the map
    // and its encoded form goes under a key of its own.
    if (sticker.metaType().id() == QMetaType::QImage) {
      item.remove(kStickerImage);
      // A sticker read from a state still holds the bytes it was read from
      // (dropped once its picture changes), so it goes out as it came in.
      if (item.value(kStickerImageData).metaType().id() != QMetaType::QByteArray) {
        const QByteArray tiff = encodeImage(stickerPictureToStore(sticker.value<QImage>()), "tiff");
        if (tiff.isEmpty()) return std::nullopt;
        item.insert(kStickerImageData, tiff);
      }
    }
    items.append(item);
  }
  QVariantList watermarks;
  for (qsizetype i = 0; i < watermark.presets.size(); ++i) {
    const VexmoraWatermarkPreset& preset = watermark.presets[i];
    QVariantMap entry{{QStringLiteral("identifier"), preset.identifier.isNull() ? QString(QLatin1String("")) : preset.identifier},
                      {QStringLiteral("kind"), static_cast<qint64>(preset.kind)},
                      {QStringLiteral("positions"), static_cast<quint64>(preset.positions)},
                      {QStringLiteral("opacity"), preset.opacity},
                      {QStringLiteral("text"), preset.text.isNull() ? QString(QLatin1String("")) : preset.text},
                      {QStringLiteral("imagePath"), preset.imagePath.isNull() ? QString(QLatin1String("")) : preset.imagePath}};
    if (preset.kind == vex::annotation::kWatermarkKindImage) {
      // Bytes the preset already carries go out unchanged. Failing those, the loaded picture at
      // the same index is encoded, so watermarkPictures has to be keyed like the preset list; an
      // index without a picture gives a null image.
      QByteArray data = preset.editableImageData;
      if (data.isEmpty()) {
        const QImage image = capture.watermarkPictures.value(i);
        if (!image.isNull()) data = encodeImage(image, "png");
      }
      // The same bounds as in parseState: a preset that broke them would make the whole saved
      // state unreadable, so the save fails instead.
      if (data.isEmpty() || data.size() > kMaxEditableWatermarkImageBytes) return std::nullopt;
      entry.insert(QStringLiteral("imageData"), data);
    }
    watermarks.append(entry);
  }
  const QRectF selection = capture.selectedRect;
  const QPointF scroll = capture.longEditingScrollOffset;
  QVariantList anchors;
  for (const QPointF& anchor : capture.irregularAnchors) anchors.append(pointDictionary(anchor));
  const auto& path = capture.irregularPath;
  // The keys and value types here have to match what parseState reads. A missing path is written
  // as an empty list and not left out, because in mode 0 the reader insists on a list.
  const QVariantMap root{
      {QStringLiteral("schema"), qint64{4}},
      {QStringLiteral("selectionX"), selection.x()},
      {QStringLiteral("selectionY"), selection.y()},
      {QStringLiteral("longScrollX"), scroll.x()},
      {QStringLiteral("longScrollY"), scroll.y()},
      {QStringLiteral("annotations"), items},
      {QStringLiteral("irregularMode"), static_cast<qint64>(capture.irregularMode)},
      {QStringLiteral("irregularAnchors"), anchors},
      {QStringLiteral("irregularPath"), path ? serializedPathElements(*path) : QVariantList{}},
      {QStringLiteral("irregularClosed"), capture.irregularPathClosed},
      {QStringLiteral("fixedPolygonSides"), capture.fixedPolygonSides},
      {QStringLiteral("cornerRadii"), capture.cornerRadii},
      {QStringLiteral("watermarkEnabled"), watermark.enabled},
      {QStringLiteral("watermarkScale"), watermark.scale},
      {QStringLiteral("watermarkPresetIndex"), watermark.presetIndex},
      {QStringLiteral("watermarks"), watermarks},
  };
  QString error;
  const auto data = vex::platform::writeBinaryPropertyList(root, &error);
  // restoreEditableState refuses data above the same limit. When the size is the reason, the
  // logged message carries no error text.
  if (!data || data->size() > kMaxEditableStateBytes) {
    vex::platform::logLine(QStringLiteral("可编辑标注状态序列化失败: %1").arg(data ? QString() : error).toStdString());
    return std::nullopt;
  }
  return data;
}

namespace {

// Everything a state says, checked, before any of it is applied.
struct ParsedState {
  QList<AnnotationItem> items;  // decoded once, after every check
  quint64 nextIdentifier = 1;
  QPointF savedSelectionOrigin;
  QPointF longScroll;
  // Empty when the state names no mode of 0 or 1; the capture's current mode then stays in force.
  std::optional<qint64> irregularMode;
  QList<QPointF> anchors;
  // Kept as read and turned into a path at restore, when the mode and the shift are known.
  QVariant pathElements;
  bool irregularClosed = false;
  qint64 fixedPolygonSides = 0;
  QVariantList cornerRadii;
  bool watermarkEnabled = false;
  double watermarkScale = 0.1;
  QList<VexmoraWatermarkPreset> presets;
  qint64 presetIndex = 0;
};

bool isNumberOrAbsent(const QVariantMap& item, const QString& key) {
  return !item.contains(key) || isNumber(item.value(key));
}

// Runs in order: the shape of each item, then identifiers and caption links, then decoding, then
// the selection and watermark fields. Broken structure refuses the whole state, while a missing
// plain value mostly falls back to a default. currentIrregularMode decides whether the path has to
// be valid when the state names no mode itself.
std::optional<ParsedState> parseState(const QVariantMap& root, int currentIrregularMode) {
  // A missing schema counts as 0 and is refused along with unknown ones.
  const qint64 schema = integerValue(root.value(QStringLiteral("schema"))).value_or(0);
  if (schema < 2 || schema > 4) return std::nullopt;
  const QVariant annotations_value = root.value(QStringLiteral("annotations"));
  if (annotations_value.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  ParsedState state;
  QList<QVariantMap> items;
  for (const QVariant& entry : annotations_value.toList()) {
    if (entry.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    QVariantMap item = entry.toMap();
    const AnnotationKind k = annotationKindOf(item);
    if (schema >= 3) {
      // Absence passes here for both keys. An item without an annotationId is still refused
      // further down, where an identifier is required; one without an owner is simply not a
      // caption.
      if (!isNumberOrAbsent(item, kAnnotationId) || !isNumberOrAbsent(item, kCaptionOwnerId)) return std::nullopt;
      if (schema == 4 && !isNumberOrAbsent(item, QStringLiteral("captionManuallyPositioned"))) return std::nullopt;
    }
    // Older schemas never looked at this flag; one that is not a number is
    // dropped (not positioned by hand), or the next save would write a
    // schema-4 state that no longer reads.
    if (schema < 4 && !isNumberOrAbsent(item, QStringLiteral("captionManuallyPositioned"))) {
      item.remove(QStringLiteral("captionManuallyPositioned"));
    }
    if (k == AnnotationKind::Mosaic || k == AnnotationKind::SmartRemoval) {
      const auto pattern = integerValue(item.value(QStringLiteral("mosaicPattern")));
      const auto mask = integerValue(item.value(QStringLiteral("mosaicColorMask")));
      if (!pattern || !mask || !isNumber(item.value(QStringLiteral("mosaicSeed")))) return std::nullopt;
      // The mask has to fit in nine bits with at least one of them set.
      if (*pattern < 0 || *pattern > 5 || *mask < 1 || *mask > 511) return std::nullopt;
    }
    // The bytes stay beside the picture they gave, for writing back untouched.
    const QVariant sticker_data = item.value(kStickerImageData);
    if (sticker_data.metaType().id() == QMetaType::QByteArray) {
      const auto image = decodeEmbeddedImage(sticker_data.toByteArray());
      if (!image) return std::nullopt;
      // Put in before decodeAnnotation runs, so that the item is decoded with its picture. Bytes
      // that don't decode refuse the state rather than leave a sticker without one.
      item.insert(kStickerImage, *image);
    }
    items.append(item);
  }
  // Schema 2 items are numbered afresh in list order, so three items get 1, 2 and 3. Caption links
  // are dropped, as an owner number would no longer point at a known item.
  if (schema == 2) {
    quint64 next = 1;
    for (QVariantMap& item : items) {
      item.insert(kAnnotationId, next++);
      item.remove(kCaptionOwnerId);
    }
  } else {
    // Identifiers are all gathered before a link is looked at, so a caption may stand ahead of its
    // owner in the list.
    QSet<quint64> seen;
    QHash<quint64, AnnotationKind> kinds;
    for (const QVariantMap& item : items) {
      const auto id = unsignedValue(item.value(kAnnotationId));
      if (!id || *id == 0 || *id == kAllOnes || seen.contains(*id)) return std::nullopt;
      seen.insert(*id);
      kinds.insert(*id, annotationKindOf(item));
    }
    for (const QVariantMap& item : items) {
      if (!item.contains(kCaptionOwnerId)) continue;
      if (annotationKindOf(item) != AnnotationKind::Text) return std::nullopt;
      // An owner that can't be read becomes 0, which the loop above never admits as an identifier,
      // so the lookup below refuses it.
      const quint64 owner = unsignedValue(item.value(kCaptionOwnerId)).value_or(0);
      if (!kinds.contains(owner)) return std::nullopt;
      const AnnotationKind owner_kind = kinds.value(owner);
      // Captions are text and owners are arrows or badges, so an item can't own itself and links
      // can't form chains.
      if (owner_kind != AnnotationKind::Arrow && owner_kind != AnnotationKind::Badge) return std::nullopt;
    }
  }
  quint64 largest = 0;
  for (const QVariantMap& item : items) {
    AnnotationItem value = decodeAnnotation(item);
    largest = std::max(largest, identifierOf(value));
    state.items.append(std::move(value));
  }
  // Identifiers 3 and 8 give 9; a state without items gives 1.
  state.nextIdentifier = largest + 1;

  state.savedSelectionOrigin = {numberOr(root, QStringLiteral("selectionX"), 0), numberOr(root, QStringLiteral("selectionY"), 0)};
  state.longScroll = {numberOr(root, QStringLiteral("longScrollX"), 0), numberOr(root, QStringLiteral("longScrollY"), 0)};
  if (const auto mode = integerValue(root.value(QStringLiteral("irregularMode"))); mode && (*mode == 0 || *mode == 1)) {
    state.irregularMode = *mode;
  }
  const QVariant anchors = root.value(QStringLiteral("irregularAnchors"));
  // A missing list means no anchors, but a list with an entry that isn't a point map refuses the
  // state.
  if (anchors.metaType().id() == QMetaType::QVariantList) {
    for (const QVariant& anchor : anchors.toList()) {
      if (anchor.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
      state.anchors.append(pointFromDictionary(anchor));
    }
  }
  state.irregularClosed = boolValue(root.value(QStringLiteral("irregularClosed"))).value_or(false);
  state.fixedPolygonSides = integerValue(root.value(QStringLiteral("fixedPolygonSides"))).value_or(0);
  const QVariant radii = root.value(QStringLiteral("cornerRadii"));
  if (radii.metaType().id() == QMetaType::QVariantList) state.cornerRadii = radii.toList();
  // The selection path matters only in freehand mode, or in pen mode without anchors to rebuild from.
  const int mode_after = static_cast<int>(state.irregularMode.value_or(currentIrregularMode));
  state.pathElements = root.value(QStringLiteral("irregularPath"));
  // The path is parsed once here just to test it, so that restoring doesn't meet a bad one after
  // the model has changed. An empty list is accepted and means that there is no path.
  if (mode_after == 0) {
    if (state.pathElements.metaType().id() != QMetaType::QVariantList) return std::nullopt;
    if (!state.pathElements.toList().isEmpty() && !pathFromSerializedElements(state.pathElements)) return std::nullopt;
  }
  state.watermarkEnabled = boolValue(root.value(QStringLiteral("watermarkEnabled"))).value_or(false);
  // A missing or smaller scale is raised to 0.1, so a restored watermark can't shrink to nothing
  // or turn negative.
  state.watermarkScale = std::max(numberOr(root, QStringLiteral("watermarkScale"), 0), 0.1);
  const QVariant watermarks = root.value(QStringLiteral("watermarks"));
  if (watermarks.metaType().id() == QMetaType::QVariantList) {
    for (const QVariant& entry : watermarks.toList()) {
      if (entry.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
      const QVariantMap map = entry.toMap();
      VexmoraWatermarkPreset preset;
      preset.identifier = stringValue(map.value(QStringLiteral("identifier"))).value_or(QString(QLatin1String("")));
      preset.kind = integerValue(map.value(QStringLiteral("kind"))).value_or(0);
      preset.positions = unsignedValue(map.value(QStringLiteral("positions"))).value_or(0);
      preset.opacity = numberOr(map, QStringLiteral("opacity"), 0);
      preset.text = stringValue(map.value(QStringLiteral("text"))).value_or(QString(QLatin1String("")));
      preset.imagePath = stringValue(map.value(QStringLiteral("imagePath"))).value_or(QString());
      const QVariant data = map.value(QStringLiteral("imageData"));
      if (data.metaType().id() == QMetaType::QByteArray) preset.editableImageData = data.toByteArray();
      // An image preset has to bring its own bytes; imagePath alone is not enough to accept it.
      if (preset.kind == vex::annotation::kWatermarkKindImage &&
          (preset.editableImageData.isEmpty() || preset.editableImageData.size() > kMaxEditableWatermarkImageBytes)) {
        return std::nullopt;
      }
      state.presets.append(preset);
    }
  }
  const qint64 index = integerValue(root.value(QStringLiteral("watermarkPresetIndex"))).value_or(0);
  // Index 5 with two presets becomes 1. The empty case is handled first, because size minus one
  // would give -1.
  state.presetIndex = (state.presets.isEmpty() || index < 0) ? 0 : std::min<qint64>(index, state.presets.size() - 1);
  return state;
}

}  // namespace

// A lighter read than parseState: it looks at neither the schema, the identifiers nor the rest of
// the state, and gives the items in the coordinates they were saved in. An empty list of items is
// a valid answer, distinct from data that can't be read.
std::optional<QList<AnnotationItem>> annotationsInEditableState(const QByteArray& data) {
  const auto root = vex::platform::readPropertyList(data);
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  const QVariant list = root->toMap().value(QStringLiteral("annotations"));
  if (list.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  QList<AnnotationItem> items;
  for (const QVariant& entry : list.toList()) {
    if (entry.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    items.append(decodeAnnotation(entry.toMap()));
  }
  return items;
}

// Every return of false comes before the first change to the model or the watermark, so a refused
// state leaves both as they were. toApply is written at the very end, for a state that was applied
// in full.
bool restoreEditableState(const QByteArray& data, AnnotationModel& model, WatermarkSettingsState& watermark,
                          const EditableCapture& capture, std::optional<RestoredCapture>& toApply) {
  // No data counts as a capture without annotations: it succeeds, but leaves the watermark and
  // toApply untouched.
  if (data.isEmpty()) {
    model.annotations.clear();
    model.clearAnnotationHistory();
    return true;
  }
  if (data.size() > kMaxEditableStateBytes) return false;
  const auto root = vex::platform::readPropertyList(data);
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return false;
  const auto parsed = parseState(root->toMap(), capture.irregularMode);
  if (!parsed) return false;
  const ParsedState& state = *parsed;

  model.annotations = state.items;
  model.clearAnnotationHistory();
  // The numbering starts over from the restored items; the count the model had reached before
  // plays no part.
  model.nextAnnotationID = 1;
  model.nextAnnotationID = std::max<quint64>(model.nextAnnotationID, state.nextIdentifier);
  const QRectF selection = capture.selectedRect;
  // How far the selection has moved since the save. Saved at (100, 50) and now at (130, 40) gives
  // (30, -10), and an anchor stored at (110, 60) lands on (140, 50).
  const QPointF d = selection.topLeft() - state.savedSelectionOrigin;
  model.offsetAnnotationsByDelta(d);

  const QSizeF document = capture.longEditingDocumentSize;
  auto limit = [](double value, double documentExtent, double selectionExtent) {
    // Keeps the view inside the document: with a document of 1000 and a selection of 400, a saved
    // offset of 800 becomes 600. A selection larger than the document gives 0, as does an offset
    // or extent that isn't positive.
    if (value > 0 && documentExtent > 0 && selectionExtent > 0) return std::min(value, std::max(documentExtent - selectionExtent, 0.0));
    return 0.0;
  };
  RestoredCapture out;
  out.longEditingScrollOffset = {limit(state.longScroll.x(), document.width(), selection.width()),
                                 limit(state.longScroll.y(), document.height(), selection.height())};
  if (state.irregularMode) out.irregularMode = static_cast<int>(*state.irregularMode);
  for (const QPointF& anchor : state.anchors) out.irregularAnchors.append(anchor + d);
  out.irregularPathClosed = state.irregularClosed;
  out.fixedPolygonSides = state.fixedPolygonSides;
  out.cornerRadii = state.cornerRadii;
  const int mode_after = out.irregularMode.value_or(capture.irregularMode);
  if (mode_after == 1) {
    // In mode 1 the anchors define the shape and the stored path is not used. Without anchors the
    // path action keeps its default.
    if (!out.irregularAnchors.isEmpty()) out.path = RestoredCapture::Path::RebuiltFromAnchors;
  } else if (mode_after == 0) {
    std::optional<VectorPath> path;
    if (!state.pathElements.toList().isEmpty()) path = pathFromSerializedElements(state.pathElements);
    // The path's y runs opposite to the anchors', hence the changed sign: a shift of (30, -10)
    // translates it by (30, 10). When both parts are under 0.0001 the stored coordinates are kept
    // exactly.
    if (path && (std::abs(d.x()) >= 0.0001 || std::abs(d.y()) >= 0.0001)) path->translate(d.x(), -d.y());
    // Set even when no path was stored, so that in mode 0 an empty path also replaces the one the
    // capture has.
    out.path = RestoredCapture::Path::Replaced;
    out.irregularPath = std::move(path);
  }
  watermark.enabled = state.watermarkEnabled;
  watermark.scale = state.watermarkScale;
  watermark.presets = state.presets;
  watermark.presetIndex = state.presetIndex;
  // Cleared once more after the shift, so that the history starts empty at the items in their
  // final place.
  model.clearAnnotationHistory();
  toApply = std::move(out);
  return true;
}

}  // namespace vex::annotation
