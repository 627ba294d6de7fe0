// The text-fit report on small windows made for each case: what it lists as
// cut (a label narrower than its text, a text drawn past its room, a control
// past the screen's edge, an alert's message or button made too narrow, a
// menu item narrower than its title) and what it leaves alone (a text that
// fits, a row scrolled out of its view, drawn texts while nothing collects
// them, a menu item whose title fits the item beside its icon and shortcut).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "support/qt_app_fixture.h"

namespace vex::app {
namespace text_fit_report_test {
namespace {

class TextFitReport : public testing::Test {
 protected:
  void SetUp() override { test::ensureApplication(); }
  void TearDown() override { setDrawnTextCollection(false); }
};

const QString kText = QStringLiteral("Duration 10 s");

int textWidth() { return int(std::ceil(QFontMetricsF(QGuiApplication::font()).horizontalAdvance(kText))); }

TEST_F(TextFitReport, ALabelIsCutWhenNarrowerThanItsTextOrPastTheScreensEdge) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    int labelWidth;
    QPoint windowAt;  // the window's place, relative to the screen's top left
    size_t unfit;
  };
  for (const Case& c : {Case{"fits", textWidth() + 8, {40, 40}, 0}, Case{"narrow", textWidth() - 10, {40, 40}, 1},
                        Case{"past the right edge", textWidth() + 8, {screen.width() - 30, 40}, 1}}) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* label = new QLabel(kText, &window);
    label->setGeometry(0, 0, c.labelWidth, 30);
    window.resize(textWidth() + 20, 40);
    window.move(screen.topLeft() + c.windowAt);
    window.show();
    const std::vector<UnfitText> unfit = unfitTextsIn(&window);
    ASSERT_EQ(unfit.size(), c.unfit);
    if (c.unfit) {
      EXPECT_EQ(unfit.front().text, kText);
    }
  }
}

TEST_F(TextFitReport, ARowScrolledOutOfItsViewIsNotTakenForCut) {
  // Twenty rows in a view three rows high at the screen's bottom: the rows
  // below the view would lie past the screen's edge, but they are not shown.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  auto* scroll = new QScrollArea(&window);
  auto* rows = new QWidget;
  auto* layout = new QVBoxLayout(rows);
  for (int i = 0; i < 20; ++i) layout->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
  scroll->setWidget(rows);
  scroll->setWidgetResizable(true);
  scroll->setGeometry(0, 0, 200, 90);
  window.resize(200, 90);
  window.move(screen.left() + 40, screen.bottom() - 100);
  window.show();
  EXPECT_TRUE(unfitTextsIn(&window).empty());
  // Moved half below the screen's edge, the rows in view are cut.
  window.move(screen.left() + 40, screen.bottom() - 40);
  EXPECT_FALSE(unfitTextsIn(&window).empty());
}

TEST_F(TextFitReport, AnAlertWhoseMessageOrButtonIsNarrowedIsListed) {
  struct Case {
    const char* name;
    const char* narrowed;  // the object name of the control made 12 px wide; none: the box as laid out
    QString cutText;
  };
  const QString button = QStringLiteral("Try Again Later");
  for (const Case& c : {Case{"as laid out", nullptr, {}}, Case{"message", "qt_msgbox_label", kText},
                        Case{"button", "button", button}}) {
    SCOPED_TRACE(c.name);
    QMessageBox box(QMessageBox::Warning, kText, kText);
    box.setInformativeText(QStringLiteral("Check the network, then try again."));
    box.addButton(button, QMessageBox::AcceptRole)->setObjectName(QStringLiteral("button"));
    box.show();
    if (c.narrowed) {
      auto* control = box.findChild<QWidget*>(QString::fromLatin1(c.narrowed));
      ASSERT_NE(control, nullptr);
      control->setFixedWidth(12);
      box.adjustSize();
    }
    const std::vector<UnfitText> unfit = unfitTextsIn(&box);
    if (!c.narrowed) {
      EXPECT_TRUE(unfit.empty()) << unfitTextLine(unfit.front()).toStdString();
      continue;
    }
    ASSERT_FALSE(unfit.empty());
    EXPECT_EQ(unfit.front().text, c.cutText);
  }
}

TEST_F(TextFitReport, AMenuItemIsCutOnlyWhenItsTitleIsWiderThanTheItem) {
  struct Case {
    const char* name;
    QString title;
    int menuWidth;  // 0: as wide as the menu makes itself
    size_t unfit;
  };
  for (const Case& c : {Case{"fits", kText, 0, 0}, Case{"with a shortcut", kText + QStringLiteral("\tCtrl+Shift+D"), 0, 0},
                        Case{"with a mnemonic", QStringLiteral("&") + kText, 0, 0},
                        Case{"narrowed", kText, textWidth() / 2, 1}}) {
    SCOPED_TRACE(c.name);
    QMenu menu;
    QAction* item = menu.addAction(QIcon(), c.title);
    item->setCheckable(true);
    item->setChecked(true);
    menu.addAction(QStringLiteral("x"));
    if (c.menuWidth) menu.setFixedWidth(c.menuWidth);
    menu.popup(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(40, 40));
    const std::vector<UnfitText> unfit = unfitTextsIn(&menu);
    ASSERT_EQ(unfit.size(), c.unfit);
    if (c.unfit) {
      EXPECT_EQ(unfit.front().text, c.title);
    }
  }
}

TEST_F(TextFitReport, DrawnTextsAreListedWhenPastTheirRoomWhileCollecting) {
  const QFont font = QGuiApplication::font();
  const double w = textWidth();
  struct Case {
    const char* name;
    bool collecting;
    QRectF room;
    bool fromBaseline;
    size_t unfit;
  };
  for (const Case& c : {Case{"fits", true, {0, 0, w + 4, 30}, false, 0}, Case{"narrow", true, {0, 0, w - 8, 30}, false, 1},
                        Case{"short", true, {0, 0, w + 4, 6}, false, 1},
                        Case{"not collecting", false, {0, 0, w - 8, 30}, false, 0},
                        Case{"baseline fits", true, {0, 0, w + 4, 30}, true, 0},
                        Case{"baseline narrow", true, {0, 0, w - 8, 30}, true, 1}}) {
    SCOPED_TRACE(c.name);
    setDrawnTextCollection(c.collecting);
    if (c.fromBaseline)
      reportDrawnTextAt(QStringLiteral("case"), font, QPointF(0, 20), kText, c.room);
    else
      reportDrawnText(QStringLiteral("case"), font, c.room, Qt::AlignCenter, kText);
    const std::vector<UnfitText> unfit = takeUnfitDrawnTexts();
    ASSERT_EQ(unfit.size(), c.unfit);
    if (c.unfit) {
      EXPECT_EQ(unfit.front().text, kText);
    }
  }
}

// In the English UI a person reads no Chinese: the report lists each
// control, menu item, combo box item, tool tip, placeholder, window title and
// drawn text that holds Han characters or Chinese punctuation, but not a
// language's own name; in the Chinese UI it lists none.
TEST_F(TextFitReport, ChineseTextsOfTheEnglishUiAreListed) {
  struct Case {
    const char* name;
    bool english;
    std::function<void(QWidget&)> build;
    const char* listed;  // the text listed, none when empty
  };
  const auto label = [](const char* text) {
    return [text](QWidget& w) { new QLabel(QString::fromUtf8(text), &w); };
  };
  const Case cases[] = {
      {"English label", true, label("System Default"), ""},
      {"Chinese label", true, label("系统默认"), "系统默认"},
      {"Chinese label, Chinese UI", false, label("系统默认"), ""},
      {"full-width brackets", true, label("Auto（Chinese）"), "Auto（Chinese）"},
      {"a language's own name", true, label("简体中文"), ""},
      {"window title", true, [](QWidget& w) { w.setWindowTitle(QStringLiteral("选择图片")); }, "选择图片"},
      {"tool tip", true, [](QWidget& w) { (new QPushButton(QStringLiteral("OK"), &w))->setToolTip(QStringLiteral("角尺")); },
       "角尺"},
      {"placeholder", true,
       [](QWidget& w) { (new QLineEdit(&w))->setPlaceholderText(QStringLiteral("留空以保留")); }, "留空以保留"},
      {"combo box item not shown", true,
       [](QWidget& w) {
         auto* box = new QComboBox(&w);
         box->addItems({QStringLiteral("Auto"), QStringLiteral("自动（中英互译）")});
       },
       "自动（中英互译）"},
  };
  const bool wasEnglish = uiLanguageIsEnglish();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUiLanguageIsEnglish(c.english);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vexmora"));
    c.build(window);
    window.resize(300, 60);
    window.show();
    const std::vector<UnfitText> listed = untranslatedTextsIn(&window);
    if (*c.listed) {
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed.front().text, QString::fromUtf8(c.listed));
    } else {
      EXPECT_TRUE(listed.empty()) << untranslatedTextLine(listed.front()).toStdString();
    }
  }
  // Drawn texts while collecting.
  setDrawnTextCollection(true);
  for (const bool english : {true, false}) {
    setUiLanguageIsEnglish(english);
    reportDrawnText(QStringLiteral("chip"), QGuiApplication::font(), QRectF(0, 0, 400, 40), Qt::AlignLeft,
                    QStringLiteral("自动检测"));
    reportDrawnText(QStringLiteral("chip"), QGuiApplication::font(), QRectF(0, 0, 400, 40), Qt::AlignLeft,
                    QStringLiteral("Auto Detect"));
    const std::vector<UnfitText> drawn = takeUntranslatedDrawnTexts();
    ASSERT_EQ(drawn.size(), english ? 1u : 0u);
    if (english) {
      EXPECT_EQ(untranslatedTextLine(drawn.front()), QStringLiteral("untranslated chip \"自动检测\""));
    }
  }
  setUiLanguageIsEnglish(wasEnglish);
}

}  // namespace
}  // namespace text_fit_report_test
}  // namespace vex::app
