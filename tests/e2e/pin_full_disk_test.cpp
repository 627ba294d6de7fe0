// A pin made while the disk of its folder is full, end to end on the real
// vexmora binary (without a window manager and under openbox): the pin-group
// folder is a 2 MiB tmpfs filled to the brim. The pin shows, its files cannot
// be written; once space is freed and the pin is changed (mirrored from its
// menu) its files and manifest are written, nothing a failed write left stays,
// and after a restart the pin-group hot key brings the mirrored pin back.

#include "e2e/pin_e2e_fixture.h"

#include "platform/data/property_list.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace vex::test {
namespace pin_full_disk_test {
namespace {

constexpr int kMirrorRow = 7;  // rows of a pinned capture's menu, counted from 1
constexpr uint32_t kSuper = 0xffeb, kEscape = 0xff1b;

class PinOnAFullDisk : public PinE2eTest {
 protected:
  void SetUp() override {
    PinE2eTest::SetUp();
    if (HasFatalFailure()) return;
    // The user's own pin-group folder, as a new user has it.
    disk_ = std::make_unique<SmallDisk>(pinGroupFolder());
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the pin-group folder: " << disk_->error();
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  }
  void TearDown() override {
    PinE2eTest::TearDown();  // the resident ends before its folder goes
    disk_.reset();
  }

  QString pinGroupFolder() const {
    return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups");
  }
  QString filler() const { return pinGroupFolder() + QStringLiteral("/filler.bin"); }
  QVariantList manifestPins() const {
    QFile file(pinGroupFolder() + QStringLiteral("/manifest.plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto root = platform::readPropertyList(file.readAll());
    return root ? root->toMap().value(QStringLiteral("pins")).toList() : QVariantList();
  }
  QStringList files() const {
    return QDir(pinGroupFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // Share of the pin's content that shows the captured picture mirrored.
  double shownMirrored(const QRect& content) {
    const QRect inner = content.adjusted(6, 6, -6, -6);
    return fractionShown(inner, [&](QPoint p, QRgb c) {
      const QRgb want = patternColor(content.left() + content.right() - p.x(), p.y());
      return (c & 0xFFFFFF) == (want & 0xFFFFFF);
    });
  }

  std::unique_ptr<SmallDisk> disk_;
  const QRect selection_{QPoint(300, 200), QSize(360, 220)};
};

TEST_P(PinOnAFullDisk, APinMadeOnAFullDiskIsWrittenOnceThereIsRoomAndComesBackAfterARestart) {
  ASSERT_TRUE(disk_->fill(filler())) << "the disk did not fill";
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection_));
  const std::optional<MappedWindow> pin = pinWindowOf(selection_);
  ASSERT_TRUE(pin);
  const QRect content = pin->geometry.adjusted(10, 10, -10, -10);
  ASSERT_TRUE(waitFor([&] { return residentOutput().find("pin file write failed") != std::string::npos; }, 20000))
      << "the pin's files were written on a full disk";
  EXPECT_TRUE(manifestPins().isEmpty());

  // Room again; mirroring the pin writes it.
  ASSERT_TRUE(QFile::remove(filler()));
  ASSERT_TRUE(showPlainDesktop());
  ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(content.center(), kMirrorRow));
  EXPECT_TRUE(waitFor([&] { return shownMirrored(content) > 0.95; }, 15000)) << "the pin is not mirrored";
  // The retry of the failed writes may write the pin before the mirroring
  // reaches it (on a busy machine the menu's pick comes late): the manifest
  // then holds it unmirrored first, and mirrored once the mirroring is written.
  ASSERT_TRUE(waitFor(
      [&] {
        const QVariantList pins = manifestPins();
        return pins.size() == 1 && pins[0].toMap().value(QStringLiteral("mirrored")).toBool();
      },
      20000))
      << "the mirrored pin never reached the manifest: " << manifestPins().size() << " pins";
  const QVariantMap record = manifestPins()[0].toMap();
  EXPECT_TRUE(record.value(QStringLiteral("mirrored")).toBool());
  const QString image = record.value(QStringLiteral("image")).toString();
  const QString stem = image.chopped(4);  // "<id>.<revision>"
  EXPECT_TRUE(waitFor(
      [&] {
        return files() == QStringList{stem + QStringLiteral(".edit"), image, stem + QStringLiteral(".source.png"),
                                      QStringLiteral("manifest.plist")};
      },
      20000))
      << files().join(QLatin1Char(' ')).toStdString();

  // Quit and start again: the restored pin shows when its group is shown.
  stopResident();
  ASSERT_TRUE(waitFor([&] { return shownMirrored(content) < 0.2; }, 10000)) << "the pin left with the program";
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The hot keys are registered once a capture opens by its hot key.
  ASSERT_TRUE(openCapture());
  ASSERT_TRUE(waitFor(
      [&] {
        tapKey(kEscape);
        return waitFor([&] { return captureWindows().empty(); }, 3000);
      },
      20000));
  tapKey('h', {kSuper});
  EXPECT_TRUE(waitFor([&] { return shownMirrored(content) > 0.95; }, 20000))
      << "the pin did not come back after the restart";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinOnAFullDisk, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_full_disk_test
}  // namespace vex::test
