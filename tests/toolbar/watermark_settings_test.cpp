/*
 * Runs the watermark settings store against real files under a temporary home, so the tests see
 * what was persisted and what lies on disk. Presets are kept as a list of maps under
 * kWatermarkPresetsKey, while the pictures they name lie in a managed folder. Some tests write raw
 * maps into the defaults and check how presets() reads them; others pass preset lists to
 * replacePresets and check the error codes, the stored maps and which picture files survive.
 * Importing copies a picture into the managed folder, but it becomes a preset only once a replaced
 * list names it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <limits>

#include "platform/base/system_log.h"
#include "platform/temporary_home.h"
#include "platform/data/user_defaults.h"
#include "toolbar/watermark_builtin_images.h"
#include "toolbar/watermark_settings.h"

namespace vex::toolbar {
namespace {

class WatermarkSettingsTest : public testing::Test {
 protected:
  WatermarkSettingsTest() : defaults_(home_.path("config/defaults.plist")) {}

  // emplace destroys the previous store and builds a new one over the same defaults_, so a
  // reference from an earlier call dangles afterwards. An empty ResourceProvider leaves the store
  // with its built-in pictures; the lambda answers nothing for every resource, which forces the
  // text default.
  VexmoraWatermarkSettings& store(bool withResources = true) {
    if (!withResources)
      store_.emplace([](const QString&, const QString&) { return std::optional<QByteArray>(); }, &defaults_);
    else
      store_.emplace(VexmoraWatermarkSettings::ResourceProvider{}, &defaults_);
    return *store_;
  }
  // The format argument decides the bytes and the name is only a name, so a caller can write a
  // JPEG called "jpeg.png". The folder is made first because QImage::save does not create missing
  // directories.
  QString writeImage(const QString& name, int w, int h, const char* format = "PNG") {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = home_.path("in/" + name.toStdString());
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  // The QFile closes when the function returns, so the bytes are flushed before the caller uses
  // the path.
  QString writeBytes(const QString& name, const QByteArray& bytes) {
    const QString path = home_.path("in/" + name.toStdString());
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Spells out the expected location instead of asking the store for it, so a moved folder fails
  // the tests. An empty name gives the folder itself.
  QString managed(const QString& name) { return home_.path("data/Vexmora/Watermarks/" + name.toStdString()); }
  // Writes the raw list past the checks of replacePresets, which is how invalid entries get in. A
  // store made earlier must notice the change, since the tests call presets() on it right
  // afterwards.
  void store(const QVariantList& list) { defaults_.setObject(kWatermarkPresetsKey, list); }
  // The opacity is a QVariant so that a test can store a value of the wrong type, such as a
  // string.
  static QVariantMap textEntry(const QString& id, const QString& text, QVariant opacity = 0.35) {
    return {{"id", id}, {"kind", qint64(0)}, {"positions", qint64(256)}, {"opacity", opacity}, {"text", text}};
  }

  // The order of these members matters: defaults_ takes its path from home_, and the store keeps a
  // pointer to defaults_. Destruction runs in reverse, so the store goes first and the folder
  // last.
  test::TemporaryHome home_;
  platform::UserDefaults defaults_;
  std::optional<VexmoraWatermarkSettings> store_;
};

TEST_F(WatermarkSettingsTest, DefaultsInstallTheBuiltInImagesOnce) {
  auto& s = store();
  EXPECT_FALSE(s.isEnabled());
  const auto presets = s.presets();
  ASSERT_EQ(presets.size(), 2);
  EXPECT_EQ(presets[0].identifier, "default-logo");
  EXPECT_EQ(presets[1].identifier, "default-wechat-qr");
  for (const auto& p : presets) {
    EXPECT_EQ(p.kind, kWatermarkKindImage);
    EXPECT_EQ(p.positions, 256u);
    EXPECT_DOUBLE_EQ(p.opacity, 0.35);
    EXPECT_EQ(p.text, "Vexmora");
  }
  EXPECT_EQ(presets[0].imagePath, managed("builtin-vexmora-logo-v1.png"));
  EXPECT_EQ(presets[1].imagePath, managed("builtin-wechat-qr-v1.jpg"));
  // The managed folder must grant nothing to group or others: a mode of 0700 leaves an empty mask
  // here, while 0750 would leave two group bits set.
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFileInfo(managed("")).permissions() & others, QFileDevice::Permissions());
  EXPECT_FALSE(s.newImageForPreset(presets[1]).isNull());
  EXPECT_TRUE(s.newImageForPreset(VexmoraWatermarkPreset{}).isNull());
  s.setEnabled(true);
  EXPECT_TRUE(s.isEnabled());
  // A damaged image drops its preset at once; once none is left the
  // built-in images are installed again.
  auto damage = [&](const QString& name) {
    // The file keeps its name and only its content is ruined, so the checks below show that
    // presets() looks at the picture itself and not just at whether the file exists.
    QFile damaged(managed(name));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a picture");
  };
  damage("builtin-wechat-qr-v1.jpg");
  ASSERT_EQ(s.presets().size(), 1);
  EXPECT_EQ(s.presets()[0].identifier, "default-logo");
  damage("builtin-vexmora-logo-v1.png");
  EXPECT_EQ(s.presets().size(), 2);
  // Decoding the files, rather than testing that they exist, shows that the ruined content was
  // really replaced.
  EXPECT_FALSE(QImage(managed("builtin-wechat-qr-v1.jpg")).isNull());
  EXPECT_FALSE(QImage(managed("builtin-vexmora-logo-v1.png")).isNull());
}

TEST_F(WatermarkSettingsTest, WithoutBuiltInImagesTheDefaultIsOneTextPreset) {
  auto& s = store(false);
  const auto presets = s.presets();
  ASSERT_EQ(presets.size(), 1);
  EXPECT_EQ(presets[0].kind, kWatermarkKindText);
  EXPECT_EQ(presets[0].text, "Vexmora");
  // 36 characters is the length of a UUID without braces: 32 hex digits and 4 hyphens. Comparing
  // with its own upper case form rules out lower case digits.
  EXPECT_EQ(presets[0].identifier.size(), 36);
  EXPECT_EQ(presets[0].identifier, presets[0].identifier.toUpper());
}

TEST_F(WatermarkSettingsTest, ReadingSkipsInvalidEntriesAndKeepsTheFirstSix) {
  auto& s = store();
  const QVariantMap legacy = textEntry("default-text", legacyDefaultWatermarkText(), 0.5);
  store({legacy});
  EXPECT_EQ(s.presets()[0].identifier, "default-logo");  // the former default reads as the defaults
  store({textEntry("default-text", legacyDefaultWatermarkText(), 0.6)});
  EXPECT_EQ(s.presets()[0].identifier, "default-logo");  // not the former default, but its text is skipped
  // Beside a valid entry the former default is just skipped. The built-in presets stay away
  // because one usable preset is left.
  store({legacy, textEntry("a", "Hello")});
  ASSERT_EQ(s.presets().size(), 1);
  EXPECT_EQ(s.presets()[0].identifier, "a");

  // Eight valid entries, "0" to "7". Keeping the first six puts "5" at the last index; keeping the
  // last six would put "7" there.
  QVariantList eight;
  for (int i = 0; i < 8; ++i) eight.append(textEntry(QString::number(i), "T"));
  store(eight);
  ASSERT_EQ(s.presets().size(), 6);
  EXPECT_EQ(s.presets()[5].identifier, "5");

  // Entries without positions fall back to placement: 1 becomes 511, which is all nine low bits,
  // and 0 becomes 256, which is bit 8 alone.
  QVariantMap tiled = textEntry("tiled", "T");
  tiled.remove("positions");
  tiled.insert("placement", qint64(1));
  QVariantMap corner = tiled;
  corner["id"] = "corner";
  corner["placement"] = qint64(0);
  // A bad opacity does not cost the entry: both 1.5, which is out of range, and the string "half"
  // read as 0.35.
  QVariantMap bright = textEntry("bright", "T", 1.5), word = textEntry("word", "T", QStringLiteral("half"));
  QVariantMap badKind = textEntry("k", "T");
  badKind["kind"] = qint64(2);
  // 512 is bit 9 with none of the nine low bits set, so this entry is skipped. 0x10003 below also
  // has a high bit, but bits 0 and 1 are set and the entry is kept.
  QVariantMap badPositions = textEntry("p", "T");
  badPositions["positions"] = qint64(512);
  QVariantMap highBits = textEntry("hb", "T");
  highBits["positions"] = qint64(0x10000 | 3);
  const QVariantMap longText = textEntry("long", QString(65, 'x'));
  // This picture exists and decodes, but it lies outside the managed folder, which is enough to
  // skip the entry.
  const QVariantMap outside = {{"id", "img"}, {"kind", qint64(1)}, {"positions", qint64(256)},
                               {"opacity", 0.35}, {"text", ""}, {"imagePath", writeImage("o.png", 10, 10)}};
  // Of the ten entries, five are skipped: the string, "k", "p", "long" and "img". The rest keep
  // their order, so indexes 0 to 4 are tiled, corner, bright, word and hb, and the limit of six
  // plays no part.
  store({QString("not a dictionary"), tiled, corner, bright, word, badKind, badPositions, longText, outside, highBits});
  const auto presets = s.presets();
  ASSERT_EQ(presets.size(), 5);
  EXPECT_EQ(presets[0].positions, 511u);
  EXPECT_EQ(presets[1].positions, 256u);
  EXPECT_DOUBLE_EQ(presets[2].opacity, 0.35);
  EXPECT_DOUBLE_EQ(presets[3].opacity, 0.35);
  EXPECT_EQ(presets[4].positions, uint64_t(0x10003));  // kept as stored
}

TEST_F(WatermarkSettingsTest, ReplacingValidatesStoresAndDiscardsUnusedImages) {
  auto& s = store();
  QList<VexmoraWatermarkPreset> none;
  WatermarkError error;
  EXPECT_FALSE(s.replacePresets(none, &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(error.domain, "com.vexmora.Vexmora.watermark");
  EXPECT_EQ(error.message, "水印数量必须为 1–6 个");
  QList<VexmoraWatermarkPreset> seven(7);
  EXPECT_FALSE(s.replacePresets(seven, &error));
  EXPECT_EQ(error.code, 4);

  struct Case { VexmoraWatermarkPreset preset; int code; };
  VexmoraWatermarkPreset base;
  // Each case copies a base that is otherwise acceptable and spoils one property, so the code that
  // comes back can only be due to that property.
  auto with = [&](auto change) { VexmoraWatermarkPreset p = base; change(p); return p; };
  // Text of blanks alone is refused with the same code as text that is too long. Positions of
  // 0x10000 fail like 0, as no low bit is set. NaN needs its own row because every ordered
  // comparison with it is false, so a plain check for below the minimum or above the maximum would
  // let it pass.
  const Case cases[] = {
      {with([](auto& p) { p.identifier.clear(); }), 5},
      {with([](auto& p) { p.text = QString(65, 'x'); }), 6},
      {with([](auto& p) { p.text = "  \n "; }), 6},
      {with([&](auto& p) { p.kind = 1; p.imagePath = writeImage("x.png", 4, 4); }), 7},
      {with([](auto& p) { p.kind = 3; }), 8},
      {with([](auto& p) { p.positions = 0; }), 9},
      {with([](auto& p) { p.positions = 0x10000; }), 9},
      {with([](auto& p) { p.opacity = -0.1; }), 12},
      {with([](auto& p) { p.opacity = std::numeric_limits<double>::quiet_NaN(); }), 12},
  };
  for (const auto& c : cases) {
    QList<VexmoraWatermarkPreset> list{c.preset};
    EXPECT_FALSE(s.replacePresets(list, &error)) << c.code;
    EXPECT_EQ(error.code, c.code);
  }
  EXPECT_EQ(s.presets().size(), 2);  // nothing was stored
  // Reading the defaults must not store them either: presets() has just returned two presets and
  // the key is still absent.
  EXPECT_FALSE(defaults_.hasStoredObject(kWatermarkPresetsKey));

  const auto defaults = s.presets();
  VexmoraWatermarkPreset word;
  word.text = "  word \n";
  word.positions = 511;
  QList<VexmoraWatermarkPreset> list{defaults[0], word};
  ASSERT_TRUE(s.replacePresets(list, &error));
  // The trimmed text is written back into the caller's list as well as into the stored map.
  EXPECT_EQ(list[1].text, "word");
  const QVariantList stored = defaults_.arrayForKey(kWatermarkPresetsKey);
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(stored[1].toMap().value("text"), "word");
  // Placement is stored too, derived from positions: 511 gives 1 and 256 gives 0, the reverse of
  // how an entry without positions is read.
  EXPECT_EQ(stored[1].toMap().value("placement").toLongLong(), 1);
  EXPECT_FALSE(stored[1].toMap().contains("imagePath"));
  EXPECT_EQ(stored[0].toMap().value("placement").toLongLong(), 0);
  EXPECT_EQ(stored[0].toMap().value("imagePath"), defaults[0].imagePath);
  // The QR image left the list: its managed file is gone; the logo stays.
  EXPECT_FALSE(QFile::exists(defaults[1].imagePath));
  EXPECT_TRUE(QFile::exists(defaults[0].imagePath));

  // Dropping every image brings the built-in ones back the next time the defaults are needed.
  QList<VexmoraWatermarkPreset> textOnly{word};
  ASSERT_TRUE(s.replacePresets(textOnly));
  EXPECT_FALSE(QFile::exists(defaults[0].imagePath));
  // Both built-in files have been deleted by now, so a fresh store over the emptied key has to
  // write them again.
  defaults_.removeObject(kWatermarkPresetsKey);
  store_.reset();
  auto& again = store();
  EXPECT_EQ(again.presets().size(), 2);
  EXPECT_TRUE(QFile::exists(defaults[0].imagePath));
}

TEST_F(WatermarkSettingsTest, ImportCopiesValidImagesIntoTheManagedFolder) {
  auto& s = store();
  WatermarkError error;
  // The codes separate the reasons: 1 for a URL that is not a local file, 2 for content that does
  // not decode, 3 for a picture that is too large or has more than one frame.
  EXPECT_FALSE(s.importImageAtURL(QUrl("https://example.com/a.png"), &error));
  EXPECT_EQ(error.code, 1);
  EXPECT_FALSE(s.importImageAtURL(QUrl::fromLocalFile(writeBytes("t.txt", "hello")), &error));
  EXPECT_EQ(error.code, 2);
  EXPECT_FALSE(s.importImageAtURL(QUrl::fromLocalFile(writeImage("wide.png", 4097, 10)), &error));
  EXPECT_EQ(error.code, 3);
  // Two 1x1 frames.
  const QByteArray frame = QByteArray::fromHex("21F90400000000002C0000000001000100000202440100");
  // Built from a header, the same frame twice and a closing byte, so that the format table below
  // can cut it back to one frame.
  const QByteArray gif = QByteArray::fromHex("47494638396101000100800000FFFFFF000000") + frame + frame + "\x3B";
  EXPECT_FALSE(s.importImageAtURL(QUrl::fromLocalFile(writeBytes("two.gif", gif)), &error));
  EXPECT_EQ(error.code, 3);
  // The picture is a valid 10x10 PNG, so only the file size can be at fault: 5242880 bytes is 5
  // MiB, and the PNG's own bytes take the total above that.
  QFile small(writeImage("big.png", 10, 10));
  ASSERT_TRUE(small.open(QIODevice::Append));
  small.write(QByteArray(5242880, '\0'));  // past the end of the picture, over the limit
  // Closing flushes the appended bytes; the import opens the file by path and could otherwise see
  // a shorter one.
  small.close();
  EXPECT_FALSE(s.importImageAtURL(QUrl::fromLocalFile(small.fileName()), &error));
  EXPECT_EQ(error.code, 3);

  // The copy keeps the extension of the source in lower case. A missing extension, or one as long
  // as the nine letters below, becomes ".image".
  const auto jpeg = s.importImageAtURL(QUrl::fromLocalFile(writeImage("photo.JPEG", 20, 20, "JPG")), &error);
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(jpeg->endsWith(".jpeg"));
  EXPECT_TRUE(s.isManagedImagePath(*jpeg));
  const QString bare = writeImage("bare.png", 5, 5);
  QFile::rename(bare, home_.path("in/bare"));
  const auto noExtension = s.importImageAtURL(QUrl::fromLocalFile(home_.path("in/bare")));
  ASSERT_TRUE(noExtension);
  EXPECT_TRUE(noExtension->endsWith(".image"));
  const auto longExtension = s.importImageAtURL(QUrl::fromLocalFile(writeImage("x.abcdefghi", 5, 5, "PNG")));
  ASSERT_TRUE(longExtension);
  EXPECT_TRUE(longExtension->endsWith(".image"));

  // The content decides, whatever the name says: each format under another
  // format's name, one the signatures above do not name (ICO), and a damaged
  // file that starts like a PNG.
  const struct { const char* name; const char* format; } named[] = {
      {"jpeg.png", "JPG"}, {"png.jpg", "PNG"}, {"bmp.gif", "BMP"},
      {"tiff.png", "TIFF"}, {"webp.png", "WEBP"}, {"ico.png", "ICO"}, {"gif.png", nullptr},
  };
  for (const auto& row : named) {
    // The toolkit writes no GIF: the one-frame picture above, 1x1.
    const QString path = row.format ? writeImage(row.name, 6, 4, row.format)
                                    : writeBytes(row.name, gif.left(gif.size() - frame.size() - 1) + "\x3B");
    WatermarkError rowError;
    const auto imported = s.importImageAtURL(QUrl::fromLocalFile(path), &rowError);
    ASSERT_TRUE(imported) << row.name << ": " << rowError.message.toStdString();
    VexmoraWatermarkPreset preset;
    preset.kind = kWatermarkKindImage;
    preset.imagePath = *imported;
    // The pixel size proves that the copy decodes to the source picture even though its extension
    // names another format.
    EXPECT_EQ(s.newImageForPreset(preset).size(), row.format ? QSize(6, 4) : QSize(1, 1)) << row.name;
  }
  EXPECT_FALSE(s.importImageAtURL(QUrl::fromLocalFile(writeBytes("cut.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + "cut")),
                                  &error));
  EXPECT_EQ(error.code, 2);

  // An imported image becomes a preset once a list names it.
  VexmoraWatermarkPreset image;
  image.kind = kWatermarkKindImage;
  image.imagePath = *jpeg;
  QList<VexmoraWatermarkPreset> list{image};
  ASSERT_TRUE(s.replacePresets(list));
  EXPECT_EQ(s.presets()[0].imagePath, *jpeg);
  // Deleting the file drops the preset at once (the defaults come back).
  QFile::remove(*jpeg);
  // The list held this one preset, so losing its file leaves none and the defaults return.
  EXPECT_EQ(s.presets()[0].identifier, "default-logo");
}

TEST_F(WatermarkSettingsTest, ManagedPathsAndDiscarding) {
  auto& s = store();
  const QString folder = s.managedImageDirectory(false);
  // No file exists at these paths, so the answer rests on the path alone.
  EXPECT_TRUE(s.isManagedImagePath(folder + "/a.png"));
  EXPECT_TRUE(s.isManagedImagePath(folder + "/sub/a.png"));
  EXPECT_FALSE(s.isManagedImagePath(folder));
  // The ".." has to be resolved first, as the raw text does begin with the folder. The "-other"
  // path below likewise shares the prefix and fails only if the match ends at a path separator.
  EXPECT_FALSE(s.isManagedImagePath(folder + "/../escape.png"));
  EXPECT_FALSE(s.isManagedImagePath(folder + "-other/a.png"));
  EXPECT_FALSE(s.isManagedImagePath(QString()));
  // A file a current preset names stays; an unused one goes.
  const QString logo = s.presets()[0].imagePath;
  s.discardManagedImageAtPath(logo);
  EXPECT_TRUE(QFile::exists(logo));
  const auto unused = s.importImageAtURL(QUrl::fromLocalFile(writeImage("u.png", 3, 3)));
  ASSERT_TRUE(unused);
  s.discardManagedImageAtPath(*unused);
  EXPECT_FALSE(QFile::exists(*unused));
  // Discarding must never delete a file outside the managed folder, even one that no preset names.
  const QString outside = writeImage("keep.png", 3, 3);
  s.discardManagedImageAtPath(outside);
  EXPECT_TRUE(QFile::exists(outside));
}

TEST(WatermarkBuiltInImages, BothPicturesDecode) {
  const auto logo = builtInWatermarkResource("watermark-logo", "png");
  const auto code = builtInWatermarkResource("wechat-qr", "jpg");
  ASSERT_TRUE(logo && code);
  EXPECT_TRUE(logo->startsWith("\x89PNG"));
  EXPECT_TRUE(code->startsWith("\xFF\xD8"));
  EXPECT_FALSE(QImage::fromData(*logo).isNull());
  EXPECT_FALSE(QImage::fromData(*code).isNull());
  // Name and extension are matched together: the logo exists as "png", so asking for it as "jpg"
  // yields nothing.
  EXPECT_FALSE(builtInWatermarkResource("watermark-logo", "jpg"));
}

}  // namespace
}  // namespace vex::toolbar

int main(int argc, char** argv) {
  // The application object takes Qt's own arguments out of argv before GoogleTest reads the rest,
  // and it outlives every test because they run within its scope.
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
