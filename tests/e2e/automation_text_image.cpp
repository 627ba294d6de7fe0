// Writes a PNG of black text on white for the recognition requests of the
// automation end-to-end test: automation_text_image <path> <text>.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QImage image(900, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(64);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(40, 40, 840, 120), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(argv[2]));
  painter.end();
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
