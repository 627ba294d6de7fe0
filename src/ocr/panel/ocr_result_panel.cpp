#include "ocr/panel/ocr_result_panel.h"
#include "app/text/localized_text.h"
#include "capture/overlay/hud/capture_window_roles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "ocr/panel/ocr_panel_geometry.h"
#include "ocr/panel/ocr_panel_views.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"
#include "translation/translation_languages.h"

namespace vex::ocr {
namespace {

// In table order, in the UI language of the moment.
std::vector<std::pair<QString, QString>> languageItems() {
  const std::vector<std::pair<QString, QString>> items = [] {
    std::vector<std::pair<QString, QString>> list;
    for (const auto& l : translation::TranslationLanguageTable)
      if (!l.code.empty() && !l.name.empty())
        list.emplace_back(QString::fromUtf8(l.code.data(), static_cast<qsizetype>(l.code.size())),
                          // Languages by their own names; "自动检测" is ours and is translated.
                          app::localizedText(QString::fromUtf8(l.name.data(), static_cast<qsizetype>(l.name.size()))));
    return list;
  }();
  return items;
}

// A control two above a capture window, in front of the capture's hints.
constexpr int kPanelAboveCaptureLevel = capture::captureControlLevel(2);

PanelRect toPanelRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QWidget* makeBar(QWidget* parent, VexmoraLanguagePopUpButton* button) {
  auto* bar = new QWidget(parent);
  bar->setFixedHeight(static_cast<int>(kPickerBarHeight));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
  layout->addStretch();
  return bar;
}

}  // namespace

VexmoraOcrResultPanel::VexmoraOcrResultPanel() {
  contentView_ = new VexmoraOcrPanelContentView(this);
  window_ = contentView_;
  contentView_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  contentView_->setWindowTitle(QStringLiteral("Vexmora OCR"));
  contentView_->setAttribute(Qt::WA_DeleteOnClose, false);
  contentView_->resize(static_cast<int>(kPanelInitialWidth), static_cast<int>(kPanelInitialHeight));
  contentView_->setMinimumSize(static_cast<int>(kPanelMinimumWidth), static_cast<int>(kPanelMinimumHeight));

  auto* layout = new QVBoxLayout(contentView_);
  layout->setContentsMargins(8, static_cast<int>(kPanelTitleHeight), 8, 8);
  splitView_ = new VexmoraOcrSplitView(contentView_);
  layout->addWidget(splitView_);

  textView_ = new VexmoraOcrTextView;
  textView_->panelController = this;
  translationTextView_ = new VexmoraOcrTextView;
  sourceLanguageButton_ = new VexmoraLanguagePopUpButton(true, nullptr);
  targetLanguageButton_ = new VexmoraLanguagePopUpButton(false, nullptr);
  for (auto* b : {sourceLanguageButton_, targetLanguageButton_}) {
    b->setItems(languageItems());
    connect(b, &VexmoraLanguagePopUpButton::languageSelected, this, [this, b] { languageSelectionChanged(b); });
    connect(b, &VexmoraLanguagePopUpButton::languageMenuClosed, this, [this] {
      if (languageMenuClosedHandler) languageMenuClosedHandler();
    });
  }
  // The target's "auto" means Chinese to English and back.
  if (!targetLanguageButton_->items().empty() && targetLanguageButton_->items()[0].first == "auto")
    targetLanguageButton_->setItemTitle(0, app::localizedText(QStringLiteral("自动（中英互译）")));

  sourcePane_ = new QWidget;
  auto* sourceLayout = new QVBoxLayout(sourcePane_);
  sourceLayout->setContentsMargins(0, 0, 0, 0);
  sourceLayout->setSpacing(0);
  sourceLayout->addWidget(textView_, 1);
  sourcePickerBar_ = makeBar(sourcePane_, sourceLanguageButton_);
  sourceLayout->addWidget(sourcePickerBar_);

  targetPane_ = new QWidget;
  auto* targetLayout = new QVBoxLayout(targetPane_);
  targetLayout->setContentsMargins(0, 0, 0, 0);
  targetLayout->setSpacing(0);
  targetLayout->addWidget(makeBar(targetPane_, targetLanguageButton_));
  targetLayout->addWidget(translationTextView_, 1);

  splitView_->addWidget(sourcePane_);
  splitView_->addWidget(targetPane_);
  for (QWidget* pane : {sourcePane_, targetPane_})
    pane->setMinimumHeight(static_cast<int>(kDividerEndMargin));
  // The split shares a new height out by its panes' shares; the translation
  // pane keeps the room its text needs.
  connect(splitView_, &VexmoraOcrSplitView::resized, this, [this] { placeDividerForNeeds(); });

  for (auto* view : {textView_, translationTextView_})
    connect(view, &VexmoraOcrTextView::activated, this, [this, view] { keyTextView_ = view; });

  setSourceLanguage("auto", "auto");
  setTranslationMode(false);
  qApp->installEventFilter(this);
}

VexmoraOcrResultPanel::~VexmoraOcrResultPanel() {
  if (qApp) qApp->removeEventFilter(this);
  delete window_.data();
}

bool VexmoraOcrResultPanel::eventFilter(QObject* watched, QEvent* event) {
  // A release over the close button closes the panel wherever the press began inside it.
  if (event->type() == QEvent::MouseButtonRelease && window_ && watched != contentView_) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == contentView_) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      QPoint local = contentView_->mapFromGlobal(mouse->globalPosition().toPoint());
      if (closeButtonRect().contains(local)) {
        QTimer::singleShot(0, this, [this] { closeFromUser(); });
        return false;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

QRect VexmoraOcrResultPanel::closeButtonRect() const { return contentView_->closeButtonRect(); }

void VexmoraOcrResultPanel::orderPanelFront(PanelLevel level, QWidget* ownerWindow) {
  // One place decides how the panel is stacked, so a stacking service can take it over.
  const Qt::WindowFlags base = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  const Qt::WindowFlags wanted =
      base | platform::windowFlagsForRole(level == PanelLevel::AboveCapture ? platform::WindowRole::CaptureControl
                                                                             : platform::WindowRole::Ordinary);
  if (contentView_->windowFlags() != wanted) {
    bool wasVisible = contentView_->isVisible();
    QRect geometry = contentView_->geometry();
    contentView_->setWindowFlags(wanted);
    contentView_->setGeometry(geometry);
    if (wasVisible) contentView_->show();
  }
  // During a capture the stacking service restacks the capture's windows
  // after every show or raise of any of them (a tip, a HUD): the panel is
  // kept by it too, above the capture windows, or it would end up under them.
  if (level == PanelLevel::AboveCapture) {
    platform::WindowStacking::instance().keepAtLevel(contentView_, kPanelAboveCaptureLevel);
    capture::CaptureWindows::instance().addControl(contentView_);
  }
  if (!contentView_->isVisible()) contentView_->show();
  if (level == PanelLevel::Managed && ownerWindow && ownerWindow->windowHandle() && contentView_->windowHandle())
    contentView_->windowHandle()->setTransientParent(ownerWindow->windowHandle());
  contentView_->raise();
  if (level == PanelLevel::Managed) contentView_->activateWindow();
}

void VexmoraOcrResultPanel::setFrameInScreenPoints(const QRectF& frame) {
  QRectF qt = platform::screenRectToQtGlobal(frame);
  contentView_->setGeometry(qt.toAlignedRect());
}

void VexmoraOcrResultPanel::showText(const QString& text, const QRectF& anchorRect, QScreen* screen,
                                     QWidget* ownerWindow, PanelLevel level) {
  const bool wasVisible = isVisible();
  level_ = level;
  anchorQtGlobal_ = platform::screenRectToQtGlobal(anchorRect);
  if (!screen && ownerWindow) screen = ownerWindow->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRectF visible = screen ? platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())) : QRectF();
  double maxW = 0, maxH = 0;
  panelMaximumSize(toPanelRect(visible), maxW, maxH);
  contentView_->setMaximumSize(static_cast<int>(maxW), static_cast<int>(maxH));
  ownerWindow_ = ownerWindow;
  updateText(text);
  updateTranslationText(QString());
  if (!wasVisible) {
    PanelRect f = panelFrameBesideAnchor(toPanelRect(anchorRect), toPanelRect(visible));
    setFrameInScreenPoints(QRectF(f.x, f.y, f.width, f.height));
    fitToContent();
  }
  orderPanelFront(level, ownerWindow);
}

void VexmoraOcrResultPanel::keepClearOfCaptureControls() {
  // Beside the selection the panel may lie over the capture's toolbar (a
  // toolbar wider than the selection reaches past its right edge, at scale 2
  // on a 1080p monitor), and it grows as its texts come in. The controls take
  // clicks that the panel in front of them would take: it goes where it
  // covers none of them, as the capture's other windows do.
  if (level_ != PanelLevel::AboveCapture || !contentView_) return;
  QScreen* screen = contentView_->screen() ? contentView_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  std::vector<PanelRect> controls;
  for (const QRectF& control : capture::CaptureWindows::instance().shownControls(contentView_))
    controls.push_back(toPanelRect(control));
  const QRectF frame(contentView_->geometry());
  const PanelRect placed = panelFrameClearOfControls(toPanelRect(frame), toPanelRect(anchorQtGlobal_), controls,
                                                     toPanelRect(QRectF(screen->availableGeometry())));
  const QRect wanted = QRectF(placed.x, placed.y, placed.width, placed.height).toAlignedRect();
  if (wanted != contentView_->geometry()) contentView_->setGeometry(wanted);
}

void VexmoraOcrResultPanel::showCenteredText(const QString& text, QScreen* screen, PanelLevel level) {
  const bool wasVisible = isVisible();
  level_ = level;
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRectF visible = screen ? platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())) : QRectF();
  double maxW = 0, maxH = 0;
  panelMaximumSize(toPanelRect(visible), maxW, maxH);
  contentView_->setMaximumSize(static_cast<int>(maxW), static_cast<int>(maxH));
  updateText(text);
  updateTranslationText(QString());
  if (!wasVisible) {
    fitToContent();
    PanelRect f = panelFrameCentred(contentView_->width(), contentView_->height(), toPanelRect(visible));
    setFrameInScreenPoints(QRectF(f.x, f.y, f.width, f.height));
  }
  orderPanelFront(level, nullptr);
}

void VexmoraOcrResultPanel::updateTextView(VexmoraOcrTextView* view, const QString& text) {
  QScrollBar* bar = view->verticalScrollBar();
  const int oldScroll = bar->value();
  QTextCursor cursor = view->textCursor();
  TextRange old{static_cast<size_t>(cursor.selectionStart()),
                static_cast<size_t>(cursor.selectionEnd() - cursor.selectionStart())};
  // A selection made in a text that has been replaced would mark words the
  // user never chose: it stays only while the text does.
  if (view->toPlainText() != text) old = {std::min(old.location, static_cast<size_t>(text.size())), 0};
  view->setPlainText(text);
  TextRange kept = clampTextRange(old, static_cast<size_t>(text.size()));
  QTextCursor restored(view->document());
  restored.setPosition(static_cast<int>(kept.location));
  restored.setPosition(static_cast<int>(kept.location + kept.length), QTextCursor::KeepAnchor);
  view->setTextCursor(restored);
  bar->setValue(std::clamp(oldScroll, 0, bar->maximum()));
}

void VexmoraOcrResultPanel::updateText(const QString& text) {
  updateTextView(textView_, text);
  fitToContent();
}

void VexmoraOcrResultPanel::updateTranslationText(const QString& text) {
  updateTextView(translationTextView_, text);
  fitToContent();
}

void VexmoraOcrResultPanel::fitToContent() {
  // The design's sizes hold its own platform's fonts; here a text, a message
  // or a picker may need more room, and the panel grows to give it.
  if (!contentView_ || !contentView_->layout()) return;
  contentView_->layout()->activate();
  PanelContentNeeds needs;
  needs.translationMode = translationMode_;
  // The panes are as wide as the panel inside its margins (a hidden split has
  // not laid its panes out yet).
  const int paneWidth = contentView_->width() - 16;
  needs.sourceText = textView_->heightForWholeText(paneWidth);
  if (translationMode_) needs.targetText = translationTextView_->heightForWholeText(paneWidth);
  const double needed = panelHeightForContent(needs);
  QRect frame = contentView_->geometry();
  QScreen* screen = contentView_->screen() ? contentView_->screen() : QGuiApplication::primaryScreen();
  const QRect visible = screen ? screen->availableGeometry() : QRect(frame.topLeft(), QSize(frame.width(), 1 << 20));
  const double maximum = std::min(contentView_->maximumHeight(), visible.height());
  const int height = static_cast<int>(std::ceil(grownPanelHeight(frame.height(), needed, maximum)));
  if (height != frame.height()) {
    frame.setHeight(height);
    // Downward from its top; up where the monitor ends below it.
    if (frame.bottom() > visible.bottom()) frame.moveBottom(visible.bottom());
    if (frame.top() < visible.top()) frame.moveTop(visible.top());
    contentView_->setGeometry(frame);
    contentView_->layout()->activate();
  }
  keepClearOfCaptureControls();
  contentView_->layout()->activate();
  paneNeeds_ = needs;
  placeDividerForNeeds();
  // A hidden panel lays its split out when it shows: the divider follows then.
  if (!contentView_->isVisible()) QTimer::singleShot(0, this, [this] { placeDividerForNeeds(); });
}

void VexmoraOcrResultPanel::placeDividerForNeeds() {
  if (!translationMode_ || splitView_->count() != 2 || targetPane_->isHidden()) return;
  const QList<int> sizes = splitView_->sizes();
  const double upperNeed = paneNeeds_.sourceText + kPickerBarHeight;
  const double lowerNeed = kPickerBarHeight + paneNeeds_.targetText;
  const int position =
      static_cast<int>(dividerPositionForNeeds(splitView_->height(), sizes.value(0), upperNeed, lowerNeed));
  if (position != sizes.value(0)) splitView_->setDividerPosition(position);
}

void VexmoraOcrResultPanel::setTranslationMode(bool on) {
  const bool turnedOn = on && !translationMode_;
  translationMode_ = on;
  splitView_->setDividerVisible(on);
  sourceLanguageButton_->setVisible(on);
  sourcePickerBar_->setFixedHeight(on ? static_cast<int>(kPickerBarHeight) : 0);
  targetPane_->setVisible(on);
  if (turnedOn && splitView_->count() == 2) {
    contentView_->layout()->activate();
    splitView_->setDividerPosition(splitView_->height() / 2);
  }
  fitToContent();
  contentView_->update();
}

void VexmoraOcrResultPanel::requestTranslationText(const QString& text) {
  if (text.isEmpty() || !translateRequestedHandler) return;
  setTranslationMode(true);
  translateRequestedHandler(text);
}

void VexmoraOcrResultPanel::setSourceLanguage(const QString& source, const QString& target) {
  if (translation::isTranslationLanguageCode(source.toStdString())) sourceLanguage_ = source;
  if (translation::isTranslationLanguageCode(target.toStdString())) targetLanguage_ = target;
  sourceLanguageButton_->selectCode(sourceLanguage_);
  targetLanguageButton_->selectCode(targetLanguage_);
}

void VexmoraOcrResultPanel::languageSelectionChanged(VexmoraLanguagePopUpButton* sender) {
  if (sender == sourceLanguageButton_) sourceLanguage_ = sender->selectedCode();
  else if (sender == targetLanguageButton_) targetLanguage_ = sender->selectedCode();
  if (languageChangedHandler) languageChangedHandler(sourceLanguage_, targetLanguage_);
}

void VexmoraOcrResultPanel::hide() {
  if (contentView_) contentView_->hide();
}

void VexmoraOcrResultPanel::closeFromUser() {
  hide();
  if (closeHandler) closeHandler();
}

bool VexmoraOcrResultPanel::isVisible() const { return contentView_ && contentView_->isVisible(); }

QRectF VexmoraOcrResultPanel::frame() const {
  return platform::qtGlobalToScreenRect(QRectF(contentView_->geometry()));
}

bool VexmoraOcrResultPanel::containsScreenPoint(const QPointF& screenPoint) const {
  return isVisible() && frame().contains(screenPoint);
}

void VexmoraOcrResultPanel::resignKeyFocus() { keyTextView_ = nullptr; }

bool VexmoraOcrResultPanel::handleOwnerKey(const QKeyEvent& event) {
  if (!isVisible() || !keyTextView_) return false;
  return keyTextView_->handleTextShortcut(event);
}

}  // namespace vex::ocr

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_ocr_result_panel.cpp"
