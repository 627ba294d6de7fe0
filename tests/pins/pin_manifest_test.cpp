// The pin-group manifest: group normalisation, file names the store may
// delete, and the round trip of the property list.
#include "pins/model/pin_manifest.h"

#include "platform/data/property_list.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace pin_manifest_test {

using namespace vex::pins;

namespace {

// File-wide, since the default name is both an input and an expected output. The constant is
// decoded as UTF-8 so that it compares equal to the QString names in the records.
const QString kDefault = QString::fromUtf8(kDefaultPinGroupName);

// Position in the result matters as well as membership: the default group comes first and the
// others keep their input order. The limit of 32 counts the default, which leaves 31 places for
// other names.
TEST(PinManifest, GroupsNormaliseToTheDefaultAndAtMost31ValidUniqueOthers) {
  std::vector<PinGroupRecord> in = {
      {kDefault, true},           {QStringLiteral("123456789"), false},  // 9 units
      {QStringLiteral(" A"), false}, {QString(), false},
      {QStringLiteral("A"), false},  {QStringLiteral("A"), true},  // duplicate
      {QStringLiteral("A\nB"), false}, {kDefault, false},  // the last default record wins
  };
  // Adds more valid names than can fit. After the default and "A" there are 30 places, so g0 to
  // g29 are kept and g30 to g34 are dropped from the end.
  for (int i = 0; i < 35; ++i) in.push_back({QStringLiteral("g%1").arg(i), i % 2 == 0});
  const auto out = normalizedPinGroups(in);
  // Must stop the test on failure, because the lines below index up to out[31].
  ASSERT_EQ(out.size(), 32u);
  // The input holds the default twice, first with true and then with false, and the later flag is
  // the one expected.
  EXPECT_EQ(out[0], (PinGroupRecord{kDefault, false}));
  // For other names the rule is the opposite of the default's: the first "A" carries false and the
  // later "A" with true is ignored.
  EXPECT_EQ(out[1], (PinGroupRecord{QStringLiteral("A"), false}));
  EXPECT_EQ(out[2], (PinGroupRecord{QStringLiteral("g0"), true}));
  // g0 sits at index 2, so g29 lands at 2 + 29 = 31, the last place.
  EXPECT_EQ(out[31].name, QStringLiteral("g29"));
  // An empty list still yields the default group, with its flag false, so callers can count on at
  // least one group.
  EXPECT_EQ(normalizedPinGroups({}), (std::vector<PinGroupRecord>{{kDefault, false}}));
}

TEST(PinManifest, GroupNamesAndFileNames) {
  // Eight characters is the longest name accepted and nine the shortest refused. Leading space, a
  // carriage return inside the name and the empty name are refused outright rather than trimmed or
  // repaired.
  const struct {
    QString name;
    bool valid;
  } groups[] = {{QStringLiteral("工作"), true}, {QStringLiteral("12345678"), true}, {QStringLiteral("123456789"), false},
                {QStringLiteral(" A"), false},  {QStringLiteral("A\rB"), false},  {QString(), false}};
  for (const auto& c : groups) EXPECT_EQ(isValidPinGroupName(c.name), c.valid) << c.name.toStdString();

  // A bare name has to stay within its folder, so separators and the two directory names are
  // refused. "..png" passes because only the exact names "." and ".." are special. The embedded
  // zero is added as a QChar: a QString carries its length and keeps it, while a C string
  // interface would stop there.
  const struct {
    QString name;
    bool bare;
  } bare[] = {{QStringLiteral("a.png"), true}, {QString(), false}, {QStringLiteral("."), false},
              {QStringLiteral(".."), false},   {QStringLiteral("a/b.png"), false},
              {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false}, {QStringLiteral("..png"), true}};
  for (const auto& c : bare) EXPECT_EQ(isBarePinFileName(c.name), c.bare) << c.name.toStdString();

  // The identifier form used throughout these tests: 32 lower-case hexadecimal digits.
  const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
  // Revision 0 gives the same base name as revision 1, in step with the manifest, which also
  // writes 0 as 1. If the two differed, a record's revision would no longer match its files.
  EXPECT_EQ(pinFileBaseName(id, 0), id + QStringLiteral(".1"));
  EXPECT_EQ(pinFileBaseName(id, 7), id + QStringLiteral(".7"));
  // Ownership is decided on the exact spelling: identifier, revision, then a known ending. Upper
  // case in either the identifier or the extension is refused, and so is a trailing slash. The
  // ending ".tmp" is not enough on its own, as "other.tmp" shows, and the manifest itself is not
  // owned although its temporary is.
  const struct {
    QString name;
    bool owned;
  } owned[] = {
      {id + QStringLiteral(".1.png"), true},
      {id + QStringLiteral(".12.source.png"), true},
      {id + QStringLiteral(".1.edit"), true},
      {pinTemporaryFileName(id + QStringLiteral(".1.png"), 0xabc), true},
      {pinTemporaryFileName(QStringLiteral("manifest.plist"), 0xffffffff), true},
      {QStringLiteral("manifest.plist"), false},
      {id + QStringLiteral(".1.PNG"), false},  // not a name the store writes
      {QStringLiteral("notes.txt"), false},
      {QStringLiteral("photo.png"), false},
      {QStringLiteral("other.tmp"), false},
      {id.toUpper() + QStringLiteral(".1.png"), false},
      {id + QStringLiteral(".1.png/"), false},
  };
  for (const auto& c : owned) EXPECT_EQ(isStoreOwnedPinFileName(c.name), c.owned) << c.name.toStdString();
}

// Encodes two records, one with only the required fields and one with the optional fields set,
// then reads the raw variant maps back. Looking at the maps rather than at PinRecord objects lets
// the test tell an absent key from one holding a default value.
TEST(PinManifest, RoundTripKeepsEveryKeyAndOptionalOnesOnlyWhenSet) {
  PinManifest m;
  m.groups = {{kDefault, false}, {QStringLiteral("B"), true}};
  m.currentGroup = QStringLiteral("B");
  m.compositions = {QVariantMap{{QStringLiteral("id"), QStringLiteral("layout-1")}}};
  PinRecord plain;
  plain.image = QStringLiteral("a.1.png");
  plain.group = QStringLiteral("B");
  // Zero on purpose, to exercise the lift to 1 that is checked after parsing.
  plain.revision = 0;
  // A fractional x and a negative y, so that a writer which rounded or dropped signs would alter
  // the frame. Only x and height are compared below.
  plain.frame = QRectF(10.5, -20, 140, 100);
  plain.rotation = 90;
  plain.alpha = 0.5;
  plain.cornerRadius = 4;
  // Copied after the shared fields are filled in, so the two records differ only in the image name
  // and the fields set from here on.
  PinRecord edited = plain;
  edited.image = QStringLiteral("b.2.png");
  edited.composition = QStringLiteral("layout-1");
  edited.content = QByteArray("content");
  edited.editableSource = QStringLiteral("b.2.source.png");
  edited.editableState = QStringLiteral("b.2.edit");
  edited.editorWidth = 120;
  edited.editorHeight = 80;
  edited.editableCaptureMode = 2;
  edited.horizontalLongCapture = true;
  m.pins = {plain, edited};
  const auto bytes = encodePinManifest(m);
  // The result is dereferenced from here on, so a failed encoding has to end the test.
  ASSERT_TRUE(bytes);
  // The signature of a binary property list, which shows that the XML form was not written.
  EXPECT_TRUE(bytes->startsWith("bplist00"));
  const auto parsed = parsePinManifest(*bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(pinGroupsFromVariants(*parsed->groups), m.groups);
  EXPECT_EQ(parsed->currentGroup, QStringLiteral("B"));
  EXPECT_EQ(parsed->compositions->size(), 1);
  // Guards the two index accesses that follow.
  ASSERT_EQ(parsed->pins.size(), 2);
  const QVariantMap first = parsed->pins[0].toMap(), second = parsed->pins[1].toMap();
  EXPECT_EQ(first.value(QStringLiteral("revision")).toLongLong(), 1);  // 0 is written as 1
  EXPECT_EQ(first.value(QStringLiteral("x")).toDouble(), 10.5);
  EXPECT_EQ(first.value(QStringLiteral("height")).toDouble(), 100);
  // Uses contains, because value() on a missing key returns an invalid variant that converts to an
  // empty string, just as a stored empty string would.
  EXPECT_FALSE(first.contains(QStringLiteral("composition")));
  EXPECT_FALSE(first.contains(QStringLiteral("content")));
  EXPECT_FALSE(first.contains(QStringLiteral("editableSource")));
  EXPECT_EQ(second.value(QStringLiteral("composition")).toString(), QStringLiteral("layout-1"));
  EXPECT_EQ(second.value(QStringLiteral("content")).toByteArray(), QByteArray("content"));
  EXPECT_EQ(second.value(QStringLiteral("editableState")).toString(), QStringLiteral("b.2.edit"));
  EXPECT_EQ(second.value(QStringLiteral("editableCaptureMode")).toLongLong(), 2);
  EXPECT_TRUE(second.value(QStringLiteral("horizontalLongCapture")).toBool());
}

TEST(PinManifest, OnlyADictionaryOfSchemaOneIsAManifest) {
  // Dereferences the writer's result directly, so pass it only values that a property list can
  // hold.
  auto encoded = [](const QVariant& v) { return *vex::platform::writeBinaryPropertyList(v); };
  EXPECT_FALSE(parsePinManifest(encoded(QVariantMap{{QStringLiteral("schema"), qint64(2)}})));
  // The type counts as well as the value: the string "1" is refused where the integer 1 is
  // accepted.
  EXPECT_FALSE(parsePinManifest(encoded(QVariantMap{{QStringLiteral("schema"), QStringLiteral("1")}})));
  EXPECT_FALSE(parsePinManifest(encoded(QVariantList{qint64(1)})));
  EXPECT_FALSE(parsePinManifest(QByteArray("not a plist")));
  // The smallest accepted manifest needs just the schema number. A groups entry of the wrong type
  // is dropped without failing the whole parse, and missing pins read as an empty list.
  const auto minimal = parsePinManifest(encoded(QVariantMap{{QStringLiteral("schema"), qint64(1)},
                                                            {QStringLiteral("groups"), QStringLiteral("x")}}));
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->groups);  // not an array: ignored
  EXPECT_TRUE(minimal->pins.isEmpty());
}

// The line between the two problems is whether a dictionary could be decoded at all. An array
// decodes but counts as Unreadable, while a dictionary with another schema number, or with none,
// counts as OtherSchema.
TEST(PinManifest, AManifestThatCannotBeReadIsToldApartFromAnotherVersionsOne) {
  auto encoded = [](const QVariant& v) { return *vex::platform::writeBinaryPropertyList(v); };
  // Serves as the valid case and as the source of the truncated one. A binary property list keeps
  // its trailer at the end, so the first half alone cannot be decoded.
  const QByteArray whole = encoded(QVariantMap{{QStringLiteral("schema"), qint64(1)}, {QStringLiteral("pins"), QVariantList{}}});
  struct Case {
    const char* name;
    QByteArray bytes;
    PinManifestProblem problem;
  } cases[] = {
      {"whole", whole, PinManifestProblem::None},
      {"cut short", whole.left(whole.size() / 2), PinManifestProblem::Unreadable},
      {"garbage", QByteArray(200, '\x5a'), PinManifestProblem::Unreadable},
      {"an array", encoded(QVariantList{qint64(1)}), PinManifestProblem::Unreadable},
      {"schema 2", encoded(QVariantMap{{QStringLiteral("schema"), qint64(2)}}), PinManifestProblem::OtherSchema},
      {"no schema", encoded(QVariantMap{{QStringLiteral("pins"), QVariantList{}}}), PinManifestProblem::OtherSchema},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as None, so a failing case passes only if the parser really writes its reason.
    PinManifestProblem problem = PinManifestProblem::None;
    EXPECT_EQ(parsePinManifest(c.bytes, &problem).has_value(), c.problem == PinManifestProblem::None);
    EXPECT_EQ(problem, c.problem);
  }
  // The second argument tells apart names with the same time stamp: 0 adds nothing and 2 appends
  // "-2".
  EXPECT_EQ(unreadablePinManifestName(QStringLiteral("20261216T041500Z"), 0),
            QStringLiteral("manifest.plist.unreadable-20261216T041500Z"));
  EXPECT_EQ(unreadablePinManifestName(QStringLiteral("20261216T041500Z"), 2),
            QStringLiteral("manifest.plist.unreadable-20261216T041500Z-2"));
  // The name kept aside is never one the clean-up deletes.
  EXPECT_FALSE(isStoreOwnedPinFileName(unreadablePinManifestName(QStringLiteral("20261216T041500Z"), 0)));
  EXPECT_FALSE(isStoreOwnedPinFileName(QStringLiteral("0123456789abcdef0123456789abcdef.1.png.unreadable")));
}

// Rebuilds the pins from file names alone. For identifier a both revisions are complete and 3
// beats 1, giving one set per pin and not one per revision.
TEST(PinManifest, PinFilesFoundWithoutTheirManifestAreTheNewestWholeSetOfEachPin) {
  const QString a = QStringLiteral("0123456789abcdef0123456789abcdef"), b = QStringLiteral("fedcba9876543210fedcba9876543210");
  // The remaining names must add no set: an identifier with upper-case letters, a revision that is
  // not a number, revision 0, a ".tmp" ending and unrelated files.
  const QStringList names{a + ".1.png", a + ".1.source.png", a + ".1.edit", a + ".3.png", a + ".3.source.png",
                          a + ".3.edit", b + ".2.png", b + ".2.edit",  // no source: a plain image pin
                          "manifest.plist", "notes.txt", "ABCDEF0123456789abcdef0123456789.1.png", a + ".x.png",
                          a + ".0.png", b + ".2.png.tmp"};
  const std::vector<PinFileSet> sets = pinFileSetsInFolder(names);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].identifier, a);
  EXPECT_EQ(sets[0].revision, 3u);
  EXPECT_EQ(sets[0].image, a + ".3.png");
  EXPECT_EQ(sets[0].editableSource, a + ".3.source.png");
  EXPECT_EQ(sets[0].editableState, a + ".3.edit");
  EXPECT_EQ(sets[1].image, b + ".2.png");
  // The edit state of b exists on disk but is left out, because state without its source picture
  // is no use for editing. Both fields are therefore filled together or left empty together.
  EXPECT_TRUE(sets[1].editableSource.isEmpty());
  EXPECT_TRUE(sets[1].editableState.isEmpty());
}

// Edges may touch, so a frame exactly as large as the monitor counts as inside. A frame with a NaN
// coordinate fails, since comparisons with NaN are false.
bool inside(const PinRect& frame, const PinRect& visible) {
  return frame.x >= visible.x && frame.y >= visible.y && frame.maxX() <= visible.maxX() && frame.maxY() <= visible.maxY();
}

TEST(PinManifest, ARestoredFrameAlwaysShowsOnAMonitor) {
  // The monitors sit side by side and differ in height, so a frame must be measured against the
  // one it is on. The right one ends at x = 1920 + 1280 = 3200, which puts the "just off the edge"
  // row at 3201, one unit beyond.
  const PinRect primary{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
  const std::vector<PinRect> monitors{primary, right};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // Rows with a kept frame must come back unchanged, even when partly off screen: x = -200 with
  // width 320 still shows 120 units. The 1e308 rows probe overflow, because 1e308 + 1e308 exceeds
  // the range of a double and becomes infinity.
  struct Case {
    const char* name;
    PinRect stored;
    std::optional<PinRect> kept;  // the frame as stored, when it stays
  } cases[] = {
      {"on the primary", {100, 100, 320, 220}, PinRect{100, 100, 320, 220}},
      {"on the second monitor", {2000, 500, 320, 220}, PinRect{2000, 500, 320, 220}},
      {"hanging over an edge", {-200, 100, 320, 220}, PinRect{-200, 100, 320, 220}},
      {"far off", {1e308, -1e308, 320, 220}, std::nullopt},
      {"just off the edge", {1921 + 1280, 100, 320, 220}, std::nullopt},
      {"endless size", {0, 0, 1e308, 1e308}, std::nullopt},
      {"endless everything", {1e308, 1e308, 1e308, 1e308}, std::nullopt},
      {"not a number", {nan, 100, 320, 220}, std::nullopt},
      {"infinite", {100, 100, inf, 220}, std::nullopt},
      {"larger than its monitor", {2000, 10, 3000, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PinRect frame = restoredPinFrame(c.stored, {300, 200}, monitors);
    if (c.kept) {
      EXPECT_EQ(frame, *c.kept);
      // Skips the containment check, which a frame hanging over an edge would rightly fail.
      continue;
    }
    // The frame must lie wholly within one monitor; straddling the two does not count.
    EXPECT_TRUE(inside(frame, primary) || inside(frame, right))
        << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
    // Both margins plus one unit, so that some content remains visible after shrinking.
    EXPECT_GE(frame.width, 2 * kPinWindowMargin + 1);
    EXPECT_GE(frame.height, 2 * kPinWindowMargin + 1);
  }
  // Shrunk to its monitor, a frame keeps its content's shape.
  const PinRect wide = restoredPinFrame({2000, 10, 3020, 220}, {300, 200}, monitors);
  EXPECT_NEAR((wide.width - 20) / (wide.height - 20), 3000.0 / 200.0, 0.01);
}

TEST(PinManifest, PinsBroughtBackWithoutTheirRecordsLineUpWithoutCoveringEachOther) {
  // The visible area starts at y = 40 and ends at 40 + 984 = 1024, so code that assumed an origin
  // of zero would place frames outside it.
  const PinRect visible{0, 40, 1280, 984};
  RecoveredPinShelf shelf(visible);
  std::vector<PinRect> frames;
  const PinSize sizes[] = {{300, 200}, {260, 180}, {500, 400}, {400, 300}, {4000, 100}, {120, 90}};
  // The shelf remembers what it has placed, so each result depends on the calls before it. Frame i
  // belongs to size i, which the checks by index below rely on.
  for (const PinSize& size : sizes) frames.push_back(shelf.place(size));
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(inside(frames[i], visible)) << i;
    for (size_t j = 0; j < i; ++j) {
      // Two rectangles are apart when one ends before the other begins on at least one axis.
      // Touching edges count as apart.
      const bool apart = frames[i].x >= frames[j].maxX() || frames[j].x >= frames[i].maxX() ||
                         frames[i].y >= frames[j].maxY() || frames[j].y >= frames[i].maxY();
      EXPECT_TRUE(apart) << i << " covers " << j;
    }
  }
  // The first hangs from the top left, at its natural size.
  EXPECT_EQ(frames[0], (PinRect{16, 1024 - 16 - 220, 320, 220}));
  // The next frame goes to the right in the same row, after the same gap: 16 + 320 + 16 = 352.
  EXPECT_EQ(frames[1].x, frames[0].maxX() + 16);
  // Too wide for the monitor: shrunk, its shape kept.
  EXPECT_NEAR((frames[4].width - 20) / (frames[4].height - 20), 40.0, 0.01);
}

// A record whose size no pin can have (the tester's damaged manifests: too
// small, zero, not a number, infinite) brings the pin back at its picture's
// own size, from the corner the record names when that is on a monitor,
// else on the primary; a size a pin has keeps it.
TEST(PinManifest, ARecordWithASizeNoPinHasComesBackAtThePicturesOwnSize) {
  const PinRect primary{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
  const std::vector<PinRect> monitors{primary, right};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const PinSize picture{300, 200};
  // Only the width and height are compared; the origin here is a placeholder.
  const PinRect ownSize{0, 0, 320, 220};
  // A usable record must return exactly as stored. For the others the size is checked in each row,
  // but the position only where a corner is given; elsewhere it is enough that the frame lies on a
  // monitor. The limit shows in two rows: 40 by 40 leaves 20 by 20 of content and is accepted,
  // while a width of 39 leaves 19 and is refused.
  struct Case {
    const char* name;
    PinRect stored;
    bool usable;
    std::optional<PinPoint> corner;  // kept where the record put it
  } cases[] = {
      {"height 3", {500, 500, 320, 3}, false, PinPoint{500, 500}},
      {"height 10", {500, 500, 320, 10}, false, PinPoint{500, 500}},
      {"width 3", {500, 500, 3, 220}, false, PinPoint{500, 500}},
      {"small at the screen's edge", {0, 0, 3, 3}, false, std::nullopt},
      {"zero", {400, 300, 0, 0}, false, PinPoint{400, 300}},
      {"content just under the least zoom", {400, 300, 39, 300}, false, std::nullopt},
      {"width not a number", {100, 100, nan, 220}, false, PinPoint{100, 100}},
      {"height infinite", {100, 100, 320, inf}, false, std::nullopt},
      {"width minus infinite", {100, 100, -inf, 220}, false, std::nullopt},
      {"far off and small", {-1e308, 100, 3, 3}, false, std::nullopt},
      {"on the second monitor, small", {2500, 500, 3, 10}, false, PinPoint{2500, 500}},
      {"zoomed to the least", {100, 100, 40, 40}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pinRecordSizeUsable(c.stored, picture), c.usable);
    const PinRect frame = restoredPinFrame(c.stored, picture, monitors);
    EXPECT_TRUE(inside(frame, primary) || inside(frame, right))
        << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
    if (c.usable) {
      EXPECT_EQ(frame, c.stored);
      continue;
    }
    EXPECT_EQ(frame.width, ownSize.width);
    EXPECT_EQ(frame.height, ownSize.height);
    if (c.corner) {
      // The stored x and y stay fixed while the size is replaced, so {500, 500, 320, 3} becomes
      // {500, 500, 320, 220}.
      EXPECT_DOUBLE_EQ(frame.x, c.corner->x);
      EXPECT_DOUBLE_EQ(frame.y, c.corner->y);
    }
  }
  // A picture smaller than the least zoom keeps a record of its own size.
  EXPECT_TRUE(pinRecordSizeUsable({0, 0, 25, 25}, {5, 5}));
  EXPECT_FALSE(pinRecordSizeUsable({0, 0, 23, 25}, {5, 5}));
}

// The clean-up may take a file only when this run had the pin it belongs to
// (superseded, or closed by the user) or when an interrupted write left it.
TEST(PinManifest, TheCleanUpDeletesOnlyFilesOfPinsOfThisRunAndLeftoverTemporaries) {
  const QString mine = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString unknown = QStringLiteral("fedcba9876543210fedcba9876543210");
  // Holds pin identifiers, whereas the referenced set holds full file names. A reference wins over
  // a claim: revision 2 of the claimed pin stays while its revision 1 may go.
  const QSet<QString> claimed{mine};
  const QSet<QString> referenced{mine + QStringLiteral(".2.png")};
  // Temporaries are the exception to the claim rule: one that carries the unknown identifier may
  // still be deleted, and so may the manifest's, which carries none. Names kept aside stay even
  // for a claimed pin.
  struct Case {
    QString name;
    bool deleted;
  } cases[] = {
      {mine + QStringLiteral(".1.png"), true},          // superseded by revision 2, or closed
      {mine + QStringLiteral(".1.source.png"), true},
      {mine + QStringLiteral(".1.edit"), true},
      {mine + QStringLiteral(".2.png"), false},         // named by the manifest
      {unknown + QStringLiteral(".1.png"), false},      // a record that could not be read
      {unknown + QStringLiteral(".1.source.png"), false},
      {unknown + QStringLiteral(".1.edit"), false},
      {unknown + QStringLiteral(".1.png.unreadable"), false},  // kept aside
      {pinFileKeptAsideName(mine + QStringLiteral(".1.png")), false},
      {pinFileKeptAsideName(mine + QStringLiteral(".1.png"), 2), false},
      {pinTemporaryFileName(unknown + QStringLiteral(".1.png"), 7), true},
      {pinTemporaryFileName(QStringLiteral("manifest.plist"), 9), true},
      {QStringLiteral("manifest.plist"), false},
      {QStringLiteral("notes.txt"), false},
      {QStringLiteral("Photo.PNG"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(pinFileMayBeDeleted(c.name, referenced, claimed), c.deleted) << c.name.toStdString();
  // The identifier is found whatever the ending, also inside a temporary name. That lookup links a
  // file to the claimed set, and a name without an identifier gives an empty string.
  EXPECT_EQ(pinFileIdentifier(mine + QStringLiteral(".3.source.png")), mine);
  EXPECT_EQ(pinFileIdentifier(pinTemporaryFileName(mine + QStringLiteral(".1.edit"), 1)), mine);
  EXPECT_EQ(pinFileIdentifier(QStringLiteral("manifest.plist")), QString());
}

}  // namespace

}  // namespace pin_manifest_test
