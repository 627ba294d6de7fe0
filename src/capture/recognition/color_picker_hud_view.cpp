/*
 * Paints the HUD's contents from values handed to it and samples nothing itself. The setters store
 * the image, texts, colour, feedback and tone level and then ask for a repaint, and paintEvent
 * draws from that stored state. A null sample image means there is nothing to show and leaves the
 * widget transparent. Positions are written bottom-up and flipped just before drawing.
 */
#include "capture/recognition/color_picker_hud_view.h"

#include "platform/screen/coordinate_spaces.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace vex::capture {
namespace {

// The layout is given bottom-up (the text panel at the bottom); the helper
// turns each rectangle into this widget's top-down space.
QRectF widgetRect(double x, double y, double width, double height) {
  return vex::platform::viewRectToWidget(QRectF(x, y, width, height), kColorHudHeight);
}

QPointF widgetPoint(double x, double y) {
  return vex::platform::viewPointToWidget(QPointF(x, y), kColorHudHeight);
}

QColor qColor(HudRgb c, double alpha = 1.0) {
  QColor color(c.red, c.green, c.blue);
  color.setAlphaF(float(alpha));
  return color;
}

// Added only to the drawn text, so hexText() and rgbText() stay free of it for copying.
const QString kCheck = QStringLiteral(" \u2713");

}  // namespace

VexmoraColorPickerView::VexmoraColorPickerView(QWidget* parent) : QWidget(parent) {
  setFixedSize(int(kColorHudWidth), int(kColorHudHeight));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void VexmoraColorPickerView::updateSampleImage(const QImage& image, const QString& hexText, const QString& rgbText,
                                               const QString& positionText, uint32_t value) {
  // The same image again (a pointer resting on one pixel) keeps the old one.
  if (image.cacheKey() != sampleImage_.cacheKey()) sampleImage_ = image;
  hexText_ = hexText;
  rgbText_ = rgbText;
  positionText_ = positionText;
  // Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
  sample_ = {uint8_t(value & 0xff), uint8_t((value >> 8) & 0xff), uint8_t((value >> 16) & 0xff)};
  update();
}

void VexmoraColorPickerView::setFeedback(int64_t feedback) {
  feedback_ = feedback;
  update();
}

void VexmoraColorPickerView::setToneLevel(int64_t level) {
  toneLevel_ = level;
  update();
}

void VexmoraColorPickerView::clearSample() {
  // The null image alone stops the drawing; the texts, the colour and the tone level stay.
  sampleImage_ = QImage();
  feedback_ = 0;
  update();
}

QString VexmoraColorPickerView::shownHexText() const { return feedback_ == 1 ? hexText_ + kCheck : hexText_; }

QString VexmoraColorPickerView::shownRgbText() const { return feedback_ == 2 ? rgbText_ + kCheck : rgbText_; }

void VexmoraColorPickerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode replaces old pixels with transparent ones; blending transparent over them would
  // change nothing.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  if (sampleImage_.isNull()) return;
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF bounds(0, 0, kColorHudWidth, kColorHudHeight);
  QPainterPath badge;
  badge.addRoundedRect(bounds, 10, 10);
  painter.fillPath(badge, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.86f));

  painter.save();
  QPainterPath inner;
  // The inset of 1 leaves a rim of the grey badge visible around the clipped contents.
  inner.addRoundedRect(bounds.adjusted(1, 1, -1, -1), 9, 9);
  painter.setClipPath(inner);

  // Every sample pixel becomes a 9 x 9 cell: no smoothing.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(widgetRect(0, 83, 135, 135), sampleImage_);

  const HudRgb crosshair = colorHudToneColor(sample_, toneLevel_);
  // The centre cell keeps the plain inverse at every tone level; only the arms follow the tone.
  const HudRgb centre = colorHudToneColor(sample_, 0);
  const QColor outline = colorIsDark(centre) ? Qt::white : Qt::black;
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A pen 9 wide covers one row or column of cells. The centre cell starts 7 cells in, at 63
  // across and 83 + 63 = 146 up, so the arms run along 67.5 and 150.5, and flat caps stop them at
  // its edge.
  QPen arms(qColor(crosshair, 0.5), 9);
  arms.setCapStyle(Qt::FlatCap);
  painter.setPen(arms);
  painter.drawLine(widgetPoint(0, 150.5), widgetPoint(63, 150.5));
  painter.drawLine(widgetPoint(72, 150.5), widgetPoint(135, 150.5));
  painter.drawLine(widgetPoint(67.5, 83), widgetPoint(67.5, 146));
  painter.drawLine(widgetPoint(67.5, 155), widgetPoint(67.5, 218));
  const QRectF centreCell = widgetRect(63, 146, 9, 9);
  painter.fillRect(centreCell, qColor(centre));
  painter.setPen(QPen(outline, 1));
  painter.setBrush(Qt::NoBrush);
  // The half-point inset keeps the 1-wide outline inside the cell.
  painter.drawRect(centreCell.adjusted(0.5, 0.5, -0.5, -0.5));

  painter.fillRect(widgetRect(0, 0, 135, 83), QColor::fromRgbF(0, 0, 0, 0.7f));

  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(12);  // a design point is a device-independent pixel
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.drawText(widgetRect(4, 54, 127, 18), Qt::AlignCenter, shownRgbText());
  painter.drawText(widgetRect(4, 33, 127, 18), Qt::AlignCenter, shownHexText());
  painter.drawText(widgetRect(4, 12, 127, 18), Qt::AlignCenter, positionText_);
  painter.restore();
}

}  // namespace vex::capture
