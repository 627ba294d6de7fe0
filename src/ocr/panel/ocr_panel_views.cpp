/*
 * Builds and paints the widgets of the OCR result panel and passes what the user does in them on
 * to the panel that owns them. The text views, the content view and the panel meet through guarded
 * pointers, signals and optional handlers, so a widget checks that its panel is there before
 * calling it. A picker opens its list as a separate popup; a click on a row changes the picker's
 * selection, closes the list and then signals the panel, which reads the new code back. The split
 * view keeps the divider's hover and drag flags for its handle to paint from, and signals after
 * each layout so that the panel can move the divider.
 */
#include "ocr/panel/ocr_panel_views.h"

#include <algorithm>

#include <QStyle>
#include <QFontMetrics>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "ocr/panel/ocr_panel_geometry.h"
#include "ocr/panel/ocr_result_panel.h"

namespace vex::ocr {

namespace {
// The text's distance from the pane's edges.
constexpr int kTextInsetX = 4, kTextInsetY = 6;
}  // namespace

// ---- text views ----

VexmoraOcrTextView::VexmoraOcrTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The text is replaced from outside and cannot be edited here, so an undo history would have no
  // use.
  setUndoRedoEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::Base, panel_colors::kPaneBackground);
  // The strip outside the viewport, made by the margins below, is filled with the Window colour
  // and the viewport with Base. Both must match or a frame shows around the text.
  p.setColor(QPalette::Window, panel_colors::kPaneBackground);
  p.setColor(QPalette::Text, panel_colors::kText);
  // The selection in the panel's dark style whether or not the panel has the
  // keyboard (over a capture it seldom has).
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, panel_colors::kSelection);
    p.setColor(group, QPalette::HighlightedText, panel_colors::kText);
  }
  setPalette(p);
  setAutoFillBackground(true);
  // With no document margin the insets are the viewport margins alone, which is what
  // heightForWholeText counts. A margin here would make its result too small.
  document()->setDocumentMargin(0);
  setViewportMargins(kTextInsetX, kTextInsetY, kTextInsetX, kTextInsetY);
  // The scroll bar in the panel's dark colours, not the desktop's light ones.
  verticalScrollBar()->setStyleSheet(darkScrollBarStyle());
}

// Styles vertical bars only, which is enough because both users of it switch their horizontal bar
// off. The arrow buttons get no height, and the handle stays at least 24 px long however much
// there is to scroll.
QString darkScrollBarStyle() {
  return QStringLiteral(
      "QScrollBar:vertical { background: rgb(24, 24, 27); width: 8px; margin: 0; border: none; }"
      "QScrollBar::handle:vertical { background: rgb(88, 88, 96); border-radius: 3px; min-height: 24px;"
      " margin: 1px; }"
      "QScrollBar::handle:vertical:hover { background: rgb(120, 120, 130); }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

// Measures with separate QTextLayout objects and not with the view's own document layout, so the
// answer holds for a width the view does not have yet. With a width of 400 and a bar 8 wide, lines
// are broken at 400 - 8 - 8 = 384.
double VexmoraOcrTextView::heightForWholeText(int viewWidth) const {
  // Laid out as the view lays it out, at the width left beside a scroll bar
  // (a text that fits shows none and then has more room, never less).
  const double lineWidth =
      std::max(1, (viewWidth < 0 ? QPlainTextEdit::width() : viewWidth) - 2 * kTextInsetX -
                      verticalScrollBar()->sizeHint().width());
  // The document's own options are kept and only the wrap mode is taken from the view, so that
  // lines break here where they break on screen.
  QTextOption option = document()->defaultTextOption();
  option.setWrapMode(wordWrapMode());
  double height = 0;
  // Blank lines stay in the list as empty paragraphs, and an empty text still gives one. The extra
  // pixel in the result is added once for each entry here: one paragraph wrapped to three lines of
  // 16 gives 48 + 1 + 12 = 61.
  const QStringList paragraphs = toPlainText().split(QLatin1Char('\n'));
  for (const QString& paragraph : paragraphs) {
    QTextLayout layout(paragraph, font());
    layout.setTextOption(option);
    layout.beginLayout();
    // Even an empty paragraph yields one valid line, so blank lines add their height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(lineWidth);
      height += line.height();
    }
    layout.endLayout();
  }
  // A pixel a line for rounding of the view's own layout.
  return std::ceil(height) + paragraphs.size() + 2 * kTextInsetY;
}

// Returns true when the key was used up. It is called for the view's own key presses and also by
// the panel's handleOwnerKey, which forwards keys that another window received.
bool VexmoraOcrTextView::handleTextShortcut(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  // Other modifier bits, such as the keypad's, are masked out so that they cannot spoil the exact
  // comparison with Ctrl. Ctrl+Shift+C does not match.
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods != Qt::ControlModifier) return false;
  // By key position, so Caps Lock or another layout's letters do not matter.
  if (event.key() == Qt::Key_A) {
    selectAll();
    return true;
  }
  // Counts as handled even with nothing selected; copy() then leaves the clipboard as it was.
  if (event.key() == Qt::Key_C) {
    copy();
    return true;
  }
  return false;
}

void VexmoraOcrTextView::keyPressEvent(QKeyEvent* event) {
  if (handleTextShortcut(*event)) return;
  QPlainTextEdit::keyPressEvent(event);
}

// The panel remembers the view that last sent this signal and directs forwarded shortcuts to it.
void VexmoraOcrTextView::mousePressEvent(QMouseEvent* event) {
  emit activated();
  QPlainTextEdit::mousePressEvent(event);
}

// The menu belongs to the view and lasts as long as it does unless the caller arranges an earlier
// end, as contextMenuEvent does.
QMenu* VexmoraOcrTextView::buildContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copyAction = menu->addAction(app::localizedText("复制"), this, &QPlainTextEdit::copy);
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(textCursor().hasSelection());
  menu->addAction(app::localizedText("全选"), this, &QPlainTextEdit::selectAll)->setShortcut(QKeySequence::SelectAll);
  // The panel sets this pointer on the recognised text's view only, so the translation's view
  // offers no translate entry.
  if (panelController) {
    menu->addSeparator();
    menu->addAction(app::localizedText("翻译"), this, &VexmoraOcrTextView::translateSelection);
  }
  return menu;
}

void VexmoraOcrTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = buildContextMenu();
  // popup() returns at once, so the menu cannot be deleted here; it deletes itself when closed.
  // Without this each right click would leave another menu behind until the view goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void VexmoraOcrTextView::translateSelection() {
  // Checked again because the panel may have gone while the menu was open.
  if (!panelController) return;
  // With no selection the whole text is sent. The selection is read through a fragment because
  // that gives ordinary newlines, where selectedText() would give paragraph separators.
  QString text = textCursor().hasSelection() ? textCursor().selection().toPlainText() : toPlainText();
  if (text.isEmpty()) return;
  panelController->requestTranslationText(text);
}

// ---- language list ----

VexmoraLanguageMenuRow::VexmoraLanguageMenuRow(const QString& title, const QString& code, bool checked,
                                               QWidget* parent)
    : QAbstractButton(parent), checked(checked), languageCode(code) {
  setText(title);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(title);
  setAttribute(Qt::WA_Hover);
}

void VexmoraLanguageMenuRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A pressed row is filled as well, whatever the hover flag says.
  if (hovered || isDown()) p.fillRect(rect(), panel_colors::kHover);
  QFont f = font();
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(panel_colors::kText);
  p.drawText(QRect(8, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  // The check mark takes the row's last 20 pt when shown.
  app::reportDrawnText(QStringLiteral("ocr-language-list"), f, QRectF(8, 0, width() - 16 - (checked ? 20 : 0), height()),
                       Qt::AlignVCenter | Qt::AlignLeft, text());
  // Tests the row's own field, set once when the list is built. The button's isChecked() plays no
  // part, as the row is never made checkable.
  if (checked) p.drawText(QRect(0, 0, width() - 8, height()), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("✓"));
}

void VexmoraLanguageMenuRow::enterEvent(QEnterEvent*) {
  hovered = true;
  update();
}

void VexmoraLanguageMenuRow::leaveEvent(QEvent*) {
  hovered = false;
  update();
}

// ---- language picker ----

VexmoraLanguagePopUpButton::VexmoraLanguagePopUpButton(bool upward, QWidget* parent)
    : QAbstractButton(parent), opensUpward(upward) {
  setFixedSize(112, 24);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { popUpLanguageMenu(); });
}

VexmoraLanguagePopUpButton::~VexmoraLanguagePopUpButton() {
  // The list has no parent, so the picker has to delete one that is still open. The connection is
  // cut first; otherwise the deletion would emit languageMenuClosed from a picker already being
  // destroyed.
  if (activeLanguageMenu) {
    disconnect(activeLanguageMenu, nullptr, this, nullptr);
    delete activeLanguageMenu.data();
  }
}

void VexmoraLanguagePopUpButton::setItems(std::vector<std::pair<QString, QString>> items) {
  items_ = std::move(items);
  // Keeps the rule that selected_ is -1 when there are no items and a valid index otherwise.
  // paintEvent relies on it, since it only tests for a negative value before indexing.
  selected_ = items_.empty() ? -1 : 0;
  fitWidthToTitles();
  update();
}

namespace {

// The picker draws its title in this font; it is measured in the same one.
QFont pickerTitleFont(const QWidget& picker) {
  QFont f = picker.font();
  f.setPixelSize(12);
  return f;
}

// The title starts 8 px in and leaves the last 18 px to the chevron.
constexpr int kPickerTitleLeft = 8, kPickerChevronRoom = 18;

}  // namespace

void VexmoraLanguagePopUpButton::fitWidthToTitles() {
  // 112 wide, or as wide as the longest title needs beside the chevron: a
  // title is never cut.
  const QFontMetricsF metrics(pickerTitleFont(*this));
  double widest = 0;
  for (const auto& item : items_) widest = std::max(widest, metrics.horizontalAdvance(item.second));
  // A widest title of 90.3 gives 91 + 8 + 18 + 4 = 121; one of 60 gives 90, so the minimum of 112
  // holds. With no items the width is 112 too.
  setFixedSize(std::max(112, int(std::ceil(widest)) + kPickerTitleLeft + kPickerChevronRoom + 4), 24);
}

void VexmoraLanguagePopUpButton::changeEvent(QEvent* event) {
  // A picker takes its font from the bar it is put in after its titles.
  if (event->type() == QEvent::FontChange) fitWidthToTitles();
  QAbstractButton::changeEvent(event);
}

QString VexmoraLanguagePopUpButton::selectedCode() const {
  return selected_ >= 0 && selected_ < static_cast<int>(items_.size()) ? items_[selected_].first : QString();
}

// An unknown code leaves the selection as it was. No signal is sent, so the panel can set a
// language from code without its languageSelectionChanged running.
void VexmoraLanguagePopUpButton::selectCode(const QString& code) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].first == code) {
      selected_ = static_cast<int>(i);
      update();
      return;
    }
}

// Changes the shown title only; the item's code, by which it is selected and reported, stays. An
// index out of range changes nothing.
void VexmoraLanguagePopUpButton::setItemTitle(int index, const QString& title) {
  if (index >= 0 && index < static_cast<int>(items_.size())) items_[index].second = title;
  fitWidthToTitles();
  update();
}

namespace {

MenuRect menuRectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

// Works out the place first, since the number of rows that fit decides whether a scroll bar is
// needed, and then builds the widgets to that size. The returned list deletes itself on closing,
// so callers must not keep a plain pointer to it.
QWidget* VexmoraLanguagePopUpButton::popUpLanguageMenu() {
  const size_t n = items_.size();
  const int rowHeight = static_cast<int>(kLanguageRowHeight);
  // As wide as the longest title needs beside the check mark.
  QFont rowFont = font();
  rowFont.setPixelSize(13);
  int widest = 0;
  for (const auto& item : items_) widest = std::max(widest, QFontMetrics(rowFont).horizontalAdvance(item.second));
  // The row's 8 px on either side, 20 for the check mark and 2 to spare. A widest title of 100
  // asks for 138, which leaves a checked row 138 - 16 - 20 = 102 for its title.
  const int titleRoom = widest + 16 + 20 + 2;
  const int scrollBarExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // On the monitor of the picker, beside it, as many rows as the monitor holds.
  const QRect globalPicker(mapToGlobal(QPoint(0, 0)), size());
  // No monitor is found when the picker's centre lies outside all of them; the widget's own screen
  // is used then, and failing that a practically unlimited area.
  QScreen* monitor = QGuiApplication::screenAt(globalPicker.center());
  if (!monitor) monitor = screen();
  const MenuRect area = monitor ? menuRectOf(monitor->geometry()) : MenuRect{0, 0, 1 << 20, 1 << 20};
  const auto placeWith = [&](bool scrollBar) {
    const int width = std::max(static_cast<int>(kLanguageMenuWidth), titleRoom + (scrollBar ? scrollBarExtent : 0));
    return languageMenuPlacement(menuRectOf(globalPicker), width, n, rowHeight, area, opensUpward);
  };
  LanguageMenuPlace place = placeWith(n > kLanguageMenuVisibleRows);
  // The first try leaves room for a scroll bar only when the list is longer than its usual
  // maximum. If a short list still does not fit on the monitor it will scroll after all, so it is
  // placed again with the bar's width added.
  if (place.visibleRows < n && n <= kLanguageMenuVisibleRows) place = placeWith(true);
  const bool scrolls = place.visibleRows < n;

  auto* menu = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("vexmoraLanguageMenu"));
  auto* scroll = new QScrollArea(menu);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Fixed to on or off, never as needed, so that the bar is there exactly when some rows do not
  // fit.
  scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  scroll->verticalScrollBar()->setStyleSheet(darkScrollBarStyle());
  QPalette pal = scroll->palette();
  pal.setColor(QPalette::Window, panel_colors::kPaneBackground);
  scroll->setPalette(pal);
  scroll->setFixedSize(place.frame.width, place.frame.height);
  // Created without a parent; setWidget below hands it to the scroll area, and the rows are
  // deleted along with it.
  auto* document = new QWidget;
  document->setAutoFillBackground(true);
  document->setPalette(pal);
  auto* layout = new QVBoxLayout(document);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (size_t i = 0; i < n; ++i) {
    auto* row = new VexmoraLanguageMenuRow(items_[i].second, items_[i].first, static_cast<int>(i) == selected_, document);
    row->setFixedHeight(rowHeight);
    connect(row, &QAbstractButton::clicked, this, [this, row] { selectLanguageRow(row); });
    layout->addWidget(row);
  }
  scroll->setWidget(document);
  scroll->setWidgetResizable(true);
  menu->resize(scroll->size());
  // With nothing selected the list is placed as if the first row were, though no row is checked.
  const size_t first =
      languageMenuFirstVisibleRow(n, selected_ < 0 ? 0 : static_cast<size_t>(selected_), place.visibleRows);
  document->resize(scroll->viewport()->width(), static_cast<int>(n) * rowHeight);
  // The scroll area has not been laid out before it is shown, and a bar cuts a value down to its
  // range, so the range is set by hand first. Twenty rows of 24 in a viewport of 240 would give 0
  // to 240.
  scroll->verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(n) * rowHeight - scroll->viewport()->height()));
  scroll->verticalScrollBar()->setValue(static_cast<int>(first) * rowHeight);
  menu->move(place.frame.x, place.frame.y);
  activeLanguageMenu = menu;
  // Tied to the list's destruction, so it runs whether a row was chosen or the popup was
  // dismissed.
  connect(menu, &QObject::destroyed, this, [this] {
    activeLanguageMenu = nullptr;
    emit languageMenuClosed();
  });
  menu->show();
  // Set again because showing the list lays the scroll area out, which may change the range and
  // the value.
  scroll->verticalScrollBar()->setValue(static_cast<int>(first) * rowHeight);
  return menu;
}

// The code is read before the list closes. Closing only schedules the list's deletion, so the row
// is still alive here and languageSelected goes out before languageMenuClosed.
void VexmoraLanguagePopUpButton::selectLanguageRow(VexmoraLanguageMenuRow* row) {
  selectCode(row->languageCode);
  if (activeLanguageMenu) activeLanguageMenu->close();
  emit languageSelected();
}

void VexmoraLanguagePopUpButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont f = pickerTitleFont(*this);
  p.setFont(f);
  p.setPen(panel_colors::kPicker);
  const QString title = selected_ >= 0 ? items_[selected_].second : QString();
  // The picker is as wide as its longest title needs (fitWidthToTitles), so
  // the title is drawn whole.
  const QRect textRect(kPickerTitleLeft, 0, std::max(width() - kPickerTitleLeft - kPickerChevronRoom, 1), height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, title);
  app::reportDrawnText(QStringLiteral("ocr-language-picker"), f, textRect, Qt::AlignVCenter | Qt::AlignLeft, title);
  // The two pickers show mirrored chevrons: each points the way its list opens.
  const double c = height() / 2.0, k = opensUpward ? 1 : -1, w = width();
  QPainterPath chevron;
  chevron.moveTo(w - 12, c + 2 * k);
  chevron.lineTo(w - 9, c - 2 * k);
  chevron.lineTo(w - 6, c + 2 * k);
  p.setPen(QPen(panel_colors::kPicker, 1.8));
  p.drawPath(chevron);
}

// ---- split view ----

namespace {
// Paints the divider and tracks the pointer, but keeps the state in the split view, where
// setDividerVisible can reset it.
class OcrSplitHandle : public QSplitterHandle {
 public:
  OcrSplitHandle(Qt::Orientation o, VexmoraOcrSplitView* parent) : QSplitterHandle(o, parent), split_(parent) {
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!split_->dividerVisible()) return;
    QPainter p(this);
    // The drag flag keeps the active colour when the pointer slips off the handle during a drag.
    p.fillRect(rect(), split_->dividerHovered || split_->dividerDragging ? panel_colors::kDividerActive
                                                                          : panel_colors::kHover);
  }
  void enterEvent(QEnterEvent*) override {
    split_->dividerHovered = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    split_->dividerHovered = false;
    update();
  }
  void mousePressEvent(QMouseEvent* e) override {
    split_->dividerDragging = true;
    update();
    QSplitterHandle::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QSplitterHandle::mouseReleaseEvent(e);
    split_->dividerDragging = false;
    update();
  }

 private:
  VexmoraOcrSplitView* split_;
};
}  // namespace

VexmoraOcrSplitView::VexmoraOcrSplitView(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  // Keeps a drag from squeezing a pane to nothing; the panel gives each pane a minimum height to
  // stop at.
  setChildrenCollapsible(false);
  // Matches dividerVisible_, which starts false; the two change together in setDividerVisible.
  setHandleWidth(0);
}

QSplitterHandle* VexmoraOcrSplitView::createHandle() { return new OcrSplitHandle(orientation(), this); }

void VexmoraOcrSplitView::resizeEvent(QResizeEvent* event) {
  // The panes are laid out first, so a receiver of resized() reads their new sizes. The panel
  // answers by moving the divider, which does not resize the split itself and so does not come
  // back here.
  QSplitter::resizeEvent(event);
  emit resized();
}

void VexmoraOcrSplitView::setDividerVisible(bool visible) {
  dividerVisible_ = visible;
  // A handle that is hidden in mid-hover or mid-drag may miss the leave or release event, and
  // would come back highlighted.
  if (!visible) dividerHovered = dividerDragging = false;
  setHandleWidth(visible ? static_cast<int>(kDividerThickness) : 0);
  // Qt keeps a grab area of a few pixels even for a handle of width 0, so a hidden divider must be
  // disabled or it could still be dragged. Handle 1 is the one between the two panes and exists
  // only once both are added.
  if (count() > 1) handle(1)->setEnabled(visible);
  update();
}

QRect VexmoraOcrSplitView::vexmoraDividerRect() const {
  if (!dividerVisible_ || count() < 2 || widget(0)->isHidden() || widget(1)->isHidden()) return {};
  // QRect::bottom() is the last row inside the pane, hence the + 1: a pane from 0 with height 100
  // has bottom 99, and the gap starts at 100.
  int top = widget(0)->geometry().bottom() + 1, bottom = widget(1)->geometry().top();
  return QRect(0, top, width(), std::max(bottom - top, static_cast<int>(kDividerThickness)));
}

// The position is the height of the upper pane, and the lower one gets what the handle leaves. At
// height 300 with a handle of 6, a position of 120 that the clamp accepts gives 120 and 174.
void VexmoraOcrSplitView::setDividerPosition(int position) {
  int total = height() - handleWidth();
  int first = static_cast<int>(clampDividerPosition(position, height()));
  setSizes({first, std::max(0, total - first)});
}

// ---- chrome ----

VexmoraOcrPanelContentView::VexmoraOcrPanelContentView(VexmoraOcrResultPanel* panel, QWidget* parent)
    : QWidget(parent), panelController(panel) {
  // Without tracking, move events come only while a button is held, and the close button would not
  // light up under the pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
}

void VexmoraOcrPanelContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  // The mask depends on the size, so it is made anew at each resize.
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void VexmoraOcrPanelContentView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  // Source mode writes the transparent pixels over what was there; blending them would change
  // nothing. Normal blending must be back before the rounded body is painted.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.fillPath(outline, panel_colors::kPanelBackground);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  p.setFont(f);
  p.setPen(panel_colors::kText);
  // Read at each paint, so the panel's setTranslationMode has to call update() for the title to
  // follow.
  bool translation = panelController && panelController->translationMode();
  const QString title = app::localizedText(translation ? "文字识别与翻译" : "文字识别");
  // At a width of 400 the title ends at x 364, clear of the close button, which starts at 373.
  p.drawText(QRect(12, 0, width() - 48, 32), Qt::AlignVCenter | Qt::AlignLeft, title);
  app::reportDrawnText(QStringLiteral("ocr-panel"), f, QRectF(12, 0, width() - 48, 32), Qt::AlignVCenter | Qt::AlignLeft,
                       title);
  QRectF b = closeButtonRect();
  if (closeHovered) {
    QPainterPath r;
    r.addRoundedRect(b, 5, 5);
    p.fillPath(r, panel_colors::kClose);
  }
  p.setPen(QPen(closeHovered ? QColor(Qt::white) : panel_colors::kCloseCross, 1.5));
  // At a width of 400 the cross runs from 378.5 to 386.5 across and from 12.5 to 20.5 down.
  const double inset = 5.5;
  p.drawLine(QPointF(b.left() + inset, b.top() + inset), QPointF(b.right() - inset + 1, b.bottom() - inset + 1));
  p.drawLine(QPointF(b.right() - inset + 1, b.top() + inset), QPointF(b.left() + inset, b.bottom() - inset + 1));
}

void VexmoraOcrPanelContentView::enterEvent(QEnterEvent*) {
  if (panelController && panelController->mouseEnteredHandler) panelController->mouseEnteredHandler();
}

void VexmoraOcrPanelContentView::mouseMoveEvent(QMouseEvent* e) {
  bool inside = closeButtonRect().contains(e->position().toPoint());
  // Repaints only when the pointer crosses the button's edge, not on each move.
  if (inside != closeHovered) {
    closeHovered = inside;
    update();
  }
}

void VexmoraOcrPanelContentView::leaveEvent(QEvent*) {
  // No move event follows once the pointer is outside, so the highlight has to be cleared here.
  closeHovered = false;
  update();
}

void VexmoraOcrPanelContentView::mouseReleaseEvent(QMouseEvent* e) {
  // Handles releases delivered to this widget itself; the panel's event filter skips those and
  // takes the ones that land on child widgets.
  if (closeButtonRect().contains(e->position().toPoint()) && panelController) {
    panelController->closeFromUser();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

}  // namespace vex::ocr

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_ocr_panel_views.cpp"
