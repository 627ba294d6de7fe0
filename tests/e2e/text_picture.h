#pragma once
// A line of black text drawn into a white picture file by the text picture
// tool (a program of its own: the test process has no GUI application to
// render fonts with). The tests that use it define TEXT_PICTURE_TOOL.

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

#include "support/slowness.h"

namespace vex::test {

// Draws `text` with its baseline's start at `at` into `file` (a new white
// picture of `size` unless one of that size is there); answers the ink's
// rectangle, none when the tool failed.
inline std::optional<QRect> drawTextLine(const QString& file, QSize size, QPoint at, int pixelSize,
                                         const QString& text, const QString& family = QString()) {
  QProcess tool;
  QStringList arguments = {file,
                           QString::number(size.width()),
                           QString::number(size.height()),
                           QString::number(at.x()),
                           QString::number(at.y()),
                           QString::number(pixelSize),
                           text};
  if (!family.isEmpty()) arguments << family;
  tool.start(QStringLiteral(TEXT_PICTURE_TOOL), arguments);
  if (!tool.waitForFinished(vex::test::scaledDeadline(30000)) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return std::nullopt;
  const QStringList ink = QString::fromLatin1(tool.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
  if (ink.size() != 4) return std::nullopt;
  return QRect(ink[0].toInt(), ink[1].toInt(), ink[2].toInt(), ink[3].toInt());
}

// One line for drawTextLines: what drawTextLine takes.
struct TextLine {
  QString file;
  QSize size;
  QPoint at;
  int pixelSize = 0;
  QString text;
  QString family;
};

// Draws every line in turn with one start of the tool (lines of one file add
// up as with drawTextLine); answers each line's ink rectangle in their order,
// none for a line the tool failed, and none at all when the tool itself did.
inline std::optional<std::vector<std::optional<QRect>>> drawTextLines(const std::vector<TextLine>& lines) {
  QByteArray input;
  for (const TextLine& line : lines) {
    QStringList fields = {line.file,
                          QString::number(line.size.width()),
                          QString::number(line.size.height()),
                          QString::number(line.at.x()),
                          QString::number(line.at.y()),
                          QString::number(line.pixelSize),
                          line.text};
    if (!line.family.isEmpty()) fields << line.family;
    input += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
  }
  QProcess tool;
  tool.start(QStringLiteral(TEXT_PICTURE_TOOL), {QStringLiteral("--lines")});
  if (!tool.waitForStarted(vex::test::scaledDeadline(30000))) return std::nullopt;
  tool.write(input);
  tool.closeWriteChannel();
  if (!tool.waitForFinished(vex::test::scaledDeadline(120000)) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return std::nullopt;
  const QList<QByteArray> answers = tool.readAllStandardOutput().split('\n');
  if (answers.size() < qsizetype(lines.size())) return std::nullopt;
  std::vector<std::optional<QRect>> inks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QStringList ink = QString::fromLatin1(answers[qsizetype(i)]).simplified().split(QLatin1Char(' '));
    if (ink.size() == 4) inks.push_back(QRect(ink[0].toInt(), ink[1].toInt(), ink[2].toInt(), ink[3].toInt()));
    else inks.push_back(std::nullopt);
  }
  return inks;
}

// The width of a text's ink drawn in a font at `pixelSize`.
inline std::optional<int> textInkWidth(const QString& text, int pixelSize,
                                       const QString& family = QStringLiteral("DejaVu Sans")) {
  QTemporaryDir folder;
  if (!folder.isValid()) return std::nullopt;
  const std::optional<QRect> ink = drawTextLine(folder.filePath(QStringLiteral("text.png")), QSize(1600, 80),
                                                QPoint(4, 56), pixelSize, text, family);
  if (!ink) return std::nullopt;
  return ink->width();
}

// From the first to the last column of `picture` that holds ink (0 for none).
inline int inkColumnSpan(const QImage& picture, const std::function<bool(QRgb)>& ink) {
  int first = -1, last = -1;
  for (int x = 0; x < picture.width(); ++x)
    for (int y = 0; y < picture.height(); ++y)
      if (ink(picture.pixel(x, y))) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

}  // namespace vex::test
