// A capture saved into a folder it cannot write to: the capture stays open
// and its notice says why, as wide as that text, on the dark panel every
// toast of the capture has, and long enough to read it (a plain toast is gone
// after 1.5 s). Without root the folder is a chmod 0500 one; root writes
// there all the same, so it is a read-only disk then. Runs without a window
// manager and under openbox, in English and in Chinese.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <memory>
#include <optional>

#include "e2e/vexmora_e2e.h"
#include "support/small_disk.h"

namespace save_failure_notice_test {

namespace {

using namespace vex::test;

// A light picture with a gentle ramp: the notice's panel is the only dark
// thing over it, dimmed or not.
QImage lightPicture(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = qRgb(180 + (x / 7) % 70, 200 + (y / 5) % 50, 230);
  }
  return picture;
}

// The toast's width before it fitted its text.
constexpr int kPlainToastWidth = 196;

class SaveFailureNotice : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    if (!locked_.isEmpty()) ::chmod(QFile::encodeName(locked_).constData(), 0700);
    disk_.reset();
    VexmoraE2eTest::TearDown();
  }

  // A folder of the home that refuses new files.
  bool makeLockedFolder() {
    locked_ = homePath() + QStringLiteral("/locked");
    if (!QDir().mkpath(locked_)) return false;
    if (::geteuid() != 0) return ::chmod(QFile::encodeName(locked_).constData(), 0500) == 0;
    disk_ = std::make_unique<SmallDisk>(locked_);
    return disk_->mounted() && disk_->setReadOnly(true);
  }

  // The notice: a window of ours centred on the screen, one or a few lines high.
  std::optional<MappedWindow> notice() {
    const QPoint centre = screenRect().center();
    for (const MappedWindow& w : residentWindows()) {
      const QRect g = w.geometry;
      if (g.height() < 30 || g.height() > 160 || g.width() >= screenRect().width()) continue;
      if (std::abs(g.center().x() - centre.x()) <= 2 && std::abs(g.center().y() - centre.y()) <= 2) return w;
    }
    return std::nullopt;
  }

  // `busy`: every core kept busy from the save on, as other programs would.
  void saveFailureIsExplained(const char* language, bool busy = false) {
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    ASSERT_TRUE(makeLockedFolder()) << "no locked folder" << (disk_ ? disk_->error() : std::string());
    ASSERT_TRUE(showPicture(lightPicture(screenRect().size())));
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Away from the screen's centre, where the notice shows.
    const QRect selection(QPoint(60, 60), QSize(161, 101));
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 15000));
    std::optional<EveryCoreBusy> cores;
    if (busy) cores.emplace();
    ASSERT_TRUE(clickToolbarAction("save"));
    ASSERT_TRUE(typeIntoTheSaveDialog(locked_ + QStringLiteral("/refused.png")));

    std::optional<MappedWindow> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = notice()).has_value(); }, 20000)) << "no notice after the failed save";
    QElapsedTimer sinceShown;
    sinceShown.start();
    EXPECT_FALSE(QFile::exists(locked_ + QStringLiteral("/refused.png")));
    // The capture stays open for another try.
    EXPECT_FALSE(captureWindows().empty());

    // The reason makes the text far wider than the plain "try again" toast.
    const int scale = int(uiScale());
    EXPECT_GT(shown->geometry.width(), (kPlainToastWidth + 60) * scale) << shown->geometry.width();

    // The dark panel: most of the notice is darker than the dimmed picture
    // around it, and its text is drawn in white on it.
    const QRect place = shown->geometry;
    EXPECT_TRUE(waitFor([&] { return fractionShown(place, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.6; },
                        5000))
        << "no dark panel behind the notice";
    const QRect outside = place.translated(0, place.height() + 20);
    EXPECT_LT(fractionShown(outside, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }), 0.3)
        << "the picture around the notice is dark too";
    expectNoticeReadableFor3s(place, sinceShown, [&] { return notice().has_value(); });
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }

  QString locked_;
  std::unique_ptr<SmallDisk> disk_;
};

TEST_P(SaveFailureNotice, SaveIntoAFolderThatRefusesFilesSaysWhyInEnglish) { saveFailureIsExplained("en_US"); }
TEST_P(SaveFailureNotice, SaveIntoAFolderThatRefusesFilesSaysWhyInChinese) { saveFailureIsExplained("zh_CN"); }
TEST_P(SaveFailureNotice, TheNoticeStaysWithEveryCoreBusy) { saveFailureIsExplained("en_US", true); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, SaveFailureNotice, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace save_failure_notice_test
