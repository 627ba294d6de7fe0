// Pins whose record or files are damaged, and pins made on a full disk, end
// to end on the real vexmora binary (without a window manager and under
// openbox): a record whose size no pin has brings its pin back at its
// picture's own size with every file; a damaged picture or editable source
// costs no file (what cannot be read is kept aside, the pin comes back from
// its whole picture, else from its source with its annotations drawn again)
// and is told once; pins made while the data disk is full
// and then a quit before there is room come back, with their history
// entries, once there is room again, each once even when the start that
// writes them is ended by a logout.

#include "e2e/history_e2e_fixture.h"

#include "platform/data/property_list.h"
#include "support/signal_process.h"
#include "support/slowness.h"
#include "support/small_disk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMap>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace vex::test {
namespace pin_files_kept_e2e_test {
namespace {

constexpr uint32_t kSuper = 0xffeb, kEscape = 0xff1b;
const std::string kManifestNotice = "贴图记录已损坏，已恢复可读的贴图";
const std::string kDamagedFilesNotice = "部分贴图文件已损坏，已另存备查";

class PinFilesKept : public HistoryE2eTest {
 protected:
  void SetUp() override {
    HistoryE2eTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  }

  // Every file of `before` is still there with its bytes, under its own
  // name or kept aside under a name of its own.
  void expectNothingDeleted(const QMap<QString, QByteArray>& before) {
    const QStringList names = QDir(pinFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (auto it = before.begin(); it != before.end(); ++it) {
      bool found = false;
      for (const QString& name : names) {
        if ((name == it.key() || name.startsWith(it.key() + QStringLiteral(".unreadable"))) &&
            readFile(pinPath(name)) == it.value())
          found = true;
      }
      EXPECT_TRUE(found) << it.key().toStdString() << " was deleted or changed; the folder holds "
                         << names.join(QLatin1Char(' ')).toStdString();
    }
  }
  // The manifest's record whose picture is `selection`'s size.
  std::optional<QVariantMap> recordOf(const QRect& selection) const {
    for (const QVariant& pin : manifestPins()) {
      const QVariantMap record = pin.toMap();
      if (QImageReader(pinPath(record.value(QStringLiteral("image")).toString())).size() == selection.size())
        return record;
    }
    return std::nullopt;
  }

  // Reddish across the middle of `content` (a capture's selection or a pin's
  // picture on the screen, showing `selection` from its top left corner)
  // wherever the pattern of the same place is not: the default red of the
  // stroke `pinWithAStroke` draws.
  bool strokeShown(const QRect& selection, const QRect& content) {
    const QRect band(content.left() + 50, content.top() + content.height() / 2 - 4, content.width() - 100, 9);
    const QImage shown = screen().grabScreen(band);
    if (shown.isNull()) return false;
    const QPoint at = selection.topLeft() + (band.topLeft() - content.topLeft());
    int wanted = 0, found = 0;
    for (int x = 0; x < band.width(); ++x) {
      bool patternRed = false, red = false;
      for (int y = 0; y < band.height(); ++y) {
        patternRed = patternRed || reddish(patternColor(at.x() + x, at.y() + y));
        red = red || reddish(shown.pixel(x, y));
      }
      if (patternRed) continue;
      ++wanted;
      found += red ? 1 : 0;
    }
    return wanted > band.width() / 2 && found * 10 >= wanted * 9;
  }
  static bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110 && qRed(c) - qGreen(c) > 90; }

  // A capture of `selection` with a brush stroke drawn across its middle, pinned.
  void pinWithAStroke(const QRect& selection) {
    ASSERT_TRUE(openCapture());
    drag(selection);
    ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";
    ASSERT_TRUE(clickToolbarAction("brush"));
    const int y = selection.top() + selection.height() / 2;
    drag(QRect(QPoint(selection.left() + 40, y), QPoint(selection.right() - 40, y)));
    ASSERT_TRUE(waitFor([&] { return strokeShown(selection, selection); }, 15000))
        << "the stroke does not show in the capture";
    ASSERT_TRUE(clickToolbarAction("pin"));
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "the capture stays open after Pin";
    ASSERT_TRUE(pinWindowOf(selection, 15000).has_value()) << "no pin at the selection";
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
};

// The tester's damaged manifests: sizes no pin has. Each pin comes back at
// its picture's own size on the screen, and none of its files goes.
TEST_P(PinFilesKept, ARecordWithASizeNoPinHasBringsThePinBackAtItsPicturesOwnSizeWithEveryFile) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Apart from each other and from the screen's middle.
  const QRect selections[] = {QRect(260, 200, 320, 210), QRect(1400, 700, 240, 160)};
  for (const QRect& selection : selections) ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  ASSERT_TRUE(waitFor([&] { return manifestPins().size() == 2 && pinFiles().size() == 6; }, 20000));
  ASSERT_NO_FATAL_FAILURE(stopResident());

  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(QVariantMap&)> damage;
    // A pin put off every monitor comes back in the primary's middle: one
    // such record, so that the pins do not cover each other there.
    bool firstRecordOnly = false;
  } cases[] = {
      {"height 3", [](QVariantMap& r) { r.insert(QStringLiteral("height"), 3.0); }},
      {"height 10", [](QVariantMap& r) { r.insert(QStringLiteral("height"), 10.0); }},
      {"width 3", [](QVariantMap& r) { r.insert(QStringLiteral("width"), 3.0); }},
      {"zero",
       [](QVariantMap& r) {
         r.insert(QStringLiteral("width"), 0.0);
         r.insert(QStringLiteral("height"), 0.0);
       }},
      {"not a number", [nan](QVariantMap& r) { r.insert(QStringLiteral("width"), nan); }},
      {"infinite", [inf](QVariantMap& r) { r.insert(QStringLiteral("height"), inf); }},
      {"minus infinite", [inf](QVariantMap& r) { r.insert(QStringLiteral("width"), -inf); }},
      {"far off, size 3",
       [](QVariantMap& r) {
         r.insert(QStringLiteral("x"), -1e308);
         r.insert(QStringLiteral("width"), 3.0);
         r.insert(QStringLiteral("height"), 3.0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantMap root = manifest();
    QVariantList pins = root.value(QStringLiteral("pins")).toList();
    ASSERT_EQ(pins.size(), 2);
    for (qsizetype i = 0; i < (c.firstRecordOnly ? 1 : pins.size()); ++i) {
      QVariantMap record = pins[i].toMap();
      c.damage(record);
      pins[i] = record;
    }
    root.insert(QStringLiteral("pins"), pins);
    ASSERT_NO_FATAL_FAILURE(writeManifest(root));
    const QMap<QString, QByteArray> before = pinFiles();
    ASSERT_EQ(before.size(), 6);

    ASSERT_NO_FATAL_FAILURE(startResident());
    // Written back at their pictures' own size, on the screen.
    const auto atOwnSize = [&] {
      if (manifestPins().size() != 2) return false;
      for (const QRect& selection : selections) {
        const auto record = recordOf(selection);
        if (!record) return false;
        const QRectF frame(record->value(QStringLiteral("x")).toDouble(), record->value(QStringLiteral("y")).toDouble(),
                           record->value(QStringLiteral("width")).toDouble(),
                           record->value(QStringLiteral("height")).toDouble());
        if (frame.size() != QSizeF(selection.size() + QSize(20, 20)) || !QRectF(screenRect()).contains(frame))
          return false;
      }
      return true;
    };
    EXPECT_TRUE(waitFor(atOwnSize, 20000)) << "the pins were not brought back at their own size\n"
                                           << manifestPins().size() << " pins in the manifest";
    const QMap<QString, QByteArray> after = pinFiles();
    EXPECT_EQ(after.keys(), before.keys()) << "a pin's file was deleted";
    for (auto it = before.begin(); it != before.end(); ++it)
      EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " was changed";
    ASSERT_NO_FATAL_FAILURE(showThePinGroup());
    for (const QRect& selection : selections)
      EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
          << "the pin of " << selection.x() << "," << selection.y() << " does not show";
    ASSERT_NO_FATAL_FAILURE(stopResident());
    if (HasFailure()) return;
  }
}

// A damaged picture and a damaged editable source, with the manifest whole
// and then damaged too: nothing is deleted, the pin whose picture is whole
// comes back from it, the pin whose picture is damaged comes back from its
// source with what was drawn on the capture drawn again, what cannot be read
// is kept aside, and the user is told once a start.
TEST_P(PinFilesKept, ADamagedPictureOrEditableSourceCostsNoFileAndThePinComesBackFromWhatIsWhole) {
  // Every selection of its own size (the manifest's records are found by it),
  // and the manifest-whole cases' pins apart from each other on the screen.
  struct Case {
    const char* name;
    bool manifestDamaged;
    QRect pictureDamaged, sourceDamaged;
    bool stroke;  // a stroke drawn on the capture whose picture is then damaged
  } cases[] = {
      {"manifest whole", false, QRect(180, 150, 300, 200), QRect(600, 320, 260, 180), false},
      {"a stroke, manifest whole", false, QRect(1000, 140, 310, 190), QRect(1400, 420, 250, 170), true},
      {"manifest damaged", true, QRect(240, 440, 280, 160), QRect(720, 140, 220, 150), false},
      {"a stroke, manifest damaged", true, QRect(980, 260, 290, 210), QRect(1420, 640, 230, 140), true},
  };
  std::vector<QRect> back;     // pins that came back in an earlier case
  std::vector<QRect> strokes;  // those of them with a stroke
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(startResident());
    if (c.stroke)
      ASSERT_NO_FATAL_FAILURE(pinWithAStroke(c.pictureDamaged));
    else
      ASSERT_NO_FATAL_FAILURE(pinWithToolbar(c.pictureDamaged));
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(c.sourceDamaged));
    ASSERT_TRUE(waitFor(
        [&] {
          const auto picture = recordOf(c.pictureDamaged), source = recordOf(c.sourceDamaged);
          return picture && source && picture->contains(QStringLiteral("editableSource")) &&
                 source->contains(QStringLiteral("editableSource")) &&
                 QFile::exists(pinPath(source->value(QStringLiteral("editableSource")).toString()));
        },
        20000));
    ASSERT_NO_FATAL_FAILURE(stopResident());

    const QString picture = recordOf(c.pictureDamaged)->value(QStringLiteral("image")).toString();
    const QString source = recordOf(c.sourceDamaged)->value(QStringLiteral("editableSource")).toString();
    const QByteArray pictureBytes = readFile(pinPath(picture)), sourceBytes = readFile(pinPath(source));
    ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(picture), QByteArray(pictureBytes.size(), '\x5a')));
    ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(source), sourceBytes.left(sourceBytes.size() / 2)));
    if (c.manifestDamaged) {
      const QByteArray m = readFile(pinPath(QStringLiteral("manifest.plist")));
      ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(QStringLiteral("manifest.plist")), QByteArray(m.size(), '\x5a')));
    }
    const QMap<QString, QByteArray> before = pinFiles();
    const int toldBefore = occurrences(kManifestNotice) + occurrences(kDamagedFilesNotice);

    ASSERT_NO_FATAL_FAILURE(startResident());
    // The pin whose picture is whole is back, as a plain picture; the other
    // from its source, with its document.
    const qsizetype expected = qsizetype(back.size()) + 2;
    EXPECT_TRUE(waitFor(
        [&] {
          const auto record = recordOf(c.sourceDamaged);
          const auto remade = recordOf(c.pictureDamaged);
          return record && !record->contains(QStringLiteral("editableSource")) && remade &&
                 remade->contains(QStringLiteral("editableSource")) && manifestPins().size() == expected;
        },
        30000))
        << manifestPins().size() << " pins in the manifest\n" << residentOutput();
    expectNothingDeleted(before);
    EXPECT_TRUE(waitFor([&] { return occurrences(kManifestNotice) + occurrences(kDamagedFilesNotice) > toldBefore; },
                        20000))
        << "the user was not told";
    EXPECT_EQ(occurrences(kManifestNotice) + occurrences(kDamagedFilesNotice) - toldBefore, 1) << residentOutput();
    if (!c.manifestDamaged) { EXPECT_GT(occurrences(kDamagedFilesNotice), 0); }

    ASSERT_NO_FATAL_FAILURE(showThePinGroup());
    back.push_back(c.sourceDamaged);
    back.push_back(c.pictureDamaged);
    if (c.stroke) strokes.push_back(c.pictureDamaged);
    for (const QRect& selection : back)
      EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
          << "the pin of " << selection.x() << "," << selection.y() << " does not show";
    // The picture made again shows the stroke, wherever its pin is.
    for (const QRect& selection : strokes) {
      EXPECT_TRUE(waitFor(
          [&] {
            const auto pin = pinShowing(selection);
            return pin && strokeShown(selection, pin->adjusted(10, 10, -10, -10));
          },
          20000))
          << "the pin of " << selection.x() << "," << selection.y() << " lost its stroke";
    }
    ASSERT_NO_FATAL_FAILURE(stopResident());
    if (HasFailure()) return;
  }
}

// The user's data folder (history and pin groups) on a small disk of its own.
class PinsOnAFullDataDisk : public PinFilesKept {
 protected:
  void SetUp() override {
    PinFilesKept::SetUp();
    if (HasFatalFailure()) return;
    disk_ = std::make_unique<SmallDisk>(dataFolder(), "4m");
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the data folder: " << disk_->error();
  }
  void TearDown() override {
    PinFilesKept::TearDown();  // the resident ends before its folder goes
    disk_.reset();
  }
  QString dataFolder() const { return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora"); }
  // A start, the data disk filled up to `filler`, then a pin of each
  // selection, whose files the disk refuses.
  void pinOnAFullDisk(const QString& filler, const QRect (&selections)[2]) {
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_TRUE(disk_->fill(filler));
    for (const QRect& selection : selections) ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
    ASSERT_TRUE(waitFor([&] { return occurrences("pin file write failed") >= 2; }, 30000)) << residentOutput();
  }
  std::unique_ptr<SmallDisk> disk_;
};

TEST_P(PinsOnAFullDataDisk, PinsMadeOnAFullDiskThenAQuitBeforeThereIsRoomComeBackWithTheirEntries) {
  const QString filler = dataFolder() + QStringLiteral("/filler.bin");
  const QRect selections[] = {QRect(200, 160, 300, 200), QRect(620, 380, 260, 170)};
  ASSERT_NO_FATAL_FAILURE(pinOnAFullDisk(filler, selections));
  EXPECT_TRUE(pinsOnDisk().isEmpty());

  // The quit (SIGTERM, as at logout) does not wait for room.
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(vex::test::signalProcess(residentPid(), SIGTERM));
  ASSERT_TRUE(waitForResidentExit(60000)) << "vexmora did not end after SIGTERM";
  EXPECT_LE(timer.elapsed(), scaledDeadline(2500));
  EXPECT_TRUE(pinsOnDisk().isEmpty());
  EXPECT_TRUE(historyEntryStems().isEmpty());

  // Room again, then a start: the pins are in the folder and the manifest,
  // each with its history entry.
  ASSERT_TRUE(QFile::remove(filler));
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_TRUE(waitFor([&] { return pinsOnDisk().size() == 2; }, 30000))
      << pinsOnDisk().size() << " pins on disk\n" << residentOutput();
  EXPECT_TRUE(waitFor([&] { return historyEntryStems().size() == 2; }, 60000))
      << historyEntryStems().join(QLatin1Char(' ')).toStdString();
  const QSet<QString> pins = pinsOnDisk();
  for (const QString& entry : historyEntryStems())
    EXPECT_TRUE(pins.contains(entry.section(QLatin1Char('_'), 1))) << "entry " << entry.toStdString() << " has no pin";
  for (const QRect& selection : selections) {
    const auto record = recordOf(selection);
    ASSERT_TRUE(record.has_value()) << "no pin of " << selection.x() << "," << selection.y() << " in the manifest";
    EXPECT_TRUE(record->contains(QStringLiteral("editableSource")));
    EXPECT_EQ(record->value(QStringLiteral("group")).toString(), QStringLiteral("默认组"));
  }
  ASSERT_NO_FATAL_FAILURE(showThePinGroup());
  for (const QRect& selection : selections)
    EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
        << "the pin of " << selection.x() << "," << selection.y() << " did not come back";
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

// A logout while the start writes the pins the last quit parked, at two
// moments (as the start takes its hot keys, and once the record is done):
// each pin comes back once, and the parked record goes.
TEST_P(PinsOnAFullDataDisk, AQuitWhileParkedPinsAreWrittenBringsEachPinBackOnce) {
  const QString filler = dataFolder() + QStringLiteral("/filler.bin");
  const QRect selections[] = {QRect(200, 160, 300, 200), QRect(620, 380, 260, 170)};
  ASSERT_NO_FATAL_FAILURE(pinOnAFullDisk(filler, selections));
  ASSERT_NO_FATAL_FAILURE(stopResident());
  ASSERT_TRUE(QFile::remove(filler));

  // The record is beside the data, or in the cache when the data disk was full.
  const QStringList spools{dataFolder() + QStringLiteral("/PinSpool"),
                           environment().value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/com.vexmora.Vexmora/pin-quit-spool")};
  const auto recordGone = [&] {
    return std::all_of(spools.begin(), spools.end(), [](const QString& spool) {
      return QDir(spool).entryList({QStringLiteral("*.parked")}, QDir::Files).isEmpty();
    });
  };
  enum class Moment { HotKeyHeld, RecordDone };
  for (Moment moment : {Moment::HotKeyHeld, Moment::RecordDone}) {
    SCOPED_TRACE(int(moment));
    ASSERT_NO_FATAL_FAILURE(launchResident());
    ASSERT_TRUE(waitFor([&] { return screen().hotKeyHeldByAnotherClient(keycodesFor('h', {kSuper})); }, 30000));
    if (moment == Moment::RecordDone) waitFor(recordGone, 30000);
    ASSERT_NO_FATAL_FAILURE(stopResident());
    EXPECT_LE(manifestPins().size(), 2);
  }
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_TRUE(waitFor([&] { return pinsOnDisk().size() == 2; }, 30000)) << pinsOnDisk().size() << " pins on disk";
  EXPECT_EQ(manifestPins().size(), 2) << "a parked pin was made twice";
  EXPECT_TRUE(waitFor(recordGone, 30000)) << "the parked record stays";
  ASSERT_NO_FATAL_FAILURE(showThePinGroup());
  for (const QRect& selection : selections)
    EXPECT_TRUE(waitFor([&] { return pinShowing(selection).has_value(); }, 20000))
        << "the pin of " << selection.x() << "," << selection.y() << " did not come back";
  ASSERT_NO_FATAL_FAILURE(stopResident());
  EXPECT_EQ(manifestPins().size(), 2) << "a parked pin was made twice";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinFilesKept, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, PinsOnAFullDataDisk, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_files_kept_e2e_test
}  // namespace vex::test
