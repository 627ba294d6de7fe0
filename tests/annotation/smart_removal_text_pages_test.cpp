// Smart removal on pages of real anti-aliased text: lists, tables and
// paragraphs in English and Chinese, black or grey ink on white or on a light
// colour, rows set so close that a box over one row touches the glyphs above
// and below, with a 1 px border or grid lines crossing the box. Whatever the
// box or the brush covers must come out as the page without the words, the
// lines drawn straight through.

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotation/geometry/smart_removal_engine.h"

namespace smart_removal_text_pages_test {
namespace {

using namespace vex::annotation;

// How far a filled pixel may lie from the page without the words, per channel.
constexpr int kTolerance = 24;

enum class Lines { None, LeftBorder, Grid };
enum class Cover { RowName, HalfAWord };

struct Page {
  const char* what;
  bool chinese;
  QColor ink, background, line;
  Lines lines;
};

struct Drawn {
  QImage text;   // the page as shown
  QImage clean;  // the same page without the words
  std::vector<QRect> nameInks;  // the ink of each row's first column
};

const char* const kEnglishRows[][3] = {
    {"Quarterly report final.docx", "2.4 MB", "2024-03-18 14:22"},
    {"Budget planning sheet.xlsx", "816 KB", "2024-03-17 09:05"},
    {"Meeting notes March.pdf", "1.1 MB", "2024-03-15 16:48"},
    {"Design review slides.pptx", "12 MB", "2024-03-14 11:30"},
    {"Vendor contract signed.pdf", "640 KB", "2024-03-12 08:17"},
};
const char* const kChineseRows[][3] = {
    {"项目计划书最终稿.docx", "2.4 MB", "2024-03-18 14:22"},
    {"年度预算汇总表格.xlsx", "816 KB", "2024-03-17 09:05"},
    {"三月会议纪要整理.pdf", "1.1 MB", "2024-03-15 16:48"},
    {"设计评审演示文稿.pptx", "12 MB", "2024-03-14 11:30"},
    {"供应商合同签字版.pdf", "640 KB", "2024-03-12 08:17"},
};

// The ink of `image` (pixels away from `background`) inside `area`.
QRect inkIn(const QImage& image, QRgb background, const QRect& area) {
  QRect ink;
  for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y)
    for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
      if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
  return ink;
}

// A list of five rows (name, size, date) at scale `s`: the rows 16 units
// apart for 13-unit glyphs; a 1-unit left border, or that border with grid
// lines between the rows.
Drawn drawPage(const Page& page, int s) {
  const QSize size(420 * s, 130 * s);
  const int left = 20 * s, sizeColumn = 230 * s, dateColumn = 300 * s, top = 20 * s, pitch = 16 * s;
  QImage ground(size, QImage::Format_RGBA8888);
  ground.fill(page.background);
  Drawn drawn{ground, ground, {}};
  QFont font(QString::fromLatin1(page.chinese ? "Noto Sans CJK SC" : "DejaVu Sans"));
  font.setPixelSize(13 * s);
  const QFontMetrics metrics(font);
  const auto& rows = page.chinese ? kChineseRows : kEnglishRows;
  // Draws row `row`'s first `columns` cells; answers their ink.
  auto drawRow = [&](QImage& image, int row, int columns) {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(page.ink);
    const int baseline = top + row * pitch + metrics.ascent() - (metrics.height() - pitch) / 2 - 2 * s;
    const int x[3] = {left, sizeColumn, dateColumn};
    QRect ink;
    for (int c = 0; c < columns; ++c) {
      const QString text = QString::fromUtf8(rows[row][c]);
      p.drawText(QPoint(x[c], baseline), text);
      ink |= metrics.boundingRect(text).translated(x[c], baseline);
    }
    return inkIn(image, page.background.rgb(), ink.adjusted(-2 * s, -2 * s, 2 * s, 2 * s));
  };
  std::vector<QRect> rowInks;
  for (int row = 0; row < 5; ++row) {
    QImage alone = ground, nameAlone = ground;
    rowInks.push_back(drawRow(alone, row, 3));
    drawn.nameInks.push_back(drawRow(nameAlone, row, 1));
    drawRow(drawn.text, row, 3);
  }
  for (QImage* image : {&drawn.text, &drawn.clean}) {
    QPainter p(image);
    p.setPen(Qt::NoPen);
    p.setBrush(page.line);
    if (page.lines != Lines::None) p.drawRect(QRect(left - 6 * s, 0, s, size.height()));
    if (page.lines == Lines::Grid) {
      for (int row = 1; row < 5; ++row)
        p.drawRect(QRect(0, (rowInks[row - 1].bottom() + rowInks[row].top()) / 2, size.width(), s));
    }
  }
  return drawn;
}

int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of the hole that show neither the page without the words nor, beside
// a line of the page, the line a pixel aside; and pixels of a line that the
// hole shows nowhere within a pixel of where it runs.
std::string faultsInHole(const QImage& got, const QImage& clean, QRgb background, const RemovalMask& mask) {
  int wrong = 0;
  std::string first;
  const QPoint steps[] = {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)};
  for (int y = mask.y0; y < mask.y0 + mask.height; ++y) {
    for (int x = mask.x0; x < mask.x0 + mask.width; ++x) {
      if (!mask.bytes[static_cast<size_t>(y - mask.y0) * mask.width + (x - mask.x0)]) continue;
      const QPoint p(x, y);
      const QRgb want = clean.pixel(p);
      bool fits = channelDistance(got.pixel(p), want) <= kTolerance;
      for (const QPoint d : steps)
        if (clean.rect().contains(p + d) && clean.pixel(p + d) != want)
          fits = fits || channelDistance(got.pixel(p), clean.pixel(p + d)) <= kTolerance;
      if (fits && want != background) {
        fits = channelDistance(got.pixel(p), want) <= kTolerance;
        for (const QPoint d : steps)
          fits = fits || (got.rect().contains(p + d) && channelDistance(got.pixel(p + d), want) <= kTolerance);
      }
      if (fits) continue;
      if (wrong++ < 4)
        first += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + QColor(got.pixel(p)).name().toStdString() +
                 " for " + QColor(want).name().toStdString() + "; ";
    }
  }
  return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels wrong, first " + first;
}

TEST(SmartRemovalTextPages, TheHoleShowsThePageWithoutTheWordsAndItsLinesStraight) {
  const QColor black(0, 0, 0), grey(110, 110, 110), white(255, 255, 255), cream(246, 240, 222), blueish(229, 238, 250);
  const QColor border(160, 160, 160), darkBorder(40, 40, 40);
  const Page pages[] = {
      {"black English on white, no lines", false, black, white, border, Lines::None},
      {"black Chinese on white, left border", true, black, white, darkBorder, Lines::LeftBorder},
      {"grey Chinese on cream, left border", true, grey, cream, border, Lines::LeftBorder},
      {"grey English on light blue, grid", false, grey, blueish, border, Lines::Grid},
      {"black Chinese on white, grid", true, black, white, border, Lines::Grid},
      {"black English on cream, left border", false, black, cream, darkBorder, Lines::LeftBorder},
      {"grey Chinese on white, no lines", true, grey, white, border, Lines::None},
      {"black Chinese on white, no lines", true, black, white, border, Lines::None},
  };
  for (const int s : {1, 2}) {
    for (const Page& page : pages) {
      const Drawn whole = drawPage(page, s);
      // The page whole, and cut just left of the list as a capture of the list alone is.
      for (const int cut : {0, 10 * s}) {
        Drawn drawn{whole.text.copy(cut, 0, whole.text.width() - cut, whole.text.height()),
                    whole.clean.copy(cut, 0, whole.text.width() - cut, whole.text.height()), {}};
        for (const QRect& ink : whole.nameInks) drawn.nameInks.push_back(ink.translated(-cut, 0));
        for (const Cover cover : {Cover::RowName, Cover::HalfAWord}) {
          for (const bool brush : {false, true}) {
            const std::string what = std::string(page.what) + (cut ? ", cut at the list" : "") +
                                     (cover == Cover::RowName ? ", the row's name" : ", half a word") +
                                     (brush ? ", brush" : ", box") + " at scale " + std::to_string(s);
            // Row 2's name from left of the border, touching the ink of rows 1 and 3.
            const QRect ink = drawn.nameInks[2];
            ASSERT_FALSE(ink.isEmpty()) << what;
            const int top = drawn.nameInks[1].bottom() + 1, bottom = drawn.nameInks[3].top() - 1;
            ASSERT_LT(top, ink.top()) << what;
            ASSERT_GT(bottom, ink.bottom()) << what;
            const int x0 = ink.left() - 9 * s;
            const int x1 = cover == Cover::RowName ? ink.right() + 4 * s : ink.left() + ink.width() / 2;
            RemovalMask mask;
            if (brush) {
              const double radius = (bottom - top + 1) / 2.0, middle = (top + bottom + 1) / 2.0;
              mask = rasterizeRemovalMask(drawn.text.width(), drawn.text.height(),
                                          {{x0 + radius, middle}, {x1 + 1 - radius, middle}}, radius);
            } else {
              mask = {x0, top, x1 - x0 + 1, bottom - top + 1, std::vector<uint8_t>(size_t(x1 - x0 + 1) * (bottom - top + 1), 1)};
            }
            QImage got = drawn.text;
            ASSERT_EQ(inpaintMaskedRegion(got.bits(), got.width(), got.height(), int(got.bytesPerLine()), mask, {}),
                      kSmartRemovalFilled)
                << what;
            const std::string faults = faultsInHole(got, drawn.clean, page.background.rgb(), mask);
            EXPECT_TRUE(faults.empty()) << what << ": " << faults;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace smart_removal_text_pages_test
