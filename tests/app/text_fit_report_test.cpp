// The text-fit report on small windows made for each case: what it lists as
// cut (a label narrower than its text, a text drawn past its room, a control
// past the screen's edge) and what it leaves alone (a text that fits, a row
// scrolled out of its view, drawn texts while nothing collects them).

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

#include "app/text_fit_report.h"
#include "support/qt_app_fixture.h"

namespace vex::app {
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

}  // namespace
}  // namespace vex::app
