/*
 * Finds texts that are cut, covered or left in Chinese. For widgets, a walk over the shown tree
 * measures each known kind of control against the room its style leaves, then looks for overlaps
 * and for parts off the screen; a second walk looks for Chinese characters while the UI is
 * English. Texts painted by hand are reported by the drawing code into one shared store, which
 * fills only while collection is on and is emptied by the two take functions. The line functions
 * turn an entry into one line of a report.
 */
#include "app/text/text_fit_report.h"

#include "app/text/localized_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vex::app {

namespace {

// Gives "window/widget", with the class name standing in for an empty object name. Unnamed widgets
// of one class in the same window therefore share a name, and a window itself appears as both
// halves.
QString nameOf(const QWidget* widget) {
  const QWidget* window = widget->window();
  const QString windowName = window->objectName().isEmpty() ? QString::fromUtf8(window->metaObject()->className())
                                                            : window->objectName();
  QString own = widget->objectName();
  if (own.isEmpty()) own = QString::fromUtf8(widget->metaObject()->className());
  return windowName + QLatin1Char('/') + own;
}

bool shownOnScreen(const QWidget* widget) { return widget->isVisible() && widget->width() > 0 && widget->height() > 0; }

// The width of a one-line text as the widget draws it: '&' marks a mnemonic.
int lineWidth(const QFontMetrics& metrics, const QString& marked) {
  // The character after a '&' is taken as it is, so "&File" is measured as "File" and "A&&B" as
  // "A&B". A '&' at the very end is kept.
  QString text;
  for (qsizetype i = 0; i < marked.size(); ++i) {
    if (marked[i] == QLatin1Char('&') && i + 1 < marked.size()) ++i;
    text.append(marked[i]);
  }
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// Measures in one of three ways (rich text, wrapped plain text, unwrapped lines), since each is
// laid out by different rules, and compares the result with the room inside the margins.
void checkLabel(const QLabel* label, std::vector<UnfitText>& out) {
  const QString text = label->text();
  // A null pixmap has cache key 0, so any other key means the label shows a picture and has no
  // text to measure.
  if (text.isEmpty() || label->pixmap().cacheKey() != 0) return;
  const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  QSize needed;
  if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    // A document has a margin of its own by default, which would count as needed space.
    document.setDocumentMargin(0);
    document.setHtml(text);
    // Without wrapping no width is set, so the document keeps its natural width and can come out
    // wider than the room.
    if (label->wordWrap()) document.setTextWidth(room.width());
    needed = document.size().toSize();
  } else if (label->wordWrap()) {
    // The height of 100000 is in effect unlimited: only the width limits the layout, and the
    // height that comes back is what the wrapped text needs.
    const QRect bounds = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                           Qt::TextWordWrap | label->alignment(), text);
    // The width is capped at the room here; only the line loop below can raise it past the room,
    // when a single line cannot be broken to fit.
    needed = QSize(std::min(bounds.width(), room.width()), bounds.height());
    // A word wider than the room is cut even where words wrap; lines break as
    // the label breaks them (between CJK characters too, not only at spaces).
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The line is laid out by setLineWidth, so its natural width can be read only afterwards.
      // Rounding up makes a line of 80.2 pixels need 81.
      line.setLineWidth(room.width());
      needed.setWidth(std::max(needed.width(), int(std::ceil(line.naturalTextWidth()))));
    }
    layout.endLayout();
  } else {
    const QFontMetrics metrics = label->fontMetrics();
    // One line more than there are line feeds: a text with two of them needs three line heights.
    needed = QSize(lineWidth(metrics, text), metrics.height() * int(text.count(QLatin1Char('\n')) + 1));
  }
  // A text shortened with an ellipsis while its whole form is at hand is cut too.
  const QString whole = label->toolTip();
  // "Long na…" with the tool tip "Long name.png" counts as shortened, because "Long na" begins the
  // tool tip. A text shortened at its start or middle is not recognised.
  const bool elided = text.endsWith(QChar(0x2026)) && whole != text && whole.startsWith(text.chopped(1));
  // A shortened label is reported even if its whole text would fit, with the whole text and its
  // width as what is needed.
  if (elided) needed.setWidth(lineWidth(label->fontMetrics(), whole));
  if (needed.width() > room.width() || needed.height() > room.height() || elided)
    out.push_back({nameOf(label), elided ? whole : text, needed, room.size()});
}

// The room comes from the style for the three kinds it can describe, so the indicator of a check
// box or radio button is already taken off; other buttons get a fixed inset.
void checkButton(const QAbstractButton* button, std::vector<UnfitText>& out) {
  const QString text = button->text();
  if (text.isEmpty()) return;
  const QFontMetrics metrics = button->fontMetrics();
  // The 4 pixels stand for the gap between icon and text.
  const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
  QRect room;
  if (auto* box = qobject_cast<const QCheckBox*>(button)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = text;
    room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  } else if (auto* radio = qobject_cast<const QRadioButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = text;
    room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
  } else if (auto* push = qobject_cast<const QPushButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = text;
    room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    // Half the style's margin goes off each side: a margin of 6 takes 3 from the left and 3 from
    // the right.
    const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, push) / 2;
    room.adjust(margin, 0, -margin, 0);
  } else {
    room = button->contentsRect().adjusted(3, 0, -3, 0);
  }
  const QSize needed(lineWidth(metrics, text) + iconWidth, metrics.height());
  if (needed.width() > room.width() || needed.height() > room.height() + 2)
    out.push_back({nameOf(button), text, needed, room.size()});
}

// Each tab is judged by itself and reported with its index, such as "Main/tabs#2", so one bar can
// give several entries.
void checkTabBar(const QTabBar* bar, std::vector<UnfitText>& out) {
  const QFontMetrics metrics = bar->fontMetrics();
  const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  for (int i = 0; i < bar->count(); ++i) {
    const QRect tab = bar->tabRect(i);
    // Only half of the style's horizontal tab space is demanded beside the title, so a tab
    // somewhat tighter than the style's own size still passes.
    const QSize needed(lineWidth(metrics, bar->tabText(i)) + padding / 2, metrics.height());
    // A tab outside the bar is out of sight; a tab narrower than its title cuts it.
    const QRect shown = tab.intersected(bar->rect());
    if (needed.width() > shown.width() || needed.height() > shown.height())
      out.push_back({nameOf(bar) + QStringLiteral("#") + QString::number(i), bar->tabText(i), needed, shown.size()});
  }
}

// Measures only the current text, against the edit field the style leaves beside the arrow; the
// other items of the list are not measured here.
void checkComboBox(const QComboBox* combo, std::vector<UnfitText>& out) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  // Set before the style is asked, because the field's rectangle can differ between an editable
  // and a fixed box.
  option.editable = combo->isEditable();
  const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  const QString text = combo->currentText();
  const int iconWidth = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
  const QSize needed(lineWidth(combo->fontMetrics(), text) + iconWidth, combo->fontMetrics().height());
  if (!text.isEmpty() && (needed.width() > room.width() || needed.height() > room.height() + 2))
    out.push_back({nameOf(combo), text, needed, room.size()});
}

void checkMenu(const QMenu* menu, std::vector<UnfitText>& out) {
  const QFontMetrics metrics = menu->fontMetrics();
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || !action->isVisible()) continue;
    // The whole item is the text's room (its icon and check columns are not
    // taken off), as far as the menu shows it: a menu held narrower than its
    // items cuts them at its edge.
    const QRect item = menu->actionGeometry(action).intersected(menu->contentsRect());
    QString text = action->text();
    const int tab = int(text.indexOf(QLatin1Char('\t')));
    // What follows the tab is the shortcut, drawn in a column of its own. It is left out of the
    // width, though the report still carries the action's full text.
    if (tab >= 0) text = text.left(tab);
    const QSize needed(lineWidth(metrics, text), metrics.height());
    if (needed.width() > item.width() || needed.height() > item.height())
      out.push_back({nameOf(menu), action->text(), needed, item.size()});
  }
}

// The grey hint of an empty field: cut at the field's edge like any text.
void checkPlaceholder(const QLineEdit* field, std::vector<UnfitText>& out) {
  const QString hint = field->placeholderText();
  // The hint is visible only while the field is empty, so a filled field has nothing to check.
  if (hint.isEmpty() || !field->text().isEmpty()) return;
  QStyleOptionFrame option;
  option.initFrom(field);
  option.rect = field->contentsRect();
  // A field without a frame gets line width 0, so the style does not take a frame off its room.
  option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
  const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                         .marginsRemoved(field->textMargins());
  // The field's own inner margin of 2 on each side (QLineEdit's horizontalMargin).
  const QSize needed(lineWidth(field->fontMetrics(), hint) + 4, field->fontMetrics().height());
  // Only the width is compared; a field too low for its hint is not reported here.
  if (needed.width() > room.width())
    out.push_back({nameOf(field) + QStringLiteral("(placeholder)"), hint, needed, room.size()});
}

// The placeholder check stands outside the chain, and the chain ends at the first class that
// matches. A widget of another class passes without an entry.
void checkOne(QWidget* widget, std::vector<UnfitText>& out) {
  if (auto* field = qobject_cast<QLineEdit*>(widget)) checkPlaceholder(field, out);
  if (auto* label = qobject_cast<QLabel*>(widget)) checkLabel(label, out);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget)) checkButton(button, out);
  else if (auto* bar = qobject_cast<QTabBar*>(widget)) checkTabBar(bar, out);
  else if (auto* combo = qobject_cast<QComboBox*>(widget)) checkComboBox(combo, out);
  else if (auto* menu = qobject_cast<QMenu*>(widget)) checkMenu(menu, out);
}

// A control that shows text, whose whole frame is its own.
bool showsText(const QWidget* widget) {
  // A combo box counts even while its text is empty, unlike a label or a button.
  if (auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return !button->text().isEmpty();
  return qobject_cast<const QComboBox*>(widget) != nullptr;
}

// Call this only for a widget that passed showsText: the last cast is used without a null check,
// so another class would crash here.
QString textOfShown(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return qobject_cast<const QComboBox*>(widget)->currentText();
}

// Two text controls of one parent laid over each other hide each other's text.
void checkOverlaps(QWidget* parent, const QWidget* root, std::vector<UnfitText>& out) {
  std::vector<QWidget*> shown;
  // Direct children only: their geometries share the parent's coordinates and can be compared
  // without mapping. Deeper levels are covered because unfitTextsIn calls this for each shown
  // widget as a parent.
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isWindow() && widget->isVisibleTo(root) && showsText(widget)) shown.push_back(widget);
  }
  // A control reaching out of its parent is cut at the parent's edge.
  for (const QWidget* widget : shown)
    if (!parent->rect().contains(widget->geometry()))
      out.push_back({nameOf(widget) + QStringLiteral(" outside ") + nameOf(parent), textOfShown(widget),
                     widget->geometry().size(), widget->geometry().intersected(parent->rect()).size()});
  for (size_t i = 0; i < shown.size(); ++i) {
    // Starting at i + 1 reports a pair once and never compares a control with itself.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QRect both = shown[i]->geometry().intersected(shown[j]->geometry());
      // Controls that share a single row or column of pixels are taken as touching, not as
      // overlapping.
      if (both.width() <= 1 || both.height() <= 1) continue;
      out.push_back({nameOf(shown[i]) + QStringLiteral(" over ") + nameOf(shown[j]),
                     textOfShown(shown[i]) + QStringLiteral(" | ") + textOfShown(shown[j]), shown[i]->size(),
                     both.size()});
    }
  }
}

// What the drawing code has reported so far. An entry is identified by its place and text
// together, so repeated paints do not add it again.
struct DrawnTexts {
  bool on = false;
  std::vector<UnfitText> unfit;
  std::vector<UnfitText> untranslated;
};

// One store for the whole process, without a lock: reporting, switching and taking belong on one
// thread.
DrawnTexts& drawnTexts() {
  static DrawnTexts texts;
  return texts;
}

// A window reaching past its screen's free area cuts the texts out there
// (a control scrolled out of its view is not shown at all).
void checkOnScreen(const QWidget* widget, std::vector<UnfitText>& out) {
  const QScreen* screen = widget->screen();
  if (!screen || !showsText(widget)) return;
  QRect inView(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  // Cuts the widget's rectangle, in global coordinates, at every ancestor up to its window. What
  // remains is the part that scroll views and other parents let through, so only the screen's edge
  // can shorten it further.
  for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
    inView &= QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    if (parent->isWindow()) break;
  }
  if (inView.isEmpty()) return;
  const QRect shown = inView.intersected(screen->availableGeometry());
  // With a free area 1920 wide, a control 100 wide that starts at x = 1880 is reported as having
  // 40.
  if (shown != inView)
    out.push_back({nameOf(widget) + QStringLiteral(" off screen"), textOfShown(widget), inView.size(), shown.size()});
}

}  // namespace

// The root is measured and searched for overlaps first, then each shown descendant, which is also
// tested against the screen. A null or hidden root gives an empty list.
std::vector<UnfitText> unfitTextsIn(QWidget* root) {
  std::vector<UnfitText> out;
  if (!root || !shownOnScreen(root)) return out;
  checkOne(root, out);
  checkOverlaps(root, root, out);
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    // Controls of a page not shown (another tab) are checked when it is.
    if (!widget->isVisibleTo(root) || widget->width() <= 0 || widget->height() <= 0) continue;
    checkOne(widget, out);
    checkOverlaps(widget, root, out);
    checkOnScreen(widget, out);
  }
  return out;
}

void setDrawnTextCollection(bool on) {
  drawnTexts().on = on;
  // Switching off discards both lists, so take the entries before that.
  if (!on) {
    drawnTexts().unfit.clear();
    drawnTexts().untranslated.clear();
  }
}

void reportDrawnText(const QString& where, const QString& text, const QRectF& needed, const QRectF& given) {
  DrawnTexts& texts = drawnTexts();
  if (!texts.on || text.isEmpty()) return;
  // Comes before the fit test, so that a Chinese text is noted even when it fits.
  if (readsInChineseInTheEnglishUi(text)) {
    const bool known = std::any_of(texts.untranslated.begin(), texts.untranslated.end(),
                                   [&](const UnfitText& t) { return t.where == where && t.text == text; });
    if (!known) texts.untranslated.push_back({where, text, {}, {}});
  }
  // Half a pixel of anti-aliasing is no cut.
  const bool fits = needed.width() <= given.width() + 0.5 && needed.height() <= given.height() + 0.5 &&
                    given.adjusted(-0.5, -0.5, 0.5, 0.5).contains(needed);
  // Size alone is not enough: a text 20 wide drawn from 1 to 21 in a room from 0 to 20 has the
  // right width but passes the edge by more than half a pixel.
  if (fits) return;
  // The first report of a place and text stays; later ones with other sizes are dropped until the
  // list is taken.
  for (const UnfitText& known : texts.unfit)
    if (known.where == where && known.text == text) return;
  // Sizes are rounded to whole pixels, so an entry can show equal numbers: 100.4 needed in 99.8 is
  // a cut, yet both read 100.
  texts.unfit.push_back({where, text, needed.size().toSize(), given.size().toSize()});
}

void reportDrawnText(const QString& where, const QFont& font, const QRectF& given, int flags, const QString& text) {
  // Returning here spares ordinary painting the cost of measuring while nothing is collected.
  if (!drawnTexts().on) return;
  reportDrawnText(where, text, QFontMetricsF(font).boundingRect(given, flags, text), given);
}

// For text drawn at a point, where `origin` is the left end of the baseline. The box starts one
// ascent above it: with a baseline at 20, an ascent of 12 and a height of 15 it spans 8 to 23.
void reportDrawnTextAt(const QString& where, const QFont& font, const QPointF& origin, const QString& text,
                       const QRectF& given) {
  if (!drawnTexts().on) return;
  const QFontMetricsF metrics(font);
  reportDrawnText(where, text,
                  QRectF(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(text), metrics.height()),
                  given);
}

std::vector<UnfitText> takeUntranslatedDrawnTexts() {
  std::vector<UnfitText> taken;
  // The swap leaves the store empty with collection still on, so a text drawn again afterwards is
  // listed anew.
  taken.swap(drawnTexts().untranslated);
  return taken;
}

bool readsInChineseInTheEnglishUi(const QString& text) {
  if (!uiLanguageIsEnglish()) return false;
  // Languages listed by their own names, as their speakers look for them.
  static const QStringList ownNames = {QStringLiteral("简体中文"), QStringLiteral("繁體中文"), QStringLiteral("日本語")};
  // Only a text that is exactly one of these names is let through; a longer text containing one is
  // still examined.
  if (ownNames.contains(text)) return false;
  // A single matching character is enough. Kana lies outside the ranges, so a text of kana alone
  // does not count.
  for (const QChar c : text) {
    const ushort u = c.unicode();
    // CJK ideographs, their extension A, and the full-width punctuation
    // that only Chinese texts carry.
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F) ||
        u == 0xFF08 || u == 0xFF09 || u == 0xFF0C || u == 0xFF1A || u == 0xFF1B || u == 0xFF1F || u == 0xFF01)
      return true;
  }
  return false;
}

std::vector<UnfitText> untranslatedTextsIn(QWidget* root) {
  std::vector<UnfitText> out;
  if (!root || !shownOnScreen(root) || !uiLanguageIsEnglish()) return out;
  // `what` tells which text of the widget is meant. The sizes stay unset, since nothing is
  // measured here.
  const auto note = [&](const QWidget* widget, const QString& what, const QString& text) {
    if (readsInChineseInTheEnglishUi(text)) out.push_back({nameOf(widget) + what, text, {}, {}});
  };
  std::vector<QWidget*> widgets{root};
  for (QWidget* widget : root->findChildren<QWidget*>())
    if (widget->isVisibleTo(root) && widget->width() > 0 && widget->height() > 0) widgets.push_back(widget);
  // Only the root's window title is looked at; the loop below covers the other texts.
  note(root, QStringLiteral("(title)"), root->windowTitle());
  for (const QWidget* widget : widgets) {
    note(widget, QStringLiteral("(tool tip)"), widget->toolTip());
    if (auto* label = qobject_cast<const QLabel*>(widget)) note(widget, QString(), label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) note(widget, QString(), button->text());
    if (auto* field = qobject_cast<const QLineEdit*>(widget)) note(widget, QStringLiteral("(placeholder)"), field->placeholderText());
    // All items are read, not just the current one, since a list can hide an untranslated entry
    // until it is opened.
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
      for (int i = 0; i < combo->count(); ++i) note(widget, QStringLiteral("#%1").arg(i), combo->itemText(i));
    if (auto* bar = qobject_cast<const QTabBar*>(widget))
      for (int i = 0; i < bar->count(); ++i) note(widget, QStringLiteral("#%1").arg(i), bar->tabText(i));
    if (auto* menu = qobject_cast<const QMenu*>(widget)) {
      note(widget, QStringLiteral("(title)"), menu->title());
      for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        note(widget, QString(), action->text());
        // Qt derives an action's tool tip from its text when none is set, so one untranslated
        // action can appear twice, the second time marked as a tool tip.
        note(widget, QStringLiteral("(tool tip)"), action->toolTip());
      }
    }
  }
  return out;
}

QString untranslatedTextLine(const UnfitText& text) {
  QString shown = text.text;
  shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  // Both strings go in with one call, so a "%2" inside the place's name is not taken for a
  // placeholder.
  return QStringLiteral("untranslated %1 \"%2\"").arg(text.where, shown);
}

std::vector<UnfitText> takeUnfitDrawnTexts() {
  std::vector<UnfitText> taken;
  taken.swap(drawnTexts().unfit);
  return taken;
}

// Line feeds are written as \n to keep an entry on one line, for example: unfit Main/save "Save"
// needs 40x17 has 32x17.
QString unfitTextLine(const UnfitText& unfit) {
  QString text = unfit.text;
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return QStringLiteral("unfit %1 \"%2\" needs %3x%4 has %5x%6")
      .arg(unfit.where, text)
      .arg(unfit.needed.width())
      .arg(unfit.needed.height())
      .arg(unfit.given.width())
      .arg(unfit.given.height());
}

}  // namespace vex::app
