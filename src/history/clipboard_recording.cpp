#include "history/clipboard_recording.h"

#include <QFont>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cinttypes>
#include <cstdio>

namespace vex::history {

ClipboardOffer classifyClipboardTargets(const QList<QByteArray>& targets) {
  ClipboardOffer offer;
  offer.concealed = targets.contains("x-kde-passwordManagerHint");
  offer.fileCopy = targets.contains("text/uri-list") || targets.contains("x-special/gnome-copied-files");
  for (const char* preferred : {"image/png", "image/tiff", "image/jpeg", "image/heic", "image/heif"}) {
    if (targets.contains(preferred)) offer.imageTypes << QByteArray(preferred);
  }
  for (const QByteArray& type : targets) {
    if (type.startsWith("image/") && !offer.imageTypes.contains(type)) offer.imageTypes << type;
  }
  for (const char* text : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING"}) {
    if (targets.contains(text)) {
      offer.textType = text;
      break;
    }
  }
  return offer;
}

bool concealedHintMarksSecret(const QByteArray& value) { return value.trimmed() == "secret"; }

QString clipboardTextForRecording(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.size() <= kClipboardTextMaximumUnits) return trimmed;
  // The last character boundary at or before unit 4000.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  finder.setPosition(int(kClipboardTextMaximumUnits));
  qsizetype cut = kClipboardTextMaximumUnits;
  if (!finder.isAtBoundary()) cut = finder.toPreviousBoundary();
  // Never between the halves of a surrogate pair: the boundary finder gives
  // up on very long clusters and may answer a position inside one.
  auto betweenCodePoints = [&trimmed](qsizetype at) {
    return at > 0 && trimmed[at - 1].isHighSurrogate() && trimmed[at].isLowSurrogate() ? at - 1 : at;
  };
  cut = betweenCodePoints(cut);
  // One character longer than the limit (a letter under thousands of
  // combining marks) keeps its first units rather than nothing.
  if (cut <= 0) cut = betweenCodePoints(kClipboardTextMaximumUnits);
  return trimmed.left(cut);
}

QString fingerprintForImage(const QImage& image) {
  uint64_t value = 0x14650fb0739d0383ull;
  const qsizetype bytesPerRow = image.isNull() ? 0 : image.bytesPerLine();
  const int rows = image.isNull() ? 0 : image.height();
  if (bytesPerRow > 0 && rows > 0) {
    const qsizetype length = image.sizeInBytes();
    const int step = rows > 64 ? rows / 64 : 1;
    const uchar* bytes = image.constBits();
    for (int row = 0; row < rows; row += step) {
      const qsizetype start = qsizetype(row) * bytesPerRow;
      if (start >= length) break;
      const qsizetype end = std::min(start + bytesPerRow, length);
      for (qsizetype i = start; i < end; ++i) value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
  }
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "i:%zu:%zu:%016" PRIx64, size_t(image.width()), size_t(image.height()), value);
  return QString::fromLatin1(buffer);
}

QString fingerprintForText(const QString& recordedText) { return QStringLiteral("t:") + recordedText; }

QImage createTextCardImage(const QString& text) {
  QImage card(kTextCardWidth, kTextCardHeight, QImage::Format_ARGB32_Premultiplied);
  if (card.isNull()) return {};
  card.fill(QColor::fromRgbF(0.125f, 0.137f, 0.165f, 1));
  QPainter painter(&card);
  if (!painter.isActive()) return {};
  QFont font;
  font.setPixelSize(16);  // 16 points on a 1x image
  painter.setFont(font);
  painter.setPen(QColor::fromRgbF(0.94f, 0.94f, 0.94f, 1));
  painter.setClipRect(QRect(16, 16, kTextCardWidth - 32, kTextCardHeight - 32));
  painter.drawText(QRectF(16, 16, kTextCardWidth - 32, kTextCardHeight - 32),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  painter.end();
  return card;
}

}  // namespace vex::history
