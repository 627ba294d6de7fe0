#include "toolbar/watermark_builtin_images.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>

namespace vex::toolbar {

namespace {

QByteArray encode(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) return {};
  return bytes;
}

// A rounded blue square with a white "V" cut by a capture bracket.
QImage drawLogo() {
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 256, 256);
  gradient.setColorAt(0, QColor(58, 132, 255));
  gradient.setColorAt(1, QColor(28, 70, 200));
  QPainterPath body;
  body.addRoundedRect(QRectF(8, 8, 240, 240), 56, 56);
  p.fillPath(body, gradient);
  QPen pen(Qt::white, 26, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawPolyline(QPolygonF({QPointF(70, 72), QPointF(128, 190), QPointF(186, 72)}));
  pen.setWidth(10);
  p.setPen(pen);
  for (auto [x, y, dx, dy] : {std::array<int, 4>{40, 40, 1, 1}, {216, 40, -1, 1}, {40, 216, 1, -1}, {216, 216, -1, -1}}) {
    p.drawLine(x, y, x + dx * 28, y);
    p.drawLine(x, y, x, y + dy * 28);
  }
  return image;
}

// A 29-module code card: three finder squares and a fixed module pattern.
// It is a picture of a code, not a readable one.
QImage drawCodeCard() {
  constexpr int kModules = 29, kModule = 10, kQuiet = 20;
  const int side = kModules * kModule + 2 * kQuiet;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  auto module = [&](int col, int row) { p.fillRect(kQuiet + col * kModule, kQuiet + row * kModule, kModule, kModule, Qt::black); };
  auto finder = [&](int col, int row) {
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j)
        if (i == 0 || i == 6 || j == 0 || j == 6 || (i >= 2 && i <= 4 && j >= 2 && j <= 4)) module(col + i, row + j);
  };
  finder(0, 0);
  finder(kModules - 7, 0);
  finder(0, kModules - 7);
  uint32_t state = 0x5EED1234u;
  for (int row = 0; row < kModules; ++row) {
    for (int col = 0; col < kModules; ++col) {
      const bool inFinder = (row < 8 && col < 8) || (row < 8 && col >= kModules - 8) || (row >= kModules - 8 && col < 8);
      state = state * 1664525u + 1013904223u;
      if (!inFinder && (state >> 28) < 7) module(col, row);
    }
  }
  return image;
}

}  // namespace

std::optional<QByteArray> builtInWatermarkResource(const QString& name, const QString& type) {
  QByteArray bytes;
  if (name == u"watermark-logo" && type == u"png") bytes = encode(drawLogo(), "PNG", -1);
  else if (name == u"wechat-qr" && type == u"jpg") bytes = encode(drawCodeCard(), "JPG", 92);
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

}  // namespace vex::toolbar
