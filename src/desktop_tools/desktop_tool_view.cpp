/*
 * Keeps a tool's drawing in a cached image and composes it over an optional backdrop, so a repaint
 * does not have to run the tool's drawing again. setNeedsDisplay marks the cache stale; paintEvent
 * then asks renderLayer, which calls the subclass's drawToolOverlay. Nothing is drawn until
 * installOverlayRenderer has run, and teardownResources ends drawing for good. Esc and right click
 * both lead to the onClose handler. The inline DPI editor and the free drawing helpers are shared
 * by the tools.
 */
#include "desktop_tools/desktop_tool_view.h"

#include "app/shared_text_widgets.h"
#include "app/text/text_fit_report.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleHints>

#include <cmath>

namespace vex::desktop_tools {

VexmoraDesktopToolView::VexmoraDesktopToolView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves must arrive without a pressed button too, or the tools could not follow the hovering
  // pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

VexmoraDesktopToolView::~VexmoraDesktopToolView() = default;

void VexmoraDesktopToolView::installOverlayRenderer() {
  if (renderCanvas_) return;
  renderCanvas_ = true;
  layerDirty_ = true;
}

// Answers a reference to the member image, whose content changes with the next redraw. The image
// is sized in device pixels: a width of 1001 at scale 1.25 gives 1251.25, rounded to 1251.
const QImage& VexmoraDesktopToolView::renderLayer() {
  if (!renderCanvas_) {
    layer_ = QImage();
    return layer_;
  }
  const double scale = std::max(1.0, devicePixelRatioF());
  const QSize pixels(static_cast<int>(std::lround(width() * scale)), static_cast<int>(std::lround(height() * scale)));
  if (layerDirty_ || layer_.size() != pixels) {
    if (layer_.size() != pixels) layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is created, so drawToolOverlay can work in widget coordinates at any
    // scale.
    layer_.setDevicePixelRatio(scale);
    // A new QImage has undefined content and a reused one still holds the last drawing, so both
    // are cleared.
    layer_.fill(Qt::transparent);
    QPainter painter(&layer_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawToolOverlay(painter);
    // Cleared after the drawing, so a setNeedsDisplay made inside drawToolOverlay does not leave
    // the layer marked for another redraw.
    layerDirty_ = false;
  }
  return layer_;
}

void VexmoraDesktopToolView::setBackdrop(const QImage& image) {
  backdrop_ = image;
  // The backdrop is not part of the layer, so a repaint is enough and the tool's drawing stays
  // cached.
  update();
}

void VexmoraDesktopToolView::setNeedsDisplay() {
  layerDirty_ = true;
  update();
}

void VexmoraDesktopToolView::drawToolOverlay(QPainter&) {}

void VexmoraDesktopToolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode replaces the alpha as well, so the transparent fill really clears the widget; in
  // the usual mode it would change nothing. The layer is then blended over the result.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (!backdrop_.isNull()) {
    painter.drawImage(rect(), backdrop_);
  } else {
    painter.fillRect(rect(), Qt::transparent);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (renderCanvas_ && !tornDown_) painter.drawImage(QPointF(0, 0), renderLayer());
}

void VexmoraDesktopToolView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    requestClose();
    return;
  }
  QWidget::keyPressEvent(event);
}

void VexmoraDesktopToolView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown(event);
    return;
  }
  QWidget::mousePressEvent(event);
}

void VexmoraDesktopToolView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press like any other for the tools.
  mousePressEvent(event);
}

void VexmoraDesktopToolView::rightMouseDown(QMouseEvent*) { requestClose(); }

void VexmoraDesktopToolView::resizeEvent(QResizeEvent* event) {
  layerDirty_ = true;
  QWidget::resizeEvent(event);
}

std::function<void()> VexmoraDesktopToolView::closeHandlerForCall() { return onClose; }

void VexmoraDesktopToolView::requestClose() {
  // The handler may destroy this view's panel: call a copy.
  if (auto handler = closeHandlerForCall()) handler();
}

// Drops the close handler first, so a later close request does nothing. The inline editor is
// closed through its normal path, then the images are released, and tornDown_ keeps paintEvent
// from drawing the layer again.
void VexmoraDesktopToolView::teardownResources() {
  onClose = nullptr;
  finishInlineEdit();
  renderCanvas_ = false;
  layer_ = QImage();
  backdrop_ = QImage();
  tornDown_ = true;
}

void VexmoraDesktopToolView::beginInlineDpiEdit(const QRectF& chip, double value, std::function<void(double)> commit) {
  // While an editor is open, a further call just focuses it; the new chip, value and commit are
  // ignored.
  if (inlineEditField_) {
    inlineEditField_->setFocus();
    inlineEditField_->selectAll();
    return;
  }
  QPointer<VexmoraDesktopToolView> self(this);
  // Trims 3 from the top and bottom, then rounds outwards to whole pixels: a chip from y 10.4 to
  // 34.4 becomes 13.4 to 31.4 and finally 13 to 32.
  const QRect frame = chip.adjusted(0, 3, 0, -3).toAlignedRect();
  auto* field = new app::VexmoraInlineEditField(
      frame, QString::number(std::lround(value)),
      [self, commit](const QString& text) {
        if (!self) return;
        const auto parsed = parseDpiText(text.toStdString());
        // Text that does not parse beeps and commits nothing; the editor closes in both cases.
        if (parsed) {
          if (commit) commit(*parsed);
        } else {
          QApplication::beep();
        }
        self->finishInlineEdit();
      },
      [self] {
        if (self) self->finishInlineEdit();
      },
      this);
  QFont font = field->font();
  font.setPixelSize(15);
  field->setFont(font);
  inlineEditField_ = field;
  field->show();
  if (window()) window()->activateWindow();
  field->setFocus();
  field->selectAll();
}

void VexmoraDesktopToolView::finishInlineEdit() {
  if (!inlineEditField_) return;
  app::VexmoraInlineEditField* field = inlineEditField_;
  // Cleared before hide(), so a callback set off by hiding finds no editor and returns at once.
  // The field is deleted later because this method can run inside one of the field's own
  // callbacks.
  inlineEditField_ = nullptr;
  field->hide();
  field->deleteLater();
  // Gives the keyboard back to the tool, so that Esc reaches it again.
  if (window()) setFocus();
  setNeedsDisplay();
}

bool VexmoraDesktopToolView::isInlineEditDoubleClick(double timestamp, Vec2 point, bool systemDoubleClick) {
  // Qt gives the interval in milliseconds and the tracker is fed seconds: 400 becomes 0.4.
  const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
  return clickTracker_.isDoubleClick(timestamp, point.x, point.y, systemDoubleClick ? 2 : 1, interval);
}

QColor colorFromArgb(uint32_t argb) { return QColor::fromRgba(argb); }

QColor colorFromRgba(const RgbaF& c) {
  return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)), static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                          static_cast<float>(std::clamp(c.b, 0.0, 1.0)), static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
}

uint32_t argbFromQColor(const QColor& color) {
  // An invalid colour falls back to the default measurement colour. A valid one loses its alpha:
  // the result is built with alpha 1.
  if (!color.isValid()) return kDefaultMeasurementColor;
  const QColor rgb = color.toRgb();
  return argbFromRgba({rgb.redF(), rgb.greenF(), rgb.blueF(), 1});
}

QFont toolFont(double pointSize, bool semibold, bool bold) {
  QFont font = QApplication::font();
  // A design point is a device-independent pixel, whatever the device's DPI.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize))));
  // Bold wins when both flags are set.
  if (bold) {
    font.setWeight(QFont::Bold);
  } else if (semibold) {
    font.setWeight(QFont::DemiBold);
  }
  return font;
}

QSizeF toolTextSize(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

void fillRoundedRect(QPainter& p, const QColor& color, const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  p.fillPath(path, color);
}

void drawToolLabel(QPainter& p, const QString& text, const QColor& color, bool semibold, const QPointF& topLeft,
                   double size) {
  const QFont font = toolFont(size, semibold);
  p.setFont(font);
  p.setPen(color);
  const QFontMetricsF metrics(font);
  // drawText places the baseline, so the ascent is added: a top of 8 with an ascent of 12 puts the
  // baseline at 20.
  p.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

void drawHudPopupButton(QPainter& p, const QString& title, bool emphasized, const QRectF& r) {
  fillRoundedRect(p, emphasized ? QColor(31, 107, 242) : QColor(55, 55, 55), r, 5);
  const QFont font = toolFont(12);
  p.setFont(font);
  p.setPen(QColor::fromRgbF(0.97f, 0.97f, 0.97f));
  p.drawText(r, Qt::AlignCenter, title);
  // The reported area stops 13 before the right edge, just clear of the chevron, which spans from
  // 12 to 6 before it.
  app::reportDrawnText(QStringLiteral("hud-button"), font, r.adjusted(2, 0, -13, 0), Qt::AlignCenter, title);
  // The chevron points down on the screen.
  const double x = r.right() - 9, m = r.center().y();
  QPen pen(QColor::fromRgbF(0.9f, 0.9f, 0.9f, 0.86f), 1.2);
  p.setPen(pen);
  const QPointF chevron[] = {{x - 3, m - 2}, {x, m + 1}, {x + 3, m - 2}};
  p.drawPolyline(chevron, 3);
}

const QCursor& makeDesktopToolCursor() {
  // Kept for the whole process (never destroyed after the application).
  static const QCursor* cursor = [] {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn y up as designed, flipped once into the pixmap.
    p.translate(0, 32);
    p.scale(1, -1);
    const QColor blue = QColor::fromRgbF(0.06f, 0.45f, 0.88f);
    QPen pen(blue, 2.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    QPainterPath arc;
    arc.arcMoveTo(QRectF(6, 6, 20, 20), -35);
    // y is flipped here, so Qt's counter-clockwise becomes clockwise: negate.
    arc.arcTo(QRectF(6, 6, 20, 20), -35, -245);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    const QPointF head[] = {{24.5, 26.5}, {25.2, 18.5}, {18.2, 22.2}};
    p.drawPolygon(head, 3);
    p.drawEllipse(QRectF(14, 14, 4, 4));
    p.end();
    // The hot spot is the middle of the 32 by 32 pixmap, where the dot is drawn.
    return new QCursor(pixmap, 16, 16);
  }();
  return *cursor;
}

}  // namespace vex::desktop_tools
