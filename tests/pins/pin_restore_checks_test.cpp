// What the checks after a start find, for real (a temporary pin-group folder,
// Xvfb): a pin picture damaged only inside its data (which the start's check
// of its first and last bytes does not see) is made again from its editable
// source, or set aside with the pin's files and told; a pin a quit parked
// comes back with its newer state instead of the manifest's older one.
#include "pins/pin_group_persistence_fixture.h"

#include <QtEndian>

#include <zlib.h>

namespace pin_restore_checks_test {

using namespace vex::pins;
using namespace vex::pins::fixture;
using namespace vex::pins::persistence_fixture;

namespace {

class PinRestoreChecksTest : public PinGroupPersistenceTest {};

enum class Damage { None, ChecksumBroken, StreamBroken };

// The first data chunk of a PNG with a byte changed: in the middle of its
// data with the chunk's checksum as it was, or at the compressed stream's
// head with the checksum made to match (only inflating the stream tells).
QByteArray damaged(QByteArray png, Damage damage) {
  if (damage == Damage::None) return png;
  const qsizetype type = png.indexOf("IDAT");
  const quint32 length = qFromBigEndian<quint32>(png.constData() + type - 4);
  if (damage == Damage::ChecksumBroken) {
    png[type + 4 + length / 2] = char(png[type + 4 + length / 2] ^ 0x21);
    return png;
  }
  png[type + 4] = char(png[type + 4] ^ 0x01);
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + type), length + 4));
  qToBigEndian(crc, png.data() + type + 4 + length);
  return png;
}

// A picture damaged inside its data, with or without a whole editable
// source: the pin comes back showing its picture made again from the source,
// or it goes and its files are set aside (never deleted); either way the
// user is told once. A source damaged alone costs the pin its document only.
TEST_F(PinRestoreChecksTest, APictureDamagedInsideItsDataIsMadeAgainFromItsSourceOrSetAside) {
  const QImage picture = gradientImage(60, 40);
  struct Case {
    const char* name;
    Damage pictureDamage;
    Damage sourceDamage;
    bool editable;   // the manifest names the editable files
    bool comesBack;  // the pin shows its picture
    bool keepsDocument;
  } cases[] = {
      {"data checksum broken, whole source", Damage::ChecksumBroken, Damage::None, true, true, true},
      {"stream broken, whole source", Damage::StreamBroken, Damage::None, true, true, true},
      {"data checksum broken, source damaged too", Damage::ChecksumBroken, Damage::ChecksumBroken, true, false, false},
      {"stream broken, a plain picture", Damage::StreamBroken, Damage::None, false, false, false},
      {"the source alone damaged", Damage::None, Damage::StreamBroken, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(restartEmpty());
    PinWindow* pin = PinWindow::initWithImage(picture, {200, 200, 60, 40});
    ASSERT_NE(pin, nullptr);
    const QString base = pin->identifier() + QStringLiteral(".1");
    const QString image = base + QStringLiteral(".png"), source = base + QStringLiteral(".source.png"),
                  state = base + QStringLiteral(".edit");
    PinStore::shared().persistPinGroups();
    ASSERT_NO_FATAL_FAILURE(restart());
    if (!c.editable) {
      QVariantMap root = manifest();
      QVariantList pins = root.value(QStringLiteral("pins")).toList();
      ASSERT_EQ(pins.size(), 1);
      QVariantMap record = pins[0].toMap();
      record.remove(QStringLiteral("editableSource"));
      record.remove(QStringLiteral("editableState"));
      root.insert(QStringLiteral("pins"), QVariantList{record});
      ASSERT_NO_FATAL_FAILURE(writeFile(QStringLiteral("manifest.plist"), *vex::platform::writeBinaryPropertyList(root)));
    }
    const QByteArray damagedPicture = damaged(readFile(image), c.pictureDamage);
    ASSERT_NO_FATAL_FAILURE(writeFile(image, damagedPicture));
    ASSERT_NO_FATAL_FAILURE(writeFile(source, damaged(readFile(source), c.sourceDamage)));

    feedback_.clear();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_EQ(feedback_, QStringList{QString::fromUtf8(kDamagedPinFilesNotice)});
    const QStringList left = files();
    if (c.pictureDamage != Damage::None) {
      EXPECT_EQ(readFile(pinFileKeptAsideName(image)), damagedPicture);
    }
    const auto pins = PinStore::shared().allPins();
    if (!c.comesBack) {
      EXPECT_TRUE(pins.empty());
      if (c.editable) {
        for (const QString& name : {source, state})
          EXPECT_TRUE(left.contains(pinFileKeptAsideName(name))) << name.toStdString();
      }
      EXPECT_TRUE(manifest().value(QStringLiteral("pins")).toList().isEmpty());
      continue;
    }
    ASSERT_EQ(pins.size(), 1u) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(pins[0]->captureArtifact()->hasEditableDocumentState(), c.keepsDocument);
    if (!c.keepsDocument) {
      for (const QString& name : {source, state})
        EXPECT_TRUE(left.contains(pinFileKeptAsideName(name))) << name.toStdString();
    }
    // The picture made again is written back privately, in the damaged one's place.
    EXPECT_EQ(mode(folder_.filePath(image)), 0600);
    EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
    ASSERT_FALSE(pins[0]->image().isNull()) << "the pin shows nothing";
    EXPECT_TRUE(pins[0]->isVisible());
    EXPECT_EQ(pins[0]->image().convertToFormat(QImage::Format_ARGB32), picture);
    // The next start finds nothing more to tell.
    ASSERT_NO_FATAL_FAILURE(restart());
    feedback_.clear();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_TRUE(feedback_.isEmpty());
    EXPECT_EQ(PinStore::shared().allPins().size(), 1u);
  }
}

// The group was shown before the checks came back: the pin whose picture
// did not load comes on the screen once it is made again.
TEST_F(PinRestoreChecksTest, APinShownBeforeTheChecksEndComesOnTheScreenOnceItsPictureIsMadeAgain) {
  PinWindow* pin = PinWindow::initWithImage(gradientImage(60, 40), {200, 200, 60, 40});
  ASSERT_NE(pin, nullptr);
  const QString image = pin->identifier() + QStringLiteral(".1.png");
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_NO_FATAL_FAILURE(writeFile(image, damaged(readFile(image), Damage::ChecksumBroken)));

  PinGroupPersistence::shared().finishParkedPins();
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  const auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 1u);
  ASSERT_TRUE(waitFor([&] { return !pins[0]->image().isNull() && pins[0]->isVisible(); }, 30000))
      << "the pin never comes on the screen";
  EXPECT_EQ(pins[0]->image().convertToFormat(QImage::Format_ARGB32), gradientImage(60, 40));
}

// A pin a quit had to park (the manifest could not be written) after it was
// moved, mirrored, written anew or edited in place (a new capture, so a new
// identifier): the parked record is newer than the manifest, so the next
// start shows the pin as the record has it, once.
TEST_F(PinRestoreChecksTest, AParkedRecordNewerThanTheManifestWinsForItsPin) {
  const PinRect placed{200, 200, 100, 80}, moved{520, 330, 140, 110};
  const auto refuseTheManifest = [] {
    PinGroupPersistence::shared().refuseWritesForTesting(
        [](const QString& name) { return name == QStringLiteral("manifest.plist"); });
  };
  enum class Change { Moved, OtherRevision, EditedInPlace, EditedTwice };
  struct Case {
    const char* name;
    bool shownFirst;  // restored and shown: it keeps its files under its new identifier
    Change change;
  } cases[] = {
      {"moved and mirrored", false, Change::Moved},
      {"shown, then moved", true, Change::Moved},
      {"another revision of its picture", false, Change::OtherRevision},
      {"edited in place", false, Change::EditedInPlace},
      {"shown, then edited in place twice", true, Change::EditedTwice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(restart());
    PinGroupPersistence::shared().refuseWritesForTesting({});
    ASSERT_NO_FATAL_FAILURE(startAgain());
    for (PinWindow* open : PinStore::shared().allPins()) open->closePin();
    PinWindow* pin = PinWindow::initWithImage(gradientImage(80, 60), placed);
    ASSERT_NE(pin, nullptr);
    const QString identifier = pin->identifier();
    PinStore::shared().persistPinGroups();
    ASSERT_EQ(manifest().value(QStringLiteral("pins")).toList().size(), 1);
    QString record = identifier + QStringLiteral(".1.png");
    if (c.shownFirst) {
      ASSERT_NO_FATAL_FAILURE(restart());
      ASSERT_NO_FATAL_FAILURE(startAgain());
      ASSERT_EQ(PinStore::shared().allPins().size(), 1u);
      pin = PinStore::shared().allPins()[0];
      refuseTheManifest();
      EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
      PinGroupPersistence::shared().waitForPendingWrites();
      ASSERT_TRUE(files().contains(record));
      EXPECT_FALSE(files().contains(pin->identifier() + QStringLiteral(".1.png")));
    }
    refuseTheManifest();
    if (c.change == Change::OtherRevision) {
      pin->state().pinGroupRevision = 2;
      pin->installImage(gradientImage(80, 60));
      record = identifier + QStringLiteral(".2.png");
    }
    for (int edit = 0; edit < (c.change == Change::EditedTwice ? 2 : c.change == Change::EditedInPlace ? 1 : 0); ++edit) {
      const QImage edited = gradientImage(90 + edit, 70);
      ASSERT_TRUE(pin->applyEditedArtifact(vex::capture::VexmoraCaptureArtifact::initWithImage(
          edited, 1, 0, QRectF(0, 0, edited.width(), edited.height()), 0)));
      ASSERT_NE(pin->identifier(), identifier);
      PinGroupPersistence::shared().waitForPendingWrites();
      record = pin->identifier() + QStringLiteral(".%1.png").arg(pin->state().pinGroupRevision);
      ASSERT_TRUE(files().contains(record));
    }
    pin->applyPinnedFrame(moved);
    pin->toggleMirror();
    PinStore::shared().persistPinGroups();
    ASSERT_NO_FATAL_FAILURE(restart());
    PinGroupPersistence::shared().refuseWritesForTesting({});
    ASSERT_NO_FATAL_FAILURE(startAgain());
    const auto pins = PinStore::shared().allPins();
    ASSERT_EQ(pins.size(), 1u) << "the parked pin came back beside the manifest's";
    EXPECT_EQ(pins[0]->state().persistedImageName, record);
    EXPECT_EQ(pins[0]->frame().x, moved.x);
    EXPECT_EQ(pins[0]->frame().y, moved.y);
    EXPECT_EQ(pins[0]->frame().width, moved.width);
    EXPECT_EQ(pins[0]->frame().height, moved.height);
    EXPECT_TRUE(pins[0]->state().isMirrored);
    const QVariantList written = manifest().value(QStringLiteral("pins")).toList();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].toMap().value(QStringLiteral("x")).toDouble(), moved.x);
    EXPECT_EQ(written[0].toMap().value(QStringLiteral("image")).toString(), record);
    EXPECT_TRUE(QDir(home_.filePath(QStringLiteral("data/Vexmora/PinSpool")))
                    .entryList({QStringLiteral("*.parked")}, QDir::Files)
                    .isEmpty());
  }
}

// The same parked record, but the user shows and moves the pin before the
// checks after the start come back: the pin the user has is newer than the
// record and stays, on the screen where the user put it, and is not made twice.
TEST_F(PinRestoreChecksTest, APinTheUserMovedBeforeTheChecksEndIsKeptOverItsParkedRecord) {
  const PinRect placed{200, 200, 100, 80}, parkedAt{520, 330, 100, 80}, movedByUser{300, 420, 100, 80};
  PinWindow* pin = PinWindow::initWithImage(gradientImage(80, 60), placed);
  ASSERT_NE(pin, nullptr);
  PinStore::shared().persistPinGroups();
  PinGroupPersistence::shared().refuseWritesForTesting(
      [](const QString& name) { return name == QStringLiteral("manifest.plist"); });
  pin->applyPinnedFrame(parkedAt);
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(restart());
  PinGroupPersistence::shared().refuseWritesForTesting({});

  PinGroupPersistence::shared().finishParkedPins();
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  ASSERT_EQ(PinStore::shared().allPins().size(), 1u);
  PinWindow* shown = PinStore::shared().allPins()[0];
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  shown->applyPinnedFrame(movedByUser);
  PinStore::shared().persistPinGroups();
  ASSERT_TRUE(checksEnd());
  PinGroupPersistence::shared().waitForPendingWrites();

  const auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 1u) << "the parked pin came back beside the one on the screen";
  EXPECT_EQ(pins[0], shown);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->frame().x, movedByUser.x);
  EXPECT_EQ(shown->frame().y, movedByUser.y);
  const QVariantList written = manifest().value(QStringLiteral("pins")).toList();
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written[0].toMap().value(QStringLiteral("x")).toDouble(), movedByUser.x);
}

}  // namespace
}  // namespace pin_restore_checks_test
