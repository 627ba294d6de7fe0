// A start with many large pins, end to end on the real vexmora binary
// (without a window manager and under openbox): the hot key opens a capture
// while the checks that read the pins' files through still run, and what
// they find (an editable state that is garbage) is set aside and told once
// they end.

#include "e2e/history_e2e_fixture.h"
#include "e2e/recovered_work_notice.h"

#include "platform/data/property_list.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::test {
namespace pin_start_checks_e2e_test {
namespace {

constexpr uint32_t kEscape = 0xff1b;
constexpr int kPins = 20;

class PinStartChecks : public WithRecoveredWorkNotice<HistoryE2eTest> {
 protected:
  // `kPins` full-screen pins of a busy picture, each with its editable source
  // and state, as a quit left them; the state of pin `garbage` is garbage.
  void writePinFolder(int garbage) {
    ASSERT_TRUE(QDir().mkpath(pinFolder()));
    QImage picture(screenRect().size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) row[x] = qRgb((x * y) & 255, (x ^ y) & 255, (x + 3 * y) & 255);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    QVariantList records;
    for (int i = 0; i < kPins; ++i) {
      const QString base = pinIdentifierOf(i) + QStringLiteral(".1");
      ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(base + QStringLiteral(".png")), png));
      ASSERT_NO_FATAL_FAILURE(writeFile(pinPath(base + QStringLiteral(".source.png")), png));
      // An empty state is a document without items; garbage is none.
      ASSERT_NO_FATAL_FAILURE(
          writeFile(pinPath(base + QStringLiteral(".edit")), i == garbage ? QByteArray(500, '\x5a') : QByteArray()));
      const QRectF frame(i, i, picture.width() / 2, picture.height() / 2);
      records.append(editablePinRecord(base, frame, picture.size()));
    }
    ASSERT_NO_FATAL_FAILURE(writeManifest(manifestOfPins(records)));
  }
};

TEST_P(PinStartChecks, TheHotKeyOpensACaptureWhileThePinChecksStillRunAndWhatTheyFindIsToldAfter) {
  const int garbage = 7;
  ASSERT_NO_FATAL_FAILURE(writePinFolder(garbage));
  // The checks wait at this FIFO until the test opens its other end, which
  // it can only do (without blocking) while they wait there.
  const QString gate = homePath() + QStringLiteral("/pin-check-gate");
  ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0) << std::strerror(errno);
  setResidentEnvironment(QStringLiteral("VEXMORA_TEST_PIN_CHECK_GATE"), gate);

  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_TRUE(openCapture()) << "the hot key opens no capture while the pins are checked";
  // The checks wait at the gate (their thread may still be on its way there).
  int held = -1;
  EXPECT_TRUE(waitFor(
      [&] { return (held = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
      5000))
      << "the checks were not running when the hot key was answered (" << std::strerror(errno) << ")";
  EXPECT_FALSE(recoveredWorkNoticeWindow().has_value()) << "told before the checks ended";
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  if (held >= 0) ::close(held);  // the checks go on

  // The garbage state is told on the screen and set aside; its pin stays, as
  // a picture, and every other pin keeps its document.
  ASSERT_NO_FATAL_FAILURE(expectNoticeReadThenClickedAway());
  const QString base = pinIdentifierOf(garbage) + QStringLiteral(".1");
  const QStringList aside = QDir(pinFolder()).entryList({base + QStringLiteral(".edit.unreadable*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1) << QDir(pinFolder()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
  QFile kept(pinPath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray(500, '\x5a'));
  EXPECT_TRUE(waitFor(
      [&] {
        const QVariantList pins = manifestPins();
        if (pins.size() != kPins) return false;
        int editable = 0;
        bool garbageIsAPicture = false;
        for (const QVariant& pin : pins) {
          const QVariantMap record = pin.toMap();
          if (record.contains(QStringLiteral("editableState"))) ++editable;
          if (record.value(QStringLiteral("image")).toString() == base + QStringLiteral(".png"))
            garbageIsAPicture = !record.contains(QStringLiteral("editableState"));
        }
        return editable == kPins - 1 && garbageIsAPicture;
      },
      20000))
      << manifestPins().size() << " pins in the manifest";
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinStartChecks, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_start_checks_e2e_test
}  // namespace vex::test
