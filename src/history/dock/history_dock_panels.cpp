/*
 * Builds the dock's top-level windows and paints the contents of the hover preview and the search
 * field. The panels from makeDockPanel and the preview cut themselves to a rounded mask on every
 * resize, while the widgets paint their own translucent backgrounds inside. The windows are
 * created without a parent, so whoever makes them has to delete them.
 */
#include "history/dock/history_dock_panels.h"

#include "app/text/localized_text.h"
#include "history/dock/history_dock_layout.h"
#include "platform/windows/window_role.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_state.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace vex::history::dock {

namespace {

// Qt delivers a pending resize event before a widget is first shown, so the mask is in place by
// then.
class RoundedPanel final : public QWidget {
 public:
  explicit RoundedPanel(double cornerRadius)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
        cornerRadius_(cornerRadius) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    cutToRoundedOutline(this, cornerRadius_);
  }

 private:
  double cornerRadius_;
};

}  // namespace

void cutToRoundedOutline(QWidget* window, double cornerRadius) {
  QPainterPath outline;
  outline.addRoundedRect(QRectF(window->rect()), cornerRadius, cornerRadius);
  // A mask either keeps a pixel or drops it, so the curve is rounded to whole coordinates and its
  // edge is not smoothed.
  window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

QWidget* makeDockPanel(double cornerRadius) {
  auto* panel = new RoundedPanel(cornerRadius);
  panel->setAttribute(Qt::WA_TranslucentBackground);
  panel->setAttribute(Qt::WA_ShowWithoutActivating, false);
  // Forces the native window into existence, so the role below is set on a real handle. The
  // translucency has to be requested before this point to affect how the window is created.
  panel->winId();
  platform::setWindowRole(panel, platform::WindowRole::Dock);
  return panel;
}

void activatePanel(QWidget* panel) {
  if (!panel) return;
  panel->raise();
  panel->activateWindow();
  // windowHandle() is null until the native window exists.
  if (QWindow* window = panel->windowHandle()) window->requestActivate();
}

// The flags and attributes together let the pointer and the keyboard pass the preview by, so
// showing it over other windows neither takes the focus nor interrupts the hover that opened it.
PreviewPanel::PreviewPanel()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PreviewPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cutToRoundedOutline(this, kPreviewCornerRadius);
}

void PreviewPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Source mode overwrites what was there; filling with transparent in the default mode would
  // leave the old pixels standing.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPainterPath path;
  // Half a point inwards, so that the 1 pt outline drawn along this path lies fully inside the
  // widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPreviewCornerRadius, kPreviewCornerRadius);
  painter.fillPath(path, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.96f));
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.75f), 1));
  painter.drawPath(path);
  if (image_.isNull()) return;
  // The inset of 6 on each side matches the 12 that previewPanelSize adds, so a panel of that size
  // shows the image at the computed size; in any other it is fitted and centred.
  const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
  const QSizeF size = QSizeF(image_.size()).scaled(inner.size(), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(inner.center() - QPointF(size.width() / 2, size.height() / 2), size), image_);
}

SearchBackground::SearchBackground(QWidget* parent) : QWidget(parent), field_(new QLineEdit(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  field_->setFrame(false);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QFont font = field_->font();
  // Converts 13 pixels to points at the screen's logical resolution: at 96 dpi this is 9.75 pt.
  // The lower bound of 1 avoids dividing by zero.
  font.setPointSizeF(13 * 72.0 / std::max(1, logicalDpiY()));
  field_->setFont(font);
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.92f));
  field_->setPalette(palette);
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; }"));
  field_->setPlaceholderText(app::localizedText(QStringLiteral("搜索图片或文本")));
}

void SearchBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Clears to transparent first, since the fill below is itself see-through and would darken with
  // each repaint.
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kSearchCornerRadius, kSearchCornerRadius);
  painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.82f));
}

// At the height kSearchHeight, 36, the field is left 20 high.
void SearchBackground::resizeEvent(QResizeEvent*) { field_->setGeometry(rect().adjusted(10, 8, -10, -8)); }

}  // namespace vex::history::dock
