#include "pins/pin_cards.h"

#include "pins/text_classification.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vex::pins {

namespace {

QFont cardFont(double points, bool bold) {
  QFont font;
  font.setPixelSize(int(std::lround(points)));  // one pixel per point before the painter's scale
  font.setBold(bold);
  return font;
}

}  // namespace

std::optional<double> cardScale(double w, double h, double requested) {
  if (!(w > 0 && h > 0 && w <= 32768 && h <= 32768)) return std::nullopt;
  double scale = std::isfinite(requested) ? requested : 1;
  scale = std::min({scale, 3.0, 32768 / w, 32768 / h, std::sqrt(134217728.0 / (w * h * 4))});
  scale = std::max(scale, 1.0);
  const double pw = std::ceil(scale * w), ph = std::ceil(scale * h);
  if (pw < 1 || ph < 1 || pw > 32768 || ph > 32768 || pw * ph > 33554432) return std::nullopt;
  return scale;
}

QImage renderCardImage(const std::function<void(QPainter&, const QRectF&)>& draw, double w, double h, double scale) {
  const auto s = cardScale(w, h, scale);
  if (!s) return {};
  QImage image(int(std::ceil(*s * w)), int(std::ceil(*s * h)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(*s, *s);
  draw(painter, QRectF(0, 0, w, h));
  painter.end();
  return image;
}

QImage renderColorPinCard(const VexmoraPinContentData& content, double scale) {
  if (content.kind != kPinContentColor || content.colorRows.isEmpty()) return {};
  QString hex = content.colorRows.first().toMap().value(QStringLiteral("value")).toString();
  if (hex.isEmpty()) hex = QStringLiteral("#000000");
  const auto colour = parseColorText(hex.toStdString());
  if (!colour) return {};
  const int n = int(content.colorRows.size());
  const double w = 560, h = 156 + 32.0 * n;
  const QVariantList rows = content.colorRows;
  return renderCardImage(
      [&](QPainter& p, const QRectF&) {
        // Rectangles are laid out with y up from the bottom; the painter's y runs down.
        auto rect = [h](double x, double y, double rw, double rh) { return QRectF(x, h - y - rh, rw, rh); };
        p.fillRect(QRectF(0, 0, w, h), QColor(247, 248, 251));
        QPainterPath swatch;
        swatch.addRoundedRect(rect(24, h - 120, 512, 96), 12, 12);
        p.fillPath(swatch, QColor::fromRgbF(float(colour->red), float(colour->green), float(colour->blue)));
        p.setPen(QPen(QColor(30, 36, 44, 70), 1));
        p.drawPath(swatch);
        const QFont nameFont = cardFont(13, true), valueFont = cardFont(13, false);
        for (int i = 0; i < n; ++i) {
          const QRectF band = rect(24, h - 164 - 32.0 * i, 512, 32);
          if (i % 2 == 0) {
            QPainterPath fill;
            fill.addRoundedRect(band, 6, 6);
            p.fillPath(fill, QColor(239, 241, 245));
          }
          const QVariantMap row = rows.at(i).toMap();
          p.setFont(nameFont);
          p.setPen(QColor(89, 98, 113));
          p.drawText(QRectF(36, band.y(), 76, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     row.value(QStringLiteral("name")).toString());
          p.setFont(valueFont);
          p.setPen(QColor(29, 34, 43));
          p.drawText(QRectF(112, band.y(), 424, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     row.value(QStringLiteral("value")).toString());
        }
      },
      w, h, scale);
}

}  // namespace vex::pins
