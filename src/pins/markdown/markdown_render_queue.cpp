/*
 * Runs render jobs one at a time as a state machine driven by the host's callbacks. An accepted
 * job gets a new token, its page is loaded, and the page's messages move it from layout to size to
 * snapshot, after which its completion runs and the next job starts. The token ties callbacks to a
 * job, so a late one from an earlier job is dropped. Failures end through failCurrent and
 * successes through completeCurrent, and both meet in finishCurrent. Completions may call back in,
 * so state is checked again after each.
 */
#include "pins/markdown/markdown_render_queue.h"

#include <utility>

namespace vex::pins::markdown {

// True means accepted, not rendered: when nothing is running the job starts inside this call, and
// if the page cannot be prepared its completion has already run with an error on return.
bool MarkdownRenderQueue::renderSource(const std::string& sourceUtf8, bool sourceLossless, int renderMode,
                                       std::function<double()> screenScale, RenderCompletion completion) {
  if (shuttingDown_ || sourceUtf8.empty() || !completion) return false;
  if (!sourceLossless || sourceUtf8.size() > kMaximumSourceBytes) return false;
  // The running job counts too: with one running and three waiting, 3 + 1 reaches 4 and the new
  // job is refused.
  if (pending_.size() + (current_ ? 1 : 0) >= kMaximumJobs) return false;
  // Only an accepted job cancels a scheduled release of the page.
  ++idleReleaseGeneration_;
  auto job = std::make_unique<Job>();
  job->source = sourceUtf8;
  job->renderMode = renderMode;
  job->screenScale = std::move(screenScale);
  job->completion = std::move(completion);
  pending_.push_back(std::move(job));
  startNextIfPossible();
  return true;
}

void MarkdownRenderQueue::startNextIfPossible() {
  if (shuttingDown_ || current_ || pending_.empty()) return;
  current_ = std::move(pending_.front());
  pending_.pop_front();
  // The new token must come before the load, since messages are parsed against it.
  ++token_;
  currentTextLayout_.reset();
  capturing_ = false;
  if (timeoutRunning_) {
    host_.cancelOneShot(timeoutTimer_);
    timeoutRunning_ = false;
  }
  if (pageTemplate_.empty() || !host_.preparePage()) {
    failCurrent(failure::kPrepare);
    return;
  }
  const std::string page = fillPageTemplate(pageTemplate_, current_->source, current_->renderMode, token_);
  if (page.empty()) {
    failCurrent(failure::kCreatePage);
    return;
  }
  const uint64_t token = token_;
  host_.loadPage(page, token, current_->source, current_->renderMode);
  if (!current_ || token_ != token) return;  // the load failed the job at once
  // The timer covers the whole job, from load to snapshot, and starts only once the load has left
  // the job running.
  timeoutTimer_ = host_.startOneShot(kTimeoutMilliseconds, [this, token] {
    timeoutRunning_ = false;
    if (current_ && token_ == token) failCurrent(failure::kTimedOut);
  });
  timeoutRunning_ = true;
}

void MarkdownRenderQueue::pageMessageReceived(std::u16string_view body) {
  if (!current_) return;
  const auto message = parsePageMessage(body, token_);
  if (!message) return;
  if (message->kind == u"layout") {
    // A rejected layout does not fail the job; the picture is still delivered, without text if no
    // valid layout arrived.
    if (auto layout = parseLayoutFields(message->a, message->b)) {
      currentTextLayout_ = std::make_shared<PageLayout>(std::move(*layout));
    }
    return;
  }
  if (message->kind == u"error") {
    host_.logLine("[Vexmora] Markdown 页面脚本失败: " + pageErrorText(message->a));
    failCurrent(failure::kLayoutFailed, decodedPageErrorText(message->a).value_or(""));
    return;
  }
  if (message->kind == u"ready") {
    if (capturing_) return;  // one page per job: a second "ready" changes nothing
    const auto a = parseIntegerField(message->a), b = parseIntegerField(message->b);
    const double scale = current_->screenScale ? current_->screenScale() : 1.0;
    // A field that is not an integer counts as an invalid size, like one out of range.
    const PageSizeCheck check = a && b ? checkPageSize(*a, *b, scale) : PageSizeCheck::Invalid;
    if (check == PageSizeCheck::TooTall) {
      failCurrent(failure::kTooTall);
      return;
    }
    if (check != PageSizeCheck::Valid) {
      failCurrent(failure::kInvalidSize);
      return;
    }
    documentWidth_ = *a;
    documentHeight_ = *b;
    if (currentTextLayout_) {
      currentTextLayout_->width = double(*a);
      currentTextLayout_->height = double(*b);
    }
    // The whole document is one page: at a height of 600 the offset is 0 and the captured height
    // min(600, 600 - 0) = 600.
    pageHeight_ = *b;
    pageCount_ = 1;
    currentPage_ = 0;
    capturing_ = true;
    preparePageCapture();
    return;
  }
  if (message->kind == u"scrolled") {
    const auto page = parseIntegerField(message->a);
    // Accepted only after "ready" and for the page asked for, so an early or mismatched report
    // takes no snapshot.
    if (capturing_ && page && *page == currentPage_) captureCurrentPage();
  }
}

void MarkdownRenderQueue::preparePageCapture() {
  if (!current_ || currentPage_ >= pageCount_) return;
  const int64_t height = std::min(pageHeight_, documentHeight_ - currentPage_ * pageHeight_);
  host_.callCapturePage(currentPage_, currentPage_ * pageHeight_, documentWidth_, height, token_);
}

void MarkdownRenderQueue::pageCaptureCallFailed(uint64_t token) {
  if (current_ && token == token_) failCurrent(failure::kScroll);
}

void MarkdownRenderQueue::captureCurrentPage() {
  if (!current_) return;
  const int64_t height = std::min(pageHeight_, documentHeight_ - currentPage_ * pageHeight_);
  host_.takeSnapshot(documentWidth_, height, token_);
}

// An empty picture and an unusable one fail with different texts; only a usable one reaches the
// completion as a success.
void MarkdownRenderQueue::snapshotTaken(uint64_t token, std::any picture, bool usable) {
  if (!current_ || token != token_) return;
  if (!picture.has_value()) {
    failCurrent(failure::kSnapshot);
    return;
  }
  if (!usable) {
    failCurrent(failure::kReadSnapshot);
    return;
  }
  RenderOutcome outcome;
  outcome.picture = std::move(picture);
  outcome.pageIndex = currentPage_;
  outcome.pageCount = pageCount_;
  outcome.layout = currentTextLayout_;
  // The completion may queue the next job; keep this one's state until it returns.
  const RenderCompletion completion = current_->completion;
  completion(outcome);
  // The completion may have called shutdown, which destroys the job, so nothing of it may be
  // touched before this check.
  if (!current_ || token != token_ || shuttingDown_) return;
  ++currentPage_;
  if (currentPage_ < pageCount_) {
    preparePageCapture();
  } else {
    completeCurrent();
  }
}

void MarkdownRenderQueue::pageProcessEnded() {
  if (current_) failCurrent(failure::kProcessExited);
}

void MarkdownRenderQueue::failCurrent(const std::string& message, const std::string& detail) {
  if (!current_) return;
  // Told first, so that the host has given up reusing its page before finishCurrent starts the
  // next job.
  host_.jobFailed();
  RenderOutcome outcome;
  outcome.error = message;
  outcome.detail = detail;
  const uint64_t token = token_;
  // Copied because a shutdown from inside the completion destroys the job that holds it.
  const RenderCompletion completion = current_->completion;
  completion(outcome);
  if (shuttingDown_ || !current_ || token != token_) return;
  finishCurrent();
}

void MarkdownRenderQueue::completeCurrent() {
  if (!current_) return;
  finishCurrent();
}

void MarkdownRenderQueue::finishCurrent() {
  if (timeoutRunning_) {
    host_.cancelOneShot(timeoutTimer_);
    timeoutRunning_ = false;
  }
  current_.reset();
  currentTextLayout_.reset();
  capturing_ = false;
  // The next job starts first; the idle release is then scheduled only if none is left running or
  // waiting.
  startNextIfPossible();
  scheduleIdleRelease();
}

void MarkdownRenderQueue::scheduleIdleRelease() {
  if (shuttingDown_ || current_ || !pending_.empty() || !host_.hasPage()) return;
  // The release timer is not cancelled but outdated: if it was set with generation 5 and a job is
  // accepted, the count becomes 6 and the timer does nothing when it fires.
  const uint64_t generation = ++idleReleaseGeneration_;
  host_.startOneShot(kIdleReleaseMilliseconds, [this, generation] {
    if (shuttingDown_ || current_ || !pending_.empty() || idleReleaseGeneration_ != generation) return;
    host_.releasePage();
  });
}

void MarkdownRenderQueue::shutdown() {
  if (shuttingDown_) return;
  // Set before anything is torn down, so that no new job is accepted or started from here on.
  // Dropped jobs get no completion.
  shuttingDown_ = true;
  ++idleReleaseGeneration_;
  if (timeoutRunning_) {
    host_.cancelOneShot(timeoutTimer_);
    timeoutRunning_ = false;
  }
  pending_.clear();
  current_.reset();
  currentTextLayout_.reset();
  host_.releasePage();
}

}  // namespace vex::pins::markdown
