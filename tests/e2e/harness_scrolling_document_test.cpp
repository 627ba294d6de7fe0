// The test's scrolling document window reports the row at its top edge only
// once the screen shows that view, also when it is slow to repaint: a test
// that waits for a row and then acts on the screen (grabs it, finishes a
// capture) finds that row there.
#include "e2e/scrolling_document_window.h"
#include "e2e/x11_test_client.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>

namespace harness_scrolling_document_test {

namespace {

using vex::test::ScrollingDocumentWindow;
using vex::test::waitFor;
using vex::test::X11TestClient;

// The first pixel where the screen differs from the document's view at `row`.
std::string viewDifference(X11TestClient& screen, const ScrollingDocumentWindow& document, int row) {
  const QImage shown = screen.grabScreen(document.geometry());
  if (shown.isNull()) return "the screen could not be read";
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if ((shown.pixel(x, y) & 0xffffff) != (document.documentPixel(x, row + y) & 0xffffff))
        return "row " + std::to_string(y) + " column " + std::to_string(x) + " is not document row " +
               std::to_string(row + y);
    }
  }
  return {};
}

TEST(ScrollingDocumentWindow, TheRowItReportsIsOnTheScreen) {
  static int argc = 1;
  static char name[] = "harness-scrolling-document-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  X11TestClient user;
  ASSERT_TRUE(user.connected());
  constexpr int kRowsPerNotch = 40;
  const QRect place(100, 100, 300, 200);
  // Quick to repaint, and a program that shows its new view 0.4 s after the notch.
  for (const int paintMilliseconds : {0, 400}) {
    SCOPED_TRACE("new view after " + std::to_string(paintMilliseconds) + " ms");
    ScrollingDocumentWindow document(place, 2000, kRowsPerNotch);
    document.paintAfter(paintMilliseconds);
    ASSERT_TRUE(waitFor([&] { return document.shown(); }, 15000));
    EXPECT_EQ(viewDifference(user, document, document.offset()), "");
    for (int notch = 1; notch <= 2; ++notch) {
      user.movePointer(place.center().x(), place.center().y());
      user.pressButton(5);
      user.releaseButton(5);
      user.sync();
      ASSERT_TRUE(waitFor([&] { return document.offset() == notch * kRowsPerNotch; }, 15000))
          << "at row " << document.offset() << " after notch " << notch;
      EXPECT_EQ(viewDifference(user, document, document.offset()), "") << "after notch " << notch;
    }
  }
}

}  // namespace

}  // namespace harness_scrolling_document_test
