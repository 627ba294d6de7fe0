/*
 * Drives the real result panel on a running QApplication: showing and growing, translation mode,
 * language choice, keys and closing. Each test builds its own panel, shows text in it, then acts
 * through its views and buttons and reads back the frame, the texts or what a handler received.
 * Frames are in screen coordinates with y growing upwards, so the bottom() of a QRectF, which is y
 * + height, is the upper edge here. Layout is only settled once the events are processed, so tests
 * that measure panes call processEvents first.
 */
#include "ocr/panel/ocr_result_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>

#include "ocr/panel/ocr_panel_views.h"
#include "platform/screen/coordinate_spaces.h"
#include "support/qt_app_fixture.h"

namespace ocr_result_panel_test {

using namespace vex::ocr;

namespace {

// Every test here creates widgets, and Qt needs its application object before the first one.
class OcrResultPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { vex::test::ensureApplication(); }
  // Qt's available area has y growing downwards from the top; it is converted so that anchors
  // built from it are in the panel's own coordinates.
  QRectF visibleFrame() const {
    return vex::platform::qtGlobalToScreenRect(QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
  }
};

TEST_F(OcrResultPanelTest, ShowsBesideTheAnchorAndKeepsItsPlaceWhileVisible) {
  VexmoraOcrResultPanel panel;
  // A panel that was never shown holds no point of the screen.
  EXPECT_FALSE(panel.containsScreenPoint(QPointF(1, 1)));
  QRectF visible = visibleFrame();
  QRectF anchor(visible.x() + 100, visible.y() + 200, 300, 250);
  panel.showText("第一行\nsecond line", anchor, nullptr, nullptr, PanelLevel::Managed);
  ASSERT_TRUE(panel.isVisible());
  // The panel stands 8 to the right of the anchor, 280 wide and as high as the anchor, so x is 100
  // + 300 + 8 = 408 from the left of the visible frame.
  EXPECT_EQ(panel.frame(), QRectF(anchor.right() + 8, anchor.y(), 280, 250));
  EXPECT_TRUE(panel.containsScreenPoint(panel.frame().center()));
  EXPECT_EQ(panel.textView()->toPlainText(), "第一行\nsecond line");

  // The same text again while shown: same frame, the selection kept,
  // translation emptied. A new text: the selection of the old one goes (it
  // would mark words nobody chose), clamped to the new length.
  panel.updateTranslationText("old translation");
  QTextCursor c = panel.textView()->textCursor();
  // Positions count characters, not bytes: the first line and its break take 0 to 3, so 4 to 11
  // selects "second ".
  c.setPosition(4);
  c.setPosition(11, QTextCursor::KeepAnchor);
  panel.textView()->setTextCursor(c);
  // The anchor is now elsewhere, yet the frame has to stay: the anchor places the panel only when
  // it is not already showing.
  panel.showText("第一行\nsecond line", QRectF(visible.x() + 500, visible.y() + 10, 50, 50), nullptr, nullptr,
                 PanelLevel::Managed);
  EXPECT_EQ(panel.frame(), QRectF(anchor.right() + 8, anchor.y(), 280, 250));
  EXPECT_EQ(panel.textView()->textCursor().selectionStart(), 4);
  EXPECT_EQ(panel.textView()->textCursor().selectionEnd(), 11);
  EXPECT_EQ(panel.translationTextView()->toPlainText(), "");
  panel.showText("abcdef", QRectF(visible.x() + 500, visible.y() + 10, 50, 50), nullptr, nullptr, PanelLevel::Managed);
  EXPECT_EQ(panel.frame(), QRectF(anchor.right() + 8, anchor.y(), 280, 250));
  EXPECT_FALSE(panel.textView()->textCursor().hasSelection());
  // Position 4 still fits in the six characters of the new text, so the cursor stays there while
  // the selection is dropped.
  EXPECT_EQ(panel.textView()->textCursor().position(), 4);

  panel.hide();
  // The frame can still be read after hiding, but its points no longer count as the panel's.
  EXPECT_FALSE(panel.containsScreenPoint(panel.frame().center()));
}

TEST_F(OcrResultPanelTest, TranslationModeShowsTheSecondPaneAndPickers) {
  VexmoraOcrResultPanel panel;
  panel.showCenteredText("text", nullptr, PanelLevel::Managed);
  // Outside translation mode there is a single pane, so the divider has no width and no rectangle
  // to draw or grab.
  EXPECT_EQ(panel.splitView()->handleWidth(), 0);
  EXPECT_TRUE(panel.splitView()->vexmoraDividerRect().isEmpty());
  EXPECT_FALSE(panel.sourceLanguageButton()->isVisible());
  EXPECT_FALSE(panel.targetLanguageButton()->isVisible());

  panel.setTranslationMode(true);
  QApplication::processEvents();
  EXPECT_EQ(panel.splitView()->handleWidth(), 7);
  EXPECT_TRUE(panel.sourceLanguageButton()->isVisible());
  EXPECT_TRUE(panel.targetLanguageButton()->isVisible());
  QList<int> sizes = panel.splitView()->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // The first switch to translation mode splits the height evenly, give or take rounding.
  EXPECT_NEAR(sizes[0], panel.splitView()->height() / 2, 2);
  // Switching it on again does not move the divider.
  panel.splitView()->setDividerPosition(120);
  const QList<int> moved = panel.splitView()->sizes();
  // If 120 happened to be the middle already, the check after the second switch would prove
  // nothing.
  ASSERT_NE(moved[0], sizes[0]);
  panel.setTranslationMode(true);
  EXPECT_EQ(panel.splitView()->sizes(), moved);
  // Never closer than 76 to either end.
  panel.splitView()->setDividerPosition(5);
  // A request for 5 is raised to 76, the least height of a pane.
  EXPECT_EQ(panel.splitView()->sizes()[0], 76);
}

// Beside a low selection (the panel's least height) in translation mode, a
// recognised text of four lines and a message of two show whole, and both
// pickers show uncut; the panel grew down from its top.
TEST_F(OcrResultPanelTest, GrowsToShowItsTextsAndPickersWhole) {
  VexmoraOcrResultPanel panel;
  const QRectF visible = visibleFrame();
  // The anchor's upper edge is 160 - 50 = 110 below the top of the visible frame, which leaves the
  // panel room to grow downwards.
  const QRectF anchor(visible.x() + 40, visible.bottom() - 160, 300, 50);
  // The mode is set before the panel is first shown, so the two panes and the pickers count
  // towards its height from the start.
  panel.setTranslationMode(true);
  panel.showText("今天的天气 很好\n明天 有雨\n第三行\nThe fourth line", anchor, nullptr, nullptr, PanelLevel::Managed);
  panel.updateTranslationText("No translation credentials are set. Enter the API credentials in Settings.");
  QApplication::processEvents();
  // The anchor is only 50 high, so without growth the panel would be at its least height of 180.
  EXPECT_GT(panel.frame().height(), 180);
  EXPECT_DOUBLE_EQ(panel.frame().bottom(), anchor.bottom()) << "the top stays with the selection's";
  for (VexmoraOcrTextView* view : {panel.textView(), panel.translationTextView()}) {
    EXPECT_LE(view->heightForWholeText(), view->height()) << view->toPlainText().toStdString();
    // A scroll range of 0 means that no line is hidden, which also catches a view that measures
    // its own text wrongly.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << view->toPlainText().toStdString();
  }
  // A picker cut off by the panel's edge would have a visible region smaller than its own
  // rectangle.
  for (VexmoraLanguagePopUpButton* picker : {panel.sourceLanguageButton(), panel.targetLanguageButton()})
    EXPECT_EQ(picker->visibleRegion().boundingRect(), picker->rect());

  // A message of two lines as the recognised text, the translation pane empty.
  VexmoraOcrResultPanel message;
  // This uses a second panel because the first has already grown, and a panel shown again keeps
  // its frame.
  message.setTranslationMode(true);
  message.showText("尚未填写翻译凭据，请在设置中填写 API 凭据。", anchor, nullptr, nullptr, PanelLevel::Managed);
  QApplication::processEvents();
  EXPECT_LE(message.textView()->heightForWholeText(), message.textView()->height());
}

TEST_F(OcrResultPanelTest, LanguagesAndTranslateRequests) {
  VexmoraOcrResultPanel panel;
  EXPECT_EQ(panel.sourceLanguage(), "auto");
  EXPECT_EQ(panel.targetLanguageButton()->items()[0].second, "自动（中英互译）");
  EXPECT_EQ(panel.sourceLanguageButton()->items()[0].second, "自动检测");
  EXPECT_EQ(panel.sourceLanguageButton()->items().size(), 20u);
  // "xx" is not in the list, so the source stays "auto", while the valid target in the same call
  // is still taken.
  panel.setSourceLanguage("xx", "en");
  EXPECT_EQ(panel.sourceLanguage(), "auto");
  EXPECT_EQ(panel.targetLanguage(), "en");
  EXPECT_EQ(panel.targetLanguageButton()->selectedCode(), "en");

  QStringList changes;
  panel.languageChangedHandler = [&](const QString& s, const QString& t) { changes << s + ">" + t; };
  // Choosing a code on the button does not by itself stand for a user's choice; the call after it
  // stores the language and reports both as source then target.
  panel.sourceLanguageButton()->selectCode("ja");
  panel.languageSelectionChanged(panel.sourceLanguageButton());
  EXPECT_EQ(changes, QStringList{"ja>en"});

  // No handler, or no text: the mode stays.
  panel.requestTranslationText("hello");
  // A request that nobody can answer must not open an empty translation pane.
  EXPECT_FALSE(panel.translationMode());
  QStringList requested;
  panel.translateRequestedHandler = [&](const QString& t) { requested << t; };
  panel.requestTranslationText("");
  EXPECT_FALSE(panel.translationMode());
  // The recognised-text menu translates the selection, or the whole text.
  panel.showCenteredText("one two", nullptr, PanelLevel::Managed);
  // Nothing is selected yet, so the whole "one two" is sent. The second call sends characters 4 to
  // 7, "two".
  panel.textView()->translateSelection();
  QTextCursor c = panel.textView()->textCursor();
  c.setPosition(4);
  c.setPosition(7, QTextCursor::KeepAnchor);
  panel.textView()->setTextCursor(c);
  panel.textView()->translateSelection();
  EXPECT_EQ(requested, (QStringList{"one two", "two"}));
  // Only a request that reached the handler turns the mode on.
  EXPECT_TRUE(panel.translationMode());
}

TEST_F(OcrResultPanelTest, TextViewShortcutsAndMenus) {
  VexmoraOcrResultPanel panel;
  panel.showCenteredText("copy me", nullptr, PanelLevel::Managed);
  auto* view = panel.textView();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool taken;
  } cases[] = {{Qt::Key_A, Qt::ControlModifier, true},
               {Qt::Key_C, Qt::ControlModifier, true},
               {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false},
               {Qt::Key_C, Qt::NoModifier, false},
               {Qt::Key_V, Qt::ControlModifier, false}};
  // The modifiers have to match exactly: Ctrl+C is taken, while Ctrl+Shift+C and a plain C are
  // left for others. Paste is not taken either.
  for (const Case& k : cases) {
    QKeyEvent e(QEvent::KeyPress, k.key, k.mods);
    EXPECT_EQ(view->handleTextShortcut(e), k.taken) << k.key;
  }
  // Keys from an owner holding the keyboard reach the view the user clicked last.
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  // No view has been clicked yet, so the key is refused and the owner may use it itself.
  EXPECT_FALSE(panel.handleOwnerKey(selectAll));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  // Select all has to come before the copy, since the clipboard check expects the whole text.
  EXPECT_TRUE(panel.handleOwnerKey(selectAll));
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(panel.handleOwnerKey(copy));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy me");
  panel.resignKeyFocus();
  // Giving up the key focus also forgets the clicked view, so the same key that worked before is
  // refused.
  EXPECT_FALSE(panel.handleOwnerKey(copy));

  // The caller owns the menu that is built, hence the unique_ptr.
  std::unique_ptr<QMenu> source(view->buildContextMenu());
  QStringList titles;
  for (QAction* a : source->actions()) titles << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(titles, (QStringList{"复制", "全选", "-", "翻译"}));
  std::unique_ptr<QMenu> target(panel.translationTextView()->buildContextMenu());
  // The translation pane offers no translate entry, so only copy and select all remain.
  EXPECT_EQ(target->actions().size(), 2);
  EXPECT_FALSE(target->actions()[0]->isEnabled());  // nothing selected
}

TEST_F(OcrResultPanelTest, LanguageListOpensAroundTheCheckedRow) {
  VexmoraOcrResultPanel panel;
  panel.showCenteredText("x", nullptr, PanelLevel::Managed);
  panel.setTranslationMode(true);
  struct Case {
    const char* code;
    int firstRow;
  } cases[] = {{"zh-Hans", 0}, {"nl", 12}, {"es", 4}};
  for (const Case& k : cases) {
    panel.setSourceLanguage("auto", k.code);
    QWidget* menu = panel.targetLanguageButton()->popUpLanguageMenu();
    auto* scroll = menu->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Eight rows of 24 are shown at a time: 8 * 24 = 192.
    EXPECT_EQ(scroll->height(), 192);
    // The scroll bar counts pixels, so a first row of 4 means a value of 4 * 24 = 96.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), k.firstRow * 24) << k.code;
    auto rows = menu->findChildren<VexmoraLanguageMenuRow*>();
    ASSERT_EQ(rows.size(), 20);
    int checked = 0;
    for (auto* r : rows) checked += r->checked ? 1 : 0;
    EXPECT_EQ(checked, 1);
    // The list is closed before the next round opens it again around another language.
    menu->close();
  }
  // Choosing a row stores the language and tells the owner.
  QStringList changes;
  panel.languageChangedHandler = [&](const QString& s, const QString& t) { changes << s + ">" + t; };
  QWidget* menu = panel.targetLanguageButton()->popUpLanguageMenu();
  VexmoraLanguageMenuRow* german = nullptr;
  for (auto* r : menu->findChildren<VexmoraLanguageMenuRow*>())
    if (r->languageCode == "de") german = r;
  ASSERT_TRUE(german);
  german->click();
  // The source is still "auto" from the loop above, and a click on a row reports the pair without
  // any further call.
  EXPECT_EQ(changes, QStringList{"auto>de"});
  EXPECT_EQ(panel.targetLanguage(), "de");
}

TEST_F(OcrResultPanelTest, ReleasingOverTheCloseButtonClosesThePanel) {
  VexmoraOcrResultPanel panel;
  int closed = 0;
  panel.closeHandler = [&] { ++closed; };
  panel.showCenteredText("x", nullptr, PanelLevel::Managed);
  QRect close = panel.closeButtonRect();
  // The button is 18 square and ends 27 - 18 = 9 from the window's right edge. The rectangle is in
  // window coordinates, with y growing downwards from the top.
  EXPECT_EQ(close, QRect(panel.window()->width() - 27, 7, 18, 18));
  QTest::mouseClick(panel.window(), Qt::LeftButton, {}, close.center());
  // One click closes once: the handler runs a single time and the panel hides.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(panel.isVisible());
  panel.showCenteredText("x", nullptr, PanelLevel::Managed);
  // This point is level with the button but far to its left, so a click elsewhere in the title
  // strip must not close the panel, which also shows that it can be reopened after closing.
  QTest::mouseClick(panel.window(), Qt::LeftButton, {}, QPoint(40, 16));
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(panel.isVisible());
}

}  // namespace

}  // namespace ocr_result_panel_test
