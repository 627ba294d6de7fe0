#include "automation/automation_ocr_request.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

#include "automation/result_files.h"

namespace vex::automation {

namespace {

int result(AutomationResult r) { return static_cast<int>(r); }

constexpr char kTimeoutDescription[] = "文字识别超时";

}  // namespace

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
    std::string bytes;
    const InputOpenStatus status = readInputFile(request.paths[0], kOcrMaximumFileBytes, &bytes);
    if (status == InputOpenStatus::NotAllowed) return result(AutomationResult::PermissionDenied);
    if (status == InputOpenStatus::TooLarge) return result(AutomationResult::ResourceLimitExceeded);
    if (status != InputOpenStatus::Ok) return result(AutomationResult::NotFound);
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead()) return result(AutomationResult::NotFound);
    const QSize size = reader.size();
    if (size.isValid() && !ocrImageSizeAllowed(size.width(), size.height()))
      return result(AutomationResult::ResourceLimitExceeded);
    // The size was checked above; the reader's own cap would refuse the
    // largest images that are allowed.
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    if (image.isNull()) return result(AutomationResult::NotFound);
    return start(image, request, sourceLabel.empty() ? request.paths[0] : sourceLabel);
  }
  if (request.ocrSource == static_cast<uint8_t>(OcrSource::History)) {
    const std::optional<QImage> image =
        hooks_.loadHistoryImage ? hooks_.loadHistoryImage(QString::fromStdString(request.itemId)) : std::nullopt;
    if (!image || image->isNull()) return result(AutomationResult::NotFound);
    return start(*image, request, request.itemId);
  }
  return result(AutomationResult::InvalidArguments);
}

int AutomationOcrRequests::start(const QImage& image, const ActionRequest& request, const std::string& sourceLabel) {
  if (!ocrImageSizeAllowed(image.width(), image.height())) return result(AutomationResult::ResourceLimitExceeded);
  if (!hooks_.recognize) return result(AutomationResult::Unsupported);
  active_ = true;
  auto job = std::make_shared<Job>();
  job->generation = ++generation_;
  job->output = request.ocrOutput;
  job->targetPath = request.targetPath;
  job->sourceLabel = sourceLabel;

  std::chrono::milliseconds timeout = minimumTimeout_;
  if (hooks_.recognizerTimeout) {
    if (const auto own = hooks_.recognizerTimeout(); own && *own > timeout) timeout = *own;
  }
  QPointer<AutomationOcrRequests> self(this);
  QTimer::singleShot(timeout, this, [this, job] { timedOut(job); });
  hooks_.recognize(image, job->cancel, [self, job](AutomationOcrAnswer answer) {
    if (self) self->workerFinished(job, std::move(answer));
  });
  return result(AutomationResult::Accepted);
}

void AutomationOcrRequests::workerFinished(const std::shared_ptr<Job>& job, AutomationOcrAnswer answer) {
  if (job->generation != generation_) return;
  // The worker has stopped: a further request may start.
  active_ = false;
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
  job->delivered = true;
  job->cancel->store(true);
  // Busy until the recogniser has really let go of the work.
  fail(*job, kTimeoutDescription);
}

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
