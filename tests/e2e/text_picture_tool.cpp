// Writes a white picture with one line of black text, for end-to-end tests
// whose own process has no GUI application: text_picture_tool OUT.png WIDTH
// HEIGHT X BASELINE PIXELSIZE TEXT [FAMILY[:bold]]. A picture of that size already
// at OUT.png gets the line added. Prints the ink's rectangle "x y w h".
// With the one argument --lines it draws every line read from its standard
// input, one a line: the same fields separated by tabs, and prints one
// rectangle a line in their order ("-" for a line it could not draw): a test
// that draws hundreds of lines starts the program once.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

// OUT WIDTH HEIGHT X BASELINE PIXELSIZE TEXT [FAMILY[:bold]]
std::optional<QRect> drawLine(const QStringList& fields) {
  if (fields.size() != 7 && fields.size() != 8) return std::nullopt;
  const QSize size(fields[1].toInt(), fields[2].toInt());
  const QPoint at(fields[3].toInt(), fields[4].toInt());
  // FAMILY may end in ":bold" for the family's bold face.
  QString family = fields.size() == 8 ? fields[7] : QStringLiteral("DejaVu Sans");
  const bool bold = family.endsWith(QLatin1String(":bold"));
  if (bold) family.chop(5);
  QFont font(family);
  font.setBold(bold);
  font.setPixelSize(fields[5].toInt());
  const QString& text = fields[6];
  QImage image(fields[0]);
  if (image.size() != size) {
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(at, text);
  painter.end();
  if (!image.save(fields[0], "PNG")) return std::nullopt;
  return QFontMetrics(font).tightBoundingRect(text).translated(at);
}

}  // namespace

int main(int argc, char** argv) {
  const bool lines = argc == 2 && std::string(argv[1]) == "--lines";
  if (!lines && argc != 8 && argc != 9) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // PNG is the toolkit's own: no image format plugin is needed, and saving
  // with the plugins in reach would load every one of them to ask it.
  QCoreApplication::setLibraryPaths({});
  if (!lines) {
    QStringList fields;
    for (int i = 1; i < argc; ++i) fields << QString::fromUtf8(argv[i]);
    const std::optional<QRect> ink = drawLine(fields);
    if (!ink) return 1;
    std::printf("%d %d %d %d\n", ink->x(), ink->y(), ink->width(), ink->height());
    return 0;
  }
  for (std::string line; std::getline(std::cin, line);) {
    const std::optional<QRect> ink = drawLine(QString::fromStdString(line).split(QLatin1Char('\t')));
    if (ink) std::printf("%d %d %d %d\n", ink->x(), ink->y(), ink->width(), ink->height());
    else std::printf("-\n");
    std::fflush(stdout);
  }
  return 0;
}
