/*
 * Draws the colour card and the file-list card into bitmaps and prepares the texts and icons they
 * show. Both cards pass a drawing callback to renderCardImage, which sizes the bitmap through
 * cardScale and scales the painter, so the callbacks work in points. The file list first picks its
 * scale with fileListCardScale, which finds one that cardScale accepts unchanged. fillFilePinIcons
 * has to run before the file-list card is drawn, or each file gets the fallback icon unless the
 * content already carries icons.
 */
#include "pins/pin_cards.h"

#include "app/text/localized_text.h"
#include "history/content/text_classification.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::kPinContentColor;
using history::kPinContentFileList;
using history::kPinFileSizeFolder;
using history::kPinFileSizeUnknown;
using history::parseColorText;

namespace {

QFont cardFont(double points, bool bold) {
  QFont font;
  font.setPixelSize(int(std::lround(points)));  // one pixel per point before the painter's scale
  font.setBold(bold);
  return font;
}

}  // namespace

std::optional<double> cardScale(double w, double h, double requested) {
  // Written as a negated test so that NaN sides fail it too.
  if (!(w > 0 && h > 0 && w <= 32768 && h <= 32768)) return std::nullopt;
  double scale = std::isfinite(requested) ? requested : 1;
  // The last term bounds the bitmap to 134217728 bytes at 4 bytes a pixel: a 4096 x 4096 card
  // takes 67108864 bytes at scale 1, so its scale stops at the square root of 2, about 1.41.
  scale = std::min({scale, 3.0, 32768 / w, 32768 / h, std::sqrt(134217728.0 / (w * h * 4))});
  // Raising to 1 can undo the caps above, so the pixel sizes are checked again below: an 8192 x
  // 8192 card would be capped at about 0.71, goes back to 1 and is then refused.
  scale = std::max(scale, 1.0);
  const double pw = std::ceil(scale * w), ph = std::ceil(scale * h);
  // 33554432 pixels is the same byte cap divided by 4. Rounding the sides up can pass it even when
  // the exact scale did not.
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
  // The swatch takes its colour from the first row. An empty value there falls back to black, but
  // one that cannot be parsed gives no card at all.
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
          // Counted from the top, band i starts at 132 + 32 i: the first lies 12 points under the
          // swatch, which ends at 120, and the last leaves 24 points below it. A change to the row
          // height must also go into the card height.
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

std::optional<double> fileListCardScale(double w, double h, double requested) {
  if (const auto scale = cardScale(w, h, requested)) return scale;
  if (!(w > 0 && h > 0 && w <= 32768 && h <= 32768)) return std::nullopt;
  double scale = std::isfinite(requested) ? requested : 1;
  // The same caps as in cardScale, but without raising the result to 1; at 1 or below the loop is
  // skipped and the last line decides.
  scale = std::min({scale, 3.0, 32768 / w, 32768 / h, std::sqrt(134217728.0 / (w * h * 4))});
  // Rounding the sides up pushed the bitmap past the cap: step down until it fits.
  for (int step = 0; step < 4096 && scale > 1; ++step) {
    // From 3 down to 1 takes 2048 steps of 1/1024, so the loop reaches 1 before its own bound of
    // 4096.
    scale = std::max(1.0, scale - 1.0 / 1024);
    // An empty result never equals a number, so this accepts just a scale that cardScale returns
    // unchanged; renderCardImage, which asks again, then uses the same one.
    if (cardScale(w, h, scale) == scale) return scale;
  }
  return cardScale(w, h, 1);
}

QString fileSizeText(qint64 size) {
  // Tested before the general check for negative sizes, so that a folder keeps its own word.
  if (size == kPinFileSizeFolder) return app::localizedText(QStringLiteral("文件夹"));
  if (size < 0) return app::localizedText(QStringLiteral("大小未知"));
  // In the UI language: "3 字节" in Chinese, "3 bytes" (and "1 byte") in English.
  if (app::uiLanguageIsEnglish()) {
    // Qt's formatted size would put the plural "bytes" after 1.
    if (size == 1) return QStringLiteral("1 byte");
    return QLocale(QLocale::English, QLocale::UnitedStates).formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
  }
  return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

void fillFilePinIcons(VexmoraPinContentData& content, double scale) {
  if (content.kind != kPinContentFileList) return;
  QFileIconProvider provider;
  // Icons are fetched at the pixel size the card will draw them: scale 1.5 gives 60 pixels for 40
  // points. The clamp matches the range of card scales.
  const int side = int(std::ceil(40 * std::clamp(scale, 1.0, 3.0)));
  QList<QImage> icons;
  for (const QUrl& url : content.fileURLs) {
    const QIcon icon = provider.icon(QFileInfo(url.toLocalFile()));
    // A missing icon still adds a null image, because the card matches icons to files by index.
    icons << (icon.isNull() ? QImage() : icon.pixmap(side, side).toImage());
  }
  content.fileIcons = icons;
}

namespace {

// A plain folder or page when the desktop has no icon for the file.
void drawFallbackIcon(QPainter& p, const QRectF& r, bool folder) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 132, 150));
  if (folder) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r.x() + 2, r.y() + 6, 16, 8), 2, 2);
    path.addRoundedRect(QRectF(r.x() + 2, r.y() + 10, r.width() - 4, r.height() - 16), 3, 3);
    // The tab and the body overlap by 4 points; merged into one outline, the overlap is filled
    // instead of being left out by the path's odd-even fill.
    p.drawPath(path.simplified());
  } else {
    p.drawRoundedRect(QRectF(r.x() + 7, r.y() + 3, r.width() - 14, r.height() - 6), 3, 3);
  }
  p.restore();
}

}  // namespace

QString fileListHeading(int count) {
  // Chinese counts files the same way for one and for many; English needs
  // its singular for one.
  if (count == 1) return app::localizedText(QStringLiteral("1 个文件"));
  return app::localizedFormattedText(QStringLiteral("%lu 个文件"), {qulonglong(count)});
}

QImage renderFileListPinCard(const VexmoraPinContentData& content, double scale) {
  if (content.kind != kPinContentFileList || content.fileURLs.isEmpty()) return {};
  const int n = int(content.fileURLs.size());
  // 480 files make a height of 32744, the tallest list within the side limit of 32768; one more
  // gives no card.
  const double w = 760, h = 104 + 68.0 * n;
  const auto s = fileListCardScale(w, h, scale);
  if (!s) return {};
  return renderCardImage(
      [&](QPainter& p, const QRectF&) {
        auto rect = [h](double x, double y, double rw, double rh) { return QRectF(x, h - y - rh, rw, rh); };
        p.fillRect(QRectF(0, 0, w, h), QColor::fromRgbF(0.968f, 0.973f, 0.984f));
        const QColor ink = QColor::fromRgbF(0.1f, 0.1f, 0.1f), soft = QColor::fromRgbF(0.38f, 0.38f, 0.38f);
        p.setFont(cardFont(22, true));
        p.setPen(ink);
        p.drawText(rect(28, h - 56, 704, 30), Qt::AlignLeft | Qt::AlignBottom, fileListHeading(n));
        QFont nameFont = cardFont(14, false);
        nameFont.setWeight(QFont::DemiBold);
        const QFont detailFont = cardFont(12, false);
        const QFontMetricsF nameMetrics(nameFont), detailMetrics(detailFont);
        for (int i = 0; i < n; ++i) {
          // A baseline for the row, measured from the bottom. From the top, row 0 has its icon at
          // 77 to 117, its name at 78 to 98 and its details at 102 to 120; each further row lies
          // 68 lower.
          const double top = h - 112 - 68.0 * i;
          const QUrl& url = content.fileURLs[i];
          // Sizes and icons may be fewer than the files; a file without an entry shows an unknown
          // size or the fallback icon.
          const qint64 size = i < content.fileSizes.size() ? content.fileSizes[i] : kPinFileSizeUnknown;
          const QImage icon = i < content.fileIcons.size() ? content.fileIcons[i] : QImage();
          const QRectF iconRect = rect(28, top - 5, 40, 40);
          if (!icon.isNull()) {
            p.drawImage(iconRect, icon);
          } else {
            drawFallbackIcon(p, iconRect, size == kPinFileSizeFolder);
          }
          const QString path = url.toLocalFile();
          QString name = url.fileName();
          // A URL whose path ends in a slash has no file name, so the path stands in for it.
          if (name.isEmpty()) name = path;
          p.setFont(nameFont);
          p.setPen(ink);
          p.drawText(rect(84, top + 14, 642, 20), Qt::AlignLeft | Qt::AlignTop,
                     nameMetrics.elidedText(name, Qt::ElideRight, 642));
          p.setFont(detailFont);
          p.setPen(soft);
          p.drawText(rect(84, top - 8, 642, 18), Qt::AlignLeft | Qt::AlignTop,
                     detailMetrics.elidedText(fileSizeText(size) + QStringLiteral("  ·  ") + path, Qt::ElideRight,
                                              642));
        }
      },
      w, h, *s);
}

}  // namespace vex::pins
