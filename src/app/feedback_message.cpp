/*
 * Shows one short message at a time in a small window that closes and deletes itself.
 * showClipboardFeedback closes the previous window, centres a new one and starts a timer; the
 * window breaks its text into lines once, in the constructor, and paints those lines from then on.
 * A window can go away through the timer, a newer message or being hidden, so the owner holds it
 * only through a QPointer.
 */
#include "app/feedback_message.h"

#include <QHideEvent>

#include "app/shell_services.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

namespace vex::app {

namespace {

// The text box is centred in the panel: 12 + 216 + 12 is kWidth (240) and 8 + 32 + 8 is kHeight
// (48).
constexpr int kTextLeft = 12;
constexpr int kTextTop = 8;
constexpr int kTextWidth = 216;
constexpr int kTextHeight = 32;
constexpr int kMaxLines = 2;

}  // namespace

// Layout and painting both take their font from here; with different fonts the measured line
// breaks would no longer fit the painted text.
QFont FeedbackMessageWindow::messageFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(13);  // a design point is a device-independent pixel
  font.setWeight(QFont::Medium);
  return font;
}

QStringList FeedbackMessageWindow::layoutLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before textLength() is read, as it decides how much text the line
    // takes.
    line.setLineWidth(width);
    if (lines.size() == kMaxLines - 1) {
      // The last line takes the rest of the text, cut short with an ellipsis.
      const QString rest = text.mid(line.textStart()).simplified();
      lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

FeedbackMessageWindow::FeedbackMessageWindow(const QString& text)
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus) {
  platform::setWindowRole(this, platform::WindowRole::Hint);
  platform::WindowStacking::instance().keepAtLevel(this, platform::kFloatingWindowLevel);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kWidth, kHeight);
  // Without a compositor a translucent window shows black corners; the shape
  // mask gives the rounded outline on any X server.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, kWidth, kHeight), kCornerRadius, kCornerRadius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
  lines_ = layoutLines(text, messageFont(), kTextWidth);
}

void FeedbackMessageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // White 0.08 at alpha 0.9.
  painter.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.08f, 0.9f));
  painter.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
  painter.setPen(Qt::white);
  painter.setFont(messageFont());
  // The line breaks are already in lines_, so no wrapping is asked for. TextDontClip keeps tall
  // glyphs whole if they reach outside the box.
  painter.drawText(QRect(kTextLeft, kTextTop, kTextWidth, kTextHeight),
                   Qt::AlignCenter | Qt::TextDontClip, lines_.join(QLatin1Char('\n')));
}

void FeedbackMessageWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (closing_ || event->spontaneous()) return;
  // Set before close(), which can hide the widget and lead back into this handler.
  closing_ = true;
  close();
}

void FeedbackMessage::showClipboardFeedback(const QString& text, QScreen* screen, int milliseconds) {
  if (window_) window_->close();
  window_ = nullptr;

  if (!screen) screen = QGuiApplication::primaryScreen();
  // Only a null string gets the default; an empty one that is not null is passed on as it is.
  const QString shown = shellLocalizedText(text.isNull() ? QStringLiteral("贴图失败") : text);
  auto* window = new FeedbackMessageWindow(shown);
  if (screen) {
    const QRect visible = screen->availableGeometry();
    window->setScreen(screen);
    // On an available area of 1920 x 1080 at the origin this gives x = 840 and y = 516.
    window->move(visible.x() + (visible.width() - FeedbackMessageWindow::kWidth) / 2,
                 visible.y() + (visible.height() - FeedbackMessageWindow::kHeight) / 2);
  }
  window_ = window;
  window->show();
  window->raise();

  QPointer<FeedbackMessageWindow> shownWindow = window;
  QPointer<FeedbackMessage> self = this;
  // With this object as context the timer's call is dropped once the object is gone, and
  // shownWindow reads null if the window was deleted early.
  QTimer::singleShot(milliseconds, this, [self, shownWindow] {
    // A newer message has replaced this one: it keeps its own time.
    if (!self || !shownWindow || self->window_ != shownWindow) return;
    shownWindow->close();
    self->window_ = nullptr;
  });
}

}  // namespace vex::app
