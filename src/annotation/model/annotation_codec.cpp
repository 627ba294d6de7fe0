/*
 * Translates annotation items between loosely typed QVariantMap dictionaries and typed
 * AnnotationValue objects. One table pairs tool names with kinds, and one field list per body type
 * pairs each key with a member; reading and writing both walk these lists, so the two directions
 * stay in step. Decoding keeps the whole dictionary in the value's source. Encoding decodes that
 * source again as a baseline and writes just the differences, so source must stay the dictionary
 * the value is based on. Items of an unknown kind have their points changed directly in source.
 */
#include "annotation/model/annotation_codec.h"

#include <cmath>
#include <tuple>

#include "annotation/model/annotation_item.h"

namespace vex::annotation {

namespace {

// The stored keys, named here and nowhere else in the annotation code.
const QString kKeyTool = QStringLiteral("tool");
// These strings are the stored format: respelling one makes that field read as absent in items
// already stored, while their old entry is carried along unread.
const QString kKeyAnnotationId = QStringLiteral("annotationId");
const QString kKeyColor = QStringLiteral("color");
const QString kKeyOpacity = QStringLiteral("opacity");
const QString kKeyStrokeWidth = QStringLiteral("strokeWidth");
const QString kKeyRotationRadians = QStringLiteral("rotationRadians");
const QString kKeyCaptionOwnerId = QStringLiteral("captionOwnerId");
const QString kKeyStart = QStringLiteral("start");
const QString kKeyEnd = QStringLiteral("end");
const QString kKeyCurveAnchor = QStringLiteral("curveAnchor");
const QString kKeyArrowStyle = QStringLiteral("arrowStyle");
const QString kKeyPoints = QStringLiteral("points");
const QString kKeyCornerRadii = QStringLiteral("cornerRadii");
const QString kKeyLineStyle = QStringLiteral("lineStyle");
const QString kKeySegments = QStringLiteral("segments");
const QString kKeyFrameStyle = QStringLiteral("frameStyle");
const QString kKeyCornerRadius = QStringLiteral("cornerRadius");
const QString kKeyMode = QStringLiteral("mode");
const QString kKeyMosaicPattern = QStringLiteral("mosaicPattern");
const QString kKeyMosaicColorMask = QStringLiteral("mosaicColorMask");
const QString kKeyMosaicSeed = QStringLiteral("mosaicSeed");
const QString kKeyBrushDiameter = QStringLiteral("brushDiameter");
const QString kKeyCenter = QStringLiteral("center");
const QString kKeyWidth = QStringLiteral("width");
const QString kKeyHeight = QStringLiteral("height");
const QString kKeyFontSize = QStringLiteral("fontSize");
const QString kKeyText = QStringLiteral("text");
const QString kKeyFontFamily = QStringLiteral("fontFamily");
const QString kKeyBold = QStringLiteral("bold");
const QString kKeyItalic = QStringLiteral("italic");
const QString kKeyCaptionManuallyPositioned = QStringLiteral("captionManuallyPositioned");
const QString kKeyBadgeShape = QStringLiteral("badgeShape");
const QString kKeyStickerImage = QStringLiteral("stickerImage");
// The stored bytes a sticker's picture was read from (the editable state writes them back untouched).
const QString kKeyStickerImageData = QStringLiteral("stickerImageData");

// Values stored under the tool key; they are matched exactly, including case.
const QString kArrowName = QStringLiteral("arrow");
const QString kLineName = QStringLiteral("line");
const QString kBrushName = QStringLiteral("brush");
const QString kFrameName = QStringLiteral("frame");
const QString kEllipseName = QStringLiteral("ellipse");
const QString kSpotlightRectName = QStringLiteral("spotlightRect");
const QString kSpotlightEllipseName = QStringLiteral("spotlightEllipse");
const QString kMosaicName = QStringLiteral("mosaic");
const QString kSmartRemovalName = QStringLiteral("smartRemoval");
const QString kTextName = QStringLiteral("text");
const QString kBadgeName = QStringLiteral("badge");
const QString kStickerName = QStringLiteral("sticker");

// Refers to the name constants above instead of copying them, so those must live as long as the
// table.
struct KindName {
  AnnotationKind kind;
  const QString& name;
};
// Searched in both directions, so each kind and each name should appear once; with a duplicate the
// first entry would win. A kind without an entry would be read as Other and have an empty name.
const KindName kKindNames[] = {
    {AnnotationKind::Arrow, kArrowName},
    {AnnotationKind::Line, kLineName},
    {AnnotationKind::Brush, kBrushName},
    {AnnotationKind::Frame, kFrameName},
    {AnnotationKind::Ellipse, kEllipseName},
    {AnnotationKind::SpotlightRect, kSpotlightRectName},
    {AnnotationKind::SpotlightEllipse, kSpotlightEllipseName},
    {AnnotationKind::Mosaic, kMosaicName},
    {AnnotationKind::SmartRemoval, kSmartRemovalName},
    {AnnotationKind::Text, kTextName},
    {AnnotationKind::Badge, kBadgeName},
    {AnnotationKind::Sticker, kStickerName},
};

// --- one field: its key and where it lives ---
template <typename Owner, typename T>
struct Field {
  // The key is held by value, while the member pointer says which optional of an Owner it fills.
  // One Field therefore serves both reading and writing.
  QString key;
  std::optional<T> Owner::*member;
};
// Lets the compiler work out Owner and T from the member pointer, so the lists below need not
// spell them out.
template <typename Owner, typename T>
Field<Owner, T> field(const QString& key, std::optional<T> Owner::*member) {
  return {key, member};
}

// Fields shared by all kinds, read and written apart from the body. A new member has to be listed
// here, or in its body's list, to be stored at all: an unlisted one is neither read nor compared.
// The tuple is built on the first call and then reused.
const auto& commonFields() {
  static const auto fields = std::make_tuple(
      field(kKeyAnnotationId, &AnnotationCommon::annotationId), field(kKeyColor, &AnnotationCommon::color),
      field(kKeyOpacity, &AnnotationCommon::opacity), field(kKeyStrokeWidth, &AnnotationCommon::strokeWidth),
      field(kKeyRotationRadians, &AnnotationCommon::rotationRadians),
      field(kKeyCaptionOwnerId, &AnnotationCommon::captionOwnerId));
  return fields;
}
// The pointer parameter only selects the overload by body type and is never dereferenced. Each
// body type held in the variant, apart from std::monostate, needs such an overload for the visits
// below to compile.
const auto& fieldsOf(const ArrowBody*) {
  static const auto fields =
      std::make_tuple(field(kKeyStart, &ArrowBody::start), field(kKeyEnd, &ArrowBody::end),
                      field(kKeyCurveAnchor, &ArrowBody::curveAnchor), field(kKeyArrowStyle, &ArrowBody::arrowStyle));
  return fields;
}
const auto& fieldsOf(const LineBody*) {
  static const auto fields = std::make_tuple(field(kKeyPoints, &LineBody::points),
                                             field(kKeyCornerRadii, &LineBody::cornerRadii),
                                             field(kKeyLineStyle, &LineBody::lineStyle));
  return fields;
}
const auto& fieldsOf(const BrushBody*) {
  static const auto fields =
      std::make_tuple(field(kKeyPoints, &BrushBody::points), field(kKeySegments, &BrushBody::segments));
  return fields;
}
const auto& fieldsOf(const FrameBody*) {
  static const auto fields = std::make_tuple(
      field(kKeyStart, &FrameBody::start), field(kKeyEnd, &FrameBody::end), field(kKeyFrameStyle, &FrameBody::frameStyle),
      field(kKeyCornerRadius, &FrameBody::cornerRadius), field(kKeyCornerRadii, &FrameBody::cornerRadii));
  return fields;
}
const auto& fieldsOf(const MosaicBody*) {
  static const auto fields = std::make_tuple(
      field(kKeyMode, &MosaicBody::mode), field(kKeyPoints, &MosaicBody::points), field(kKeyStart, &MosaicBody::start),
      field(kKeyEnd, &MosaicBody::end), field(kKeyMosaicPattern, &MosaicBody::mosaicPattern),
      field(kKeyMosaicColorMask, &MosaicBody::mosaicColorMask), field(kKeyMosaicSeed, &MosaicBody::mosaicSeed),
      field(kKeyBrushDiameter, &MosaicBody::brushDiameter));
  return fields;
}
// One body type carries the text, badge and sticker fields together; those a dictionary lacks stay
// empty. The sticker's raw bytes are not listed, so they travel only in source and are handled by
// encodeAnnotation.
const auto& fieldsOf(const BoxBody*) {
  static const auto fields = std::make_tuple(
      field(kKeyCenter, &BoxBody::center), field(kKeyWidth, &BoxBody::width), field(kKeyHeight, &BoxBody::height),
      field(kKeyFontSize, &BoxBody::fontSize), field(kKeyText, &BoxBody::text), field(kKeyFontFamily, &BoxBody::fontFamily),
      field(kKeyBold, &BoxBody::bold), field(kKeyItalic, &BoxBody::italic),
      field(kKeyCaptionManuallyPositioned, &BoxBody::captionManuallyPositioned),
      field(kKeyBadgeShape, &BoxBody::badgeShape), field(kKeyStickerImage, &BoxBody::stickerImage));
  return fields;
}

// --- reading one value (wrong type reads as absent) ---
void readInto(const QVariant& v, std::optional<double>& out) { out = numberValue(v); }
void readInto(const QVariant& v, std::optional<qint64>& out) { out = integerValue(v); }
void readInto(const QVariant& v, std::optional<quint64>& out) { out = unsignedValue(v); }
void readInto(const QVariant& v, std::optional<uint32_t>& out) {
  // Only the low 32 bits of a larger stored number are kept, so 0x100000001 reads as 1. The stored
  // number itself is replaced only if the field changes.
  const auto value = unsignedValue(v);
  out = value ? std::optional<uint32_t>(static_cast<uint32_t>(*value)) : std::nullopt;
}
void readInto(const QVariant& v, std::optional<bool>& out) { out = boolValue(v); }
void readInto(const QVariant& v, std::optional<QString>& out) { out = stringValue(v); }
void readInto(const QVariant& v, std::optional<QPointF>& out) { out = pointValue(v); }
void readInto(const QVariant& v, std::optional<PointList>& out) { out = pointListValue(v); }
void readInto(const QVariant& v, std::optional<std::vector<double>>& out) {
  // An absent key arrives as an invalid QVariant, fails this type test and leaves the field empty.
  // An empty list passes and gives an empty vector, which is a different state.
  if (v.metaType().id() != QMetaType::QVariantList) return out.reset();
  const QVariantList list = v.toList();
  std::vector<double> numbers;
  numbers.reserve(list.size());
  // An entry that is not a number becomes 0 instead of being skipped, so later entries keep their
  // index.
  for (const QVariant& entry : list) numbers.push_back(numberValue(entry).value_or(0.0));
  out = std::move(numbers);
}
void readInto(const QVariant& v, std::optional<std::vector<PointList>>& out) {
  if (v.metaType().id() != QMetaType::QVariantList) return out.reset();
  std::vector<PointList> segments;
  // An unreadable segment becomes an empty one, which keeps the number and order of segments.
  for (const QVariant& entry : v.toList()) segments.push_back(pointListValue(entry).value_or(PointList{}));
  out = std::move(segments);
}
void readInto(const QVariant& v, std::optional<QImage>& out) {
  // Only a variant that already holds a QImage counts; the type test prevents QVariant from
  // converting some other image type.
  out = v.metaType().id() == QMetaType::QImage ? std::optional<QImage>(v.value<QImage>()) : std::nullopt;
}

// --- writing one value, in the types the editor stores ---
QVariant toVariant(double v) { return v; }
QVariant toVariant(qint64 v) { return QVariant::fromValue(v); }
QVariant toVariant(quint64 v) { return QVariant::fromValue(v); }
// Widened to quint64, which holds every uint32_t value without loss.
QVariant toVariant(uint32_t v) { return QVariant::fromValue(static_cast<quint64>(v)); }
QVariant toVariant(bool v) { return v; }
QVariant toVariant(const QString& v) { return v; }
QVariant toVariant(QPointF v) { return pointDictionary(v); }
QVariant toVariant(const PointList& v) { return pointList(v); }
QVariant toVariant(const std::vector<double>& v) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(v.size()));
  for (double d : v) list.append(d);
  return list;
}
QVariant toVariant(const std::vector<PointList>& v) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(v.size()));
  for (const PointList& segment : v) list.append(QVariant(pointList(segment)));  // appending a list would splice it
  return list;
}
QVariant toVariant(const QImage& v) { return QVariant::fromValue(v); }

// --- exact sameness: a point moved by any amount is a change (QPointF's == is fuzzy) ---
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
// NaN counts as equal to NaN, since a plain == would report an untouched NaN as changed and
// rewrite it on each encode.
bool same(QPointF a, QPointF b) { return same(a.x(), b.x()) && same(a.y(), b.y()); }
// Fallback for types without an overload of their own. The overloads for double and QPointF are
// preferred over it, and so are the more specialised templates below.
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}
// Compares elements through same rather than the vector's own ==, so doubles inside follow the NaN
// rule too. Order matters, and the size test keeps the index valid in both.
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}
template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
  // Present against absent is a change even if the present value is a default, so setting opacity
  // to 0 where there was none gets written.
  if (a.has_value() != b.has_value()) return false;
  return !a || same(*a, *b);
}

template <typename Owner, typename Fields>
void readFields(const QVariantMap& map, Owner& owner, const Fields& fields) {
  // Expands to one readInto call per listed field, with the overload chosen by the member's type.
  // Every listed member is overwritten, so an earlier value does not survive a missing key.
  std::apply([&](const auto&... f) { (readInto(map.value(f.key), owner.*(f.member)), ...); }, fields);
}

template <typename T>
void writeField(QVariantMap& map, const QString& key, const std::optional<T>& now, const std::optional<T>& before) {
  // Returning early is what preserves entries that could not be read: both sides are then empty
  // and the entry stays. Otherwise, going from 0.5 to 0.8 replaces the entry, and going from 0.5
  // to empty removes the key.
  if (same(now, before)) return;
  if (now) {
    map.insert(key, toVariant(*now));
  } else {
    map.remove(key);
  }
}

template <typename Owner, typename Fields>
void writeChangedFields(QVariantMap& map, const Owner& now, const Owner& before, const Fields& fields) {
  // Both objects must be of the same Owner type, as one member pointer is applied to each.
  std::apply([&](const auto&... f) { (writeField(map, f.key, now.*(f.member), before.*(f.member)), ...); }, fields);
}

}  // namespace

// An unlisted name is not an error. It gives Other, so items with unfamiliar tools can still be
// decoded and carried along.
AnnotationKind annotationKindFromName(const QString& name) {
  for (const KindName& entry : kKindNames) {
    if (entry.name == name) return entry.kind;
  }
  return AnnotationKind::Other;
}

QString annotationKindName(AnnotationKind kind) {
  for (const KindName& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return {};
}

AnnotationKind annotationKindOf(const QVariantMap& item) {
  // A tool entry that is missing or not a string matches no table entry, so the item counts as
  // Other.
  return annotationKindFromName(stringValue(item.value(kKeyTool)).value_or(QString()));
}

// Fills whichever body `body` holds from the dictionary.
void readBody(const QVariantMap& item, AnnotationBody& body) {
  // The alternative already held decides which keys are read, so the caller must first put in an
  // empty body of the wanted type. std::monostate has no fields and is left as it is.
  std::visit(
      [&](auto& typed) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(typed)>, std::monostate>) {
          readFields(item, typed, fieldsOf(&typed));
        }
      },
      body);
}

AnnotationValue decodeAnnotation(const QVariantMap& item) {
  AnnotationValue value;
  // The full dictionary is kept, including keys that no field list knows, so that encodeAnnotation
  // can start from it.
  value.source = item;
  value.kind = annotationKindOf(item);
  readFields(item, value.common, commonFields());
  // The empty body has to be in place before readBody, which fills the type it finds and does not
  // choose one.
  value.body = emptyBodyFor(value.kind);
  readBody(item, value.body);
  return value;
}

AnnotationValue decodeAnnotationAs(const QVariantMap& item, AnnotationKind bodyKind) {
  AnnotationValue value = decodeAnnotation(item);
  AnnotationBody body = emptyBodyFor(bodyKind);
  // Compares body types rather than kinds, so kinds that share a body type are not read twice. The
  // value's kind remains the item's own even when the body is replaced.
  if (body.index() != value.body.index()) {
    readBody(item, body);
    value.body = std::move(body);
  }
  return value;
}

QVariantMap encodeAnnotation(const AnnotationValue& value) {
  QVariantMap map = value.source;
  // The baseline comes from source each time, so no separate record of changes is needed. An edit
  // that is later undone compares as equal and leaves its entry alone.
  AnnotationValue before = decodeAnnotation(value.source);
  // A body of another family than the kind's (a changed kind, a helper's
  // reading of a dictionary without one) is compared with what the source
  // holds for that family.
  if (before.body.index() != value.body.index()) {
    // The copy is made only to select the same variant alternative. The next line empties it, so
    // no current value can pass for a stored one before the source is read.
    before.body = value.body;
    std::visit([](auto& typed) { typed = std::decay_t<decltype(typed)>{}; }, before.body);
    readBody(value.source, before.body);
  }
  // Other has no name to store, so the existing tool entry stays, which preserves the name of an
  // unknown tool.
  if (value.kind != before.kind && value.kind != AnnotationKind::Other) {
    map.insert(kKeyTool, annotationKindName(value.kind));
  }
  writeChangedFields(map, value.common, before.common, commonFields());
  std::visit(
      [&](const auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (!std::is_same_v<Body, std::monostate>) {
          // The body types were matched above, so std::get finds the same alternative here and
          // does not throw.
          writeChangedFields(map, body, std::get<Body>(before.body), fieldsOf(&body));
        }
        if constexpr (std::is_same_v<Body, BoxBody>) {
          // Bytes of another picture than the one now held would bring the old one back.
          if (!same(body.stickerImage, std::get<Body>(before.body).stickerImage)) map.remove(kKeyStickerImageData);
        }
      },
      value.body);
  return map;
}

AnnotationValue withBodyFamily(const AnnotationValue& item, AnnotationKind bodyKind) {
  // Returning early skips an encode and decode when the body type already fits.
  if (emptyBodyFor(bodyKind).index() == item.body.index()) return item;
  // Encoding first carries unsaved edits into the dictionary that the new body is read from, and
  // that dictionary becomes the result's source. Decoding the old source directly would lose those
  // edits.
  return decodeAnnotationAs(encodeAnnotation(item), bodyKind);
}

void mapOtherItemPoints(AnnotationValue& item, const std::function<QPointF(QPointF)>& to) {
  // Works on source because an unknown kind has no typed points. It does not suit a kind with
  // typed points: its body would keep the old positions, and encodeAnnotation would see them as
  // changes and write them back over the moved ones.
  QVariantMap& map = item.source;
  auto moved_list = [&to](const QVariant& value) {
    QVariantList moved;
    for (const QVariant& p : value.toList()) moved.append(pointDictionary(to(pointFromDictionary(p))));
    return moved;
  };
  // The contains test keeps keys the item lacks from being created with a made-up point.
  for (const QString& key : {kKeyStart, kKeyEnd, kKeyCurveAnchor, kKeyCenter}) {
    if (map.contains(key)) map.insert(key, pointDictionary(to(pointFromDictionary(map.value(key)))));
  }
  if (map.contains(kKeyPoints)) map.insert(kKeyPoints, moved_list(map.value(kKeyPoints)));
  if (map.contains(kKeySegments)) {
    QVariantList segments;
    // Each moved list is wrapped in a QVariant so that it stays one nested entry; appended as a
    // plain list, its points would be merged into the outer list.
    for (const QVariant& segment : map.value(kKeySegments).toList()) segments.append(QVariant(moved_list(segment)));
    map.insert(kKeySegments, segments);
  }
}

BoxBody& textBoxOf(AnnotationValue& item) {
  // When the body is of another type, the item itself is replaced, so pointers or references into
  // its old body must not be used afterwards. The returned reference points into the item and
  // lasts only while the item keeps this body.
  if (!item.box()) item = withBodyFamily(item, AnnotationKind::Text);
  return *item.box();
}

QList<AnnotationValue> decodeAnnotations(const QList<QVariantMap>& items) {
  QList<AnnotationValue> values;
  values.reserve(static_cast<size_t>(items.size()));
  // Each dictionary gives one value in the same order, unknown kinds included, so positions in
  // both lists correspond.
  for (const QVariantMap& item : items) values.push_back(decodeAnnotation(item));
  return values;
}

}  // namespace vex::annotation
