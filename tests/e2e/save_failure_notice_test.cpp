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
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "e2e/pin_e2e_fixture.h"
#include "e2e/text_picture.h"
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

// One line of a notice's text read off the screen: the rows its white ink
// takes and the columns from its first to its last ink.
struct InkLine {
  int top = 0, bottom = 0, left = 0, right = 0;
  int width() const { return right - left + 1; }
};

bool whiteInk(QRgb c) { return qGray(c) > 150; }

// The lines of white text on the notice, top to bottom: runs of rows that
// hold ink, read between the rounded corners' columns.
std::vector<InkLine> inkLines(const QImage& shown, int margin) {
  std::vector<InkLine> lines;
  std::optional<InkLine> open;
  for (int y = 0; y < shown.height(); ++y) {
    int first = -1, last = -1;
    for (int x = margin; x < shown.width() - margin; ++x)
      if (whiteInk(shown.pixel(x, y))) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) {
      if (open) lines.push_back(*open);
      open.reset();
      continue;
    }
    if (!open) open = InkLine{y, y, first, last};
    open->bottom = y;
    open->left = std::min(open->left, first);
    open->right = std::max(open->right, last);
  }
  if (open) lines.push_back(*open);
  return lines;
}

// The notice as grabbed, the desktop seen past its rounded corners painted
// as its panel: whatever is not the panel and reaches the picture's edge.
// A light desktop there is not the notice's ink.
QImage withoutTheCorners(const QImage& grabbed) {
  QImage shown = grabbed.convertToFormat(QImage::Format_RGB32);
  const QRgb panel = qRgb(20, 20, 20);
  std::vector<QPoint> open;
  for (int x = 0; x < shown.width(); ++x) open.insert(open.end(), {QPoint(x, 0), QPoint(x, shown.height() - 1)});
  for (int y = 0; y < shown.height(); ++y) open.insert(open.end(), {QPoint(0, y), QPoint(shown.width() - 1, y)});
  while (!open.empty()) {
    const QPoint p = open.back();
    open.pop_back();
    if (!shown.rect().contains(p) || isDarkPanelPixel(shown.pixel(p))) continue;
    shown.setPixel(p, panel);
    open.insert(open.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
  }
  return shown;
}

// The share of `rect` (in the picture's own coordinates) whose pixels pass.
double fractionOf(const QImage& picture, const QRect& rect, bool (*passes)(QRgb)) {
  const QRect inside = rect.intersected(picture.rect());
  if (rect.isEmpty()) return 0;
  int passing = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (passes(picture.pixel(x, y))) ++passing;
  return double(passing) / (double(rect.width()) * rect.height());
}

bool chinese(QChar c) { return c.unicode() >= 0x2E80; }

// Where a line of `text` may end without cutting a word: after a space, a
// slash or a hyphen, beside a Chinese character, and at the end.
std::vector<int> wordEnds(const QString& text) {
  std::vector<int> ends;
  for (int i = 1; i < text.size(); ++i) {
    const QChar before = text[i - 1], after = text[i];
    if (before == QLatin1Char(' ') || before == QLatin1Char('/') || before == QLatin1Char('-') || chinese(before) ||
        chinese(after))
      ends.push_back(i);
  }
  ends.push_back(int(text.size()));
  return ends;
}

// Whether the lines shown are `text` set out whole in one font size (15 px,
// or smaller where the notice shrank it; times the scale), each line made of
// whole words: every line's ink is as wide as a run of whole words of the
// text (within 4 px a scale), and the runs follow each other to its end. The
// desktop's sans font draws the text: DejaVu Sans, or Noto Sans CJK where the
// UI is Chinese.
bool linesHoldWholeWords(const std::vector<InkLine>& shown, const QString& text, int scale, std::string& why) {
  const std::vector<int> ends = wordEnds(text);
  QTemporaryDir drawings;
  const QString folder = drawings.path();
  for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")})
  for (int size = 15; size >= 11; --size) {
    // The states reached: where the next line starts in the text.
    std::set<int> starts{0};
    for (size_t k = 0; k < shown.size() && !starts.empty(); ++k) {
      std::vector<TextLine> runs;
      std::vector<std::pair<int, int>> spans;
      for (const int start : starts)
        for (const int end : ends) {
          if (end <= start || (k + 1 == shown.size() && end != text.size())) continue;
          const QString run = text.mid(start, end - start).trimmed();
          if (run.isEmpty()) continue;
          runs.push_back({folder + QStringLiteral("/notice-run-%1.png").arg(runs.size()), QSize(1800, 90), QPoint(4, 60),
                          size * scale, run, family});
          spans.emplace_back(start, end);
        }
      const auto inks = drawTextLines(runs);
      for (const TextLine& run : runs) QFile::remove(run.file);
      if (!inks) {
        why = "the text could not be drawn";
        return false;
      }
      std::set<int> next;
      for (size_t i = 0; i < runs.size(); ++i)
        if ((*inks)[i] && std::abs((*inks)[i]->width() - shown[k].width()) <= 4 * scale) {
          int after = spans[i].second;
          while (after < text.size() && text[after] == QLatin1Char(' ')) ++after;
          next.insert(after);
        }
      starts = next;
    }
    if (starts.count(int(text.size()))) return true;
  }
  why = "no setting of whole words at 15 to 11 px gives lines of these widths:";
  for (const InkLine& l : shown) why += " " + std::to_string(l.width());
  return false;
}

// The notice's text read as `count` lines: the notice centres its lines,
// each as high as the notice less its padding (10 above and below) shared
// out among them. Lines of Chinese leave no empty row between them, so the
// rows are shared out rather than cut at empty ones. None when a line holds
// no ink.
std::optional<std::vector<InkLine>> inkLinesOf(const QImage& shown, int count, int margin, int scale) {
  const double lineHeight = double(shown.height() - 20 * scale) / count;
  std::vector<InkLine> lines;
  for (int k = 0; k < count; ++k) {
    // The middle of the line's rows: the tall glyphs of one line may reach
    // into the next line's rows.
    const int top = int(std::lround(10 * scale + (k + 0.25) * lineHeight)),
              bottom = int(std::lround(10 * scale + (k + 0.75) * lineHeight));
    std::optional<InkLine> line;
    for (int y = std::max(top, 0); y < std::min(bottom, shown.height()); ++y)
      for (int x = margin; x < shown.width() - margin; ++x)
        if (whiteInk(shown.pixel(x, y))) {
          if (!line) line = InkLine{y, y, x, x};
          line->bottom = y;
          line->left = std::min(line->left, x);
          line->right = std::max(line->right, x);
        }
    if (!line) return std::nullopt;
    lines.push_back(*line);
  }
  return lines;
}

// The notice's text as the capture words it (the folder's reason in the UI language).
QString noticeText(bool english, const QString& folder, bool readOnlyDisk) {
  if (english)
    return QStringLiteral("Save failed: Cannot create a file in %1: %2")
        .arg(folder, readOnlyDisk ? QStringLiteral("Read-only file system") : QStringLiteral("Permission denied"));
  return QStringLiteral("保存失败：无法在 %1 中创建文件：%2")
      .arg(folder, readOnlyDisk ? QStringLiteral("只读文件系统") : QStringLiteral("权限不够"));
}

// Where the save is asked for: the capture's toolbar, or a pin's menu.
enum class From { Capture, Pin };

class SaveFailureNotice : public PinE2eTest {
 protected:
  void TearDown() override {
    if (!locked_.isEmpty()) ::chmod(QFile::encodeName(locked_).constData(), 0700);
    disk_.reset();
    VexmoraE2eTest::TearDown();
  }

  // A folder of the home that refuses new files.
  bool makeLockedFolder() {
    // A long name: the reason then takes more than one line in either
    // language, and the room of the first line ends inside its long word.
    locked_ = homePath() + QStringLiteral("/a locked folder that refusesanynewfileforthistestatall");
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
  void saveFailureIsExplained(const char* language, bool busy = false, From from = From::Capture) {
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    ASSERT_TRUE(makeLockedFolder()) << "no locked folder" << (disk_ ? disk_->error() : std::string());
    ASSERT_TRUE(showPicture(lightPicture(screenRect().size())));
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Away from the screen's centre, where the notice shows.
    const QRect selection(QPoint(60, 60), QSize(161, 101));
    std::optional<EveryCoreBusy> cores;
    std::optional<MappedWindow> pin;
    if (from == From::Capture) {
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 15000));
      if (busy) cores.emplace();
      ASSERT_TRUE(clickToolbarAction("save"));
    } else {
      // The first launch's settings window stands where the notice shows.
      ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
      ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
      pin = pinWindowOf(selection);
      ASSERT_TRUE(pin);
      if (busy) cores.emplace();
      // An image pin's menu: copy, edit again, recognise text, then Save Image...
      ASSERT_NO_FATAL_FAILURE(pickPinMenuRow(selection.topLeft() + QPoint(20, 20), 4));
    }
    // The pin itself takes the keyboard too: the dialog is the other window.
    ASSERT_TRUE(typeIntoTheSaveDialog(locked_ + QStringLiteral("/refused.png"),
                                      [&](const QRect& g) { return pin && g == pin->geometry; }));

    std::optional<MappedWindow> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = notice()).has_value(); }, 20000)) << "no notice after the failed save";
    QElapsedTimer sinceShown;
    sinceShown.start();
    EXPECT_FALSE(QFile::exists(locked_ + QStringLiteral("/refused.png")));
    // The capture stays open for another try; the pin stays.
    if (from == From::Capture) { EXPECT_FALSE(captureWindows().empty()); }
    if (pin) { EXPECT_TRUE(screen().isViewable(pin->id)); }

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
    // The notice as it stood a moment after it showed. Reading its words
    // takes seconds on a busy machine, longer than the notice is meant to
    // stay: they are read off this picture once its time on the screen has
    // been watched.
    const QImage shownNotice = withoutTheCorners(screen().grabScreen(place));
    expectNoticeReadableFor3s(place, sinceShown, [&] { return notice().has_value(); });
    // Its text whole, each line made of whole words, on the panel: the
    // pixels beside each line's ink are the panel's.
    const std::vector<InkLine> lines = inkLines(shownNotice, 8 * scale);
    ASSERT_FALSE(lines.empty()) << "no text on the notice";
    for (const InkLine& l : lines) {
      const QRect beside[] = {QRect(l.left - 8 * scale, l.top, 6 * scale, l.bottom - l.top + 1),
                              QRect(l.right + 2 * scale, l.top, 6 * scale, l.bottom - l.top + 1)};
      for (const QRect& r : beside)
        EXPECT_GT(fractionOf(shownNotice, r, isDarkPanelPixel), 0.9) << "no panel beside the line at " << l.top;
    }
    // Read as one to four lines: one reading holds the text in whole words.
    const QString text = noticeText(std::string(language) == "en_US", locked_, disk_ != nullptr);
    std::string why, reasons;
    bool whole = false;
    for (int count = 1; count <= 4 && !whole; ++count)
      if (const auto read = inkLinesOf(shownNotice, count, 8 * scale, scale)) {
        whole = linesHoldWholeWords(*read, text, scale, why);
        reasons += "\n" + std::to_string(count) + " lines: " + why;
      }
    EXPECT_TRUE(whole) << "a word is broken (or the text is not whole) on the notice " << place.width() << "x"
                       << place.height() << reasons;
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }

  QString locked_;
  std::unique_ptr<SmallDisk> disk_;
};

TEST_P(SaveFailureNotice, SaveIntoAFolderThatRefusesFilesSaysWhyInEnglish) { saveFailureIsExplained("en_US"); }
TEST_P(SaveFailureNotice, SaveIntoAFolderThatRefusesFilesSaysWhyInChinese) { saveFailureIsExplained("zh_CN"); }
TEST_P(SaveFailureNotice, TheNoticeStaysWithEveryCoreBusy) { saveFailureIsExplained("en_US", true); }
TEST_P(SaveFailureNotice, APinsSaveIntoAFolderThatRefusesFilesSaysWhyInEnglish) {
  saveFailureIsExplained("en_US", false, From::Pin);
}
TEST_P(SaveFailureNotice, APinsSaveIntoAFolderThatRefusesFilesSaysWhyInChinese) {
  saveFailureIsExplained("zh_CN", false, From::Pin);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SaveFailureNotice, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace save_failure_notice_test
