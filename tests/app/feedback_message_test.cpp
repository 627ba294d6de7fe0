#include "app/feedback_message.h"

#include "support/qt_app_fixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include "support/slowness.h"

namespace feedback_message_test {

using namespace vex::app;

namespace {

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
  EXPECT_LE(std::abs(w->geometry().center().y() - visible.center().y()), 1);

  const Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(w->mask().contains(QPoint(239, 47)));
  EXPECT_TRUE(w->mask().contains(QPoint(120, 24)));
  EXPECT_TRUE(w->mask().contains(QPoint(10, 1)));
}

TEST_F(FeedbackMessageTest, NullTextShowsPinFailedAndLongTextKeepsTwoLines) {
  feedback.showClipboardFeedback(QString(), nullptr);
  auto* w = static_cast<FeedbackMessageWindow*>(feedback.clipboardFeedbackWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->lines(), QStringList{QStringLiteral("贴图失败")});

  const QString longText = QString(QStringLiteral("文本过长，")).repeated(30);
  const QStringList lines =
      FeedbackMessageWindow::layoutLines(longText, FeedbackMessageWindow::messageFont(), 216);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  const QFontMetrics metrics(FeedbackMessageWindow::messageFont());
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 216);
}

TEST_F(FeedbackMessageTest, NewerMessageReplacesAndKeepsItsOwnTime) {
  feedback.showClipboardFeedback(QStringLiteral("第一条"), nullptr);
  QPointer<QWidget> first = feedback.clipboardFeedbackWindow();
  spin(500);
  ASSERT_TRUE(first && first->isVisible());

  feedback.showClipboardFeedback(QStringLiteral("第二条"), nullptr);
  QPointer<QWidget> second = feedback.clipboardFeedbackWindow();
  spin(20);
  EXPECT_TRUE(!first || !first->isVisible()) << "the first message closes at once";
  ASSERT_TRUE(second);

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

}  // namespace

TEST_F(FeedbackMessageTest, AMessageHiddenByACaptureIsOverAndCannotBeShownAgain) {
  feedback.showClipboardFeedback(QStringLiteral("已复制到剪贴板"), nullptr);
  QPointer<QWidget> shown = feedback.clipboardFeedbackWindow();
  ASSERT_TRUE(shown && shown->isVisible());
  bool closed = false;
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
  EXPECT_TRUE(closed) << "the capture's restore would show it again";
  spin(50);
  EXPECT_TRUE(shown.isNull()) << "the hidden message still exists";
}

}  // namespace feedback_message_test
