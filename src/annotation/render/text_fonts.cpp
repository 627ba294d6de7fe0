#include "annotation/render/text_fonts.h"

#include "annotation/model/annotation_codec.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <cmath>

namespace vex::annotation {

namespace {
constexpr double kReferenceDpi = 96.0;

void setDesignSize(QFont& font, double size) { font.setPointSizeF(std::max(size, 0.5) * 72.0 / kReferenceDpi); }
}  // namespace

const QPaintDevice* referenceTextDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);  // 96.012 dpi, which Qt reports as 96
    image.setDotsPerMeterY(3780);
    return image;
  }();
  return &device;
}

QFont systemFont(double size, bool bold) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  setDesignSize(font, size);
  font.setBold(bold);
  return font;
}

QFont emphasizedSystemFont(double size) { return systemFont(size, true); }

bool familyHasItalicFace(const QString& family) {
  if (family.isEmpty()) return false;
  for (const QString& style : QFontDatabase::styles(family)) {
    if (QFontDatabase::italic(family, style) || style.contains(QLatin1String("italic"), Qt::CaseInsensitive) ||
        style.contains(QLatin1String("oblique"), Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

TextAnnotationFont resolveTextAnnotationFont(const QString& family, bool bold, bool italic, double size) {
  TextAnnotationFont resolved;
  QFont& font = resolved.font;
  const bool known = !family.isEmpty() && QFontDatabase::hasFamily(family);
  if (known) {
    font = QFont(family);
    setDesignSize(font, size);
  } else {
    font = systemFont(size, false);
  }
  font.setBold(bold);
  if (italic) {
    // The font engine would slant a family without an italic face by its own
    // angle; such a text gets the fixed shear instead, applied when drawn.
    if (familyHasItalicFace(known ? family : QFontInfo(font).family())) {
      font.setItalic(true);
    } else {
      resolved.shear = kSyntheticItalicShear;
    }
  }
  return resolved;
}

QFont fontForTextAnnotation(const QString& family, bool bold, bool italic, double size) {
  return resolveTextAnnotationFont(family, bold, italic, size).font;
}

QFont fontForDevice(const QFont& font, const QPaintDevice* device) {
  if (!device) return font;
  const int dpi = device->logicalDpiY();
  if (dpi <= 0 || dpi == static_cast<int>(kReferenceDpi)) return font;
  QFont adjusted = font;
  adjusted.setPointSizeF(font.pointSizeF() * kReferenceDpi / dpi);
  return adjusted;
}

bool fontHasTraits(const QFont* font, int traitMask) {
  if (!font) return false;
  const QFontInfo info(*font);
  const int traits = (info.italic() ? 1 : 0) | (info.bold() ? 2 : 0);
  return (traits & traitMask) != 0;
}

namespace {
// The insets of a text in its box: 6 units left and right.
constexpr double kTextSideInsets = 12;

// The room of a line in a box: whole units, so that a box measured within a
// limit (its width rounded up) never holds more than the limit did.
double lineRoom(double boxWidth) {
  return std::isfinite(boxWidth) ? std::floor(boxWidth - kTextSideInsets) : boxWidth;
}

std::vector<WrappedLine> wrapWithMetrics(const QString& paragraph, const QFontMetricsF& metrics, double room) {
  return wrapParagraph(paragraph, room, [&](QStringView piece) { return metrics.horizontalAdvance(piece.toString()); });
}

QFontMetricsF measuringMetrics(const QFont& font) {
  return QFontMetricsF(font, const_cast<QPaintDevice*>(referenceTextDevice()));
}
}  // namespace

QSizeF measureTextBlock(const QString& text, const QString& family, bool bold, bool italic, double size,
                        double widthLimit) {
  const QFontMetricsF metrics = measuringMetrics(fontForTextAnnotation(family, bold, italic, size));
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  double widest = 0;
  for (const QString& paragraph : paragraphs) widest = std::max(widest, metrics.horizontalAdvance(paragraph));
  const double room = lineRoom(widthLimit);
  qsizetype n = std::max<qsizetype>(paragraphs.size(), 1);
  if (widest > room) {
    // Wrapped: each line as wide as its words; the spaces that end a
    // paragraph count as far as the room reaches.
    widest = 0;
    n = 0;
    for (const QString& paragraph : paragraphs) {
      const std::vector<WrappedLine> lines = wrapWithMetrics(paragraph, metrics, room);
      for (const WrappedLine& line : lines) {
        const QStringView piece = QStringView(paragraph).sliced(line.start, line.length);
        widest = std::max(widest, metrics.horizontalAdvance(withoutTrailingSpaces(piece).toString()));
      }
      const WrappedLine& last = lines.back();
      widest = std::max(widest, std::min(room, metrics.horizontalAdvance(paragraph.mid(last.start, last.length))));
      n += qsizetype(lines.size());
    }
    // A character wider than the whole room passes it rather than widen the box.
    widest = std::min(widest, room);
  }
  return {std::max(std::ceil(widest) + kTextSideInsets, 48.0),
          std::max(std::ceil(metrics.lineSpacing() * double(n) + 8), 28.0)};
}

std::vector<WrappedLine> textBoxLines(const QString& paragraph, const QString& family, bool bold, bool italic,
                                      double size, double boxWidth) {
  return wrapWithMetrics(paragraph, measuringMetrics(fontForTextAnnotation(family, bold, italic, size)),
                         lineRoom(boxWidth));
}

bool textFitsItsBox(const QString& text, const QString& family, bool bold, bool italic, double size, double width,
                    double height) {
  // Half a unit of slack: a box stored by another build may differ by rounding.
  const QSizeF measured = measureTextBlock(text, family, bold, italic, size, width + 0.5);
  return measured.width() <= width + 0.5 && measured.height() <= height + 0.5;
}

TextBox textBoxGeometry(const AnnotationValue& item) {
  if (!item.box()) return textBoxGeometry(withBodyFamily(item, AnnotationKind::Text));
  const BoxBody& body = *item.box();
  const QPointF centre = body.center.value_or(QPointF());
  return {centre.x(), -centre.y(), body.width.value_or(0), body.height.value_or(0), -rotationOf(item),
          body.fontSize.value_or(0)};
}


void storeTextBoxGeometry(const TextBox& box, AnnotationValue& item) {
  BoxBody& body = textBoxOf(item);
  body.center = QPointF(box.centerX, -box.centerY);
  body.width = box.width;
  body.height = box.height;
  item.common.rotationRadians = -box.rotation;
  body.fontSize = box.fontSize;
}

QPointF textHandleOffset(const TextBox& box, int handle) {
  double dx = 0, dy = 0;
  const double w = box.width / 2, h = box.height / 2;
  switch (handle) {
    case 1: dx = -w; dy = -h; break;
    case 2: dx = 0; dy = -h; break;
    case 3: dx = 0; dy = h; break;
    case 4: dx = w; dy = -h; break;
    case 5: dx = -w; dy = h; break;
    case 6: dx = w; dy = h; break;
    default: return {box.centerX, box.centerY};
  }
  const double c = std::cos(box.rotation), s = std::sin(box.rotation);
  return {box.centerX + dx * c - dy * s, box.centerY + dx * s + dy * c};
}

}  // namespace vex::annotation
