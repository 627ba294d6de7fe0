#include "app/notices/feedback_message.h"

#include <QHideEvent>

#include "app/shell_services.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <memory>
#include <utility>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace vex::app {

namespace {

constexpr int kTextWidth = FeedbackMessageWindow::kWidth - 2 * FeedbackMessageWindow::kTextMargin;
constexpr int kTextHeight = 32;
constexpr int kMaxLines = 2;
// Room kept between a grown notice and the screen's edges.
constexpr int kScreenMargin = 16;

}  // namespace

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

QStringList FeedbackMessageWindow::wrapAllLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return lines;
}

FeedbackMessageWindow::FeedbackMessageWindow(const QString& text, NoticeKind kind, int availableWidth)
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus), kind_(kind) {
  platform::setWindowRole(this, platform::WindowRole::Hint);
  platform::WindowStacking::instance().keepAtLevel(this, platform::kFloatingWindowLevel);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  const QFont font = messageFont();
  QSize size(kWidth, kHeight);
  if (kind_ == NoticeKind::Feedback) {
    lines_ = layoutLines(text, font, kTextWidth);
  } else {
    // The quick message's panel while the text fits its two lines; wider,
    // then taller, when it does not: a notice is never cut.
    lines_ = wrapAllLines(text, font, kTextWidth);
    lineSpacing_ = QFontMetrics(font).lineSpacing();
    if (lines_.size() > kMaxLines) {
      int width = kLastingMaxWidth;
      if (availableWidth > 0) width = std::clamp(availableWidth - 2 * kScreenMargin, kWidth, kLastingMaxWidth);
      lines_ = wrapAllLines(text, font, width - 2 * kTextMargin);
      size = QSize(width, std::max(kHeight, 2 * kTextTop + int(lines_.size()) * lineSpacing_));
      grown_ = true;
    }
  }
  setFixedSize(size);
  // Without a compositor a translucent window shows black corners; the shape
  // mask gives the rounded outline on any X server.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kCornerRadius, kCornerRadius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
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
  const int textWidth = width() - 2 * kTextMargin;
  if (!grown_) {
    painter.drawText(QRect(kTextMargin, kTextTop, textWidth, height() - 2 * kTextTop),
                     Qt::AlignCenter | Qt::TextDontClip, lines_.join(QLatin1Char('\n')));
  } else {
    int y = (height() - int(lines_.size()) * lineSpacing_) / 2;
    for (const QString& line : lines_) {
      painter.drawText(QRect(kTextMargin, y, textWidth, lineSpacing_), Qt::AlignCenter | Qt::TextDontClip, line);
      y += lineSpacing_;
    }
  }
  if (!drawn_) {
    drawn_ = true;
    if (firstShown_) firstShown_();
  }
}

void FeedbackMessageWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (kind_ != NoticeKind::Feedback || closing_ || event->spontaneous()) return;
  closing_ = true;
  close();
}

void FeedbackMessageWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  closing_ = true;
  if (auto closed = std::exchange(closed_, nullptr)) closed();
}

void FeedbackMessageWindow::mousePressEvent(QMouseEvent* event) {
  if (kind_ == NoticeKind::Feedback) return QWidget::mousePressEvent(event);
  event->accept();
  close();
}

FeedbackMessageWindow* FeedbackMessage::present(const QString& shown, QScreen* screen, NoticeKind kind) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect visible = screen ? screen->availableGeometry() : QRect();
  auto* window = new FeedbackMessageWindow(shown, kind, visible.width());
  if (screen) {
    window->setScreen(screen);
    window->move(visible.x() + (visible.width() - window->width()) / 2,
                 visible.y() + (visible.height() - window->height()) / 2);
  }
  window_ = window;
  QPointer<FeedbackMessage> self = this;
  window->setClosedHandler([self, window] {
    if (self) self->windowClosed(window);
  });
  window->show();
  window->raise();
  return window;
}

void FeedbackMessage::replaceShownWindow() {
  // A lasting notice on screen is not over: it comes back after the newer message.
  if (shownLasting_) waiting_.push_front(*std::exchange(shownLasting_, std::nullopt));
  FeedbackMessageWindow* old = window_;
  window_ = nullptr;
  if (old) old->close();
}

void FeedbackMessage::showClipboardFeedback(const QString& text, QScreen* screen, int milliseconds) {
  replaceShownWindow();
  const QString shown = shellLocalizedText(text.isNull() ? QStringLiteral("贴图失败") : text);
  QPointer<FeedbackMessageWindow> shownWindow = present(shown, screen, NoticeKind::Feedback);
  QPointer<FeedbackMessage> self = this;
  QTimer::singleShot(milliseconds, this, [self, shownWindow] {
    // A newer message has replaced this one: it keeps its own time.
    if (!self || !shownWindow || self->window_ != shownWindow) return;
    shownWindow->close();
  });
}

void FeedbackMessage::showLastingNotice(const QString& text, QScreen* screen, std::function<void()> onShown) {
  // Told once, though a quick message may put the notice back in line after it was drawn.
  if (onShown) {
    auto once = std::make_shared<std::function<void()>>(std::move(onShown));
    onShown = [once] {
      if (auto call = std::exchange(*once, nullptr)) call();
    };
  }
  // A quick message on screen keeps its short time too (a copy's result with
  // the notice its history could not keep): the notice follows it.
  if (window_) {
    waiting_.push_back({text, screen, std::move(onShown)});
    return;
  }
  replaceShownWindow();
  shownLasting_ = Lasting{text, screen, onShown};
  const QString shown = shellLocalizedText(text);
  const int milliseconds = noticeDisplayMilliseconds(NoticeKind::LostOrRecoveredWork, shown.toStdU16String());
  QPointer<FeedbackMessageWindow> shownWindow = present(shown, screen, NoticeKind::LostOrRecoveredWork);
  // Counted from when it is on the screen: a launch still busy with its
  // other work must not spend the notice's time before anyone can see it.
  QPointer<FeedbackMessage> self = this;
  shownWindow->setFirstShownHandler([self, shownWindow, milliseconds, onShown = std::move(onShown)] {
    if (onShown) onShown();
    if (!self) return;
    // A precise timer: a coarse one may fire up to 5 % early, and the notice
    // promises at least its time.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, self, [shownWindow] {
      if (shownWindow) shownWindow->close();
    });
  });
}

void FeedbackMessage::windowClosed(FeedbackMessageWindow* window) {
  // A window already replaced: its successor is in charge.
  if (window_ != window) return;
  window_ = nullptr;
  shownLasting_.reset();
  if (waiting_.empty()) return;
  // The next notice once this one has gone (not from inside its close).
  QPointer<FeedbackMessage> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self || self->window_ || self->waiting_.empty()) return;
    Lasting next = self->waiting_.front();
    self->waiting_.pop_front();
    self->showLastingNotice(next.text, next.screen, std::move(next.onShown));
  });
}

}  // namespace vex::app
