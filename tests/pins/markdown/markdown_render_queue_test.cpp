// The text-card renderer's queue and page protocol, driven through a fake page.
#include "pins/markdown/markdown_render_queue.h"

#include <gtest/gtest.h>

#include <map>

namespace vex::pins::markdown {

namespace markdown_render_queue_test {
namespace {

// Plays the browser side by recording each call and answering none of them. A job moves on when
// the test feeds the reply through the queue itself, so every step between two messages can be
// checked. Time stands still too: timers wait in a map until fire() is called with their length.
struct FakePage final : MarkdownPageHost {
  // Sets both the answer of preparePage() and whether a page exists afterwards, so one flag
  // simulates a host that cannot make a page.
  bool canPrepare = true;
  bool page = false;
  int prepares = 0, releases = 0;
  std::vector<std::string> loaded;
  std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> captureCalls;
  std::vector<std::pair<int64_t, int64_t>> snapshots;
  std::vector<std::string> logged;
  struct Timer {
    int ms;
    std::function<void()> fire;
  };
  std::map<TimerId, Timer> timers;
  // Counting starts at 1, so 0 is not handed out as a timer id.
  TimerId next = 1;

  bool preparePage() override {
    ++prepares;
    page = canPrepare;
    return canPrepare;
  }
  bool hasPage() const override { return page; }
  void loadPage(const std::string& html, uint64_t, const std::string&, int) override { loaded.push_back(html); }
  void callCapturePage(int64_t index, int64_t offset, int64_t w, int64_t h, uint64_t) override {
    captureCalls.emplace_back(index, offset, w, h);
  }
  void takeSnapshot(int64_t w, int64_t h, uint64_t) override { snapshots.emplace_back(w, h); }
  void releasePage() override {
    ++releases;
    page = false;
  }
  TimerId startOneShot(int ms, std::function<void()> fire) override {
    timers[next] = {ms, std::move(fire)};
    return next++;
  }
  void cancelOneShot(TimerId id) override { timers.erase(id); }
  void logLine(const std::string& line) override { logged.push_back(line); }
  // Fires every pending timer of that length.
  void fire(int ms) {
    // The ids are gathered first because a callback may start or cancel timers, and changing the
    // map inside the range loop could invalidate its iterator. It also limits the call to timers
    // that were pending at the start: when a time-out ends one job and the next job starts its own
    // timer, that new timer does not fire in the same call.
    std::vector<TimerId> due;
    for (auto& [id, t] : timers) if (t.ms == ms) due.push_back(id);
    for (TimerId id : due) {
      auto it = timers.find(id);
      // A callback that ran earlier in this loop may have cancelled this timer.
      if (it == timers.end()) continue;
      // Moved out and erased before the call, so the running function no longer lives in the map
      // and its callback can freely add or cancel entries.
      auto fn = std::move(it->second.fire);
      timers.erase(it);
      fn();
    }
  }
};

// Collects what one job reports. The call count matters as much as the result, since the tests
// check that a job completes exactly once or not at all. submit() captures it by reference, so it
// must still exist whenever that job's completion runs.
struct Outcome {
  int calls = 0;
  RenderOutcome last;
};

struct QueueTest : ::testing::Test {
  // Declared before the queue, which is built on a reference to it: members are constructed in
  // this order and destroyed in reverse, so the host outlives the queue.
  FakePage host;
  MarkdownRenderQueue queue{host};
  QueueTest() { queue.setPageTemplate("<b>__VEXMORA_SOURCE_BASE64__|__VEXMORA_RENDER_MODE__|__VEXMORA_TOKEN__</b>"); }

  // Returns whether the queue accepted the job, not whether rendering worked; failures arrive
  // through the completion. The scale is handed over as a function, so the queue asks for it
  // instead of receiving a number.
  bool submit(Outcome& out, const std::string& text = "# hi", double scale = 1) {
    return queue.renderSource(text, true, 0, [scale] { return scale; }, [&out](const RenderOutcome& o) {
      ++out.calls;
      out.last = o;
    });
  }
  // Builds a page message of four fields, for example "ready|1|300|200". Each char is widened on
  // its own, which is right for ASCII alone, so any other text has to be Base64-encoded before it
  // is passed in.
  void say(const std::string& kind, uint64_t token, const std::string& a, const std::string& b) {
    const std::string body = kind + "|" + std::to_string(token) + "|" + a + "|" + b;
    queue.pageMessageReceived(std::u16string(body.begin(), body.end()));
  }
  // "ab" laid out as two pieces.
  void sayLayout(uint64_t token) { say("layout", token, base64Encode("ab"), "0,1,0,0,80,100;1,1,80,0,80,100"); }
  // Takes a running job to its successful end in the order the queue expects: size, scroll reply,
  // snapshot. The token must be that of the running job, because messages with another token are
  // ignored.
  void finishPage(uint64_t token, int width = 300, int height = 200) {
    say("ready", token, std::to_string(width), std::to_string(height));
    say("scrolled", token, "0", "0");
    queue.snapshotTaken(token, std::any(42), true);
  }
};

TEST_F(QueueTest, AJobLoadsThePageAndEndsInOneCompletionWithPictureAndLayout) {
  Outcome out;
  ASSERT_TRUE(submit(out, "# hi"));
  ASSERT_EQ(host.loaded.size(), 1u);
  // "# hi" becomes IyBoaQ==, so the loaded page reads <b>IyBoaQ==|0|1</b>: source, render mode,
  // then the first job's token.
  EXPECT_EQ(host.loaded[0], "<b>" + base64Encode("# hi") + "|0|1</b>");
  sayLayout(1);
  say("ready", 1, "300", "200");
  ASSERT_EQ(host.captureCalls.size(), 1u);
  EXPECT_EQ(host.captureCalls[0], std::make_tuple(int64_t(0), int64_t(0), int64_t(300), int64_t(200)));
  // The capture has been requested, but the snapshot has to wait for the page's scroll reply.
  EXPECT_TRUE(host.snapshots.empty());
  say("scrolled", 1, "0", "0");
  ASSERT_EQ(host.snapshots.size(), 1u);
  queue.snapshotTaken(1, std::any(42), true);
  ASSERT_EQ(out.calls, 1);
  EXPECT_EQ(std::any_cast<int>(out.last.picture), 42);
  EXPECT_EQ(out.last.pageIndex, 0);
  EXPECT_EQ(out.last.pageCount, 1);
  EXPECT_TRUE(out.last.error.empty());
  ASSERT_TRUE(out.last.layout);
  EXPECT_EQ(out.last.layout->text, u"ab");
  ASSERT_EQ(out.last.layout->records.size(), 2u);
  // Layout fields arrive in tenths of a page unit: the second record's 80 becomes 8.0.
  EXPECT_DOUBLE_EQ(out.last.layout->records[1].x, 8.0);
  EXPECT_DOUBLE_EQ(out.last.layout->width, 300);
  EXPECT_DOUBLE_EQ(out.last.layout->height, 200);
  EXPECT_FALSE(queue.running());
  // Idle: the page goes one second later.
  host.fire(MarkdownRenderQueue::kIdleReleaseMilliseconds);
  EXPECT_EQ(host.releases, 1);
}

TEST_F(QueueTest, OneRunsThreeWaitAndAFifthIsRefusedWithoutItsCompletion) {
  Outcome outs[5];
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(submit(outs[i])) << i;
  EXPECT_FALSE(submit(outs[4]));
  EXPECT_EQ(queue.waiting(), 3u);
  // Finishing one job starts the next and raises the token by one, so the four accepted jobs
  // answer to tokens 1 to 4 in the order they were submitted.
  for (uint64_t token = 1; token <= 4; ++token) finishPage(token);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(outs[i].calls, 1) << i;
  EXPECT_EQ(outs[4].calls, 0);
}

TEST_F(QueueTest, RefusedCallsTouchNeitherTheQueueNorAScheduledRelease) {
  Outcome out;
  ASSERT_TRUE(submit(out));
  finishPage(1);
  // Finishing the only job has scheduled the page's release. An unchanged generation after the
  // refused calls shows that this schedule still stands, and the timer fired below then releases
  // the page once.
  const uint64_t generation = queue.idleReleaseGeneration();
  EXPECT_FALSE(queue.renderSource("", true, 0, nullptr, [](const RenderOutcome&) {}));
  EXPECT_FALSE(queue.renderSource("x", true, 0, nullptr, nullptr));
  EXPECT_FALSE(queue.renderSource(std::string(kMaximumSourceBytes + 1, 'a'), true, 0, nullptr, [](const RenderOutcome&) {}));
  EXPECT_FALSE(queue.renderSource("x", false, 0, nullptr, [](const RenderOutcome&) {}));
  EXPECT_EQ(queue.idleReleaseGeneration(), generation);
  EXPECT_FALSE(queue.running());
  host.fire(MarkdownRenderQueue::kIdleReleaseMilliseconds);
  EXPECT_EQ(host.releases, 1);
  // An accepted text of exactly 1 MiB is fine.
  EXPECT_TRUE(submit(out, std::string(kMaximumSourceBytes, 'a')));
}

TEST_F(QueueTest, ANewJobWithinTheIdleSecondKeepsThePage) {
  Outcome out;
  ASSERT_TRUE(submit(out));
  finishPage(1);
  ASSERT_TRUE(submit(out));
  // The second job is still running here, since no message has answered it; the release scheduled
  // after the first must not take its page away.
  host.fire(MarkdownRenderQueue::kIdleReleaseMilliseconds);
  EXPECT_EQ(host.releases, 0);
  EXPECT_EQ(host.prepares, 2);
}

// Widths from 100 to 2048 pass, while the greatest height depends on the scale. At scale 2 a
// height of 4096 passes and 4097 fails, which is 8192 device pixels. At scale 20 that division
// would give 409, yet 512 is still accepted and 513 is not.
TEST_F(QueueTest, PageSizesAreCheckedAgainstTheScreensScale) {
  struct Case {
    int width, height;
    double scale;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {99, 500, 1, failure::kInvalidSize},   {2049, 500, 1, failure::kInvalidSize},
      {800, 0, 1, failure::kInvalidSize},    {2048, 4096, 2, nullptr},
      {800, 4097, 2, failure::kTooTall},     {800, 512, 20, nullptr},
      {800, 513, 20, failure::kTooTall},     {100, 8192, 0.5, nullptr},
      {100, 1, 1, nullptr},
  };
  uint64_t token = 0;
  for (const Case& c : cases) {
    Outcome out;
    ASSERT_TRUE(submit(out, "x", c.scale));
    ++token;
    say("ready", token, std::to_string(c.width), std::to_string(c.height));
    if (c.error) {
      EXPECT_EQ(out.calls, 1) << c.width << "x" << c.height;
      EXPECT_EQ(out.last.error, c.error) << c.width << "x" << c.height;
      // A failed job reports page -1 of 0, which cannot be mistaken for the first page of a real
      // result.
      EXPECT_EQ(out.last.pageIndex, -1);
      EXPECT_EQ(out.last.pageCount, 0);
    } else {
      EXPECT_EQ(out.calls, 0) << c.width << "x" << c.height;
      say("scrolled", token, "0", "0");
      queue.snapshotTaken(token, std::any(1), true);
      EXPECT_EQ(out.calls, 1);
      EXPECT_TRUE(out.last.error.empty()) << c.width << "x" << c.height;
    }
  }
}

TEST_F(QueueTest, MalformedOrStaleMessagesAreIgnored) {
  Outcome out;
  ASSERT_TRUE(submit(out));
  say("ready", 2, "300", "200");                                      // another job's token
  queue.pageMessageReceived(u"ready|1|300|200|5");                   // five fields
  // The prefix adds 12 units to a run of digits that already fills the limit, so the message is
  // too long whatever its fields say.
  std::u16string huge = u"ready|1|300|" + std::u16string(kMaximumMessageUnits, u'1');
  queue.pageMessageReceived(huge);                                   // too long
  say("ready", 1, "abc", "200");                                      // not a number: an invalid size
  // One completion with the size error shows that the three messages before it neither ended the
  // job nor moved it on. Unlike them, a message with the right token and field count but an
  // unreadable number fails the job.
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.last.error, failure::kInvalidSize);
  EXPECT_TRUE(host.captureCalls.empty());
}

TEST_F(QueueTest, ABadLayoutRecordDropsTheWholeLayoutButThePictureStillComes) {
  // Each record breaks one rule. In "1,2,0,0,80,100", for example, the piece starts at 1 and is 2
  // long, ending at 3 in a text of 2 characters.
  const char* records[] = {
      "0,1,0,0,0,100",          // width 0
      "0,0,0,0,80,100",         // length 0
      "1,2,0,0,80,100",         // past the text
      "0,1,10000001,0,80,100",  // field too large
      "0,1,0,0,80",             // five fields
      "0,1,-5,0,80,100",        // not unsigned
  };
  uint64_t token = 0;
  for (const char* record : records) {
    Outcome out;
    ASSERT_TRUE(submit(out));
    ++token;
    say("layout", token, base64Encode("ab"), record);
    finishPage(token);
    ASSERT_EQ(out.calls, 1) << record;
    EXPECT_FALSE(out.last.layout) << record;
    EXPECT_TRUE(out.last.picture.has_value());
  }
  // A field of exactly 10,000,000 and white space around numbers are fine.
  Outcome out;
  ASSERT_TRUE(submit(out));
  ++token;
  say("layout", token, base64Encode("ab"), " 0, 1,10000000,0,80,100");
  finishPage(token);
  EXPECT_TRUE(out.last.layout);
}

TEST_F(QueueTest, ALayoutAfterReadyHasNoPageSize) {
  Outcome out;
  ASSERT_TRUE(submit(out));
  say("ready", 1, "300", "200");
  sayLayout(1);
  say("scrolled", 1, "0", "0");
  queue.snapshotTaken(1, std::any(1), true);
  ASSERT_TRUE(out.last.layout);
  // The page size is copied into a layout that is already there when "ready" arrives. This one
  // came later, so it keeps its text and records but has size 0 x 0.
  EXPECT_EQ(out.last.layout->width, 0);
  EXPECT_EQ(out.last.layout->height, 0);
}

TEST_F(QueueTest, EveryFailureEndsTheJobOnceWithItsTextAndTheNextStarts) {
  struct Case {
    const char* name;
    // Gets the fixture as an argument because the lambdas capture nothing; each one drives the
    // running job into its failure.
    std::function<void(QueueTest&)> act;
    const char* error;
    const char* detail = "";
  } cases[] = {
      {"page error", [](QueueTest& t) { t.say("error", t.queue.token(), base64Encode("bad $"), "0"); },
       failure::kLayoutFailed, "bad $"},
      {"page error without a text", [](QueueTest& t) { t.say("error", t.queue.token(), "", "0"); },
       failure::kLayoutFailed},
      {"time-out", [](QueueTest& t) { t.host.fire(MarkdownRenderQueue::kTimeoutMilliseconds); }, failure::kTimedOut},
      {"scrolled elsewhere, then time-out",
       [](QueueTest& t) {
         t.say("ready", t.queue.token(), "300", "200");
         // The queue asked for 0, 0, so a reply of 1, 0 does not count as the scroll it waits for.
         // No snapshot is taken and the job stays open until its time-out.
         t.say("scrolled", t.queue.token(), "1", "0");
         EXPECT_TRUE(t.host.snapshots.empty());
         t.host.fire(MarkdownRenderQueue::kTimeoutMilliseconds);
       },
       failure::kTimedOut},
      {"capture call", [](QueueTest& t) { t.say("ready", t.queue.token(), "300", "200"); t.queue.pageCaptureCallFailed(t.queue.token()); }, failure::kScroll},
      {"no snapshot",
       [](QueueTest& t) {
         t.say("ready", t.queue.token(), "300", "200");
         t.say("scrolled", t.queue.token(), "0", "0");
         // Both snapshot failures pass false; the value decides which error is reported. An empty
         // one means no snapshot was made, while the filled one in the next case means it could
         // not be read.
         t.queue.snapshotTaken(t.queue.token(), std::any(), false);
       },
       failure::kSnapshot},
      {"unreadable snapshot",
       [](QueueTest& t) {
         t.say("ready", t.queue.token(), "300", "200");
         t.say("scrolled", t.queue.token(), "0", "0");
         t.queue.snapshotTaken(t.queue.token(), std::any(1), false);
       },
       failure::kReadSnapshot},
      {"process ended", [](QueueTest& t) { t.queue.pageProcessEnded(); }, failure::kProcessExited},
  };
  for (const Case& c : cases) {
    // The job that finished in the previous round left a snapshot here, which would break the
    // check for an empty list in the scroll case.
    host.snapshots.clear();
    Outcome first, second;
    ASSERT_TRUE(submit(first));
    ASSERT_TRUE(submit(second));
    // Read before the failure, because ending the first job at once starts the second under the
    // next token.
    const uint64_t token = queue.token();
    c.act(*this);
    EXPECT_EQ(first.calls, 1) << c.name;
    EXPECT_EQ(first.last.error, c.error) << c.name;
    EXPECT_EQ(first.last.detail, c.detail) << c.name;
    EXPECT_FALSE(first.last.picture.has_value());
    EXPECT_EQ(queue.token(), token + 1) << c.name;
    // A late message of the failed job changes nothing for the next.
    say("ready", token, "300", "200");
    EXPECT_EQ(second.calls, 0) << c.name;
    finishPage(queue.token());
    EXPECT_EQ(first.calls, 1) << c.name;
    EXPECT_EQ(second.calls, 1) << c.name;
    EXPECT_TRUE(second.last.error.empty()) << c.name;
  }
  ASSERT_FALSE(host.logged.empty());
  EXPECT_EQ(host.logged[0], "[Vexmora] Markdown 页面脚本失败: bad $");
}

TEST_F(QueueTest, AMissingPageOrTemplateFailsTheJobBeforeTheCallReturns) {
  host.canPrepare = false;
  Outcome out;
  // The call returns true although the job fails: it was accepted, and its completion has already
  // run by the time the call returns.
  EXPECT_TRUE(submit(out));
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.last.error, failure::kPrepare);
  host.canPrepare = true;
  queue.setPageTemplate("");
  EXPECT_TRUE(submit(out));
  EXPECT_EQ(out.calls, 2);
  EXPECT_EQ(out.last.error, failure::kPrepare);
}

TEST_F(QueueTest, ShutdownDropsEveryJobSilentlyAndRefusesLaterOnes) {
  Outcome outs[3];
  for (Outcome& o : outs) ASSERT_TRUE(submit(o));
  queue.shutdown();
  queue.shutdown();
  EXPECT_EQ(host.releases, 1);
  // Late page messages and a late time-out must not reach the completions of dropped jobs, whether
  // they were running or waiting.
  finishPage(1);
  host.fire(MarkdownRenderQueue::kTimeoutMilliseconds);
  for (const Outcome& o : outs) EXPECT_EQ(o.calls, 0);
  EXPECT_FALSE(submit(outs[0]));
}

TEST(MarkdownProtocol, Base64AndUtf8RoundTrip) {
  // The lengths 0 to 3 cover each Base64 padding case, and the last text adds characters of three
  // and four UTF-8 bytes.
  const std::string texts[] = {"", "a", "ab", "abc", "Markdown 自检 😀"};
  for (const std::string& t : texts) {
    const std::string encoded = base64Encode(t);
    const auto decoded = base64Decode(std::u16string(encoded.begin(), encoded.end()));
    ASSERT_TRUE(decoded) << t;
    EXPECT_EQ(*decoded, t);
    const auto wide = utf8ToUtf16(t);
    ASSERT_TRUE(wide);
    EXPECT_EQ(utf16ToUtf8(*wide), t);
  }
  EXPECT_EQ(base64Encode("Man"), "TWFu");
  // Refused in turn: a length that is no multiple of four, padding in the middle, and a character
  // outside the alphabet.
  EXPECT_FALSE(base64Decode(u"TWF"));
  EXPECT_FALSE(base64Decode(u"TW=u"));
  EXPECT_FALSE(base64Decode(u"TW!u"));
  // A lead byte without its continuation byte.
  EXPECT_FALSE(utf8ToUtf16("\xC3"));
  EXPECT_FALSE(utf8ToUtf16("\xED\xA0\x80"));  // a surrogate
  EXPECT_EQ(utf8ToUtf16("😀")->size(), 2u);
  // An empty error text and one that cannot be decoded give the same fallback, so the log line
  // still has something to show.
  EXPECT_EQ(pageErrorText(u""), "未知错误");
  EXPECT_EQ(pageErrorText(u"!!!!"), "未知错误");
}

TEST(MarkdownProtocol, TheTemplateGetsEveryPlaceholderFilled) {
  // The token is the largest 64-bit unsigned value, which a signed conversion would turn into -1.
  // It also appears twice, so replacing just the first match would fail, and the unknown __X__ has
  // to stay as it is.
  EXPECT_EQ(fillPageTemplate("__VEXMORA_TOKEN__ __VEXMORA_RENDER_MODE__ __VEXMORA_SOURCE_BASE64__ __VEXMORA_TOKEN__ __X__",
                             "Man", 3, 18446744073709551615ull),
            "18446744073709551615 3 TWFu 18446744073709551615 __X__");
}

}  // namespace
}  // namespace markdown_render_queue_test

}  // namespace vex::pins::markdown
