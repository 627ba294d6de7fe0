/*
 * Runs one OCR request from its source image to its output, with the request's state held in a
 * shared Job. A file is opened and its header checked before the answer, then decoded on a worker;
 * a history image arrives already decoded. Both paths meet in recognizeImage, and the recogniser's
 * answer comes back through workerFinished. The time-out races with that answer: whichever comes
 * first sets the job's delivered flag and reports, while active_ is cleared by workerFinished
 * alone. Members of the object are touched on the main thread, and the worker shares just the job
 * and its cancel flag.
 */
#include "automation/automation_ocr_request.h"

#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

#include "automation/result_files.h"
#include "platform/base/global_queues.h"
#include "platform/data/image_decoding.h"
#include "platform/base/main_queue.h"

namespace vex::automation {

namespace {

int result(AutomationResult r) { return static_cast<int>(r); }

constexpr char kTimeoutDescription[] = "文字识别超时";
constexpr char kUndecodableDescription[] = "图片无法解码";

}  // namespace

// Dividing instead of multiplying keeps the test free of overflow, and the first line has already
// excluded a zero height. With height 8192 the quotient is 8192, so 8192 x 8192 passes and 8193 x
// 8192 does not.
bool ocrImageSizeAllowed(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kOcrMaximumSide || height > kOcrMaximumSide) return false;
  return width <= kOcrMaximumPixels / height;
}

AutomationOcrRequests::AutomationOcrRequests(AutomationOcrHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {}

int AutomationOcrRequests::recognize(const ActionRequest& request, const std::string& sourceLabel) {
  if (active_) return result(AutomationResult::Busy);
  if (request.ocrSource == static_cast<uint8_t>(OcrSource::Path)) {
    if (request.paths.size() != 1 || request.paths[0].empty()) return result(AutomationResult::InvalidArguments);
    int fd = -1;
    const InputOpenStatus status = openInputFile(request.paths[0], kOcrMaximumFileBytes, &fd);
    if (status == InputOpenStatus::NotAllowed) return result(AutomationResult::PermissionDenied);
    if (status == InputOpenStatus::TooLarge) return result(AutomationResult::ResourceLimitExceeded);
    if (status != InputOpenStatus::Ok) return result(AutomationResult::NotFound);
    // Only the header is read here; the pixels are read and decoded on a worker.
    const int answer = checkHeader(fd);
    // Until decodeOnWorker takes it over, the descriptor belongs to this function, so a refusal
    // has to close it.
    if (answer != result(AutomationResult::Accepted)) {
      ::close(fd);
      return answer;
    }
    const std::shared_ptr<Job> job = begin(request, sourceLabel.empty() ? request.paths[0] : sourceLabel);
    decodeOnWorker(fd, job);
    return answer;
  }
  if (request.ocrSource == static_cast<uint8_t>(OcrSource::History)) {
    const std::optional<QImage> image =
        hooks_.loadHistoryImage ? hooks_.loadHistoryImage(QString::fromStdString(request.itemId)) : std::nullopt;
    if (!image || image->isNull()) return result(AutomationResult::NotFound);
    return start(*image, request, request.itemId);
  }
  return result(AutomationResult::InvalidArguments);
}

// Every check comes before begin(), because a request refused after it would leave active_ set
// with no worker to clear it.
int AutomationOcrRequests::start(const QImage& image, const ActionRequest& request, const std::string& sourceLabel) {
  if (!ocrImageSizeAllowed(image.width(), image.height())) return result(AutomationResult::ResourceLimitExceeded);
  if (!hooks_.recognize) return result(AutomationResult::Unsupported);
  recognizeImage(image, begin(request, sourceLabel));
  return result(AutomationResult::Accepted);
}

// From here on, workerFinished must be reached for this job, or later requests stay busy.
std::shared_ptr<AutomationOcrRequests::Job> AutomationOcrRequests::begin(const ActionRequest& request,
                                                                         const std::string& sourceLabel) {
  active_ = true;
  auto job = std::make_shared<Job>();
  job->generation = ++generation_;
  job->output = request.ocrOutput;
  job->targetPath = request.targetPath;
  job->sourceLabel = sourceLabel;

  std::chrono::milliseconds timeout = minimumTimeout_;
  if (hooks_.recognizerTimeout) {
    // The longer time wins: with the default minimum of 60 seconds, a recogniser's own 90 gives 90
    // and its own 20 still gives 60.
    if (const auto own = hooks_.recognizerTimeout(); own && *own > timeout) timeout = *own;
  }
  // The timer is never stopped. One that fires after its job has ended finds delivered set or a
  // newer generation and does nothing.
  QTimer::singleShot(timeout, this, [this, job] { timedOut(job); });
  return job;
}

int AutomationOcrRequests::checkHeader(int fd) const {
  QFile file;
  // The handle stays open when this QFile goes away, since the worker reads from the same
  // descriptor later.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return result(AutomationResult::NotFound);
  QImageReader header(&file);
  if (!header.canRead()) return result(AutomationResult::NotFound);
  // A picture whose header gives no size could be any size: it is not decoded.
  const QSize size = header.size();
  if (!size.isValid()) return result(AutomationResult::NotFound);
  if (!ocrImageSizeAllowed(size.width(), size.height())) return result(AutomationResult::ResourceLimitExceeded);
  // Checked here because recognizeImage calls the hook without testing it, and by then the request
  // has been accepted.
  if (!hooks_.recognize) return result(AutomationResult::Unsupported);
  // Reading the header moved the file offset, which the worker's reader shares; without the rewind
  // it would start in the middle of the picture.
  return ::lseek(fd, 0, SEEK_SET) == 0 ? result(AutomationResult::Accepted) : result(AutomationResult::NotFound);
}

// Takes ownership of fd: the worker closes it, through QFile after reading or directly when a
// cancelled job skips the decoding.
void AutomationOcrRequests::decodeOnWorker(int fd, const std::shared_ptr<Job>& job) {
  QPointer<AutomationOcrRequests> self(this);
  // The file is read straight into the decoder: its pixels exist once, as the decoded image.
  auto work = [self, job, fd] {
    QImage image;
    QFile file;
    if (!job->cancel->load() && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      QImageReader reader(&file);
      // The budget allows four bytes for each pixel of the largest permitted image, 67108864 * 4 =
      // 268435456.
      image = platform::readImageWithinBudget(reader, uint64_t(kOcrMaximumPixels) * 4);
      file.close();
    } else {
      ::close(fd);
    }
    // The outcome returns to the main thread, where self can be tested and used without racing the
    // object's destruction.
    platform::dispatchToMain([self, job, image = std::move(image)] {
      if (!self) return;
      // The size is tested again on the decoded image, as the earlier check saw only what the
      // header claimed. A cancelled job also ends here; its time-out has already been reported, so
      // this error just frees the request.
      if (image.isNull() || job->cancel->load() || !ocrImageSizeAllowed(image.width(), image.height())) {
        AutomationOcrAnswer failed;
        failed.error = kUndecodableDescription;
        self->workerFinished(job, std::move(failed));
        return;
      }
      self->recognizeImage(image, job);
    });
  };
  platform::dispatchGlobal(platform::GlobalQueue::UserInitiated, std::move(work));
}

void AutomationOcrRequests::recognizeImage(const QImage& image, const std::shared_ptr<Job>& job) {
  QPointer<AutomationOcrRequests> self(this);
  hooks_.recognize(image, job->cancel, [self, job](AutomationOcrAnswer answer) {
    if (self) self->workerFinished(job, std::move(answer));
  });
}

void AutomationOcrRequests::workerFinished(const std::shared_ptr<Job>& job, AutomationOcrAnswer answer) {
  // Must come before active_ is cleared, or a stray answer from an earlier job would release a
  // request that is still running.
  if (job->generation != generation_) return;
  // The worker has stopped: a further request may start.
  active_ = false;
  // After a time-out the late answer is dropped here, once it has served to end the busy state.
  if (job->delivered) return;
  job->delivered = true;
  if (answer.ok) {
    deliver(*job, answer);
  } else {
    fail(*job, answer.error);
  }
}

void AutomationOcrRequests::timedOut(const std::shared_ptr<Job>& job) {
  if (job->delivered || job->generation != generation_) return;
  // Set before fail() runs, so the answer that follows the cancel cannot report a second time.
  job->delivered = true;
  job->cancel->store(true);
  // Busy until the recogniser has really let go of the work.
  fail(*job, kTimeoutDescription);
}

// Reached for successful answers only; a missing copyText hook counts as a failed copy, while a
// missing panel hook drops the text silently.
void AutomationOcrRequests::deliver(const Job& job, const AutomationOcrAnswer& answer) {
  const QString text = QString::fromUtf8(answer.text.data(), static_cast<qsizetype>(answer.text.size()));
  switch (static_cast<OcrOutput>(job.output)) {
    case OcrOutput::Panel:
      if (hooks_.showPanelText) hooks_.showPanelText(text.isEmpty() ? QStringLiteral("未识别到文字。") : text);
      return;
    case OcrOutput::Clipboard:
      if (hooks_.copyText && hooks_.copyText(text)) {
        feedback("识别文字已复制");
      } else {
        feedback("复制识别文字失败");
      }
      return;
    case OcrOutput::Text:
    case OcrOutput::Json: {
      const bool json = job.output == static_cast<uint8_t>(OcrOutput::Json);
      const std::string bytes = json ? ocrResultDocument(job.sourceLabel, answer.text, answer.regions) : answer.text;
      const bool written =
          json ? writeAutomationJSON(job.targetPath, bytes) : writeFileWithoutOverwriting(job.targetPath, bytes);
      feedback(written ? "文字识别结果已保存" : "保存文字识别结果失败");
      return;
    }
  }
}

// Only a JSON request gets its failure written to the target file; the other outputs report it
// through feedback alone. An empty description is not localised, and the document then names the
// error "ocr_failed".
void AutomationOcrRequests::fail(const Job& job, const std::string& description) {
  if (job.output == static_cast<uint8_t>(OcrOutput::Json) && !job.targetPath.empty()) {
    std::string shown = description;
    if (hooks_.localize && !description.empty())
      shown = hooks_.localize(QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()))).toStdString();
    writeAutomationJSON(job.targetPath, ocrResultDocument(job.sourceLabel, {}, {}, shown));
  }
  feedback("文字识别失败：%@", QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size())));
}

void AutomationOcrRequests::feedback(const char* text, const QString& argument) {
  if (hooks_.showFeedback) hooks_.showFeedback(QString::fromUtf8(text), argument);
}

}  // namespace vex::automation

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_automation_ocr_request.cpp"
