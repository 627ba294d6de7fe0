// The item codec: every kind read into its typed value and written back; an
// untouched item goes out exactly as it came in, a changed field changes only
// its own key, absent keys stay absent and keys of an unexpected type are kept.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "annotation/stored_item.h"
#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"

namespace codec_test {

using namespace vex::annotation;

namespace {

// Stores the number as an unsigned 64-bit variant. A plain literal such as 4 would be stored as
// int, which storedEqual treats as a different value.
QVariant u64(quint64 v) { return QVariant::fromValue(v); }

QImage stickerImage() {
  QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(250, 200, 20, 200));
  return image;
}

// Equal values of equal stored types: 3 and 3.0 differ, as they do in a file.
bool storedEqual(const QVariant& a, const QVariant& b) {
  // The type check has to come first: QVariant's own comparison converts between number types and
  // would call 3 and 3.0 equal.
  if (a.metaType() != b.metaType()) return false;
  // Maps are walked by hand so that the type check also reaches nested values, such as the x and y
  // of a point. Comparing them whole would fall back on the converting comparison.
  if (a.metaType().id() == QMetaType::QVariantMap) {
    const QVariantMap ma = a.toMap(), mb = b.toMap();
    // QMap keeps its keys sorted, so the two key lists match whatever the order of insertion.
    // After this check each key of one map is known to exist in the other.
    if (ma.keys() != mb.keys()) return false;
    for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
      if (!storedEqual(it.value(), mb.value(it.key()))) return false;
    }
    return true;
  }
  if (a.metaType().id() == QMetaType::QVariantList) {
    const QVariantList la = a.toList(), lb = b.toList();
    if (la.size() != lb.size()) return false;
    // The sizes are equal here, so one index serves both lists. Order counts, and so does the type
    // of each element.
    for (qsizetype i = 0; i < la.size(); ++i) {
      if (!storedEqual(la[i], lb[i])) return false;
    }
    return true;
  }
  return a == b;
}

// The keys whose stored value differs between two items.
QStringList changedKeys(const QVariantMap& a, const QVariantMap& b) {
  QStringList keys;
  // Taking the keys of both sides lets a removed key and an added key both show up. A key present
  // in both would be listed twice without removeDuplicates.
  QStringList all = a.keys() + b.keys();
  all.removeDuplicates();
  all.sort();
  for (const QString& key : all) {
    // Presence is compared apart from the value, because value() gives an invalid variant for a
    // missing key, which would look the same as a key that holds an invalid variant.
    if (a.contains(key) != b.contains(key) || !storedEqual(a.value(key), b.value(key))) keys << key;
  }
  return keys;
}

// Items as the editor and older builds store them, with integers where they
// were integers.
const QVariantMap kArrow{{"tool", "arrow"},        {"annotationId", u64(4)},
                         {"start", pointDictionary({10, 20})}, {"end", pointDictionary({110, 70})},
                         {"curveAnchor", pointDictionary({60, 60})}, {"strokeWidth", 4.0},
                         {"arrowStyle", 3},        {"opacity", 0.8},
                         {"color", u64(0xFF00FF00u)}};
// The radii mix doubles with the integer 12. An untouched line has to give back that integer as an
// integer, not as 12.0.
const QVariantMap kLine{{"tool", "line"}, {"points", pointList({{0, 0}, {40, 10}, {80, 0}})},
                        {"cornerRadii", QVariantList{0.0, 12, 0.0}}, {"strokeWidth", 2.0}, {"lineStyle", 2}};
const QVariantMap kBrush{{"tool", "brush"}, {"points", pointList({{1, 1}, {5, 6}, {9, 2}})}, {"strokeWidth", 6.0}};
// Has "segments" and no "points", the form a brush takes in the "brush erased" edit below. It
// still has to decode as a Brush.
const QVariantMap kErasedBrush{{"tool", "brush"},
                               {"segments", QVariantList{pointList({{1, 1}, {3, 3}}), pointList({{7, 7}, {9, 9}})}}};
// Carries both a single cornerRadius and a list of four. The third entry, 2.0, differs from the
// others, so a mix-up of corners would show when the two radius readers are compared.
const QVariantMap kFrame{{"tool", "frame"},           {"start", pointDictionary({5, 5})}, {"end", pointDictionary({60, 40})},
                         {"strokeWidth", 3.0},        {"frameStyle", 1},                   {"cornerRadius", 8.0},
                         {"cornerRadii", QVariantList{8.0, 8.0, 2.0, 8.0}}, {"rotationRadians", 0.25}};
// Has no rotationRadians, so the edit that rotates it has to add a key instead of replacing one.
const QVariantMap kEllipse{{"tool", "ellipse"}, {"start", pointDictionary({0, 0})}, {"end", pointDictionary({30, 20})},
                           {"frameStyle", 0}};
// The stroke width is a stored zero. It must go out again as a key with 0.0 and not be dropped as
// if it had been absent.
const QVariantMap kSpotlightRect{{"tool", "spotlightRect"}, {"start", pointDictionary({0, 0})},
                                 {"end", pointDictionary({30, 20})}, {"opacity", 0.6}, {"strokeWidth", 0.0}};
const QVariantMap kSpotlightEllipse{{"tool", "spotlightEllipse"}, {"start", pointDictionary({2, 2})},
                                    {"end", pointDictionary({30, 20})}, {"cornerRadius", 4.0}};
// The two points repeat start and end. Both forms are stored, and the round trip expects both
// back.
const QVariantMap kMosaic{{"tool", "mosaic"},      {"mode", "rect"},           {"points", pointList({{0, 0}, {50, 40}})},
                          {"start", pointDictionary({0, 0})}, {"end", pointDictionary({50, 40})},
                          {"mosaicPattern", 2},    {"mosaicColorMask", u64(511)}, {"mosaicSeed", u64(9)},
                          {"brushDiameter", 28.0}};
const QVariantMap kSmartRemoval{{"tool", "smartRemoval"}, {"mode", "smear"}, {"points", pointList({{3, 3}, {9, 4}})},
                                {"brushDiameter", 20.0}};
// captionOwnerId 4 is the annotationId of kArrow, though the codec gets one item at a time and so
// has no owner to look up. The text mixes Chinese and Latin letters to cover text beyond ASCII.
const QVariantMap kText{{"tool", "text"},         {"annotationId", u64(5)},       {"text", "标注 note"},
                        {"center", pointDictionary({70, 80})}, {"width", 120.0},  {"height", 40.0},
                        {"rotationRadians", 0.0}, {"fontSize", 18.0},             {"fontFamily", ""},
                        {"bold", true},           {"italic", false},              {"captionOwnerId", u64(4)},
                        {"captionManuallyPositioned", true}};
const QVariantMap kBadge{{"tool", "badge"},    {"annotationId", u64(6)}, {"center", pointDictionary({20, 20})},
                         {"width", 37.2},      {"height", 30.0},         {"rotationRadians", 0.0},
                         {"fontSize", 15.0},   {"badgeShape", 3},        {"color", u64(0xFF2050FFu)}};
const QVariantMap kSticker{{"tool", "sticker"},    {"stickerImage", stickerImage()}, {"center", pointDictionary({9, 9})},
                           {"width", 24.0},        {"height", 16.0},                 {"rotationRadians", 0.5},
                           {"fontSize", 1.0},      {"opacity", 0.7}};
// A sticker as the editable state reads it: the picture beside the bytes it was read from.
const QVariantMap kReadSticker = [] {
  // Copies kSticker, which therefore has to be defined above: constants of one file that are built
  // at start-up are built in the order of their definition.
  QVariantMap item = kSticker;
  item.insert("stickerImageData", QByteArray("the stored picture"));
  return item;
}();
// A newer build's kind, and a damaged "tool": carried, never interpreted.
const QVariantMap kUnknownKind{{"tool", "hologram"}, {"start", pointDictionary({1, 2})}, {"glow", 3}};
// The number 12 in "tool" must lead to kind Other, not to an error. The strokeWidth beside it is
// still compared with the dictionary reader, so common fields are read for this kind too.
const QVariantMap kToolNotAString{{"tool", 12}, {"strokeWidth", 2.0}};
// Keys of an unexpected type, and keys this build does not know.
const QVariantMap kDamagedFrame{{"tool", "frame"},  {"start", "not a point"},   {"end", pointDictionary({40, 30})},
                                {"strokeWidth", "wide"}, {"color", "red"},     {"cornerRadii", QVariantList{1, "x", 3, 4}},
                                {"futureKey", QVariantMap{{"a", 1}}}};

// One row of the table below: a label for failure messages, a reference to a fixture, which is not
// copied, and the kind its decoding must give.
struct KindCase {
  const char* name;
  const QVariantMap& item;
  AnnotationKind kind;
};
// Both loops over this table run on each row, so a fixture added here gets the round trip and the
// comparison of readers at once. Several rows may share a kind, as the two brushes do.
// kReadSticker is not listed and is used by the edit cases alone.
const KindCase kKinds[] = {
    {"arrow", kArrow, AnnotationKind::Arrow},
    {"line", kLine, AnnotationKind::Line},
    {"brush", kBrush, AnnotationKind::Brush},
    {"erased brush", kErasedBrush, AnnotationKind::Brush},
    {"frame", kFrame, AnnotationKind::Frame},
    {"ellipse", kEllipse, AnnotationKind::Ellipse},
    {"spotlight rect", kSpotlightRect, AnnotationKind::SpotlightRect},
    {"spotlight ellipse", kSpotlightEllipse, AnnotationKind::SpotlightEllipse},
    {"mosaic", kMosaic, AnnotationKind::Mosaic},
    {"smart removal", kSmartRemoval, AnnotationKind::SmartRemoval},
    {"text caption", kText, AnnotationKind::Text},
    {"badge", kBadge, AnnotationKind::Badge},
    {"sticker", kSticker, AnnotationKind::Sticker},
    {"unknown kind", kUnknownKind, AnnotationKind::Other},
    {"tool not a string", kToolNotAString, AnnotationKind::Other},
    {"damaged frame", kDamagedFrame, AnnotationKind::Frame},
};

}  // namespace

// Two things are checked for each row. The written map must equal the source down to the stored
// types, and a second decoding must give the same kind, common fields and body as the first. On a
// mismatch the message names the keys that differ.
TEST(AnnotationCodec, EveryKindRoundTripsAndUntouchedItemsGoOutAsRead) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const AnnotationValue value = decodeAnnotation(c.item);
    EXPECT_EQ(value.kind, c.kind);
    const QVariantMap written = encodeAnnotation(value);
    EXPECT_TRUE(storedEqual(written, c.item)) << changedKeys(written, c.item).join(", ").toStdString();
    const AnnotationValue again = decodeAnnotation(written);
    EXPECT_EQ(again.kind, value.kind);
    EXPECT_EQ(again.common, value.common);
    EXPECT_EQ(again.body, value.body);
  }
}

// The typed readings give what the dictionary readers give, defaults included.
TEST(AnnotationCodec, TypedReadingsAgreeWithTheDictionaryReaders) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const AnnotationValue value = decodeAnnotation(c.item);
    EXPECT_EQ(colorValue(value), annotationColorValue(c.item));
    EXPECT_DOUBLE_EQ(renderOpacity(value), renderOpacityForItem(c.item));
    // Both sides get the same fallback of 3.0, so they must also agree when the key is absent, as
    // in kBadge, or holds text, as in kDamagedFrame.
    EXPECT_DOUBLE_EQ(strokeWidthOr(value, 3.0), itemNumberOr(c.item, "strokeWidth", 3.0));
    EXPECT_DOUBLE_EQ(rotationOf(value), itemNumberOr(c.item, "rotationRadians", 0.0));
    // An empty optional is turned into 0 here, so the dictionary reader is expected to give 0 for
    // an item without an id, such as kLine.
    EXPECT_EQ(value.common.annotationId.value_or(0), itemIdentifier(c.item));
    EXPECT_EQ(value.common.captionOwnerId.value_or(0), itemIdentifier(c.item, "captionOwnerId"));
    if (const ArrowBody* arrow = value.arrow()) { EXPECT_EQ(arrowControlPoint(*arrow), arrowControlPoint(c.item)); }
    // The accessors give a null pointer when the body is of another type, so each block runs just
    // for the rows it fits. frame() serves ellipses as well as frames, as the edit cases below
    // rely on.
    if (const FrameBody* frame = value.frame()) {
      EXPECT_EQ(normalizedCornerRadii(*frame), normalizedCornerRadii(c.item));
    }
    if (const BrushBody* brush = value.brush()) {
      EXPECT_EQ(brush->points.value_or(PointList{}), itemPoints(c.item));
      // Just the presence of segments is compared. Their points are covered by the round trip
      // test, which compares the whole stored list.
      EXPECT_EQ(brush->segments.has_value(), itemSegments(c.item).has_value());
    }
    if (const BoxBody* box = value.box()) {
      EXPECT_EQ(box->text.value_or(QString()), itemString(c.item, "text"));
      EXPECT_EQ(box->bold.value_or(false), itemBool(c.item, "bold"));
      // Again presence alone; the coordinates are covered by the round trip.
      EXPECT_EQ(box->center.has_value(), itemPoint(c.item, "center").has_value());
    }
  }
}

// One edit and what it may do to the stored item. The edit works on the decoded value, and check
// looks at the map written from it. The changed list is compared in order with the sorted result
// of changedKeys, so an unsorted list would fail even with the right keys.
struct EditCase {
  const char* name;
  const QVariantMap& item;
  std::function<void(AnnotationValue&)> edit;
  QStringList changed;  // sorted
  std::function<void(const QVariantMap&)> check;
};

// Each case decodes a fixture, applies one edit, encodes the value and lists the keys that differ
// from the source. An extra key, a lost key or a changed number type all end up in that list, so a
// case also guards the fields it does not mention.
TEST(AnnotationCodec, AChangedFieldChangesOnlyItsKey) {
  const EditCase cases[] = {
      {"arrow tip moved", kArrow, [](AnnotationValue& v) { v.arrow()->end = QPointF(111, 70); }, {"end"},
       [](const QVariantMap& m) { EXPECT_EQ(pointFromDictionary(m["end"]), QPointF(111, 70)); }},
      // A move far below the fuzzy compare of QPointF is still a move.
      {"arrow tail nudged", kArrow, [](AnnotationValue& v) { v.arrow()->start = QPointF(10 + 1e-9, 20); }, {"start"},
       [](const QVariantMap& m) { EXPECT_EQ(m["start"].toMap()["x"].toDouble(), 10 + 1e-9); }},
      {"colour changed", kBadge, [](AnnotationValue& v) { v.common.color = 0xFF000000u; }, {"color"},
       [](const QVariantMap& m) { EXPECT_EQ(m["color"].toULongLong(), 0xFF000000u); }},
      {"frame rotated from none", kEllipse, [](AnnotationValue& v) { v.common.rotationRadians = 0.5; },
       {"rotationRadians"}, [](const QVariantMap& m) { EXPECT_EQ(m["rotationRadians"].toDouble(), 0.5); }},
      {"one corner radius", kFrame, [](AnnotationValue& v) { (*v.frame()->cornerRadii)[2] = 20; }, {"cornerRadii"},
       [](const QVariantMap& m) { EXPECT_EQ(m["cornerRadii"].toList().value(2).toDouble(), 20.0); }},
      {"brush erased", kBrush,
       [](AnnotationValue& v) {
         // Erasing turns the single list of points into segments. Resetting the optional has to
         // remove the "points" key, not leave the old stroke beside the new one, so both keys
         // count as changed.
         v.brush()->points.reset();
         v.brush()->segments = std::vector<PointList>{PointList{{1, 1}, {5, 6}}};
       },
       {"points", "segments"},
       [](const QVariantMap& m) {
         EXPECT_FALSE(m.contains("points"));
         EXPECT_EQ(m["segments"].toList().size(), 1);
       }},
      {"caption made bold off", kText, [](AnnotationValue& v) { v.box()->bold = false; }, {"bold"},
       [](const QVariantMap& m) { EXPECT_EQ(m["bold"], QVariant(false)); }},
      {"caption unlinked", kText, [](AnnotationValue& v) { v.common.captionOwnerId.reset(); }, {"captionOwnerId"},
       [](const QVariantMap& m) { EXPECT_FALSE(m.contains("captionOwnerId")); }},
      {"sticker resized", kSticker, [](AnnotationValue& v) { v.box()->width = 48.0; }, {"width"},
       [](const QVariantMap& m) { EXPECT_EQ(m["width"].toDouble(), 48.0); }},
      {"read sticker resized", kReadSticker, [](AnnotationValue& v) { v.box()->width = 48.0; }, {"width"},
       [](const QVariantMap& m) { EXPECT_EQ(m["stickerImageData"], QVariant(QByteArray("the stored picture"))); }},
      // The stored bytes would bring the old picture back.
      {"read sticker given another picture", kReadSticker,
       [](AnnotationValue& v) { v.box()->stickerImage = QImage(3, 3, QImage::Format_ARGB32_Premultiplied); },
       {"stickerImage", "stickerImageData"},
       [](const QVariantMap& m) { EXPECT_EQ(m["stickerImage"].value<QImage>().size(), QSize(3, 3)); }},
      {"mosaic seed", kMosaic, [](AnnotationValue& v) { v.mosaic()->mosaicSeed = 10; }, {"mosaicSeed"},
       [](const QVariantMap& m) { EXPECT_EQ(m["mosaicSeed"].toULongLong(), 10u); }},
      {"line style", kLine, [](AnnotationValue& v) { v.line()->lineStyle = 4; }, {"lineStyle"},
       [](const QVariantMap& m) { EXPECT_EQ(m["lineStyle"].toLongLong(), 4); }},
      {"changed and changed back", kArrow,
       [](AnnotationValue& v) {
         // The width goes from the stored 4.0 to 9.0 and back to 4.0, so no key may differ. An
         // encoder that noted each assignment and rewrote the field in another stored type would
         // fail here.
         v.common.strokeWidth = 9.0;
         v.common.strokeWidth = 4.0;
       },
       {}, [](const QVariantMap&) {}},
      // Keys of an unexpected type stay unless their field is set.
      {"damaged frame: end moved", kDamagedFrame, [](AnnotationValue& v) { v.frame()->end = QPointF(41, 30); }, {"end"},
       [](const QVariantMap& m) { EXPECT_EQ(m["strokeWidth"], QVariant("wide")); }},
      {"damaged frame: stroke set", kDamagedFrame, [](AnnotationValue& v) { v.common.strokeWidth = 2.0; },
       {"strokeWidth"}, [](const QVariantMap& m) { EXPECT_EQ(m["strokeWidth"].toDouble(), 2.0); }},
      {"unknown kind: id given", kUnknownKind, [](AnnotationValue& v) { v.common.annotationId = 7; }, {"annotationId"},
       [](const QVariantMap& m) { EXPECT_EQ(m["tool"], QVariant("hologram")); }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoded afresh for each case, so an edit cannot leak into a later case that uses the same
    // fixture. The fixture itself is const.
    AnnotationValue value = decodeAnnotation(c.item);
    c.edit(value);
    const QVariantMap written = encodeAnnotation(value);
    // The source is the left side, but the result does not depend on the order of the two maps.
    EXPECT_EQ(changedKeys(c.item, written), c.changed);
    // changedKeys shows just that a key differs; this confirms the new content, or that a
    // neighbouring key was kept.
    c.check(written);
  }
}

// A frame with three keys is decoded, one of them is edited, and the written item must have the
// same three keys. Defaults that readers fall back on must not leak into the stored item.
TEST(AnnotationCodec, AbsentKeysStayAbsent) {
  const QVariantMap bare{{"tool", "frame"}, {"start", pointDictionary({0, 0})}, {"end", pointDictionary({9, 9})}};
  AnnotationValue value = decodeAnnotation(bare);
  // An absent key has to decode to an empty optional. If a default were filled in here, the
  // encoder could not tell it from a stored value.
  EXPECT_FALSE(value.common.strokeWidth.has_value());
  EXPECT_FALSE(value.common.color.has_value());
  EXPECT_FALSE(value.frame()->cornerRadii.has_value());
  // The edit matters: without it the test would pass even if the encoder simply handed back the
  // source of an untouched item.
  value.frame()->start = QPointF(1, 1);
  const QVariantMap written = encodeAnnotation(value);
  // Keys alone are compared, since the value under "start" is meant to differ.
  EXPECT_EQ(written.keys(), bare.keys());
}

// A value made without a source (a new item) writes every field it sets.
TEST(AnnotationCodec, ANewValueWritesItsSetFields) {
  AnnotationValue value;
  value.kind = AnnotationKind::Ellipse;
  // The body has to be made before frame() is used, because the lines below write through the
  // pointer it returns. The kind is set first, as it decides which body is made.
  value.body = emptyBodyFor(value.kind);
  value.frame()->start = QPointF(1, 2);
  value.frame()->end = QPointF(3, 4);
  value.common.strokeWidth = 5.0;
  const QVariantMap written = encodeAnnotation(value);
  // QMap returns its keys in sorted order, hence this sequence and not the order of assignment.
  // "tool" is there although the test sets just the kind, so the encoder has to derive it from
  // that. Unset fields such as color must not appear.
  EXPECT_EQ(written.keys(), (QStringList{"end", "start", "strokeWidth", "tool"}));
  EXPECT_EQ(written["tool"], QVariant("ellipse"));
  const AnnotationValue read = decodeAnnotation(written);
  // Reading the item back must give the same typed parts, which shows that a value built by hand
  // and one decoded from storage compare equal.
  EXPECT_EQ(read.body, value.body);
  EXPECT_EQ(read.common, value.common);
}

}  // namespace codec_test
