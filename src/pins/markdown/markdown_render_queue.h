#pragma once
// The text-card renderer's job queue, Qt-free: one job runs and at most three
// wait; each job loads the page, waits for its "layout" and "ready", asks it
// to scroll to the page, waits for "scrolled", takes the snapshot and ends in
// exactly one completion (or silently at shutdown). The web page, its
// snapshot and the timers live behind MarkdownPageHost, so that the protocol
// is tested with a fake page.

#include "pins/markdown/markdown_render_protocol.h"

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace vex::pins::markdown {

struct RenderOutcome {
  std::any picture;      // the page image (the host's type), empty on failure
  int64_t pageIndex = -1;
  int64_t pageCount = 0;
  std::shared_ptr<const PageLayout> layout;
  std::string error;     // empty on success
  std::string detail;    // what the page said when its script failed, else empty
};
using RenderCompletion = std::function<void(const RenderOutcome&)>;

class MarkdownPageHost {
 public:
  virtual ~MarkdownPageHost() = default;
  using TimerId = uint64_t;
  // Makes the page view when there is none; false when it cannot.
  virtual bool preparePage() = 0;
  virtual bool hasPage() const = 0;
  // Loads the filled page of a job (or hands the job's text to a page that
  // is already loaded, when the host can).
  virtual void loadPage(const std::string& html, uint64_t token, const std::string& sourceUtf8, int renderMode) = 0;
  // A job failed: the host may no longer trust its page.
  virtual void jobFailed() {}
  // Sizes the view to width x height page units and calls the page's capture
  // function; a script failure is reported through pageCaptureCallFailed.
  virtual void callCapturePage(int64_t pageIndex, int64_t offset, int64_t width, int64_t height, uint64_t token) = 0;
  // Photographs the view; the picture arrives through snapshotTaken.
  virtual void takeSnapshot(int64_t width, int64_t height, uint64_t token) = 0;
  virtual void releasePage() = 0;
  // One-shot timers on the main loop.
  virtual TimerId startOneShot(int milliseconds, std::function<void()> fire) = 0;
  virtual void cancelOneShot(TimerId id) = 0;
  virtual void logLine(const std::string& line) = 0;
};

class MarkdownRenderQueue {
 public:
  static constexpr int kTimeoutMilliseconds = 30000;
  static constexpr int kIdleReleaseMilliseconds = 1000;
  static constexpr std::size_t kMaximumJobs = 4;  // one running, three waiting

  explicit MarkdownRenderQueue(MarkdownPageHost& host) : host_(host) {}

  // Queues a job: the text as UTF-8 (sourceLossless false when the caller's
  // text had no lossless UTF-8 form), its render mode, the backing scale of
  // the target screen read when the page's size arrives. False when refused.
  bool renderSource(const std::string& sourceUtf8, bool sourceLossless, int renderMode,
                    std::function<double()> screenScale, RenderCompletion completion);
  void shutdown();

  // What the host reports.
  void pageMessageReceived(std::u16string_view body);
  void pageCaptureCallFailed(uint64_t token);
  void snapshotTaken(uint64_t token, std::any picture, bool usable);
  void pageProcessEnded();

  void setPageTemplate(std::string pageTemplate) { pageTemplate_ = std::move(pageTemplate); }
  bool shuttingDown() const { return shuttingDown_; }
  bool running() const { return current_ != nullptr; }
  std::size_t waiting() const { return pending_.size(); }
  uint64_t token() const { return token_; }
  uint64_t idleReleaseGeneration() const { return idleReleaseGeneration_; }

 private:
  struct Job {
    std::string source;
    int renderMode = 0;
    std::function<double()> screenScale;
    RenderCompletion completion;
  };
  void startNextIfPossible();
  void preparePageCapture();
  void captureCurrentPage();
  void failCurrent(const std::string& message, const std::string& detail = {});
  void completeCurrent();
  void finishCurrent();
  void scheduleIdleRelease();

  MarkdownPageHost& host_;
  std::string pageTemplate_;
  bool shuttingDown_ = false;
  std::deque<std::unique_ptr<Job>> pending_;
  std::unique_ptr<Job> current_;
  uint64_t token_ = 0;
  uint64_t idleReleaseGeneration_ = 0;
  MarkdownPageHost::TimerId timeoutTimer_ = 0;
  bool timeoutRunning_ = false;
  int64_t documentWidth_ = 0, documentHeight_ = 0, pageHeight_ = 0, pageCount_ = 0, currentPage_ = 0;
  bool capturing_ = false;
  std::shared_ptr<PageLayout> currentTextLayout_;
};

}  // namespace vex::pins::markdown
