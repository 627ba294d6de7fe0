// A history entry with a damaged picture keeps what is whole: the decision
// for each kind of damage, the look at a picture's last bytes, the picture
// made again from the editable source with its edit drawn over it, and the
// store doing all of it in its clean-up and as it starts.

#include "history/capture_history.h"
#include "history/history_entry_repair.h"

#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/editable_state.h"
#include "history_test_support.h"
#include "platform/data/property_list.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QtEndian>

namespace history_entry_repair_test {

using namespace vex::history;
using namespace vex::history::testing;
using vex::capture::VexmoraCaptureArtifact;

namespace {

void ensureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "history_entry_repair_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

TEST(HistorySetRepairDecision, EveryKindOfDamage) {
  struct Case {
    bool pictureExists, pictureReads, entryListed, sourceReads, sourceExists;
    HistorySetRepair repair;
  };
  using R = HistorySetRepair;
  const Case cases[] = {
      {true, true, true, false, false, R::Keep},
      {true, true, true, true, true, R::Keep},
      {true, true, false, false, false, R::RebuildMeta},
      {true, true, false, true, true, R::RebuildMeta},
      {true, false, false, true, true, R::RebuildPicture},    // empty picture, cut meta, whole source
      {true, false, true, true, true, R::RebuildPicture},     // cut picture, whole meta and source
      {false, false, false, true, true, R::RebuildPicture},   // picture gone, with or without its meta
      {true, false, false, false, false, R::SetAside},        // nothing reads, nothing lists it
      {true, false, true, false, false, R::SetAside},         // listed, but nothing of it reads
      {true, false, true, false, true, R::SetAside},          // picture and source both garbage
      {false, false, false, false, true, R::SetAside},        // picture gone, source garbage
      {false, false, false, false, false, R::LeaveToCleanup}, // an interrupted write
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pictureExists << c.pictureReads << c.entryListed << c.sourceReads
                                      << c.sourceExists);
    EXPECT_EQ(decideHistorySetRepair({c.pictureExists, c.pictureReads, c.entryListed, c.sourceReads, c.sourceExists}),
              c.repair);
  }
}

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An edit file as the history writes it, with one red frame over the
// selection at (100, 100) of a 30 x 20 pt viewport.
QByteArray editFileWithAFrame(double viewportWidth, double viewportHeight) {
  using namespace vex::annotation;
  const AnnotationItem frame = decodeAnnotation(QVariantMap{{"tool", "frame"},
                                                            {"annotationId", 1},
                                                            {"start", pointDictionary({104, 104})},
                                                            {"end", pointDictionary({126, 116})},
                                                            {"color", 0xFFFF0000u},
                                                            {"lineWidth", 3}});
  EditableCapture capture;
  capture.selectedRect = QRectF(100, 100, viewportWidth, viewportHeight);
  const auto state = serializeEditableState({frame}, WatermarkSettingsState{}, capture);
  if (!state) return {};
  QVariantMap edit{{"schema", 1},
                   {"viewportWidth", viewportWidth},
                   {"viewportHeight", viewportHeight},
                   {"captureMode", 0},
                   {"horizontalLongCapture", false},
                   {"state", *state}};
  return vex::platform::writeBinaryPropertyList(edit).value_or(QByteArray());
}

// 64 bytes spoiled inside the first data chunk, its length, head and end as
// they were: only a read through every byte finds it.
QByteArray spoiledInsideItsData(QByteArray png) {
  const qsizetype data = png.indexOf("IDAT") + 4;
  if (data < 4) return {};
  const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.constData() + data - 8));
  if (length < 64) return {};
  for (qsizetype i = 0; i < 64; ++i) png[data + length / 2 - 32 + i] = char(png[data + length / 2 - 32 + i] ^ 0x5a);
  return png;
}

int reddish(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      count += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
    }
  }
  return count;
}

TEST(HistoryPictureFromSource, TheEditIsDrawnOverTheSourceWhereItCanBe) {
  ensureGuiApplication();
  // The source at two pixels a point, as on a high-density screen.
  const QImage source = flatImage(60, 40, Qt::blue);
  const QByteArray frame = editFileWithAFrame(30, 20);
  ASSERT_FALSE(frame.isEmpty());
  QVariantMap emptyState{{"schema", 1}, {"viewportWidth", 30.0}, {"viewportHeight", 20.0}, {"captureMode", 0},
                         {"horizontalLongCapture", false}, {"state", QByteArray()}};
  struct Case {
    const char* name;
    std::optional<QByteArray> edit;
    bool drawn;
  };
  const Case cases[] = {
      {"a frame", frame, true},
      {"no edit file", std::nullopt, false},
      {"an edit file that does not read", QByteArray("not a property list"), false},
      {"an edit file with no state", vex::platform::writeBinaryPropertyList(emptyState).value_or(QByteArray()), false},
      {"an edit file cut short", frame.left(frame.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage picture = renderHistoryPictureFromSource(source, c.edit);
    ASSERT_EQ(picture.size(), source.size());
    if (c.drawn) {
      EXPECT_GT(reddish(picture), 40);
      // Drawn inside the selection, the outside left as it was.
      EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32).pixel(0, 0), source.pixel(0, 0));
    } else {
      EXPECT_EQ(picture.convertToFormat(source.format()), source);
    }
  }
  EXPECT_TRUE(renderHistoryPictureFromSource(QImage(), frame).isNull());
}

class HistoryRepairInStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGuiApplication();
    store_ = std::make_unique<VexmoraCaptureHistory>();
    store_->waitUntilIdle();
  }
  void TearDown() override {
    failHistoryRepairWritesForTesting({});
    store_->shutdown();
    store_.reset();
  }
  // Every file of the set, by name.
  QMap<QString, QByteArray> filesOf(const QString& stem) const {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(home_.historyFolder()).entryList({stem + "*"}, QDir::Files))
      files.insert(name, readFile(file(name)));
    return files;
  }
  QString file(const QString& name) const { return home_.historyFolder() + "/" + name; }
  static QString stemOf(const VexmoraCaptureArtifact::Pointer& a) {
    return QString::fromStdString(makeHistoryStem(a->captureMetadata().createdUnixMilliseconds,
                                                  a->captureMetadata().identifier));
  }
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // An entry written as a capture with its editable source (blue) and a red
  // frame as its edit, its picture and meta file then damaged as asked.
  VexmoraCaptureArtifact::Pointer editedEntry(const QByteArray& picture, std::optional<QByteArray> meta,
                                              bool withSource = true) {
    auto a = artifactAt(0, flatImage(60, 40, Qt::green));
    if (withSource) {
      const QByteArray edit = editFileWithAFrame(30, 20);
      const auto root = vex::platform::readPropertyList(edit);
      a->configureEditableSourceImage(flatImage(60, 40, Qt::blue), root->toMap().value("state").toByteArray(),
                                      QSizeF(30, 20), 0, false);
    }
    EXPECT_TRUE(store_->persistArtifact(a, "截图", std::nullopt, store_->currentGeneration()));
    const QString stem = stemOf(a);
    writeFile(file(stem + ".png"), picture);
    if (meta) writeFile(file(stem + ".meta"), *meta);
    return a;
  }
  TemporaryHome home_;
  std::unique_ptr<VexmoraCaptureHistory> store_;
};

TEST_F(HistoryRepairInStore, AnEmptyPictureWithACutMetaFileIsMadeAgainFromItsSource) {
  auto a = editedEntry(QByteArray(), QByteArray("schema=1\nid="));
  const QString stem = stemOf(a);
  const QByteArray source = readFile(file(stem + ".source.png"));
  const QByteArray edit = readFile(file(stem + ".edit"));
  ASSERT_FALSE(store_->entryForIdentifier(a->identifier()));
  store_->cleanupHistory();
  const auto entry = store_->entryForIdentifier(a->identifier());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->typeLabel, QStringLiteral("图片"));  // the cut meta file held no label
  QImage picture;
  ASSERT_TRUE(picture.load(file(stem + ".png"), "PNG"));
  EXPECT_EQ(picture.size(), QSize(60, 40));
  EXPECT_GT(reddish(picture), 40);  // the frame drawn over the blue source
  EXPECT_EQ(readFile(file(stem + ".source.png")), source);
  EXPECT_EQ(readFile(file(stem + ".edit")), edit);
  const auto loaded = store_->loadArtifactWithIdentifier(a->identifier());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->hasEditableDocument());
}

TEST_F(HistoryRepairInStore, ASetWithNothingThatReadsIsSetAsideAndNeverTaken) {
  auto a = editedEntry(QByteArray(), QByteArray("schema=1\nid="), false);
  const QString stem = stemOf(a);
  store_->cleanupHistory();
  EXPECT_FALSE(QFile::exists(file(stem + ".png")));
  EXPECT_FALSE(QFile::exists(file(stem + ".meta")));
  EXPECT_TRUE(QFile::exists(file(stem + ".png.damaged")));
  EXPECT_EQ(readFile(file(stem + ".meta.damaged")), QByteArray("schema=1\nid="));
  // Neither the next clean-up nor clearing the history takes them.
  store_->cleanupHistory();
  HistoryError error;
  ASSERT_TRUE(store_->clearHistory(&error)) << error.message.toStdString();
  EXPECT_TRUE(QFile::exists(file(stem + ".png.damaged")));
  EXPECT_TRUE(QFile::exists(file(stem + ".meta.damaged")));
}

TEST_F(HistoryRepairInStore, AListedEntryWhosePictureWasCutIsMadeAgainAsTheStoreStarts) {
  const QByteArray whole = pngOf(flatImage(60, 40, Qt::green));
  auto cut = editedEntry(whole.left(whole.size() / 2), std::nullopt);
  auto plain = editedEntry(QByteArray(), std::nullopt, false);  // nothing to make it from
  ASSERT_TRUE(store_->entryForIdentifier(cut->identifier()));
  const QByteArray plainMeta = readFile(file(stemOf(plain) + ".meta"));
  store_->shutdown();
  store_ = std::make_unique<VexmoraCaptureHistory>();
  store_->waitUntilIdle();
  QImage picture;
  ASSERT_TRUE(picture.load(file(stemOf(cut) + ".png"), "PNG"));
  EXPECT_GT(reddish(picture), 40);
  // The entry with nothing that reads goes aside as it is, listed no more.
  EXPECT_FALSE(store_->entryForIdentifier(plain->identifier()));
  EXPECT_TRUE(QFile::exists(file(stemOf(plain) + ".png.damaged")));
  EXPECT_EQ(readFile(file(stemOf(plain) + ".meta.damaged")), plainMeta);
}

// A set whose picture is gone comes back from its editable source, its
// meta file too when that is gone, its date from its name; one whose source
// does not read either goes aside; one with neither picture nor source is
// what an interrupted write leaves, and goes.
TEST_F(HistoryRepairInStore, ASetWithoutItsPictureIsMadeAgainFromItsSource) {
  const struct {
    const char* name;
    bool removeMeta;
    std::optional<QByteArray> source;  // none: the source as written
    bool withSource;
    const char* outcome;  // "rebuilt", "aside", "gone"
  } cases[] = {
      {"picture gone", false, std::nullopt, true, "rebuilt"},
      {"picture and meta gone", true, std::nullopt, true, "rebuilt"},
      {"picture gone, source garbage", false, QByteArray("not a picture"), true, "aside"},
      {"picture gone, no source", false, std::nullopt, false, "gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = editedEntry(pngOf(flatImage(60, 40, Qt::green)), std::nullopt, c.withSource);
    const QString stem = stemOf(a);
    ASSERT_TRUE(QFile::remove(file(stem + ".png")));
    if (c.removeMeta) { ASSERT_TRUE(QFile::remove(file(stem + ".meta"))); }
    if (c.source) writeFile(file(stem + ".source.png"), *c.source);
    const QByteArray meta = readFile(file(stem + ".meta"));
    store_->cleanupHistory();
    const auto entry = store_->entryForIdentifier(a->identifier());
    const std::string outcome = c.outcome;
    EXPECT_EQ(entry.has_value(), outcome == "rebuilt");
    if (outcome == "rebuilt") {
      EXPECT_EQ(entry->createdUnixMilliseconds, a->captureMetadata().createdUnixMilliseconds);
      QImage picture;
      ASSERT_TRUE(picture.load(file(stem + ".png"), "PNG"));
      EXPECT_EQ(picture.size(), QSize(60, 40));
      EXPECT_GT(reddish(picture), 40);  // the edit drawn over the source
      // A meta file that still read is kept as it was.
      if (!c.removeMeta) {
        EXPECT_EQ(readFile(file(stem + ".meta")), meta);
      }
      const auto loaded = store_->loadArtifactWithIdentifier(a->identifier());
      ASSERT_TRUE(loaded);
      EXPECT_TRUE(loaded->hasEditableDocument());
    } else if (outcome == "aside") {
      EXPECT_EQ(readFile(file(stem + ".source.png.damaged")), *c.source);
      EXPECT_EQ(readFile(file(stem + ".meta.damaged")), meta);
      EXPECT_TRUE(QFile::exists(file(stem + ".edit.damaged")));
    } else {
      EXPECT_FALSE(QFile::exists(file(stem + ".meta")));
    }
  }
}

// A deletion takes the editable source before the picture: one whose source
// will not go stops there and leaves the entry as it was, never a source
// without its picture that the clean-up would make an entry of again.
TEST_F(HistoryRepairInStore, ADeletionWhoseSourceWillNotGoLeavesTheEntryListed) {
  auto a = editedEntry(pngOf(flatImage(60, 40, Qt::green)), std::nullopt);
  const QString stem = stemOf(a);
  const auto entry = store_->entryForIdentifier(a->identifier());
  ASSERT_TRUE(entry);
  // The source will not go: the deletion fails and leaves the entry listed.
  ASSERT_TRUE(QFile::remove(file(stem + ".source.png")));
  ASSERT_TRUE(QDir().mkdir(file(stem + ".source.png")));
  HistoryError error;
  EXPECT_FALSE(store_->deleteEntry(*entry, &error));
  store_->cleanupHistory();
  EXPECT_TRUE(store_->entryForIdentifier(a->identifier()));
  ASSERT_TRUE(QDir(file(stem + ".source.png")).removeRecursively());
  ASSERT_TRUE(store_->deleteArtifactWithIdentifier(a->identifier()));
  store_->cleanupHistory();
  EXPECT_FALSE(store_->entryForIdentifier(a->identifier()));
  EXPECT_TRUE(QDir(home_.historyFolder()).entryList({stem + "*"}, QDir::Files).isEmpty());
}

// A listed entry whose picture is damaged inside its pixel data passes the
// start's look at its first and last bytes: it does not load, and says why.
// Read through after the start, it is made again from its editable source;
// one with nothing to make it from goes aside; a whole one is left alone.
TEST_F(HistoryRepairInStore, APictureDamagedInsideItsDataIsReadThroughAfterTheStartAndMadeAgain) {
  const QByteArray whole = pngOf(noiseImage(60, 40, 7));
  const QByteArray spoiled = spoiledInsideItsData(whole);
  ASSERT_FALSE(spoiled.isEmpty());
  auto edited = editedEntry(spoiled, std::nullopt);
  auto plain = editedEntry(spoiled, std::nullopt, false);
  auto untouched = editedEntry(whole, std::nullopt);
  for (const auto& a : {edited, plain, untouched}) ASSERT_TRUE(store_->entryForIdentifier(a->identifier()));
  QString whyNot;
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(edited->identifier(), &whyNot));
  EXPECT_EQ(whyNot, QStringLiteral("历史图片已损坏，无法读取。"));
  whyNot.clear();
  EXPECT_FALSE(store_->loadArtifactWithIdentifier(QString(32, QLatin1Char('0')), &whyNot));
  EXPECT_TRUE(whyNot.isEmpty()) << "no entry is no damage";
  const QMap<QString, QByteArray> plainFiles = filesOf(stemOf(plain));
  const QMap<QString, QByteArray> untouchedFiles = filesOf(stemOf(untouched));

  store_->shutdown();
  store_ = std::make_unique<VexmoraCaptureHistory>();
  store_->waitUntilPicturesReadThrough();

  // Pixel for pixel what the source with its edit drawn over it gives.
  const QString stem = stemOf(edited);
  QImage source, picture;
  ASSERT_TRUE(source.load(file(stem + ".source.png"), "PNG"));
  ASSERT_TRUE(picture.load(file(stem + ".png"), "PNG"));
  const QImage expected = renderHistoryPictureFromSource(source, readFile(file(stem + ".edit")));
  EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
  EXPECT_GT(reddish(picture), 40);
  whyNot.clear();
  EXPECT_TRUE(store_->loadArtifactWithIdentifier(edited->identifier(), &whyNot)) << whyNot.toStdString();
  // Nothing to make it from: aside as it was, no longer listed.
  EXPECT_FALSE(store_->entryForIdentifier(plain->identifier()));
  for (auto it = plainFiles.begin(); it != plainFiles.end(); ++it)
    EXPECT_EQ(readFile(file(it.key() + ".damaged")), it.value()) << it.key().toStdString();
  EXPECT_EQ(filesOf(stemOf(untouched)), untouchedFiles);
}

// A mend whose write is refused (a full disk) leaves every file of the set as
// it was, whatever the clean-up after it finds; a later try that can write
// mends it.
TEST_F(HistoryRepairInStore, AMendThatCannotBeWrittenLeavesEveryFileOfTheSet) {
  const struct {
    const char* name;
    bool emptyPicture, removePicture, cutMeta;
    const char* refused;  // the extension whose write fails
  } cases[] = {
      {"an emptied picture and a cut meta file, the new picture refused", true, false, true, ".png"},
      {"a picture gone, the new picture refused", false, true, false, ".png"},
      {"a picture gone and a cut meta file, the new meta file refused", false, true, true, ".meta"},
      {"a cut meta file, its new meta file refused", false, false, true, ".meta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = editedEntry(pngOf(flatImage(60, 40, Qt::green)), std::nullopt);
    const QString stem = stemOf(a);
    if (c.emptyPicture) writeFile(file(stem + ".png"), QByteArray());
    if (c.removePicture) { ASSERT_TRUE(QFile::remove(file(stem + ".png"))); }
    if (c.cutMeta) writeFile(file(stem + ".meta"), readFile(file(stem + ".meta")).left(20));
    const QMap<QString, QByteArray> before = filesOf(stem);
    const std::string refused = stem.toStdString() + c.refused;
    failHistoryRepairWritesForTesting([refused](const std::string& name) { return name == refused; });
    store_->cleanupHistory();
    QMap<QString, QByteArray> after = filesOf(stem);
    if (c.removePicture && std::string(c.refused) == ".meta") after.remove(stem + ".png");  // made, then the meta refused
    EXPECT_EQ(after, before);
    // Nor does a start take them.
    store_->shutdown();
    store_ = std::make_unique<VexmoraCaptureHistory>();
    store_->waitUntilPicturesReadThrough();
    after = filesOf(stem);
    if (c.removePicture && std::string(c.refused) == ".meta") after.remove(stem + ".png");
    EXPECT_EQ(after, before);

    failHistoryRepairWritesForTesting({});
    store_->cleanupHistory();
    EXPECT_TRUE(store_->entryForIdentifier(a->identifier()));
    EXPECT_TRUE(store_->loadArtifactWithIdentifier(a->identifier()));
  }
}

}  // namespace

}  // namespace history_entry_repair_test
