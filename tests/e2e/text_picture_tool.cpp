// Writes a white picture with one line of black text, for end-to-end tests
// whose own process has no GUI application: text_picture_tool OUT.png WIDTH
// HEIGHT X BASELINE PIXELSIZE TEXT. Prints the ink's rectangle "x y w h".
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 8) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QSize size(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
  const QPoint at(QString::fromLocal8Bit(argv[4]).toInt(), QString::fromLocal8Bit(argv[5]).toInt());
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(QString::fromLocal8Bit(argv[6]).toInt());
  const QString text = QString::fromUtf8(argv[7]);
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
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
