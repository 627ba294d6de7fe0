// The pin-group manifest: group normalisation, file names the store may
// delete, and the round trip of the property list.
#include "pins/model/pin_manifest.h"

#include "platform/data/property_list.h"

#include <gtest/gtest.h>

namespace pin_manifest_test {

using namespace vex::pins;

namespace {

const QString kDefault = QString::fromUtf8(kDefaultPinGroupName);

TEST(PinManifest, GroupsNormaliseToTheDefaultAndAtMost31ValidUniqueOthers) {
  std::vector<PinGroupRecord> in = {
      {kDefault, true},           {QStringLiteral("123456789"), false},  // 9 units
      {QStringLiteral(" A"), false}, {QString(), false},
      {QStringLiteral("A"), false},  {QStringLiteral("A"), true},  // duplicate
      {QStringLiteral("A\nB"), false}, {kDefault, false},  // the last default record wins
  };
  for (int i = 0; i < 35; ++i) in.push_back({QStringLiteral("g%1").arg(i), i % 2 == 0});
  const auto out = normalizedPinGroups(in);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[0], (PinGroupRecord{kDefault, false}));
  EXPECT_EQ(out[1], (PinGroupRecord{QStringLiteral("A"), false}));
  EXPECT_EQ(out[2], (PinGroupRecord{QStringLiteral("g0"), true}));
  EXPECT_EQ(out[31].name, QStringLiteral("g29"));
  EXPECT_EQ(normalizedPinGroups({}), (std::vector<PinGroupRecord>{{kDefault, false}}));
}

TEST(PinManifest, GroupNamesAndFileNames) {
  const struct {
    QString name;
    bool valid;
  } groups[] = {{QStringLiteral("工作"), true}, {QStringLiteral("12345678"), true}, {QStringLiteral("123456789"), false},
                {QStringLiteral(" A"), false},  {QStringLiteral("A\rB"), false},  {QString(), false}};
  for (const auto& c : groups) EXPECT_EQ(isValidPinGroupName(c.name), c.valid) << c.name.toStdString();

  const struct {
    QString name;
    bool bare;
  } bare[] = {{QStringLiteral("a.png"), true}, {QString(), false}, {QStringLiteral("."), false},
              {QStringLiteral(".."), false},   {QStringLiteral("a/b.png"), false},
              {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false}, {QStringLiteral("..png"), true}};
  for (const auto& c : bare) EXPECT_EQ(isBarePinFileName(c.name), c.bare) << c.name.toStdString();

  const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(pinFileBaseName(id, 0), id + QStringLiteral(".1"));
  EXPECT_EQ(pinFileBaseName(id, 7), id + QStringLiteral(".7"));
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

TEST(PinManifest, RoundTripKeepsEveryKeyAndOptionalOnesOnlyWhenSet) {
  PinManifest m;
  m.groups = {{kDefault, false}, {QStringLiteral("B"), true}};
  m.currentGroup = QStringLiteral("B");
  m.compositions = {QVariantMap{{QStringLiteral("id"), QStringLiteral("layout-1")}}};
  PinRecord plain;
  plain.image = QStringLiteral("a.1.png");
  plain.group = QStringLiteral("B");
  plain.revision = 0;
  plain.frame = QRectF(10.5, -20, 140, 100);
  plain.rotation = 90;
  plain.alpha = 0.5;
  plain.cornerRadius = 4;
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
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->startsWith("bplist00"));
  const auto parsed = parsePinManifest(*bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(pinGroupsFromVariants(*parsed->groups), m.groups);
  EXPECT_EQ(parsed->currentGroup, QStringLiteral("B"));
  EXPECT_EQ(parsed->compositions->size(), 1);
  ASSERT_EQ(parsed->pins.size(), 2);
  const QVariantMap first = parsed->pins[0].toMap(), second = parsed->pins[1].toMap();
  EXPECT_EQ(first.value(QStringLiteral("revision")).toLongLong(), 1);  // 0 is written as 1
  EXPECT_EQ(first.value(QStringLiteral("x")).toDouble(), 10.5);
  EXPECT_EQ(first.value(QStringLiteral("height")).toDouble(), 100);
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
  auto encoded = [](const QVariant& v) { return *vex::platform::writeBinaryPropertyList(v); };
  EXPECT_FALSE(parsePinManifest(encoded(QVariantMap{{QStringLiteral("schema"), qint64(2)}})));
  EXPECT_FALSE(parsePinManifest(encoded(QVariantMap{{QStringLiteral("schema"), QStringLiteral("1")}})));
  EXPECT_FALSE(parsePinManifest(encoded(QVariantList{qint64(1)})));
  EXPECT_FALSE(parsePinManifest(QByteArray("not a plist")));
  const auto minimal = parsePinManifest(encoded(QVariantMap{{QStringLiteral("schema"), qint64(1)},
                                                            {QStringLiteral("groups"), QStringLiteral("x")}}));
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->groups);  // not an array: ignored
  EXPECT_TRUE(minimal->pins.isEmpty());
}

}  // namespace

}  // namespace pin_manifest_test
