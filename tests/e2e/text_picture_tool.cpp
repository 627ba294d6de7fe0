// Writes a white picture with one line of black text, for end-to-end tests
// whose own process has no GUI application: text_picture_tool OUT.png WIDTH
// HEIGHT X BASELINE PIXELSIZE TEXT [FAMILY[:bold]]. A picture of that size already
// at OUT.png gets the line added. Prints the ink's rectangle "x y w h".
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QSize size(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
  const QPoint at(QString::fromLocal8Bit(argv[4]).toInt(), QString::fromLocal8Bit(argv[5]).toInt());
  // FAMILY may end in ":bold" for the family's bold face.
  QString family = argc == 9 ? QString::fromUtf8(argv[8]) : QStringLiteral("DejaVu Sans");
  const bool bold = family.endsWith(QLatin1String(":bold"));
  if (bold) family.chop(5);
  QFont font(family);
  font.setBold(bold);
  font.setPixelSize(QString::fromLocal8Bit(argv[6]).toInt());
  const QString text = QString::fromUtf8(argv[7]);
  QImage image(QString::fromLocal8Bit(argv[1]));
  if (image.size() != size) {
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(at, text);
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
  const QRect ink = QFontMetrics(font).tightBoundingRect(text).translated(at);
  std::printf("%d %d %d %d\n", ink.x(), ink.y(), ink.width(), ink.height());
  return 0;
}
