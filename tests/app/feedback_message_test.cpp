/*
 * Drives the message panel through real windows and real time. A quick message takes the panel at
 * once and closes after 1.5 s; a lasting notice stays longer, can be clicked away, and waits in a
 * queue while something else holds the panel. Both come out of the same clipboardFeedbackWindow(),
 * so the tests tell them apart by kind and text. Since timers and deletions need a running event
 * loop, time passes through spin(), and waits for something to happen have a deadline scaled to
 * the machine.
 */
#include "app/notices/feedback_message.h"

#include "support/qt_app_fixture.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include "support/slowness.h"

namespace feedback_message_test {

using namespace vex::app;

namespace {

// Lets events and timers run for at least the given time. Deferred deletions are sent explicitly,
// because processEvents() called outside a running event loop leaves them pending; without that
// line a closed window would live on and its QPointer would not become null.
void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
}

class FeedbackMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { vex::test::ensureApplication(); }
  // Built before SetUp() runs, so its constructor must not need the application object. Each test
  // gets its own, with no window or queue left from another test.
  FeedbackMessage feedback;
};

TEST_F(FeedbackMessageTest, PanelIsCentredNonActivatingAndRounded) {
  QScreen* screen = QGuiApplication::primaryScreen();
  feedback.showClipboardFeedback(QStringLiteral("已复制"), screen);
  QWidget* w = feedback.clipboardFeedbackWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->size(), QSize(240, 48));
  const QRect visible = screen->availableGeometry();
  EXPECT_EQ(w->geometry().center().x() - visible.center().x(), 0);
  // One pixel of difference is allowed because the centre of an integer rectangle is rounded when
  // its height is even.
  EXPECT_LE(std::abs(w->geometry().center().y() - visible.center().y()), 1);

  const Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  // The mask leaves out the corner pixels, here the first and the last one of the 240 x 48 panel,
  // while (10, 1) close to the corner is already inside, which keeps the rounding small.
  EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(w->mask().contains(QPoint(239, 47)));
  EXPECT_TRUE(w->mask().contains(QPoint(120, 24)));
  EXPECT_TRUE(w->mask().contains(QPoint(10, 1)));
}

TEST_F(FeedbackMessageTest, NullTextShowsPinFailedAndLongTextKeepsTwoLines) {
  // A null text is not shown as an empty panel but replaced by the pin failure text.
  feedback.showClipboardFeedback(QString(), nullptr);
  auto* w = static_cast<FeedbackMessageWindow*>(feedback.clipboardFeedbackWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->lines(), QStringList{QStringLiteral("贴图失败")});

  const QString longText = QString(QStringLiteral("文本过长，")).repeated(30);
  // 216 is the panel's width of 240 less 24 for the margins. The 150 characters need far more than
  // two lines, so the second one has to end in an ellipsis and still fit.
  const QStringList lines =
      FeedbackMessageWindow::layoutLines(longText, FeedbackMessageWindow::messageFont(), 216);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  const QFontMetrics metrics(FeedbackMessageWindow::messageFont());
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 216);
}

TEST_F(FeedbackMessageTest, NewerMessageReplacesAndKeepsItsOwnTime) {
  feedback.showClipboardFeedback(QStringLiteral("第一条"), nullptr);
  // A QPointer becomes null when the window is deleted, so the checks below accept a window that
  // is hidden or already gone.
  QPointer<QWidget> first = feedback.clipboardFeedbackWindow();
  spin(500);
  ASSERT_TRUE(first && first->isVisible());

  feedback.showClipboardFeedback(QStringLiteral("第二条"), nullptr);
  QPointer<QWidget> second = feedback.clipboardFeedbackWindow();
  spin(20);
  EXPECT_TRUE(!first || !first->isVisible()) << "the first message closes at once";
  ASSERT_TRUE(second);

  // By now the first message would be about 1620 ms old and the second about 1120 ms, so a timer
  // left over from the first would show itself by closing the second too early.
  spin(1100);  // past the first message's 1.5 s, well inside the second's
  ASSERT_TRUE(second) << "the first message's timer must not close the second";
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(feedback.clipboardFeedbackWindow(), second.data());

  // The second goes by itself; a loaded machine may fire its timer late.
  QElapsedTimer waited;
  waited.start();
  while (second && second->isVisible() && waited.elapsed() < vex::test::scaledDeadline(5000)) spin(20);
  EXPECT_TRUE(!second || !second->isVisible());
  EXPECT_EQ(feedback.clipboardFeedbackWindow(), nullptr);
}


// A notice of lost or recovered work shows its whole text: the quick
// message's panel while two lines hold it, else wider and as tall as its
// lines, none cut; a line break in the text starts a line.
TEST_F(FeedbackMessageTest, ALastingNoticeGrowsToShowItsWholeText) {
  // It holds no space, so it can fit the panel's width only if a line may also break inside a
  // word.
  const QString path = QStringLiteral("~/.config/com.vexmora.Vexmora/defaults.plist.unreadable-20261217T015620Z");
  struct Case {
    const char* name;
    QString text;
    bool grows;
  } cases[] = {
      {"short", QStringLiteral("贴图记录已损坏"), false},
      {"Chinese, two lines", QStringLiteral("贴图记录已损坏，已恢复可读的贴图\n贴图组已隐藏"), false},
      {"Chinese with a hot key",
       QStringLiteral("贴图记录已损坏，已恢复可读的贴图\n贴图所在的贴图组已隐藏，按 Super+Shift+H 显示"), true},
      {"English with a hot key",
       QStringLiteral("Pin records damaged; readable pins restored\nTheir pin group is hidden; press Super+H to show it"),
       true},
      {"a path", QStringLiteral("设置文件已损坏，已改用默认设置。损坏的文件已保留为：\n") + path, true},
  };
  const QFontMetrics metrics(FeedbackMessageWindow::messageFont());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the width of the screen, which limits how far the panel may grow.
    FeedbackMessageWindow window(c.text, NoticeKind::LostOrRecoveredWork, 1280);
    const QStringList lines = window.lines();
    QString joined;
    for (const QString& line : lines) {
      EXPECT_FALSE(line.endsWith(QChar(0x2026))) << "cut: " << line.toStdString();
      EXPECT_LE(metrics.horizontalAdvance(line), window.width() - 24) << line.toStdString();
      joined += line;
    }
    QString whole = c.text;
    // Line breaks and spaces are taken out on both sides, since a space at the point where a line
    // wraps may be dropped. What remains must match character for character, so nothing of the
    // text is lost.
    whole.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
    EXPECT_EQ(joined.remove(QLatin1Char(' ')), whole);
    if (c.grows) {
      EXPECT_GT(window.width(), FeedbackMessageWindow::kWidth);
      EXPECT_LE(window.width(), FeedbackMessageWindow::kLastingMaxWidth);
      // The height has to hold all lines plus 16 for the margins above and below.
      EXPECT_GE(window.height(), 16 + int(lines.size()) * metrics.lineSpacing());
    } else {
      EXPECT_EQ(window.size(), QSize(240, 48));
    }
    // A point near the bottom edge: a mask still made for a height of 48 would cut off the lower
    // lines of a grown panel.
    EXPECT_TRUE(window.mask().contains(QPoint(window.width() / 2, window.height() - 2)));
  }
  // A narrow screen keeps the notice on it.
  FeedbackMessageWindow narrow(cases[4].text, NoticeKind::LostOrRecoveredWork, 320);
  // The notice keeps 32 less than the screen's width, here 288, and makes up for it with more
  // lines instead of an ellipsis.
  EXPECT_EQ(narrow.width(), 320 - 32);
  for (const QString& line : narrow.lines()) EXPECT_FALSE(line.endsWith(QChar(0x2026)));
}

// Sends a left press to the middle of the window. sendEvent() delivers it before returning and
// does not take ownership, so the event can live on the stack. The press alone must dismiss the
// notice, as no release follows.
QWidget* clickAway(QWidget* window) {
  const QPointF inside(window->width() / 2.0, window->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, inside, window->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  return window;
}

// The quick message keeps its 1.5 s; the notice stays past it, goes when
// clicked, and goes by itself once its time (counted from when it shows) is up.
TEST_F(FeedbackMessageTest, ALastingNoticeStaysUntilReadOrClickedAway) {
  feedback.showLastingNotice(QStringLiteral("贴图记录已损坏，已恢复可读的贴图"), nullptr);
  QPointer<QWidget> notice = feedback.clipboardFeedbackWindow();
  ASSERT_TRUE(notice);
  spin(2500);
  ASSERT_TRUE(notice && notice->isVisible()) << "gone with the quick message's time";
  clickAway(notice);
  spin(50);
  EXPECT_TRUE(!notice || !notice->isVisible()) << "a click does not dismiss it";
  EXPECT_EQ(feedback.clipboardFeedbackWindow(), nullptr);

  feedback.showLastingNotice(QStringLiteral("贴图记录已损坏，已恢复可读的贴图"), nullptr);
  notice = feedback.clipboardFeedbackWindow();
  QElapsedTimer shown;
  shown.start();
  while (notice && notice->isVisible() && shown.elapsed() < vex::test::scaledDeadline(20000)) spin(20);
  EXPECT_TRUE(!notice || !notice->isVisible()) << "it never goes by itself";
  // The notice lasts about six seconds. The stopwatch starts slightly after it is shown, so the
  // bound leaves 100 ms of slack.
  EXPECT_GE(shown.elapsed(), 5900);
}

// A quick message that comes meanwhile shows at once, and the notice comes
// back after it; a second notice waits until the first has gone. Each tells
// once that it has been on the screen, when it first is.
TEST_F(FeedbackMessageTest, ALastingNoticeIsNeverLostToANewerMessage) {
  int firstShown = 0, secondShown = 0;
  feedback.showLastingNotice(QStringLiteral("第一条通知"), nullptr, [&] { ++firstShown; });
  QPointer<QWidget> first = feedback.clipboardFeedbackWindow();
  feedback.showLastingNotice(QStringLiteral("第二条通知"), nullptr, [&] { ++secondShown; });
  EXPECT_EQ(feedback.clipboardFeedbackWindow(), first.data()) << "the second notice replaced the first";
  // Counts the notices not on the panel at the moment: the first is being shown, so just the
  // second waits.
  EXPECT_EQ(feedback.waitingNotices(), 1u);

  // Interrupts the first notice, which goes back to waiting ahead of the second.
  feedback.showClipboardFeedback(QStringLiteral("已复制到剪贴板"), nullptr);
  auto* quick = static_cast<FeedbackMessageWindow*>(feedback.clipboardFeedbackWindow());
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->kind(), NoticeKind::Feedback);
  spin(20);
  EXPECT_TRUE(!first || !first->isVisible());

  // Asks for the window anew at each call, because the panel is a different window after each
  // change. It gives null while a quick message, a hidden window or nothing is there, so it can
  // serve as a loop condition.
  const auto shownNotice = [&]() -> FeedbackMessageWindow* {
    auto* w = static_cast<FeedbackMessageWindow*>(feedback.clipboardFeedbackWindow());
    return w && w->isVisible() && w->kind() == NoticeKind::LostOrRecoveredWork ? w : nullptr;
  };
  QElapsedTimer waited;
  waited.start();
  while (!shownNotice() && waited.elapsed() < vex::test::scaledDeadline(5000)) spin(20);
  ASSERT_NE(shownNotice(), nullptr) << "the notice did not come back after the quick message";
  // The stopwatch was started after the 20 ms spin, so a little less than the full 1.5 s is
  // accepted.
  EXPECT_GE(waited.elapsed(), 1400) << "the quick message did not keep its 1.5 s";
  EXPECT_EQ(shownNotice()->lines(), QStringList{QStringLiteral("第一条通知")});

  // The callback may come later than the moment the window counts as visible, so it gets a wait of
  // its own.
  waited.restart();
  while (firstShown == 0 && waited.elapsed() < vex::test::scaledDeadline(3000)) spin(20);
  EXPECT_EQ(firstShown, 1);
  EXPECT_EQ(secondShown, 0) << "told as shown while it waited";

  clickAway(shownNotice());
  waited.restart();
  // Waits for the panel, its text and the callback together; stopping at the first visible notice
  // could still catch the one just clicked away.
  while ((!shownNotice() || shownNotice()->lines() != QStringList{QStringLiteral("第二条通知")} || secondShown == 0) &&
         waited.elapsed() < vex::test::scaledDeadline(3000))
    spin(20);
  ASSERT_NE(shownNotice(), nullptr);
  EXPECT_EQ(shownNotice()->lines(), QStringList{QStringLiteral("第二条通知")});
  EXPECT_EQ(feedback.waitingNotices(), 0u);
  EXPECT_EQ(firstShown, 1) << "the notice drawn again after the quick message told twice";
  EXPECT_EQ(secondShown, 1);
}

TEST_F(FeedbackMessageTest, ANoticeThatComesDuringAQuickMessageFollowsIt) {
  // A copy's "copied" and the notice of the history that could not keep it.
  feedback.showClipboardFeedback(QStringLiteral("已复制到剪贴板"), nullptr);
  QPointer<QWidget> quick = feedback.clipboardFeedbackWindow();
  ASSERT_NE(quick, nullptr);
  int noticeShown = 0;
  feedback.showLastingNotice(QStringLiteral("历史记录文件夹无法写入"), nullptr, [&] { ++noticeShown; });
  // Unlike a quick message, a notice does not push out what is on the panel; it joins the queue
  // and follows when the 1.5 s are over.
  EXPECT_EQ(feedback.clipboardFeedbackWindow(), quick.data()) << "the notice took the quick message's place";
  EXPECT_EQ(feedback.waitingNotices(), 1u);
  const auto shownNotice = [&]() -> FeedbackMessageWindow* {
    auto* w = static_cast<FeedbackMessageWindow*>(feedback.clipboardFeedbackWindow());
    return w && w->isVisible() && w->kind() == NoticeKind::LostOrRecoveredWork ? w : nullptr;
  };
  QElapsedTimer waited;
  waited.start();
  while ((!shownNotice() || noticeShown == 0) && waited.elapsed() < vex::test::scaledDeadline(5000)) spin(20);
  ASSERT_NE(shownNotice(), nullptr) << "the notice did not follow the quick message";
  EXPECT_GE(waited.elapsed(), 1400) << "the quick message did not keep its 1.5 s";
  EXPECT_EQ(noticeShown, 1);
  EXPECT_EQ(shownNotice()->lines(), QStringList{QStringLiteral("历史记录文件夹无法写入")});
}

// A capture hides our windows and shows them again afterwards: a notice not
// yet read must still be there to be shown.
TEST_F(FeedbackMessageTest, ALastingNoticeHiddenByACaptureIsKept) {
  feedback.showLastingNotice(QStringLiteral("贴图记录已损坏，已恢复可读的贴图"), nullptr);
  QPointer<QWidget> notice = feedback.clipboardFeedbackWindow();
  ASSERT_TRUE(notice);
  notice->hide();
  spin(50);
  // Hiding must not close or delete a lasting notice, since whoever hid it keeps the window to
  // show it again.
  ASSERT_TRUE(notice) << "closed when hidden";
  notice->show();
  EXPECT_TRUE(notice->isVisible());
}

TEST_F(FeedbackMessageTest, AMessageHiddenByACaptureIsOverAndCannotBeShownAgain) {
  feedback.showClipboardFeedback(QStringLiteral("已复制到剪贴板"), nullptr);
  QPointer<QWidget> shown = feedback.clipboardFeedbackWindow();
  ASSERT_TRUE(shown && shown->isVisible());
  bool closed = false;
  // Notes a close event as it arrives. The filter returns false so that the window still handles
  // the event itself.
  struct CloseSpy : QObject {
    bool* closed;
    explicit CloseSpy(bool* c) : closed(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Close) *closed = true;
      return false;
    }
  } spy(&closed);
  shown->installEventFilter(&spy);
  shown->hide();  // what a capture start does to our visible windows
  // Checked before any events are processed, so the close has to happen inside hide() itself; a
  // close put off until later could come after the window has been shown again.
  EXPECT_TRUE(closed) << "the capture's restore would show it again";
  spin(50);
  // The deletion may be deferred, so it is checked after spin() has delivered such events.
  EXPECT_TRUE(shown.isNull()) << "the hidden message still exists";
}

}  // namespace
}  // namespace feedback_message_test
