// The current-selection reader: which element's selection is taken and where
// the length limit falls (table), and the request rules with a hung
// application: two workers at most, the third answered at once with nothing,
// superseded and cancelled requests never answered, a time-out answered once.

#include "history/selection/current_selection_reader.h"

#include "history/fake_accessible_tree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include "support/slowness.h"

namespace current_selection_reader_test {

namespace {

using namespace vex::history;
using vex::test::FakeAccessibilityService;
using vex::test::FakeAccessible;

bool waitFor(const std::function<bool()>& done, int milliseconds = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// window > area > field: the focused field, or an ancestor, holds the selection.
struct Tree {
  FakeAccessibilityService service;
  std::shared_ptr<FakeAccessible> window, area, field;
  Tree() {
    window = service.application->add("AXWindow");
    area = window->add("AXTextArea");
    field = area->add("AXTextField");
    service.focused = field;
  }
};

TEST(CurrentSelection, TheFocusedElementOrAnAncestorGivesTheTextWithinTheLimit) {
  const std::string limitText(8001, 'a');
  const std::string overText(8002, 'b');
  const std::string emoji = std::string(8000, 'c') + "\xF0\x9F\x98\x80";  // 8001 code points, 8002 UTF-16 units
  const struct {
    const char* what;
    std::function<void(Tree&)> arrange;
    bool found;
    bool tooLong;
    std::string text;
  } cases[] = {
      {"focused field", [](Tree& t) { t.field->select("hello", 5); }, true, false, "hello"},
      {"parent's selection", [](Tree& t) { t.area->select("from the area", 13); }, true, false, "from the area"},
      {"field before parent", [](Tree& t) { t.field->select("field", 5); t.area->select("area", 4); }, true, false,
       "field"},
      {"8001 units", [&](Tree& t) { t.field->select(limitText, 8001); }, true, false, limitText},
      {"8002 by length", [&](Tree& t) { t.field->select(overText, 8002); }, true, true, ""},
      {"8002 UTF-16 units", [&](Tree& t) { t.field->select(emoji, 8001); }, true, true, ""},
      {"nothing selected", [](Tree&) {}, false, false, ""},
      {"no focused element", [](Tree& t) { t.service.focused = nullptr; t.window->select("x", 1); }, false, false, ""},
      {"other process", [](Tree& t) { t.field->select("x", 1); t.service.processIdentifier = 1; }, false, false, ""},
  };
  for (const auto& c : cases) {
    Tree tree;
    c.arrange(tree);
    const auto result = readCurrentSelection(tree.service, 4242);
    ASSERT_EQ(result.has_value(), c.found) << c.what;
    if (!result) continue;
    EXPECT_EQ(result->kind, kCurrentSelectionKindText) << c.what;
    EXPECT_EQ(result->textTooLong, c.tooLong) << c.what;
    EXPECT_EQ(result->text.toStdString(), c.text) << c.what;
  }
}

TEST(CurrentSelection, TheWalkStopsFifteenAncestorsAboveTheFocus) {
  for (const int depth : {15, 16}) {
    FakeAccessibilityService service;
    auto top = service.application->add("AXWindow");
    top->select("top", 3);
    auto element = top;
    for (int i = 0; i < depth; ++i) element = element->add("AXGroup");
    service.focused = element;
    EXPECT_EQ(readCurrentSelection(service, 4242).has_value(), depth == 15) << depth;
  }
}

class ReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "current-selection-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

TEST_F(ReaderTest, AHungApplicationGetsTwoWorkersAndTheThirdRequestIsAnsweredAtOnce) {
  auto service = std::make_shared<FakeAccessibilityService>();
  service->application->add("AXWindow")->select("late", 4);
  service->focused = std::static_pointer_cast<FakeAccessible>(service->application->children().front());
  CurrentSelectionLimits limits;
  limits.requestTimeoutMilliseconds = 60000;  // only the busy answer and supersession are looked at
  VexmoraCurrentSelectionReader reader(service, limits);
  service->hold();
  int calls[3] = {0, 0, 0};
  bool third = true;
  reader.requestSelectionForProcessIdentifier(4242, false, [&](const auto&) { ++calls[0]; });
  reader.requestSelectionForProcessIdentifier(4242, false, [&](const auto&) { ++calls[1]; });
  ASSERT_TRUE(waitFor([&] { return reader.activeWorkers() == 2; }));
  reader.requestSelectionForProcessIdentifier(4242, false, [&](const auto& result) {
    ++calls[2];
    third = result.has_value();
  });
  ASSERT_TRUE(waitFor([&] { return calls[2] == 1; })) << "the busy answer never came";
  EXPECT_FALSE(third);
  service->release();
  ASSERT_TRUE(waitFor([&] { return reader.activeWorkers() == 0; }));
  // The workers' late results belong to superseded requests: never delivered.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls[0], 0);
  EXPECT_EQ(calls[1], 0);
  EXPECT_EQ(calls[2], 1);
}

TEST_F(ReaderTest, ResultsTimeOutsAndCancelledRequests) {
  auto service = std::make_shared<FakeAccessibilityService>();
  auto window = service->application->add("AXWindow");
  window->select("chosen words", 12);
  service->focused = window;
  CurrentSelectionLimits limits;
  limits.requestTimeoutMilliseconds = 300;
  VexmoraCurrentSelectionReader reader(service, limits);

  int answers = 0;
  std::optional<VexmoraCurrentSelectionResult> last;
  const auto ask = [&] {
    reader.requestSelectionForProcessIdentifier(4242, false, [&](const auto& result) {
      ++answers;
      last = result;
    });
  };
  ask();
  ASSERT_TRUE(waitFor([&] { return answers == 1; }));
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->text.toStdString(), "chosen words");

  // Hung: the time-out answers nothing, once, and the late result is dropped.
  service->hold();
  ask();
  ASSERT_TRUE(waitFor([&] { return answers == 2; }));
  EXPECT_FALSE(last.has_value());
  service->release();
  ASSERT_TRUE(waitFor([&] { return reader.activeWorkers() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, 2);

  // Cancelled: never answered, neither by the result nor by the time-out. A
  // later request on the hung application times out after the cancelled
  // one's time-out would have fired.
  service->hold();
  ask();
  reader.cancelPendingRequest();
  ask();
  ASSERT_TRUE(waitFor([&] { return answers == 3; }));
  EXPECT_FALSE(last.has_value());
  service->release();
  ASSERT_TRUE(waitFor([&] { return reader.activeWorkers() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, 3);
}

}  // namespace

}  // namespace current_selection_reader_test
