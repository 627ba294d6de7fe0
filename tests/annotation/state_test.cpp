/*
 * Checks that toolbar preferences and editable annotation states survive being written and read
 * back, and that malformed input is refused. The preference tests work on raw record bytes first,
 * then on the cache file inside a temporary home directory. The state tests go through local
 * wrappers, which turn a FakeCapture into the record the serializer takes and apply what a restore
 * hands back. Hand-built property lists reach inputs a save would not produce, such as older
 * schemas, duplicate ids or oversized images.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <string>

#include "annotation/stored_item.h"
#include "annotation/model/editable_state.h"
#include "annotation/model/toolbar_preferences_file.h"
#include "platform/base/system_log.h"
#include "platform/data/property_list.h"

namespace state_test {

using namespace vex::annotation;

namespace {

// Points the home and XDG folders at a temporary directory and collects log lines while it lives.
// Build it before the first call that resolves a preferences path, because the path depends on
// these variables.
class TemporaryHome {
 public:
  TemporaryHome() {
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    // With this variable set the preferences path moves to the self-test folder, and cacheFile()
    // would then name the wrong file.
    qunsetenv("VEXMORA_SELF_TEST");
    // The sink keeps a pointer to this object, so the object must stay at one address until the
    // destructor takes the sink away.
    vex::platform::setLogSink([this](std::string_view line) { lines.push_back(std::string(line)); });
  }
  // Runs before the members are destroyed, so no log line can reach a dead vector through the
  // captured pointer.
  ~TemporaryHome() { vex::platform::setLogSink({}); }
  QString cacheFile() const { return dir_.path() + "/cache/com.vexmora.Vexmora/toolbar-preferences.bin"; }
  // Log lines in the order they arrived. Tests clear it to count only what the next call logs.
  std::vector<std::string> lines;

 private:
  QTemporaryDir dir_;
};

std::array<uint8_t, 64> defaultBytes() { return encodeToolbarPreferences({}); }

}  // namespace

// Pins the 64-byte layout: a 12-byte header with magic, version 4 and payload length 0x30 (48),
// then twelve little-endian 32-bit fields, then a checksum. 12 + 48 + 4 = 64.
TEST(ToolbarPreferencesCodec, DefaultRecordLayout) {
  const auto bytes = defaultBytes();
  const uint8_t head[12] = {'V', 'X', 'T', 'P', 4, 0, 0, 0, 0x30, 0, 0, 0};
  EXPECT_TRUE(std::equal(head, head + 12, bytes.begin()));
  // Bytes 12 to 39 are the first seven fields, 7 x 4 = 28 bytes, which default to 0.
  for (int i = 12; i < 40; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // Fields 7 and 8, low byte first: FF 01 00 00 is 0x1FF = 511, the mosaic colour mask, and 1F 2E
  // FF FF is 0xFFFF2E1F, the colour with full alpha.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 40, bytes.begin() + 48)),
            (std::vector<uint8_t>{0xFF, 0x01, 0, 0, 0x1F, 0x2E, 0xFF, 0xFF}));
  for (int i = 48; i < 60; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The checksum covers the header as well as the fields: 60 bytes, which is the record without
  // the checksum itself.
  const uint32_t checksum = fnv1a32(bytes.data(), 60);
  // The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or more
  // would be shifted into the sign bit.
  EXPECT_EQ(bytes[60] | bytes[61] << 8 | bytes[62] << 16 | static_cast<uint32_t>(bytes[63]) << 24, checksum);
  ASSERT_TRUE(decodeToolbarPreferences(bytes.data(), 64));
}

TEST(ToolbarPreferencesCodec, EveryFlippedByteFailsAndRangesAreChecked) {
  ToolbarPreferencesRecord record;
  record.arrowStyle = 11;
  record.shellStyle = 40;
  const auto bytes = encodeToolbarPreferences(record);
  const auto decoded = decodeToolbarPreferences(bytes.data(), 64);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, record);
  // One changed bit in the first 60 bytes always changes an FNV-1a sum, since each step maps
  // different states to different states. In the last four bytes it is the stored sum that no
  // longer matches.
  for (int i = 0; i < 64; ++i) {
    auto flipped = bytes;
    flipped[i] ^= 0x01;
    EXPECT_FALSE(decodeToolbarPreferences(flipped.data(), 64)) << "byte " << i;
  }
  struct Case { int field; int32_t value; bool valid; };
  // Field numbers count from 0 in the order of fields(). Several rows sit on both sides of a
  // limit: field 0 takes 8 but not 9. Field 7 is the colour mask, where both 0 and 512 are out,
  // and field 8 is the colour, refused here for an alpha of 0x7F.
  const Case cases[] = {{0, 8, true}, {0, 9, false}, {1, 12, false}, {2, 4, true}, {2, 5, false}, {3, 2, false},
                        {5, 3, true}, {5, 4, false}, {6, 5, true}, {6, 6, false}, {7, 0, false}, {7, 512, false},
                        {8, 0x7F000000, false}, {9, 100000, true}, {9, 100001, false}, {10, 1024, true},
                        {10, -1, false}, {11, 64, true}, {11, 65, false}};
  for (const Case& c : cases) {
    // Starts from the defaults, so the one changed field decides the result.
    auto fields = ToolbarPreferencesRecord{}.fields();
    fields[c.field] = c.value;
    EXPECT_EQ(validToolbarPreferences(ToolbarPreferencesRecord::fromFields(fields)), c.valid) << c.field << "=" << c.value;
  }
  // A colour without full alpha resets the whole record on writing.
  ToolbarPreferencesRecord translucent;
  // A valid choice that would show up in the bytes if only the colour were reset.
  translucent.arrowStyle = 3;
  translucent.annotationColor = 0x7FFF0000;
  EXPECT_EQ(encodeToolbarPreferences(translucent), defaultBytes());
}

TEST(ToolbarPreferencesCodec, OlderVersionsDecodeWithDefaults) {
  // Version 2: 52 bytes, fields 1..6 then colour, sticker, watermark.
  std::vector<uint8_t> v2 = {'V', 'X', 'T', 'P', 2, 0, 0, 0, 36, 0, 0, 0};
  // Six fields, the colour, the sticker index and the watermark preset: 9 x 4 = 36 payload bytes,
  // the length in the header. With 12 bytes of header and 4 of checksum that makes 52.
  const int32_t fields[9] = {1, 2, 3, 1, 0, 3, static_cast<int32_t>(0xFF112233u), 7, 2};
  for (int32_t f : fields)
    for (int b = 0; b < 4; ++b) v2.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f) >> (8 * b)));
  // Taken before the sum is appended, so it covers exactly the 48 bytes of header and fields.
  const uint32_t sum = fnv1a32(v2.data(), v2.size());
  for (int b = 0; b < 4; ++b) v2.push_back(static_cast<uint8_t>(sum >> (8 * b)));
  ASSERT_EQ(v2.size(), 52u);
  const auto decoded = decodeToolbarPreferences(v2.data(), v2.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->mosaicMode, 3);
  // Version 2 has no slot for the mosaic pattern, the colour mask or the shell style, so these
  // come back as their defaults 0, 511 and 0.
  EXPECT_EQ(decoded->mosaicPattern, 0);
  EXPECT_EQ(decoded->mosaicColorMask, 511);
  EXPECT_EQ(static_cast<uint32_t>(decoded->annotationColor), 0xFF112233u);
  EXPECT_EQ(decoded->stickerIndex, 7);
  EXPECT_EQ(decoded->watermarkPresetIndex, 2);
  EXPECT_EQ(decoded->shellStyle, 0);
  v2[4] = 3;  // a 52-byte file that says version 3
  // The sum is redone over the same 48 bytes so that the refusal comes from the version not
  // fitting the size, not from a stale checksum.
  const uint32_t resum = fnv1a32(v2.data(), 48);
  for (int b = 0; b < 4; ++b) v2[48 + b] = static_cast<uint8_t>(resum >> (8 * b));
  EXPECT_FALSE(decodeToolbarPreferences(v2.data(), v2.size()));
  // One byte short of the 16 that a 12-byte header and a 4-byte checksum need even with no fields.
  EXPECT_FALSE(decodeToolbarPreferences(v2.data(), 15));
}

// The steps build on each other: no file, a good file, a garbage file that the read removes, and
// then a folder created at the path that removal left free.
TEST(ToolbarPreferencesFile, MissingWrittenInvalidAndUnreadableFiles) {
  TemporaryHome home;
  EXPECT_FALSE(readToolbarPreferencesFile());
  // A missing file is a normal first start and is not logged.
  EXPECT_TRUE(home.lines.empty());
  ToolbarPreferencesRecord record;
  record.lineStyle = 4;
  // The test never creates the cache folder, so the write has to.
  ASSERT_TRUE(writeToolbarPreferencesFile(record));
  EXPECT_EQ(QFile(home.cacheFile()).size(), 64);
  EXPECT_EQ(readToolbarPreferencesFile(), record);

  QFile file(home.cacheFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("garbage");
  // Closing flushes the bytes to disk; the read below opens the file by itself.
  file.close();
  EXPECT_FALSE(readToolbarPreferencesFile());
  EXPECT_FALSE(QFile::exists(home.cacheFile()));  // an invalid file is deleted

  // A folder where the file should be is neither opened nor deleted.
  ASSERT_TRUE(QDir().mkpath(home.cacheFile()));
  EXPECT_FALSE(readToolbarPreferencesFile());
  EXPECT_TRUE(QFileInfo(home.cacheFile()).isDir());
  ASSERT_FALSE(home.lines.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(home.lines.back().rfind("Vexmora: ", 0), 0u);
  // Drops the lines logged by the failed read so that the count below belongs to the write alone.
  home.lines.clear();
  EXPECT_FALSE(writeToolbarPreferencesFile(record));
  ASSERT_EQ(home.lines.size(), 1u);
  EXPECT_EQ(home.lines[0], "Vexmora: failed to save toolbar preferences cache");
}

TEST(ToolbarPreferencesFile, SelfTestUsesThePrivateTemporaryFolder) {
  TemporaryHome home;
  qputenv("VEXMORA_SELF_TEST", "1");
  const auto path = toolbarPreferencesFilePath(false);
  // Unset before the assertions, because a failing ASSERT leaves the function at once and later
  // tests would inherit the variable.
  qunsetenv("VEXMORA_SELF_TEST");
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->endsWith("/VexmoraSelfTest/com.vexmora.Vexmora/toolbar-preferences.bin"));
  // The self-test folder must have a parent of its own and not sit directly in the shared /tmp.
  EXPECT_FALSE(path->startsWith("/tmp/VexmoraSelfTest"));
}

namespace {

// A capture that keeps what a state gives it the way the capture window does:
// a new irregular mode or side count resets the corner radii, and a side
// count out of range becomes 4.
class FakeCapture {
 public:
  // Item positions move with this origin. A test that restores into a different origin expects its
  // points shifted by the difference.
  QRectF selection{100, 100, 200, 150};
  int mode = 0;
  QList<QPointF> anchors;
  std::optional<VectorPath> path;
  bool closed = false;
  qint64 sides = 4;
  QVariantList radii;
  QPointF scroll;
  QSizeF document;
  // Counts the restores that asked for the path to be rebuilt from the anchors; the fake does not
  // build one.
  int rebuilds = 0;
  QImage watermarkImage;
  std::optional<EditableCapture::Whiteboard> whiteboard;

  // Takes a snapshot of the capture for one save or restore. The watermark state is needed too,
  // because the pictures are listed in step with its presets.
  EditableCapture record(const WatermarkSettingsState& watermark) const {
    EditableCapture c;
    c.selectedRect = selection;
    c.irregularMode = mode;
    c.irregularAnchors = anchors;
    c.irregularPath = path;
    c.irregularPathClosed = closed;
    c.fixedPolygonSides = sides;
    c.cornerRadii = radii;
    c.longEditingScrollOffset = scroll;
    c.longEditingDocumentSize = document;
    c.whiteboard = whiteboard;
    for (const auto& preset : watermark.presets) {
      // An image preset that already carries its encoded bytes needs no picture. It still gets a
      // null entry, as do presets of other kinds, so that picture i belongs to preset i.
      const bool needsPicture = preset.kind == kWatermarkKindImage && preset.editableImageData.isEmpty();
      c.watermarkPictures.append(needsPicture ? watermarkImage : QImage());
    }
    return c;
  }
  void apply(const RestoredCapture& r) {
    scroll = r.longEditingScrollOffset;
    // An absent mode leaves the current one alone. The radii are cleared here and assigned further
    // down; the other way round, the reset would wipe the restored values.
    if (r.irregularMode) {
      mode = *r.irregularMode;
      radii.clear();
    }
    anchors = r.irregularAnchors;
    closed = r.irregularPathClosed;
    // 3 and 64 are both accepted; 2 or 65 becomes 4.
    sides = (r.fixedPolygonSides >= 3 && r.fixedPolygonSides <= 64) ? r.fixedPolygonSides : 4;
    radii = r.cornerRadii;
    // A path result other than these two leaves the current path as it is.
    if (r.path == RestoredCapture::Path::RebuiltFromAnchors) ++rebuilds;
    if (r.path == RestoredCapture::Path::Replaced) path = r.irregularPath;
  }
};

std::optional<QByteArray> serializeEditableState(const QList<AnnotationItem>& items,
                                                 const WatermarkSettingsState& watermark, const FakeCapture& capture) {
  return vex::annotation::serializeEditableState(items, watermark, capture.record(watermark));
}

bool restoreEditableState(const QByteArray& data, AnnotationModel& model, WatermarkSettingsState& watermark,
                          FakeCapture& capture) {
  std::optional<RestoredCapture> restored;
  // On a refusal this returns before apply(), so the fake capture keeps its old values.
  if (!vex::annotation::restoreEditableState(data, model, watermark, capture.record(watermark), restored)) return false;
  // A restore can succeed without giving anything for the capture, which then stays unchanged.
  if (restored) capture.apply(*restored);
  return true;
}

// The smallest root the state tests start from; they add keys or swap values to reach one rule at
// a time.
QVariantMap baseState(int schema, const QVariantList& annotations) {
  return {{"schema", schema}, {"annotations", annotations}, {"irregularPath", QVariantList{}}};
}

QSize stickerSize(const QVariantMap& item) { return item.value("stickerImage").value<QImage>().size(); }

// The result is dereferenced without a test, so the root may hold only what a binary property list
// can express.
QByteArray plist(const QVariantMap& root) { return *vex::platform::writeBinaryPropertyList(root); }

// Works on its own copy, so one base item can be reused under several ids.
QVariantMap withId(QVariantMap item, qint64 id) {
  item["annotationId"] = id;
  return item;
}

}  // namespace

// Saves three items, a path and two watermark presets, then restores them into a selection at
// another origin. None of the items names an id, so the model numbers them 1 to 3 on appending.
TEST(EditableStateTest, RoundTripMovesItemsWithTheSelection) {
  FakeCapture host;
  host.mode = 0;
  host.path = VectorPath();
  host.path->moveTo({10, 20});
  host.path->quadTo({15, 25}, {30, 40});
  host.path->closeSubpath();
  host.radii = {4.0, 5.0};
  host.sides = 6;
  QImage sticker(6, 4, QImage::Format_ARGB32);
  sticker.fill(Qt::blue);
  AnnotationModel model;
  model.appendAnnotationsAndRecord(
      {storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary({110, 110})}, {"end", pointDictionary({150, 120})}}),
       storedItem(QVariantMap{{"tool", "sticker"}, {"stickerImage", sticker}, {"center", pointDictionary({120, 130})}}),
       storedItem(QVariantMap{{"tool", "futureKind"}, {"whatever", "kept"}})});
  vex::annotation::VexmoraWatermarkPreset image_preset;
  // An image preset without encoded bytes, so the save has to encode the picture that record()
  // passes along.
  image_preset.kind = 1;
  host.watermarkImage = QImage(4, 4, QImage::Format_ARGB32);
  host.watermarkImage.fill(Qt::red);
  WatermarkSettingsState watermark{true, 2.0, 1, {vex::annotation::VexmoraWatermarkPreset{}, image_preset}};
  const auto data = serializeEditableState(model.annotations, watermark, host);
  ASSERT_TRUE(data);

  FakeCapture target;
  target.selection = QRectF(130, 90, 200, 150);  // moved by (30, -10)
  AnnotationModel restored;
  // An item already in the target, to show that a restore replaces the list and does not add to
  // it.
  restored.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "brush"}}));
  WatermarkSettingsState restored_watermark;
  ASSERT_TRUE(restoreEditableState(*data, restored, restored_watermark, target));
  ASSERT_EQ(restored.annotations.size(), 3);
  // Restoring is not an undoable step, and the earlier append is forgotten as well.
  EXPECT_TRUE(restored.undoHistory.isEmpty());
  // (110, 110) plus the move (30, -10).
  EXPECT_EQ(*itemPoint(restored.annotations[0], "start"), QPointF(140, 100));
  EXPECT_EQ(stickerSize(stored(restored.annotations[1])), QSize(6, 4));
  // A kind the program does not know keeps its keys through a save and a restore.
  EXPECT_EQ(itemString(restored.annotations[2], "whatever"), "kept");
  // One past the highest restored id, 3, so a new item cannot collide.
  EXPECT_EQ(restored.nextAnnotationID, 4u);
  ASSERT_TRUE(target.path);
  EXPECT_EQ(target.path->elements()[1].type, PathElementType::QuadTo);
  EXPECT_EQ(target.path->elements()[0].points[0], (PathPoint{40, 30}));  // flipped path moves by (30, 10)
  EXPECT_EQ(target.sides, 6);
  EXPECT_EQ(target.radii, (QVariantList{4.0, 5.0}));
  EXPECT_TRUE(restored_watermark.enabled);
  EXPECT_EQ(restored_watermark.presetIndex, 1);
  ASSERT_EQ(restored_watermark.presets.size(), 2);
  // The picture handed over at saving time comes back as encoded bytes in the preset.
  EXPECT_FALSE(restored_watermark.presets[1].editableImageData.isEmpty());
}

namespace {

// Semi-transparent pixels whose premultiplied values round differently
// depending on who premultiplies them.
QImage translucentPicture(QImage::Format format) {
  QImage image(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    // Colours may exceed alpha, which is legal only while alpha is not premultiplied, hence the
    // ARGB32 start. At x = 10, y = 20 the pixel is red 40, green 80, blue 200 with alpha 50.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(4 * x, 4 * y, (x * y) & 0xFF, (3 * x + y) & 0xFF));
  }
  return image.convertToFormat(format);
}

// Brings both sides of a comparison to one format, since a restored picture need not have the
// format it was saved from.
QImage premultiplied(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

AnnotationItem stickerWith(const QImage& picture) {
  return storedItem(QVariantMap{{"tool", "sticker"}, {"annotationId", 1}, {"stickerImage", picture}, {"center", pointDictionary({60, 60})}});
}

// Gives a null image when the restore fails or yields no items, so a comparison with a real
// picture fails instead of crashing.
QImage stickerPictureAfterRestoring(const QByteArray& data) {
  FakeCapture host;
  AnnotationModel model;
  WatermarkSettingsState watermark;
  if (!restoreEditableState(data, model, watermark, host) || model.annotations.isEmpty()) return {};
  return stored(model.annotations[0]).value("stickerImage").value<QImage>();
}

}  // namespace

TEST(EditableStateTest, AStickerReadsBackWithThePixelsItWasDrawnWith) {
  const struct {
    const char* name;
    QImage::Format format;
  } cases[] = {
      {"alpha not premultiplied", QImage::Format_ARGB32},
      {"bytes in RGBA order", QImage::Format_RGBA8888},
      {"premultiplied", QImage::Format_ARGB32_Premultiplied},
      {"opaque", QImage::Format_RGB32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage picture = translucentPicture(c.format);
    FakeCapture host;
    AnnotationModel model;
    model.appendAnnotationAndRecord(stickerWith(picture));
    const auto data = serializeEditableState(model.annotations, WatermarkSettingsState{}, host);
    ASSERT_TRUE(data);
    EXPECT_TRUE(premultiplied(stickerPictureAfterRestoring(*data)) == premultiplied(picture));
  }
}

// A sticker read from a state goes out with the bytes it came with, until its
// picture is replaced.
TEST(EditableStateTest, AReadStickerGivenAnotherPictureIsWrittenWithIt) {
  FakeCapture host;
  AnnotationModel model;
  model.appendAnnotationAndRecord(stickerWith(translucentPicture(QImage::Format_ARGB32_Premultiplied)));
  const auto first = serializeEditableState(model.annotations, WatermarkSettingsState{}, host);
  ASSERT_TRUE(first);
  AnnotationModel restored;
  WatermarkSettingsState watermark;
  ASSERT_TRUE(restoreEditableState(*first, restored, watermark, host));
  // Already premultiplied, so the last check can compare with it directly. Its 5 x 5 size also
  // sets it apart from the 64 x 64 picture it replaces.
  QImage other(5, 5, QImage::Format_ARGB32_Premultiplied);
  other.fill(QColor(10, 200, 30));
  // Changes the typed item directly, while it still comes from a state that held the first
  // picture's bytes. The next save must notice the change and not reuse them.
  restored.annotations[0].box()->stickerImage = other;
  const auto second = serializeEditableState(restored.annotations, watermark, host);
  ASSERT_TRUE(second);
  EXPECT_TRUE(premultiplied(stickerPictureAfterRestoring(*second)) == other);
}

TEST(EditableStateTest, EmptyDataClearsAndGarbageFails) {
  FakeCapture host;
  AnnotationModel model;
  model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "brush"}}));
  WatermarkSettingsState watermark;
  // Garbage goes first, while the model still holds an item that a wrong clear would remove.
  EXPECT_FALSE(restoreEditableState(QByteArray("x"), model, watermark, host));
  EXPECT_EQ(model.annotations.size(), 1);
  // Empty data counts as a valid state with nothing in it: the call succeeds and clears both items
  // and history.
  EXPECT_TRUE(restoreEditableState(QByteArray(), model, watermark, host));
  EXPECT_TRUE(model.annotations.isEmpty());
  EXPECT_TRUE(model.undoHistory.isEmpty());
}

// Schema 2 ids are not relied on: 40 and the missing one become 1 and 2 in list order. The caption
// link to 40 would then point at nothing, so it is dropped.
TEST(EditableStateTest, SchemaTwoRenumbersAndUnlinksCaptions) {
  FakeCapture host;
  AnnotationModel model;
  WatermarkSettingsState watermark;
  const QVariantList items{QVariantMap{{"tool", "arrow"}, {"annotationId", 40}},
                           QVariantMap{{"tool", "text"}, {"captionOwnerId", 40}}};
  ASSERT_TRUE(restoreEditableState(plist(baseState(2, items)), model, watermark, host));
  EXPECT_EQ(itemIdentifier(model.annotations[0]), 1u);
  EXPECT_EQ(itemIdentifier(model.annotations[1]), 2u);
  EXPECT_FALSE(stored(model.annotations[1]).contains("captionOwnerId"));
  EXPECT_EQ(model.nextAnnotationID, 3u);
}

// An older state whose caption flag is not a number (schema 3 never looked at
// it) restores, is written back as schema 4 and still restores after that.
TEST(EditableStateTest, UpgradedStateStaysEditableAfterItsNextSave) {
  // One value for each of four property-list types that are not numbers: string, data, array and
  // dictionary.
  const QVariant flags[] = {QVariant(QStringLiteral("yes")), QVariant(QByteArray("1")), QVariant(QVariantList{1}),
                            QVariant(QVariantMap{{"a", 1}})};
  for (const QVariant& flag : flags) {
    SCOPED_TRACE(flag.typeName());
    const QVariantList items{QVariantMap{{"tool", "arrow"}, {"annotationId", 1}},
                             QVariantMap{{"tool", "text"}, {"annotationId", 2}, {"captionOwnerId", 1},
                                         {"captionManuallyPositioned", flag}, {"text", "kept"}}};
    FakeCapture host;
    AnnotationModel model;
    WatermarkSettingsState watermark;
    ASSERT_TRUE(restoreEditableState(plist(baseState(3, items)), model, watermark, host));
    const auto saved = serializeEditableState(model.annotations, watermark, host);
    ASSERT_TRUE(saved);
    AnnotationModel again;
    // Schema 4 refuses a caption flag that is not a number, so this passes only if the first
    // restore or the save got rid of the odd value.
    ASSERT_TRUE(restoreEditableState(*saved, again, watermark, host));
    ASSERT_EQ(again.annotations.size(), 2);
    EXPECT_EQ(itemString(again.annotations[1], "text"), "kept");
    EXPECT_EQ(itemIdentifier(again.annotations[1], "captionOwnerId"), 1u);
    // itemBool() gives false for an absent flag as well as for a stored false, so either form
    // passes.
    EXPECT_FALSE(itemBool(again.annotations[1], "captionManuallyPositioned"));
  }
  // A number the older schema held is kept as it was.
  const QVariantList numbered{QVariantMap{{"tool", "arrow"}, {"annotationId", 1}},
                              QVariantMap{{"tool", "text"}, {"annotationId", 2}, {"captionOwnerId", 1},
                                          {"captionManuallyPositioned", 1}}};
  FakeCapture host;
  AnnotationModel model;
  WatermarkSettingsState watermark;
  ASSERT_TRUE(restoreEditableState(plist(baseState(3, numbered)), model, watermark, host));
  EXPECT_TRUE(itemBool(model.annotations[1], "captionManuallyPositioned"));
}

TEST(EditableStateTest, BadStatesAreRefusedAndLeaveEverythingUntouched) {
  const QVariantMap arrow{{"tool", "arrow"}};
  const QVariantMap line{{"tool", "line"}};
  // Valid as it stands: the seed must be present, but 0 is an allowed value. The mosaic rows below
  // each spoil one key.
  const QVariantMap mosaic{{"tool", "mosaic"}, {"mosaicPattern", 1}, {"mosaicColorMask", 3}, {"mosaicSeed", 0}};
  // The owner is the annotationId of another item in the same state. The rows show an arrow
  // accepted as owner, while a line or an unknown id is refused.
  auto caption = [](qint64 owner) { return QVariantMap{{"tool", "text"}, {"captionOwnerId", owner}}; };
  auto with = [](QVariantMap item, const char* key, QVariant value) {
    item[key] = value;
    return item;
  };
  struct Case { const char* name; QVariantMap root; bool accepted; };
  // The id -1 is the all-ones value when read as unsigned, and is refused like 0. Most rows change
  // one thing against an accepted state, so a wrong result points at the rule in the row's name.
  const Case cases[] = {
      {"valid", baseState(3, {withId(arrow, 3), withId(caption(3), 9), withId(arrow, 4)}), true},
      {"schema 5", baseState(5, {}), false},
      {"annotations not an array", QVariantMap{{"schema", 4}, {"annotations", "x"}}, false},
      {"duplicate id", baseState(4, {withId(arrow, 3), withId(arrow, 3)}), false},
      {"missing id", baseState(4, {arrow}), false},
      {"zero id", baseState(4, {withId(arrow, 0)}), false},
      {"all-ones id", baseState(4, {withId(arrow, -1)}), false},
      {"caption of a line", baseState(4, {withId(line, 1), withId(caption(1), 2)}), false},
      {"caption of nothing", baseState(4, {withId(caption(7), 2)}), false},
      {"badge as caption", baseState(4, {withId(arrow, 1), withId(with({{"tool", "badge"}}, "captionOwnerId", 1), 2)}), false},
      {"string id", baseState(4, {with(arrow, "annotationId", "1")}), false},
      {"schema 4 manual flag not a number", baseState(4, {withId(with(caption(1), "captionManuallyPositioned", "yes"), 2), withId(arrow, 1)}), false},
      {"schema 3 ignores manual flag", baseState(3, {withId(arrow, 1), withId(with(caption(1), "captionManuallyPositioned", "yes"), 2)}), true},
      {"mask 0", baseState(4, {withId(with(mosaic, "mosaicColorMask", 0), 1)}), false},
      {"mask 512", baseState(4, {withId(with(mosaic, "mosaicColorMask", 512), 1)}), false},
      {"pattern 6", baseState(4, {withId(with(mosaic, "mosaicPattern", 6), 1)}), false},
      {"no seed", baseState(4, {withId([&] { auto m = mosaic; m.remove("mosaicSeed"); return m; }(), 1)}), false},
      {"seed 0", baseState(4, {withId(mosaic, 1)}), true},
      {"bad sticker", baseState(4, {withId(with({{"tool", "sticker"}}, "stickerImageData", QByteArray("nope")), 1)}), false},
      {"line-to with two points", [] {
         // Element type 1 is a line-to, which takes a single point; two make the whole state
         // invalid.
         auto root = baseState(4, {});
         root["irregularPath"] = QVariantList{QVariantMap{{"type", 1}, {"points", pointList({{0, 0}, {1, 1}})}}};
         return root;
       }(), false},
      {"anchor not a dictionary", [] {
         auto root = baseState(4, {});
         root["irregularAnchors"] = QVariantList{5};
         return root;
       }(), false},
      {"image preset without data", [] {
         auto root = baseState(4, {});
         root["watermarks"] = QVariantList{QVariantMap{{"kind", 1}}};
         return root;
       }(), false},
      {"image preset over 5 MiB", [] {
         // 5 MiB is 5 x 1024 x 1024 = 5242880 bytes, so this is one byte over the limit.
         auto root = baseState(4, {});
         root["watermarks"] = QVariantList{QVariantMap{{"kind", 1}, {"imageData", QByteArray(5242881, 'x')}}};
         return root;
       }(), false},
  };
  for (const Case& c : cases) {
    FakeCapture host;
    AnnotationModel model;
    // Something to lose: with an empty model, an untouched list and a wrongly cleared one would
    // look the same.
    model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "brush"}}));
    const auto before = model.annotations;
    WatermarkSettingsState watermark;
    watermark.scale = 3;
    const bool accepted = restoreEditableState(plist(c.root), model, watermark, host);
    EXPECT_EQ(accepted, c.accepted) << c.name;
    // The restore must check the whole state before it changes the model or the watermark
    // settings; a half-applied state would show here.
    if (!accepted) {
      EXPECT_EQ(model.annotations, before) << c.name;
      EXPECT_EQ(watermark.scale, 3) << c.name;
    }
  }
}

TEST(EditableStateTest, ScrollIndexScaleAndPenPathRules) {
  FakeCapture host;
  host.selection = QRectF(0, 0, 100, 100);
  // The document is 300 x 100 behind a 100 x 100 selection, so the scroll range is 0 to 200 across
  // and nothing down. The stored 500 becomes 200 and -5 becomes 0.
  host.document = QSizeF(300, 100);
  auto root = baseState(4, {});
  root["longScrollX"] = 500.0;
  root["longScrollY"] = -5.0;
  root["watermarkScale"] = 0.05;
  // Past the end of the three presets, so it is pulled back to the last index, 2.
  root["watermarkPresetIndex"] = 9;
  root["watermarks"] = QVariantList{QVariantMap{{"kind", 0}}, QVariantMap{{"kind", 0}}, QVariantMap{{"kind", 0}}};
  root["irregularMode"] = 1;
  root["irregularAnchors"] = pointList({{1, 1}, {5, 5}});
  // The same two-point line-to is refused when no irregular mode is set. Here the path comes from
  // the anchors, so the stored one does not matter.
  root["irregularPath"] = QVariantList{QVariantMap{{"type", 1}, {"points", pointList({{0, 0}, {1, 1}})}}};
  AnnotationModel model;
  WatermarkSettingsState watermark;
  ASSERT_TRUE(restoreEditableState(plist(root), model, watermark, host));  // bad path ignored in pen mode
  EXPECT_EQ(host.scroll, QPointF(200, 0));
  EXPECT_EQ(watermark.presetIndex, 2);
  EXPECT_DOUBLE_EQ(watermark.scale, 0.1);
  EXPECT_EQ(host.rebuilds, 1);
  EXPECT_EQ(host.anchors.size(), 2);
}

TEST(EditableStateTest, WritingRefusesOversizedImagePresets) {
  FakeCapture host;
  vex::annotation::VexmoraWatermarkPreset preset;
  preset.kind = 1;
  // One byte over 5 MiB. The save applies the same limit as the restore, so it does not write a
  // state that could not be read back.
  preset.editableImageData = QByteArray(5242881, 'x');
  EXPECT_FALSE(serializeEditableState({}, WatermarkSettingsState{true, 1, 0, {preset}}, host));
  preset.editableImageData.clear();  // and no cached image either
  // The fake's watermark picture is null here, so record() has nothing to offer in place of the
  // missing bytes and the save fails.
  EXPECT_FALSE(serializeEditableState({}, WatermarkSettingsState{true, 1, 0, {preset}}, host));
}

TEST(EditableStateTest, WhiteboardItemsAreWrittenInViewSpace) {
  // View = document x 2 + (100, 50).
  const EditableCapture::Whiteboard whiteboard{2, QPointF(100, 50)};
  const QVariantMap text{{"tool", "text"}, {"center", pointDictionary({10, 10})}, {"fontSize", 16.0}};
  const QVariantMap written = stored(annotationForEditableSerialization(storedItem(text), whiteboard));
  // 10 x 2 + 100 = 120 and 10 x 2 + 50 = 70.
  EXPECT_EQ(*itemPoint(written, "center"), QPointF(120, 70));
  // A length takes the scale but not the offset: 16 x 2 = 32.
  EXPECT_EQ(itemNumberOr(written, "fontSize", 0), 32);
}

}  // namespace state_test
