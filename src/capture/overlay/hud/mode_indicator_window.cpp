#include "capture/overlay/hud/mode_indicator_window.h"

#include "app/text/localized_text.h"
#include "capture/overlay/hud/capture_window_roles.h"
#include "app/shared_text_widgets.h"
#include "app/text/text_fit_report.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_role.h"
#include "platform/windows/window_stacking.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHideEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include <utility>
#include <QVariantAnimation>

#include <cmath>

namespace vex::capture {
namespace {

constexpr double kToastWidth = 196, kToastHeight = 36, kToastRadius = 14;
constexpr double kCompactWidth = 184, kCompactRadius = 10;
constexpr double kBadgeAlpha = 0.82;

QFont systemFont(bool bold) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setBold(bold);
  return font;
}

double keyCapTextWidth(const QString& text) {
  QFont font = systemFont(true);
  font.setPixelSize(13);  // a design point is a device-independent pixel
  return QFontMetricsF(font).horizontalAdvance(text);
}

double descriptionTextWidth(const QString& text) {
  QFont font = systemFont(false);
  font.setPixelSize(14);
  return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace

void configureCaptureHudWidget(QWidget& hud) {
  platform::setWindowRole(&hud, platform::WindowRole::Hint);
  hud.setAttribute(Qt::WA_ShowWithoutActivating);
  hud.setAttribute(Qt::WA_TransparentForMouseEvents);
  hud.setAttribute(Qt::WA_TranslucentBackground);
  hud.setFocusPolicy(Qt::NoFocus);
}

ModeIndicatorWindow::ModeIndicatorWindow(QScreen* screen)
    : QWidget(nullptr, kCaptureHudWindowFlags),
      targetScreen_(screen) {
  configureCaptureHudWidget(*this);
  platform::WindowStacking::instance().keepAtLevel(this, kCaptureHudWindowLevel);
  // The guide moves off a control that shows, moves or grows under it.
  CaptureWindows::instance().addHint(this, CaptureWindows::HintRank::Guide, [this] { placeAgain(); });
  QScreen* s = hudScreen();
  if (s) setScreen(s);
  applyLayout(toastLayout(s ? QRectF(s->geometry()) : QRectF(), kToastWidth, kToastHeight, kToastRadius));
}

ModeIndicatorWindow::~ModeIndicatorWindow() { stopFade(); }

QScreen* ModeIndicatorWindow::hudScreen() const {
  return targetScreen_ ? targetScreen_.data() : QGuiApplication::primaryScreen();
}

void ModeIndicatorWindow::showText(const QString& text) { showText(text, kToastWidth, kToastHeight, kToastRadius); }

void ModeIndicatorWindow::showCompactText(const QString& text) {
  showText(text, kCompactWidth, kToastHeight, kCompactRadius);
}

void ModeIndicatorWindow::showText(const QString& text, double width, double height, double cornerRadius) {
  showToast(text, width, height, cornerRadius, kToastMilliseconds, false);
}

namespace {

QFont noticeFont(double pixelSize) {
  QFont font = systemFont(false);
  font.setPixelSize(int(pixelSize));
  return font;
}

// The text in lines no wider than `room` where it can break there: between
// words (and between the characters of Chinese, which breaks so), or
// anywhere when it may not keep whole words.
std::vector<NoticeLine> breakNoticeLines(const QString& text, double fontSize, double room, bool betweenWordsOnly) {
  std::vector<NoticeLine> lines;
  QTextLayout layout(text, noticeFont(fontSize));
  QTextOption option;
  option.setWrapMode(betweenWordsOnly ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(room);
    const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
    // The ink of the words, not the spaces a break leaves at the line's end.
    lines.push_back({part, QFontMetricsF(noticeFont(fontSize)).horizontalAdvance(part)});
  }
  layout.endLayout();
  return lines;
}

}  // namespace

void ModeIndicatorWindow::showNotice(const QString& text) {
  const QString shown = vex::app::localizedText(text);
  QScreen* s = hudScreen();
  const double screenWidth = s ? s->availableGeometry().width() : 800;
  const NoticeText fitted = fitNoticeText(
      [&shown](double size, double room, bool betweenWordsOnly) {
        return breakNoticeLines(shown, size, room, betweenWordsOnly);
      },
      [](double size) { return QFontMetricsF(noticeFont(size)).lineSpacing(); }, kToastWidth, kToastHeight,
      std::max(kToastWidth, std::min(640.0, screenWidth - 40)));
  noticeLines_.clear();
  for (const NoticeLine& line : fitted.lines) noticeLines_ << line.text;
  noticeFontSize_ = fitted.fontSize;
  showToast(shown, fitted.size.width, fitted.size.height, kToastRadius, noticeMilliseconds(shown.toStdU16String()), true);
}

void ModeIndicatorWindow::showToast(const QString& text, double width, double height, double cornerRadius,
                                    int milliseconds, bool wraps) {
  const QString shown = vex::app::localizedText(text);
  QScreen* s = hudScreen();
  // The guide's rows are left alone: the guide comes back after the toast.
  ModeIndicatorLayout layout = toastLayout(s ? QRectF(s->geometry()) : QRectF(), width, height, cornerRadius);
  centredOn_ = s ? QRectF(s->geometry()) : QRectF();
  if (!placeClearOfControls(layout)) return;
  applyLayout(layout);
  textHidden_ = false;
  textWraps_ = wraps;
  guideUp_ = false;
  text_ = shown.isEmpty() ? QStringLiteral("Vexmora") : shown;
  const uint64_t shownGeneration = ++generation_;
  // Its time runs from its first paint: on a busy machine the toast may reach
  // the screen late, and a notice must stay its whole time where it is seen.
  pendingFade_ = PendingFade{shownGeneration, milliseconds};
  orderFront();
}

void ModeIndicatorWindow::startPendingFade() {
  if (!pendingFade_) return;
  const PendingFade fade = *std::exchange(pendingFade_, std::nullopt);
  if (fade.generation != generation_) return;
  QPointer<ModeIndicatorWindow> self = this;
  QTimer::singleShot(fade.milliseconds, Qt::PreciseTimer, this, [self, generation = fade.generation] {
    if (self && self->generation_ == generation) self->fadeOut();
  });
}

void ModeIndicatorWindow::showSelectionItems(const QStringList& items, uint64_t selectedIndex) {
  if (items.isEmpty() || selectedIndex >= uint64_t(items.size())) {
    hideImmediately();
    return;
  }
  persistentDescriptions_.reset();
  guideUp_ = false;
  persistentShortcuts_.reset();
  textHidden_ = true;
  QScreen* s = hudScreen();
  ModeIndicatorLayout layout = selectionListLayout(s ? QRectF(s->availableGeometry()) : QRectF(), items,
                                                   int(selectedIndex));
  centredOn_ = s ? QRectF(s->availableGeometry()) : QRectF();
  if (!placeClearOfControls(layout)) return;
  applyLayout(layout);
  ++generation_;
  orderFront();
}

void ModeIndicatorWindow::showToolbarUsageDescriptions(const QStringList& descriptions, const QStringList& shortcuts) {
  if (descriptions.isEmpty()) {
    hideImmediately();
    return;
  }
  persistentDescriptions_ = descriptions;
  persistentShortcuts_ = shortcuts;
  // A toast up keeps its time (a failed save's reason is read there): the
  // guide waits under it and comes back after its fade.
  if (onScreen_ && !guideUp_ && !textHidden_ && badgeOpacity_ > 0) return;
  textHidden_ = true;
  QScreen* s = hudScreen();
  const QRectF visible = s ? QRectF(s->availableGeometry()) : QRectF();
  ModeIndicatorLayout layout = usageGuideLayout(visible, descriptions, shortcuts, keyCapTextWidth, descriptionTextWidth);
  ++generation_;
  guideUp_ = true;
  // The guide never hides the toolbar or a picker: with no place left it
  // stays away until the next show.
  UsageGuideSurroundings around = guideSurroundings_;
  for (const QRectF& control : CaptureWindows::instance().takenBefore(this)) around.keepClear.push_back(control);
  const std::optional<QPointF> origin = usageGuideOrigin(visible, layout.windowFrame.size(), around);
  if (!origin) {
    stopFade();
    badgeOpacity_ = 0;
    if (onScreen_) hideItself();
    return;
  }
  layout.windowFrame.moveTopLeft(*origin);
  applyLayout(layout);
  orderFront();
}

void ModeIndicatorWindow::setUsageGuideSurroundings(const UsageGuideSurroundings& around) {
  guideSurroundings_ = around;
  placeGuideAgain();
}

void ModeIndicatorWindow::setSelectionMarks(const std::vector<QRectF>& marks) {
  if (marks != guideSurroundings_.selectionMarks) {
    guideSurroundings_.selectionMarks = marks;
    if (guideUp_ && !guideStaysWhereItIs()) placeGuideAgain();
  }
  // The picture under the badge may have changed (a highlight, a toast over
  // the selection).
  if (onScreen_ && backdrop_) refreshBackdrop();
}

bool ModeIndicatorWindow::guideStaysWhereItIs() {
  // Laid out already: only its place may change as the selection moves, so a
  // drag does not lay the rows out again at every step.
  if (!onScreen_ || layout_.windowFrame.isEmpty()) return false;
  QScreen* s = hudScreen();
  UsageGuideSurroundings around = guideSurroundings_;
  for (const QRectF& control : CaptureWindows::instance().takenBefore(this)) around.keepClear.push_back(control);
  const std::optional<QPointF> origin =
      usageGuideOrigin(s ? QRectF(s->availableGeometry()) : QRectF(), layout_.windowFrame.size(), around);
  return origin && *origin == layout_.windowFrame.topLeft();
}

void ModeIndicatorWindow::setBackdrop(Backdrop backdrop) {
  backdrop_ = std::move(backdrop);
  if (onScreen_) refreshBackdrop();
}

void ModeIndicatorWindow::refreshBackdrop() {
  // Once per turn of the event loop, however many changes came in it.
  if (backdropPending_) return;
  backdropPending_ = true;
  QPointer<ModeIndicatorWindow> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->backdropPending_ = false;
    self->backdropImage_ = self->backdrop_ ? self->backdrop_(self->geometry()) : QImage();
    self->update();
  });
}

bool ModeIndicatorWindow::placeClearOfControls(ModeIndicatorLayout& layout) {
  QScreen* s = hudScreen();
  const std::optional<QPointF> origin =
      centredHintOrigin(centredOn_, s ? QRectF(s->availableGeometry()) : QRectF(), layout.windowFrame.size(),
                        CaptureWindows::instance().takenBefore(this));
  if (origin) {
    layout.windowFrame.moveTopLeft(*origin);
    return true;
  }
  // Nowhere free: a toast or list up before goes too; a guide up stays.
  if (!guideUp_) hideKeepingGuide();
  return false;
}

void ModeIndicatorWindow::hideKeepingGuide() {
  hideNow();
  // A guide a toast stood in for comes back, as after the toast's fade.
  showKeptGuide();
}

bool ModeIndicatorWindow::showKeptGuide() {
  const auto& d = persistentDescriptions_;
  const auto& k = persistentShortcuts_;
  if (!d || d->isEmpty() || !k || d->size() != k->size()) return false;
  const QStringList descriptions = *d, shortcuts = *k;
  showToolbarUsageDescriptions(descriptions, shortcuts);
  return true;
}

void ModeIndicatorWindow::placeAgain() {
  if (guideUp_) {
    placeGuideAgain();
    return;
  }
  if (!onScreen_) return;
  ModeIndicatorLayout layout = layout_;
  if (placeClearOfControls(layout)) applyLayout(layout);
}

void ModeIndicatorWindow::placeGuideAgain() {
  if (!guideUp_ || !persistentDescriptions_ || persistentDescriptions_->isEmpty() || !persistentShortcuts_) return;
  const QStringList descriptions = *persistentDescriptions_, shortcuts = *persistentShortcuts_;
  showToolbarUsageDescriptions(descriptions, shortcuts);
}

void ModeIndicatorWindow::fadeOut() {
  const uint64_t fadingGeneration = generation_;
  stopFade();
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(badgeOpacity_);
  fade_->setEndValue(0.0);
  fade_->setDuration(kFadeMilliseconds);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    badgeOpacity_ = v.toDouble();
    update();
  });
  QPointer<ModeIndicatorWindow> self = this;
  connect(fade_, &QVariantAnimation::finished, this, [self, fadingGeneration] {
    if (!self || self->generation_ != fadingGeneration) return;
    self->badgeOpacity_ = 0;
    if (!self->showKeptGuide() && self->onScreen_) self->hideItself();
  });
  fade_->start();
}

void ModeIndicatorWindow::hideImmediately() {
  persistentDescriptions_.reset();
  guideUp_ = false;
  persistentShortcuts_.reset();
  hideNow();
}

void ModeIndicatorWindow::hideNow() {
  ++generation_;
  stopFade();
  badgeOpacity_ = 0;
  if (onScreen_) hideItself();
}

void ModeIndicatorWindow::hideItself() {
  hidingItself_ = true;
  hide();
  hidingItself_ = false;
  onScreen_ = false;
}

void ModeIndicatorWindow::setVisible(bool visible) {
  // Only the indicator shows itself. Brought back by anyone else (a capture
  // putting our windows back after it cleared the screen) once its message
  // is over, it would stand there with nothing drawn, a black box without a
  // compositor, until its next message.
  if (visible && !showingItself_) return;
  QWidget::setVisible(visible);
}

void ModeIndicatorWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (hidingItself_ || event->spontaneous()) return;
  // Hidden by anyone else, its message is over: no fade or pending time may
  // act on it later, and nothing brings it back.
  ++generation_;
  stopFade();
  pendingFade_.reset();
  badgeOpacity_ = 0;
  onScreen_ = false;
}

void ModeIndicatorWindow::stopFade() {
  if (!fade_) return;
  fade_->disconnect();
  fade_->stop();
  fade_->deleteLater();
  fade_ = nullptr;
}

void ModeIndicatorWindow::applyLayout(const ModeIndicatorLayout& layout) {
  layout_ = layout;
  const QRect frame = layout.windowFrame.toAlignedRect();
  setGeometry(frame);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, frame.width(), frame.height()), layout.cornerRadius, layout.cornerRadius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
  // The picture under the new place, before the window shows there.
  if (backdrop_) backdropImage_ = backdrop_(frame);
  update();
}

void ModeIndicatorWindow::orderFront() {
  // A show stops a running fade and makes the badge opaque again.
  stopFade();
  badgeOpacity_ = 1;
  if (!isVisible()) {
    showingItself_ = true;
    show();
    showingItself_ = false;
  }
  raise();
  onScreen_ = true;
  update();
}

void ModeIndicatorWindow::paintEvent(QPaintEvent*) {
  startPendingFade();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  // Without a compositor the server shows no translucency: the picture
  // beneath is drawn first, so the badge looks as it would over it.
  if (!backdropImage_.isNull()) painter.drawImage(QRectF(rect()), backdropImage_);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(badgeOpacity_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(0, 0, 0, kBadgeAlpha));
  painter.drawRoundedRect(QRectF(rect()), layout_.cornerRadius, layout_.cornerRadius);

  const double height = this->height();
  if (!textHidden_ && textWraps_) {
    // The notice's lines as they were fitted, each centred, the block in the middle.
    const QFont font = noticeFont(noticeFontSize_);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing();
    double top = (height - lineHeight * noticeLines_.size()) / 2;
    for (const QString& line : noticeLines_) {
      const QRectF row(20, top, width() - 40, lineHeight);
      painter.drawText(row, Qt::AlignCenter | Qt::TextDontClip, line);
      vex::app::reportDrawnText(QStringLiteral("notice"), font, row, Qt::AlignCenter, line);
      top += lineHeight;
    }
    painter.setPen(Qt::NoPen);
  } else if (!textHidden_) {
    vex::app::VexmoraCenteredTextLayer toast;
    toast.setBounds(QRectF(rect()));
    toast.setFont(systemFont(false));
    toast.setFontSize(15);
    toast.setString(text_);
    toast.drawInContext(painter);
  }
  for (const ModeIndicatorLayer& layer : layout_.layers) {
    const QRectF r = vex::platform::viewRectToWidget(layer.frame, height);
    if (layer.kind != ModeIndicatorLayer::Kind::Text) {
      painter.setBrush(layer.color);
      painter.drawRoundedRect(r, layer.cornerRadius, layer.cornerRadius);
      continue;
    }
    if (layer.wrap) {
      // A long description wraps in its row at the font of its neighbours.
      QFont font = systemFont(layer.bold);
      font.setPixelSize(int(layer.fontSize));
      painter.setFont(font);
      painter.setPen(layer.color);
      const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
      painter.drawText(r, flags, layer.text);
      vex::app::reportDrawnText(QStringLiteral("usage-guide"), font, r, flags, layer.text);
      painter.setPen(Qt::NoPen);
      continue;
    }
    QString text = layer.text;
    if (layer.elide) {
      QFont font = systemFont(layer.bold);
      font.setPixelSize(int(layer.fontSize));
      text = QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width() - 4);
    }
    vex::app::VexmoraCenteredTextLayer label;
    label.setBounds(r);
    label.setFont(systemFont(layer.bold));
    label.setFontSize(layer.fontSize);
    label.setForegroundColor(layer.color);
    label.setAlignmentMode(layer.alignment == ModeIndicatorLayer::Alignment::Left
                               ? vex::app::TextAlignmentMode::Left
                               : vex::app::TextAlignmentMode::Center);
    label.setString(text);
    label.drawInContext(painter);
  }
}

}  // namespace vex::capture
