// Damaged files of pins and history at start, and the clipboard history's
// view of our own copies, end to end on the real vexmora binary (without a
// window manager and under openbox): a pin-group manifest that cannot be
// read, or that holds numbers out of range, loses no pin and no file, and
// the user reads of it on the screen, in English and in Chinese; a
// history entry whose meta file is damaged keeps its picture and lists again,
// one whose picture was emptied, deleted or damaged inside its pixel data is
// made again from its source, and one where nothing reads is set aside;
// a copy with clipboard history on is one entry; the pin-group folder is the
// user's alone.

#include "e2e/automation_e2e_fixture.h"
#include "e2e/history_e2e_fixture.h"
#include "e2e/recovered_work_notice.h"

#include "platform/data/property_list.h"

#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>

#include <functional>
#include <optional>

namespace vex::test {
namespace damaged_files_e2e_test {
namespace {

constexpr uint32_t kSuper = 0xffeb, kShift = 0xffe1, kEscape = 0xff1b;

class DamagedFiles : public WithRecoveredWorkNotice<HistoryE2eTest> {
 protected:
  void SetUp() override {
    WithRecoveredWorkNotice<HistoryE2eTest>::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    picture_ = screen().grabScreen(screenRect());
  }

  static int mode(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
  }
  // Every file of the pin-group folder and the folder itself.
  void expectPrivatePinFolder() {
    EXPECT_EQ(mode(pinFolder()), 0700);
    for (const QString& name : QDir(pinFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
      const int found = mode(pinPath(name));
      // A temporary file the program renamed into place since the listing.
      if (found == -1 && errno == ENOENT && name.endsWith(QLatin1String(".tmp"))) continue;
      EXPECT_EQ(found, 0600) << name.toStdString();
    }
  }

  // A pin of `selection` made by the toolbar, its picture, source and state
  // on disk; then a logout.
  void pinOneAndLogOut(const QRect& selection) {
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
    ASSERT_TRUE(waitFor([&] { return manifestPins().size() == 1 && pinFiles().size() == 3; }, 20000));
    ASSERT_NO_FATAL_FAILURE(stopResident());
  }

  // The hot keys are registered once a capture opens by its hot key; then
  // Super+H shows the current pin group.
  void showThePinGroup() {
    ASSERT_TRUE(openCapture());
    ASSERT_TRUE(waitFor(
        [&] {
          tapKey(kEscape);
          return waitFor([&] { return captureWindows().empty(); }, 3000);
        },
        20000));
    tapKey('h', {kSuper});
  }
  // A pin window wholly on the screen, wherever it is, that shows the
  // pixels of `selection` at their own size.
  std::optional<QRect> pinShowing(const QRect& selection) {
    for (const MappedWindow& w : residentWindows()) {
      if (w.geometry.size() != selection.size() + QSize(20, 20) || !screenRect().contains(w.geometry)) continue;
      const QRect content = w.geometry.adjusted(10, 10, -10, -10);
      const QRect inner = content.adjusted(8, 8, -8, -8);
      const double shown = fractionShown(inner, [&](QPoint p, QRgb c) {
        const QRgb want = patternColor(selection.left() + p.x() - content.left(), selection.top() + p.y() - content.top());
        return (c & 0xFFFFFF) == (want & 0xFFFFFF);
      });
      if (shown > 0.95) return w.geometry;
    }
    return std::nullopt;
  }

  // The entries' meta files that the reader takes: the size of their picture.
  bool metaMatchesPicture(const QString& stem) {
    const QMap<QString, QString> meta = readKeyValues(QDir(historyFolder()).filePath(stem + QStringLiteral(".meta")));
    const QSize size = QImageReader(QDir(historyFolder()).filePath(stem + QStringLiteral(".png"))).size();
    return size.isValid() && meta.value(QStringLiteral("pixelWidth")) == QString::number(size.width()) &&
           meta.value(QStringLiteral("pixelHeight")) == QString::number(size.height()) &&
           meta.value(QStringLiteral("id")) == stem.section(QLatin1Char('_'), 1);
  }
  // `count` bytes in the middle of the first data chunk changed, its
  // checksum not: the file's length, head and end stay as they were.
  static QByteArray spoiledInsideItsData(QByteArray png, qsizetype count) {
    const qsizetype data = png.indexOf("IDAT") + 4;
    if (data < 4) return {};
    const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.constData() + data - 8));
    if (length < count) return {};
    const qsizetype from = data + (length - count) / 2;
    for (qsizetype i = from; i < from + count; ++i) png[i] = char(png[i] ^ 0x5a);
    return png;
  }
  // The picture at `path` holds, pixel for pixel, what the screen showed in `selection`.
  bool showsWhatWasCaptured(const QString& path, const QRect& selection) {
    QImage picture;
    if (!picture.load(path, "PNG") || picture.size() != selection.size()) return false;
    const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFFu) != (picture_.pixel(selection.x() + x, selection.y() + y) & 0xFFFFFFu))
          return false;
    return true;
  }
  // The history dock (102 points high at the bottom) with `cards` cards.
  bool dockShowsCards(int cards) {
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid())) {
      if (w.geometry.height() == 102 && w.geometry.bottom() > screen().screenSize().height() - 140 &&
          w.geometry.width() == 56 + 86 * cards)
        return true;
    }
    return false;
  }
};

TEST_P(DamagedFiles, AnUnreadablePinManifestLosesNoPinAndTellsTheUserOnce) {
  setResidentEnvironment(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selections[] = {QRect(180, 150, 300, 200), QRect(600, 320, 260, 180)};
  for (const QRect& selection : selections) ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  ASSERT_TRUE(waitFor([&] { return manifestPins().size() == 2 && pinFiles().size() == 6; }, 20000))
      << QDir(pinFolder()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
  // Pictures of the user's screen: nobody else reads them.
  expectPrivatePinFolder();
  ASSERT_NO_FATAL_FAILURE(stopResident());

  struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage;
    const char* language;  // the UI language the user is told in
  } damages[] = {
      {"cut short", [](const QByteArray& m) { return m.left(m.size() / 2); }, nullptr},
      {"garbage", [](const QByteArray& m) { return QByteArray(m.size(), '\x5a'); }, "zh_CN"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    if (d.language) {
      // A first launch again, in the other language.
      forgetFirstLaunch();
      setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(d.language));
    }
    const QMap<QString, QByteArray> before = pinFiles();
    ASSERT_EQ(before.size(), 6);
    // As an earlier version left them: readable to every user.
    ASSERT_EQ(::chmod(QFile::encodeName(pinFolder()).constData(), 0755), 0);
    for (const QString& name : before.keys()) ASSERT_EQ(::chmod(QFile::encodeName(pinPath(name)).constData(), 0644), 0);
    const QByteArray damaged = d.damage(readFile(pinPath(QStringLiteral("manifest.plist"))));
    ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(QStringLiteral("manifest.plist")), damaged));
    const QStringList asideBefore =
        QDir(pinFolder()).entryList({QStringLiteral("manifest.plist.unreadable-*")}, QDir::Files);

    ASSERT_NO_FATAL_FAILURE(startResident());
    // The user reads on the screen that the pins came back, and where.
    ASSERT_NO_FATAL_FAILURE(expectNoticeReadThenClickedAway());
    if (d.language && settingsWindowShown()) { ASSERT_NO_FATAL_FAILURE(closeSettingsWindow()); }
    ASSERT_TRUE(waitFor([&] { return manifestPins().size() == 2; }, 30000))
        << "the pins did not come back into the manifest\n" << residentOutput();
    // Nothing of a pin went: every file is there as it was.
    const QMap<QString, QByteArray> after = pinFiles();
    for (auto it = before.begin(); it != before.end(); ++it)
      EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " was deleted or changed";
    for (const QVariant& record : manifestPins())
      EXPECT_TRUE(record.toMap().contains(QStringLiteral("editableSource"))) << "a pin lost its editable document";
    // The damaged manifest is kept beside, as it was.
    QStringList aside = QDir(pinFolder()).entryList({QStringLiteral("manifest.plist.unreadable-*")}, QDir::Files);
    for (const QString& old : asideBefore) aside.removeAll(old);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(pinPath(aside.first())), damaged);
    expectPrivatePinFolder();

    // Both pins show, whole, on the screen.
    ASSERT_NO_FATAL_FAILURE(showThePinGroup());
    for (const QRect& selection : selections)
      EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
          << "the pin of " << selection.x() << "," << selection.y() << " does not show";
    ASSERT_NO_FATAL_FAILURE(stopResident());
  }

  // The next start reads what the last one wrote: nothing more to tell.
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_FALSE(happensWithin([&] { return recoveredWorkNoticeWindow().has_value(); }, 5000))
      << "told again at the next start";
  ASSERT_NO_FATAL_FAILURE(showThePinGroup());
  for (const QRect& selection : selections)
    EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000));
}

TEST_P(DamagedFiles, NumbersOutOfRangeInThePinManifestBringThePinBackOnTheScreenWithItsFiles) {
  const QRect selection(260, 200, 320, 210);
  ASSERT_NO_FATAL_FAILURE(pinOneAndLogOut(selection));

  QVariantMap root = manifest();
  QVariantList pins = root.value(QStringLiteral("pins")).toList();
  ASSERT_EQ(pins.size(), 1);
  QVariantMap record = pins[0].toMap();
  for (const char* key : {"x", "editorWidth", "editableCaptureMode"}) record.insert(QLatin1String(key), 1e308);
  for (const char* key : {"y", "editorHeight"}) record.insert(QLatin1String(key), -1e308);
  pins[0] = record;
  root.insert(QStringLiteral("pins"), pins);
  ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(QStringLiteral("manifest.plist")), *platform::writeBinaryPropertyList(root)));
  const QMap<QString, QByteArray> before = pinFiles();

  ASSERT_NO_FATAL_FAILURE(startResident());
  // Restored and written again, the pin keeps every file.
  const auto placedOnTheScreen = [&] {
    const QVariantList now = manifestPins();
    if (now.size() != 1) return false;
    const double x = now[0].toMap().value(QStringLiteral("x")).toDouble();
    return x > -1e6 && x < 1e6;
  };
  ASSERT_TRUE(waitFor(placedOnTheScreen, 20000)) << "the restored pin was not written back on the screen";
  EXPECT_TRUE(manifestPins()[0].toMap().contains(QStringLiteral("editableSource")));
  EXPECT_EQ(pinFiles(), before);
  ASSERT_NO_FATAL_FAILURE(showThePinGroup());
  EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
      << "the pin does not show on the screen";
  // The pin came back with its editable document: its files are all there
  // (under the names of its new identifier once shown).
  ASSERT_TRUE(waitFor(
      [&] {
        const QVariantList now = manifestPins();
        if (now.size() != 1) return false;
        const QVariantMap r = now[0].toMap();
        return r.contains(QStringLiteral("editableSource")) &&
               QFile::exists(pinPath(r.value(QStringLiteral("image")).toString())) &&
               QFile::exists(pinPath(r.value(QStringLiteral("editableSource")).toString())) &&
               QFile::exists(pinPath(r.value(QStringLiteral("editableState")).toString())) && pinFiles().size() == 3;
      },
      20000))
      << QDir(pinFolder()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(placedOnTheScreen());
}

// A pin picture damaged only inside its pixel data passes the start's check
// of its first and last bytes; the checks after the start read it through,
// make it again from its editable source and tell the user, and Super+H
// shows the pin with its picture.
TEST_P(DamagedFiles, APinPictureDamagedInsideItsDataComesBackFromItsSourceOnTheScreen) {
  const QRect selection(240, 180, 320, 220);
  ASSERT_NO_FATAL_FAILURE(pinOneAndLogOut(selection));

  const QString image = manifestPins()[0].toMap().value(QStringLiteral("image")).toString();
  QByteArray picture = readFile(pinPath(image));
  // One byte of the first data chunk changed, its checksum not: the file's
  // length, head and end stay as they were.
  const qsizetype data = picture.indexOf("IDAT") + 4;
  ASSERT_GT(data, 4);
  const qsizetype length = qsizetype(qFromBigEndian<quint32>(picture.constData() + data - 8));
  picture[data + length / 2] = char(picture[data + length / 2] ^ 0x21);
  ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(image), picture));

  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(expectNoticeReadThenClickedAway());
  // The damaged picture is kept beside, as it was.
  const QStringList aside = QDir(pinFolder()).entryList({image + QStringLiteral(".unreadable*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1) << QDir(pinFolder()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(readFile(pinPath(aside.first())), picture);
  ASSERT_NO_FATAL_FAILURE(showThePinGroup());
  EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
      << "the pin does not show its picture";
  expectPrivatePinFolder();
}

TEST_P(DamagedFiles, AHistoryEntryWithADamagedMetaFileKeepsItsPictureAndListsAgain) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selections[] = {QRect(120, 140, 260, 180), QRect(420, 160, 300, 200), QRect(200, 420, 340, 160)};
  for (const QRect& selection : selections) {
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  }
  ASSERT_TRUE(waitFor([&] { return historyEntryStems().size() == 3; }, 30000));
  QStringList stems = historyEntryStems();
  stems.sort();
  ASSERT_NO_FATAL_FAILURE(stopResident());

  // Cut short, a number out of range, gone.
  const QDir folder(historyFolder());
  const QString metas[] = {folder.filePath(stems[0] + QStringLiteral(".meta")),
                           folder.filePath(stems[1] + QStringLiteral(".meta")),
                           folder.filePath(stems[2] + QStringLiteral(".meta"))};
  ASSERT_NO_FATAL_FAILURE(writeFile(metas[0], readFile(metas[0]).left(40)));
  QByteArray outOfRange = readFile(metas[1]);
  const qsizetype at = outOfRange.indexOf("pixelWidth=");
  ASSERT_GE(at, 0);
  outOfRange.replace(at, outOfRange.indexOf('\n', at) - at, "pixelWidth=1e308");
  ASSERT_NO_FATAL_FAILURE(writeFile(metas[1], outOfRange));
  ASSERT_TRUE(QFile::remove(metas[2]));
  QMap<QString, QByteArray> kept;
  for (const QString& stem : stems) {
    for (const char* extension : {".png", ".source.png", ".edit"}) {
      const QString path = folder.filePath(stem + QLatin1String(extension));
      if (QFile::exists(path)) kept.insert(path, readFile(path));
    }
  }
  ASSERT_GE(kept.size(), 3);

  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_TRUE(waitFor(
      [&] {
        for (const QString& stem : stems)
          if (!metaMatchesPicture(stem)) return false;
        return true;
      },
      30000))
      << "the damaged meta files were not rebuilt\n" << residentOutput();
  // A new copy runs the clean-up: the mended entries stay.
  ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(500, 400, 200, 150)));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  ASSERT_TRUE(waitFor([&] { return historyEntryStems().size() == 4; }, 30000))
      << historyEntryStems().join(QLatin1Char(' ')).toStdString();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    EXPECT_EQ(readFile(it.key()), it.value()) << it.key().toStdString() << " was deleted or changed";

  // The dock lists all four.
  screen().movePointer(screen().screenSize().width() / 2, 40);
  tapKey('h', {kSuper, kShift});
  EXPECT_TRUE(waitFor([&] { return dockShowsCards(4); }, 20000)) << "the dock does not show four cards";
}

// An entry whose picture was emptied and whose meta file was cut keeps what
// is whole: its picture is made again from its editable source, its files
// stay, and it lists again, in the dock too. One where nothing reads any
// more is set aside, never deleted.
TEST_P(DamagedFiles, AHistoryEntryWithAnEmptyPictureAndACutMetaFileIsMadeAgainFromItsSource) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selections[] = {QRect(120, 140, 260, 180), QRect(420, 160, 300, 200)};
  for (const QRect& selection : selections) {
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  }
  ASSERT_TRUE(waitFor([&] { return historyEntryStems().size() == 2; }, 30000));
  QStringList stems = historyEntryStems();
  stems.sort();
  ASSERT_NO_FATAL_FAILURE(stopResident());

  const QDir folder(historyFolder());
  const auto path = [&](const QString& stem, const char* extension) { return folder.filePath(stem + QLatin1String(extension)); };
  ASSERT_TRUE(QFile::exists(path(stems[0], ".source.png")));
  ASSERT_TRUE(QFile::exists(path(stems[0], ".edit")));
  const QByteArray source = readFile(path(stems[0], ".source.png"));
  const QByteArray edit = readFile(path(stems[0], ".edit"));
  for (const QString& stem : stems) {
    ASSERT_NO_FATAL_FAILURE(writeFile(path(stem, ".png"), QByteArray()));
    ASSERT_NO_FATAL_FAILURE(writeFile(path(stem, ".meta"), readFile(path(stem, ".meta")).left(30)));
  }
  // The second has nothing left to make its picture from.
  ASSERT_TRUE(QFile::remove(path(stems[1], ".source.png")));
  ASSERT_TRUE(QFile::remove(path(stems[1], ".edit")));
  const QByteArray cutMeta = readFile(path(stems[1], ".meta"));

  ASSERT_NO_FATAL_FAILURE(startResident());
  // A new copy runs the clean-up as well.
  ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(500, 400, 200, 150)));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  ASSERT_TRUE(waitFor([&] { return historyEntryStems().size() == 2 && metaMatchesPicture(stems[0]); }, 30000))
      << historyEntryStems().join(QLatin1Char(' ')).toStdString() << "\n" << residentOutput();
  EXPECT_TRUE(historyEntryStems().contains(stems[0]));
  // The picture made again shows what was captured.
  QImage picture;
  ASSERT_TRUE(picture.load(path(stems[0], ".png"), "PNG"));
  ASSERT_EQ(picture.size(), selections[0].size());
  const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      differing += (shown.pixel(x, y) & 0xFFFFFFu) != (picture_.pixel(selections[0].x() + x, selections[0].y() + y) & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(readFile(path(stems[0], ".source.png")), source);
  EXPECT_EQ(readFile(path(stems[0], ".edit")), edit);
  // The other is set aside as it was.
  EXPECT_FALSE(QFile::exists(path(stems[1], ".png")));
  EXPECT_TRUE(QFile::exists(path(stems[1], ".png.damaged")));
  EXPECT_EQ(readFile(path(stems[1], ".meta.damaged")), cutMeta);

  screen().movePointer(screen().screenSize().width() / 2, 40);
  tapKey('h', {kSuper, kShift});
  EXPECT_TRUE(waitFor([&] { return dockShowsCards(2); }, 20000)) << "the dock does not show two cards";
}

// A picture damaged inside its pixel data (64 bytes of its first data chunk;
// its length, head and end whole) passes the start's look at its first and
// last bytes; read through after the start, it is made again from its
// editable source, pixel for pixel what was captured, and pins again.
TEST_P(DamagedFiles, AHistoryPictureDamagedInsideItsDataIsMadeAgainFromItsSourceAfterAStart) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(120, 140, 260, 180);
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  ASSERT_TRUE(waitFor([&] { return historyEntryStems().size() == 1; }, 30000));
  const QString stem = historyEntryStems().first();
  ASSERT_NO_FATAL_FAILURE(stopResident());

  const QDir folder(historyFolder());
  const auto path = [&](const char* extension) { return folder.filePath(stem + QLatin1String(extension)); };
  ASSERT_TRUE(showsWhatWasCaptured(path(".png"), selection));
  const QByteArray spoiled = spoiledInsideItsData(readFile(path(".png")), 64);
  ASSERT_FALSE(spoiled.isEmpty());
  ASSERT_NO_FATAL_FAILURE(writeFile(path(".png"), spoiled));
  QMap<QString, QByteArray> kept;
  for (const char* extension : {".source.png", ".edit", ".meta"}) kept.insert(path(extension), readFile(path(extension)));
  ASSERT_FALSE(kept.value(path(".source.png")).isEmpty());

  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_TRUE(waitFor([&] { return showsWhatWasCaptured(path(".png"), selection); }, 30000))
      << "the damaged picture was not made again\n" << residentOutput();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    EXPECT_EQ(readFile(it.key()), it.value()) << it.key().toStdString() << " was deleted or changed";
  // The entry pins again from the command line.
  auto pin = startCommandLine({QStringLiteral("history"), QStringLiteral("pin"), stem.section(QLatin1Char('_'), 1)});
  EXPECT_EQ(commandLineExitCode(*pin), 0);
  EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000)) << "the entry was not pinned";
}

// A listed entry whose picture cannot be read (emptied while Vexmora runs)
// is no missing entry: the command line says why and exits 1 (execution
// failed), and a click on its card in the dock answers with a notice that
// says why, in either language.
TEST_P(DamagedFiles, AHistoryEntryWhosePictureCannotBeReadSaysWhy) {
  constexpr uint32_t kControl = 0xffe3;
  const struct {
    const char* locale;
    QString title, reason;
  } languages[] = {
      {"zh_CN", QStringLiteral("无法贴出历史图片"), QStringLiteral("历史图片已损坏，无法读取。")},
      {"en_US", QStringLiteral("Cannot pin the history picture"),
       QStringLiteral("The history picture is damaged and cannot be read.")},
  };
  const QDir folder(historyFolder());
  for (const auto& language : languages) {
    SCOPED_TRACE(language.locale);
    if (residentRunning()) { ASSERT_NO_FATAL_FAILURE(stopResident()); }
    // The language a first launch takes from the locale.
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language.locale));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
    const QStringList before = historyEntryStems();
    ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(200, 160, 240, 160)));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    QString stem;
    ASSERT_TRUE(waitFor(
        [&] {
          for (const QString& candidate : historyEntryStems())
            if (!before.contains(candidate)) stem = candidate;
          return !stem.isEmpty();
        },
        30000));
    ASSERT_NO_FATAL_FAILURE(writeFile(folder.filePath(stem + QStringLiteral(".png")), QByteArray()));

    auto pin = startCommandLine({QStringLiteral("history"), QStringLiteral("pin"), stem.section(QLatin1Char('_'), 1)},
                                [](QProcess& process) { process.setProcessChannelMode(QProcess::SeparateChannels); });
    EXPECT_EQ(commandLineExitCode(*pin), 1);
    EXPECT_EQ(QString::fromLocal8Bit(pin->readAllStandardError()), QStringLiteral("vexmora: ") + language.reason + u'\n');

    // Its card is the newest, the first in the dock; a click on it tells why.
    screen().movePointer(screen().screenSize().width() / 2, 40);
    tapKey('h', {kSuper, kShift});
    ASSERT_TRUE(waitFor([&] { return dockShowsCards(int(before.size()) + 1); }, 20000)) << "the dock did not open";
    std::optional<QRect> dock;
    for (const MappedWindow& w : screen().viewableWindowsOf(residentPid()))
      if (w.geometry.height() == 102 && w.geometry.bottom() > screen().screenSize().height() - 140) dock = w.geometry;
    ASSERT_TRUE(dock);
    const QPoint card = dock->topLeft() + QPoint(32 + 39, 12 + 39);
    screen().movePointer(card.x(), card.y());
    screen().click(card);
    const auto notice = waitForResidentWindow(
        [](const MappedWindow& w) { return windowTitle(w.id) == QLatin1String("Vexmora") && w.geometry.width() >= 100; },
        20000);
    ASSERT_TRUE(notice) << "a click on the card said nothing";
    ASSERT_TRUE(waitFor([&] { return keyboardFocusIn(notice->id); }, 15000)) << "the notice did not take the keyboard";
    // Its words as a person copies them out of it.
    tapKey('c', {kControl});
    EXPECT_TRUE(waitFor(
        [&] {
          QStringList lines = QString::fromUtf8(readClipboard(QStringLiteral("UTF8_STRING"))).split(u'\n');
          for (QString& line : lines) line = line.trimmed();  // the toolkit ends its lines with CR LF
          return lines.contains(language.title) && lines.contains(language.reason);
        },
        10000))
        << readClipboard(QStringLiteral("UTF8_STRING")).toStdString();
    tapKey(kEscape);
    EXPECT_TRUE(waitFor([&] { return !screen().isViewable(notice->id); }, 10000)) << "the notice stayed";
  }
}

// Files deleted by hand while Vexmora was not running: an entry whose
// picture is gone (its meta file too, for the second) comes back from its
// editable source, showing what was captured, and lists again, in the dock
// too; one whose picture and source are both garbage is set aside as it is;
// one with neither picture nor source is what an interrupted write leaves,
// and goes.
TEST_P(DamagedFiles, AHistoryEntryWithoutItsPictureComesBackFromItsSource) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selections[] = {QRect(120, 140, 260, 180), QRect(420, 160, 300, 200), QRect(200, 420, 340, 160),
                              QRect(600, 380, 220, 150)};
  for (const QRect& selection : selections) {
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  }
  ASSERT_TRUE(waitFor([&] { return historyEntryStems().size() == 4; }, 30000));
  QStringList stems = historyEntryStems();
  stems.sort();  // in the order they were taken
  ASSERT_NO_FATAL_FAILURE(stopResident());

  const QDir folder(historyFolder());
  const auto path = [&](const QString& stem, const char* extension) { return folder.filePath(stem + QLatin1String(extension)); };
  QMap<QString, QByteArray> kept;
  for (int i = 0; i < 2; ++i)
    for (const char* extension : {".source.png", ".edit"}) kept.insert(path(stems[i], extension), readFile(path(stems[i], extension)));
  ASSERT_TRUE(QFile::remove(path(stems[0], ".png")));
  ASSERT_TRUE(QFile::remove(path(stems[1], ".png")));
  ASSERT_TRUE(QFile::remove(path(stems[1], ".meta")));
  ASSERT_NO_FATAL_FAILURE(writeFile(path(stems[2], ".png"), QByteArray(4096, 'x')));
  ASSERT_NO_FATAL_FAILURE(writeFile(path(stems[2], ".source.png"), QByteArray(4096, 'y')));
  const QByteArray garbageMeta = readFile(path(stems[2], ".meta"));
  ASSERT_TRUE(QFile::remove(path(stems[3], ".png")));
  ASSERT_TRUE(QFile::remove(path(stems[3], ".source.png")));

  ASSERT_NO_FATAL_FAILURE(startResident());
  // A new copy runs the clean-up as well.
  ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(500, 400, 200, 150)));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  ASSERT_TRUE(waitFor(
      [&] {
        const QStringList now = historyEntryStems();
        // The clean-up takes a set's files one by one, in the folder's order:
        // the whole set is gone only once none of its files is left.
        return now.size() == 3 && now.contains(stems[0]) && now.contains(stems[1]) &&
               folder.entryList({stems[3] + QStringLiteral("*")}, QDir::Files).isEmpty();
      },
      30000))
      << historyEntryStems().join(QLatin1Char(' ')).toStdString() << "\n" << residentOutput();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(metaMatchesPicture(stems[i]));
    // The picture made again shows what was captured.
    QImage picture;
    ASSERT_TRUE(picture.load(path(stems[i], ".png"), "PNG"));
    ASSERT_EQ(picture.size(), selections[i].size());
    const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        differing += (shown.pixel(x, y) & 0xFFFFFFu) !=
                     (picture_.pixel(selections[i].x() + x, selections[i].y() + y) & 0xFFFFFFu);
    EXPECT_EQ(differing, 0);
  }
  // Dated by its name, the entry without its meta file lists in its place.
  EXPECT_EQ(readKeyValues(path(stems[1], ".meta")).value(QStringLiteral("created")), stems[1].section(QLatin1Char('_'), 0, 0));
  for (auto it = kept.begin(); it != kept.end(); ++it)
    EXPECT_EQ(readFile(it.key()), it.value()) << it.key().toStdString() << " was deleted or changed";
  // Garbage throughout: set aside as it was.
  EXPECT_FALSE(QFile::exists(path(stems[2], ".png")));
  EXPECT_EQ(readFile(path(stems[2], ".png.damaged")), QByteArray(4096, 'x'));
  EXPECT_EQ(readFile(path(stems[2], ".source.png.damaged")), QByteArray(4096, 'y'));
  EXPECT_EQ(readFile(path(stems[2], ".meta.damaged")), garbageMeta);
  // Neither picture nor source: nothing of it is left.
  EXPECT_TRUE(folder.entryList({stems[3] + QStringLiteral("*")}, QDir::Files).isEmpty());

  screen().movePointer(screen().screenSize().width() / 2, 40);
  tapKey('h', {kSuper, kShift});
  EXPECT_TRUE(waitFor([&] { return dockShowsCards(3); }, 20000)) << "the dock does not show three cards";
}

TEST_P(DamagedFiles, ACopyWithClipboardHistoryOnIsOneEntry) {
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>ClipboardHistoryEnabled</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  const QRect selections[] = {QRect(140, 160, 280, 190), QRect(480, 260, 300, 170), QRect(220, 440, 260, 150)};
  for (const QRect& selection : selections) {
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    ASSERT_FALSE(copiedImage().isNull()) << "the copy did not reach the clipboard";
  }
  // Another client's copy is recorded; by then the recorder has looked at
  // every copy of ours before it.
  const QByteArray text = "Vexmora clipboard needle";
  putTextOnTheClipboard(text);
  const QDir folder(historyFolder());
  ASSERT_TRUE(waitFor(
      [&] {
        for (const QString& name : folder.entryList({QStringLiteral("*.search")}, QDir::Files))
          if (readFile(folder.filePath(name)) == text) return true;
        return false;
      },
      30000))
      << "the other client's copy was not recorded";
  const QStringList stems = historyEntryStems();
  EXPECT_EQ(stems.size(), 4) << stems.join(QLatin1Char(' ')).toStdString();
  int editable = 0, clipboardPictures = 0;
  for (const QString& stem : stems) {
    editable += folder.exists(stem + QStringLiteral(".edit"));
    clipboardPictures += readKeyValues(folder.filePath(stem + QStringLiteral(".meta"))).value(QStringLiteral("source")) ==
                         QStringLiteral("4");
  }
  EXPECT_EQ(editable, 3) << "each copy is its editable capture";
  EXPECT_EQ(clipboardPictures, 0) << "our own copies were recorded again from the clipboard";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DamagedFiles, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace damaged_files_e2e_test
}  // namespace vex::test
