/*
 * Exercises the recognizer and its candidate collection against an in-memory element tree, so no
 * real accessibility bus is involved. A recognizer test sends a request from its own thread, the
 * walk runs on another thread through the fake service, and Qt events are pumped until the
 * callback fires. The fake service counts walks and can hold them at a gate, which makes orderings
 * such as a request arriving during a walk repeatable. Time comes from a clock moved by hand, so
 * cache ages and time budgets do not depend on the machine. The last two fixture tests skip the
 * recognizer and call the collection function directly.
 */
#include "capture/recognition/element_recognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include "support/slowness.h"

namespace vex::capture {
namespace {

using platform::AccessibleElementRef;

// An in-memory accessibility tree whose calls can be counted, slowed down on
// a fake clock, and held at a gate while requests pile up.
class FakeElement : public platform::AccessibleElement,
                    public std::enable_shared_from_this<FakeElement> {
 public:
  FakeElement(std::string role, ElementRect frame, std::string name)
      : role_(std::move(role)), frame_(frame), name_(std::move(name)) {}

  // Trees are built top down: a child copies the read counter and clock its parent holds at this
  // moment, so setting them on the parent later does not reach children already added. The parent
  // must already be owned by a shared_ptr, otherwise weak_from_this gives an empty link.
  // secondsPerRead is not copied; a new child starts at 0.
  std::shared_ptr<FakeElement> add(std::string role, ElementRect frame, std::string name) {
    auto child = std::make_shared<FakeElement>(std::move(role), frame, std::move(name));
    child->parent_ = weak_from_this();
    child->attributeReads_ = attributeReads_;
    child->clock_ = clock_;
    children_.push_back(child);
    return child;
  }

  std::string identity() const override { return name_; }
  int32_t processIdentifier() override { return pid; }
  std::optional<platform::AccessibleAttributes> attributes() override {
    // Attribute reads are the cost the budget tests measure: each one raises the shared counter
    // and moves the fake clock. Actions, parent and children are free here.
    if (attributeReads_) ++*attributeReads_;
    if (clock_) *clock_ += secondsPerRead;
    platform::AccessibleAttributes attributes;
    attributes.role = role_;
    attributes.url = url;
    attributes.frame = platform::AccessibleFrame{frame_.x, frame_.y, frame_.width, frame_.height};
    return attributes;
  }
  std::vector<std::string> actionNames() override { return actions; }
  AccessibleElementRef parent() override { return parent_.lock(); }
  std::vector<AccessibleElementRef> children() override {
    return {children_.begin(), children_.end()};
  }

  bool containsPoint(double x, double y) const { return frame_.contains(x, y); }

  // The deepest descendant containing the point.
  std::shared_ptr<FakeElement> deepestAt(double x, double y) {
    // Where siblings overlap, the one added first wins. A descendant sticking out of its parent is
    // not found there, because the parent's frame is tested first.
    for (const auto& child : children_) {
      if (child->frame_.contains(x, y)) return child->deepestAt(x, y);
    }
    return std::static_pointer_cast<FakeElement>(shared_from_this());
  }

  int32_t pid = 42;
  std::string url;
  std::vector<std::string> actions;
  double secondsPerRead = 0;
  std::shared_ptr<std::atomic<int>> attributeReads_;
  std::shared_ptr<double> clock_;

 private:
  std::string role_;
  ElementRect frame_;
  std::string name_;
  // Weak because the parent already owns the child; a strong link back would form a cycle that is
  // never freed. The root has no parent, so its parent() is null.
  std::weak_ptr<FakeElement> parent_;
  std::vector<std::shared_ptr<FakeElement>> children_;
};

class FakeService : public platform::AccessibilityService {
 public:
  // The counter is attached before the first add(), since children copy it. The toolbar (y 100 to
  // 140) and the scroll area (y 140 to 500) split the window between them. The list has exactly
  // the scroll area's frame, so a point there lies in both and their ranks decide.
  FakeService() {
    application = std::make_shared<FakeElement>("AXApplication", ElementRect{}, "app");
    application->attributeReads_ = reads;
    window = application->add("AXWindow", {100, 100, 600, 400}, "window");
    toolbar = window->add("AXToolbar", {100, 100, 600, 40}, "toolbar");
    button = toolbar->add("AXButton", {110, 105, 80, 30}, "button");
    content = window->add("AXScrollArea", {100, 140, 600, 360}, "scroll");
    list = content->add("AXList", {100, 140, 600, 360}, "list");
    label = list->add("AXStaticText", {120, 160, 200, 20}, "label");
  }

  bool isTrusted() override { return trusted; }
  AccessibleElementRef applicationElement(int32_t pid) override {
    return pid == application->pid ? application : nullptr;
  }
  // One call is one walk. It is counted and announced before it waits, so waitForWalks() returns
  // while the walk is still held, and the wait releases the mutex so that openGate() can get in.
  // The tree is read after the lock is dropped, so a test must not change it during a walk.
  AccessibleElementRef elementAtPosition(const AccessibleElementRef&, double x, double y) override {
    {
      std::unique_lock<std::mutex> guard(mutex);
      walkedPoints.emplace_back(x, y);
      ++walksStarted;
      arrived.notify_all();
      opened.wait(guard, [&] { return gateOpen; });
    }
    return window->containsPoint(x, y) ? window->deepestAt(x, y) : nullptr;
  }
  std::vector<AccessibleElementRef> windows(const AccessibleElementRef&) override {
    return {window};
  }

  void closeGate() {
    std::lock_guard<std::mutex> guard(mutex);
    gateOpen = false;
  }
  void openGate() {
    std::lock_guard<std::mutex> guard(mutex);
    gateOpen = true;
    opened.notify_all();
  }
  // The count runs from the service's construction, not from this call. The wait has no deadline,
  // so a request that really starts a walk must come first.
  void waitForWalks(int count) {
    std::unique_lock<std::mutex> guard(mutex);
    arrived.wait(guard, [&] { return walksStarted >= count; });
  }
  int walks() {
    std::lock_guard<std::mutex> guard(mutex);
    return walksStarted;
  }

  bool trusted = true;
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<FakeElement> application, window, toolbar, button, content, list, label;
  std::mutex mutex;
  std::condition_variable arrived, opened;
  bool gateOpen = true;
  int walksStarted = 0;
  std::vector<std::pair<double, double>> walkedPoints;
};

// One screen whose screen points and display points coincide except for the
// flipped y axis: display y = 800 - screen y.
std::vector<RecognitionScreen> oneScreen() { return {{{0, 0, 1000, 800}, {0, 0, 1000, 800}}}; }

// The call count tells an unanswered request (0) from one answered with an empty rectangle, and
// shows a second answer if one came.
struct Answer {
  int calls = 0;
  bool precise = false;
  ElementRect rect;
  double x = 0;
};

class RecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service = std::make_shared<FakeService>();
    recognizer = std::make_unique<VexmoraUIElementRecognizer>(VexmoraUIElementRecognizer::Environment{
        service, oneScreen, [this] { return clock.load(); }});
  }

  // Requests the element at a display point, recording the answer.
  void request(double displayX, double displayY, Answer* answer) {
    // Undoes the flip of oneScreen(): display y 120 is sent as screen y 680. The callback keeps
    // the raw pointer, so the Answer must outlive any delivery.
    recognizer->requestRectAtScreenLocation(
        displayX, 800 - displayY, 42, {100, 100, 600, 400}, 7,
        [answer, displayX](bool precise, ElementRect rect) {
          ++answer->calls;
          answer->precise = precise;
          answer->rect = rect;
          answer->x = displayX;
        });
  }

  // Answers of finished walks arrive through the event loop, so a plain wait would never see them.
  // On timeout this simply returns, and the caller's next assertion reports the missing answer.
  void runMainUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < vex::test::scaledDeadline(5000)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  // For proving that something did not happen: once the walks are over, a wrongly queued answer
  // would be delivered here. The second pass picks up events posted during the first.
  void settle() {
    recognizer->waitUntilIdle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // Atomic, so that a walk on another thread can read it while a test moves it.
  std::atomic<double> clock{1000};
  std::shared_ptr<FakeService> service;
  // Declared last and so destroyed first, while the clock its environment reads through the
  // fixture still exists.
  std::unique_ptr<VexmoraUIElementRecognizer> recognizer;
};

// The offset within the screen is scaled to the display rectangle, with y flipped. Screen point
// (1250, 100) is 250 right and 100 up on the second screen: x = 1000 + 250 * 2 = 1500, y = 400 +
// (400 - 100) * 2 = 1000.
TEST(AccessibilityLocation, ScreenPointsBecomeDisplayPointsOnTheirScreen) {
  // A primary 1000 x 800 screen and a second one to its right whose display
  // space is twice as dense.
  const std::vector<RecognitionScreen> screens = {
      {{0, 0, 1000, 800}, {0, 0, 1000, 800}},
      {{1000, 0, 500, 400}, {1000, 400, 1000, 800}},
  };
  struct Case {
    double sx, sy;
    bool ok;
    double x, y;
  } cases[] = {
      {0, 0, true, 0, 800},        {250, 600, true, 250, 200},
      {1250, 100, true, 1500, 1000}, {5000, 5000, true, 5000, -4200},  // off every screen: main
      {std::numeric_limits<double>::infinity(), 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto location = accessibilityLocationForScreenPoint(c.sx, c.sy, screens);
    ASSERT_EQ(location.has_value(), c.ok) << c.sx;
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(location->x, c.x) << c.sx << "," << c.sy;
    EXPECT_DOUBLE_EQ(location->y, c.y) << c.sx << "," << c.sy;
  }
  // With no screen, or a main screen of zero size, there is nothing to scale by and so no
  // location.
  EXPECT_FALSE(accessibilityLocationForScreenPoint(1, 1, {}).has_value());
  EXPECT_FALSE(accessibilityLocationForScreenPoint(1, 1, {{{0, 0, 0, 0}, {0, 0, 10, 10}}}));
}

// Covers the three kinds of answer: a control (rank 4) and a text (rank 3) are precise, while a
// container still yields its rectangle but is marked imprecise.
TEST_F(RecognizerTest, FindsTheControlUnderThePointerOnTheMainThread) {
  Answer answer;
  request(150, 120, &answer);
  EXPECT_EQ(answer.calls, 0);  // a walk answers later, never from inside the call
  runMainUntil([&] { return answer.calls > 0; });
  ASSERT_EQ(answer.calls, 1);
  EXPECT_TRUE(answer.precise);
  EXPECT_EQ(answer.rect, (ElementRect{110, 105, 80, 30}));

  Answer text;
  clock += 1;  // past the cache
  request(130, 170, &text);
  runMainUntil([&] { return text.calls > 0; });
  EXPECT_TRUE(text.precise);
  EXPECT_EQ(text.rect, (ElementRect{120, 160, 200, 20}));

  Answer container;
  clock += 1;
  request(600, 400, &container);
  runMainUntil([&] { return container.calls > 0; });
  EXPECT_FALSE(container.precise);  // only the list (rank 2) lies there
  EXPECT_EQ(container.rect, (ElementRect{100, 140, 600, 360}));
}

TEST_F(RecognizerTest, CachedControlsAnswerAtOnceAndContainersWalkAgain) {
  Answer first;
  request(150, 120, &first);
  runMainUntil([&] { return first.calls > 0; });
  ASSERT_EQ(service->walks(), 1);

  clock += 0.5;
  Answer cached;
  request(170, 130, &cached);  // elsewhere on the cached button
  EXPECT_EQ(cached.calls, 1);  // answered inside the call
  EXPECT_TRUE(cached.precise);
  EXPECT_EQ(cached.rect, (ElementRect{110, 105, 80, 30}));
  EXPECT_EQ(service->walks(), 1);

  Answer container;
  request(600, 400, &container);  // only the cached window (structure): walks again
  EXPECT_EQ(container.calls, 0);
  runMainUntil([&] { return container.calls > 0; });
  EXPECT_EQ(service->walks(), 2);

  // 0.81 s exceeds the 0.8 s cache age even when counted from the second walk, which refreshed the
  // cache.
  clock += 0.81;
  Answer stale;
  request(150, 120, &stale);  // the cache is too old now
  EXPECT_EQ(stale.calls, 0);
  runMainUntil([&] { return stale.calls > 0; });
  EXPECT_EQ(service->walks(), 3);
}

// At most one request waits behind the running walk. A is overtaken while walking, so its result
// is dropped; B is replaced by C while waiting, so it costs no walk at all.
TEST_F(RecognizerTest, NewestRequestReplacesTheWaitingOneAndStaleAnswersAreDropped) {
  service->closeGate();
  Answer a, b, c;
  request(150, 120, &a);
  // Without this wait, B could replace A before A's walk began, and the count of two walked points
  // below would not hold.
  service->waitForWalks(1);  // A is being walked
  request(130, 170, &b);
  request(600, 400, &c);
  service->openGate();
  runMainUntil([&] { return c.calls > 0; });
  settle();
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(b.calls, 0);
  ASSERT_EQ(c.calls, 1);
  EXPECT_EQ(c.rect, (ElementRect{100, 140, 600, 360}));
  ASSERT_EQ(service->walkedPoints.size(), 2u);  // B was never walked
  EXPECT_EQ(service->walkedPoints[1].first, 600);
}

TEST_F(RecognizerTest, CancelledRequestsAreNeverAnswered) {
  service->closeGate();
  Answer a;
  request(150, 120, &a);
  service->waitForWalks(1);
  recognizer->cancelPendingRequest();
  service->openGate();
  settle();
  EXPECT_EQ(a.calls, 0);
  // A cancelled walk does not fill the cache either.
  Answer again;
  // Same point and unmoved clock: had the cancelled walk filled the cache, this would be answered
  // inside the call and the count would already be 1.
  request(150, 120, &again);
  EXPECT_EQ(again.calls, 0);
  runMainUntil([&] { return again.calls > 0; });
  EXPECT_EQ(again.calls, 1);
}

// A request that cannot lead to a walk is still answered exactly once, inside the call, with an
// empty rectangle. Callers therefore need to be ready for the callback before the request returns.
TEST_F(RecognizerTest, RefusalsAnswerEmptyAtOnce) {
  service->trusted = false;
  Answer untrusted;
  request(150, 120, &untrusted);
  EXPECT_EQ(untrusted.calls, 1);
  EXPECT_FALSE(untrusted.precise);
  EXPECT_TRUE(untrusted.rect.isEmpty());
  EXPECT_EQ(service->walks(), 0);

  service->trusted = true;
  Answer offScreen;
  recognizer->requestRectAtScreenLocation(std::numeric_limits<double>::quiet_NaN(), 0, 42,
                                          {100, 100, 600, 400}, 7,
                                          [&](bool precise, ElementRect rect) {
                                            ++offScreen.calls;
                                            offScreen.precise = precise;
                                            offScreen.rect = rect;
                                          });
  EXPECT_EQ(offScreen.calls, 1);
  EXPECT_TRUE(offScreen.rect.isEmpty());
}

TEST_F(RecognizerTest, OwnProcessAndMissingProcessesGiveNoElement) {
  VexmoraUIElementRecognitionRequest q;
  q.accessibilityX = 150;
  q.accessibilityY = 120;
  q.displayBounds = {0, 0, 1000, 800};
  q.targetWindowRect = {100, 100, 600, 400};
  q.targetProcessIdentifier = 0;
  auto now = [this] { return clock.load(); };
  EXPECT_TRUE(collectCandidatesForRequest(*service, q, now).empty());
  q.targetProcessIdentifier = 43;  // no such application
  EXPECT_TRUE(collectCandidatesForRequest(*service, q, now).empty());
  // The element under the pointer belongs to the excluded process: only the
  // window search runs, and it still finds the button.
  q.targetProcessIdentifier = 42;
  q.excludedProcessIdentifier = 42;
  const auto candidates = collectCandidatesForRequest(*service, q, now);
  const auto* best = bestCandidateAtPoint(candidates, 150, 120);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->rect, (ElementRect{110, 105, 80, 30}));
  EXPECT_EQ(best->semanticRank, 4);
}

TEST_F(RecognizerTest, WalksKeepToTheirNodeAndTimeBudgets) {
  auto flat = std::make_shared<FakeService>();
  // 200 siblings, none under the pointer, in a window the pointer is over.
  auto wide = flat->window->add("AXGroup", {100, 100, 600, 400}, "wide");
  for (int i = 0; i < 200; ++i) {
    wide->add("AXGroup", {double(400 + i % 100), 450, 2, 2}, "g" + std::to_string(i));
  }
  VexmoraUIElementRecognitionRequest q;
  q.accessibilityX = 650;
  q.accessibilityY = 130;
  q.displayBounds = {0, 0, 1000, 800};
  q.targetWindowRect = {100, 100, 600, 400};
  q.targetProcessIdentifier = 42;
  double fakeClock = 0;
  // This clock stands still, so only the node budget can end the walk.
  auto now = [&] { return fakeClock; };
  *flat->reads = 0;
  collectCandidatesForRequest(*flat, q, now);
  // Two budgets of 72 (the pointer's ancestors, then the window) plus the
  // window's own reads for matching and ranking.
  EXPECT_LE(flat->reads->load(), 72 + 72 + 2);
  // The tree holds 208 elements, 200 of them siblings. The lower bound shows that the search
  // really ran into its budget instead of ending early.
  EXPECT_GE(flat->reads->load(), 72);

  // Every read costs 10 ms: the walk stops once 0.16 s have passed.
  auto slow = std::make_shared<FakeService>();
  auto wide2 = slow->window->add("AXGroup", {100, 100, 600, 400}, "wide");
  // Hides the fixture's clock. It is given to the 200 siblings alone, after add(), so reads of the
  // other elements take no time: 16 sibling reads at 0.01 s use up the 0.16 s.
  auto clock = std::make_shared<double>(0);
  for (int i = 0; i < 200; ++i) {
    auto g = wide2->add("AXGroup", {double(400 + i % 100), 450, 2, 2}, "g" + std::to_string(i));
    g->clock_ = clock;
    g->secondsPerRead = 0.01;
  }
  auto slowNow = [clock] { return *clock; };
  *slow->reads = 0;
  collectCandidatesForRequest(*slow, q, slowNow);
  EXPECT_LE(slow->reads->load(), 17 + 6);  // 16 slow reads fit, plus the fast ancestors
}

}  // namespace
}  // namespace vex::capture

// The application object has to exist before any test runs, because answers are delivered through
// its event processing.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
