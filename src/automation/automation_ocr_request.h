#pragma once
// The ocr action: the text of one image (a history entry or an image file)
// recognised without a capture window and delivered to the result panel, the
// clipboard, a text file or a JSON document. One runs at a time; it answers
// 1 as soon as recognition has started. A recogniser that never answers is
// cancelled after a time-out, and the request stays busy until the worker
// has really stopped, so jobs never pile up.

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/action_request.h"
#include "automation/automation_json.h"

namespace vex::automation {

inline constexpr int64_t kOcrMaximumSide = 32768;
inline constexpr int64_t kOcrMaximumPixels = 67108864;
inline constexpr uint64_t kOcrMaximumFileBytes = 512ull * 1024 * 1024;
inline constexpr std::chrono::seconds kOcrDefaultTimeout{60};

// Width and height each 1..32768 and width at most 67108864 / height.
bool ocrImageSizeAllowed(int64_t width, int64_t height);

// What a recogniser hands back: the text and its regions as fractions of the
// image (origin bottom left), or an error description.
struct AutomationOcrAnswer {
  bool ok = false;
  std::string text;
  std::vector<OcrRegion> regions;
  std::string error;  // Chinese description; may be empty
};

struct AutomationOcrHooks {
  // Starts recognition; `done` is called once on the main thread when the
  // worker has finished (also after a cancel). The recogniser polls cancel.
  std::function<void(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                     std::function<void(AutomationOcrAnswer)> done)>
      recognize;
  // The external recogniser's own time-out, when one is configured and used.
  std::function<std::optional<std::chrono::seconds>()> recognizerTimeout;
  std::function<std::optional<QImage>(const QString& identifier)> loadHistoryImage;
  // Panel text (the shell holds it back while a capture is open).
  std::function<void(const QString& text)> showPanelText;
  std::function<bool(const QString& text)> copyText;
  // Feedback message; the text is authored Chinese, the shell localises it
  // and replaces "%@" with the argument.
  std::function<void(const QString& text, const QString& argument)> showFeedback;
  // The UI-text lookup, for the error description written into a JSON document.
  std::function<QString(const QString& text)> localize;
};

class AutomationOcrRequests : public QObject {
  Q_OBJECT
 public:
  explicit AutomationOcrRequests(AutomationOcrHooks hooks, QObject* parent = nullptr);

  // 1 started, 2 bad source, 3 busy, 4 not found or unreadable, 5 not a
  // regular file, 7 too large. The JSON document names the source by
  // sourceLabel (the path as the request gave it) when one is given.
  int recognize(const ActionRequest& request, const std::string& sourceLabel = {});

  bool active() const { return active_; }
  uint64_t generation() const { return generation_; }
  void setMinimumTimeoutForTesting(std::chrono::milliseconds timeout) { minimumTimeout_ = timeout; }

 private:
  struct Job {
    uint64_t generation = 0;
    uint8_t output = 0;
    std::string targetPath;
    std::string sourceLabel;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    bool delivered = false;
  };

  int start(const QImage& image, const ActionRequest& request, const std::string& sourceLabel);
  // Marks the request running and arms its time-out.
  std::shared_ptr<Job> begin(const ActionRequest& request, const std::string& sourceLabel);
  // Reads and decodes the picture file off the main thread, then recognises it.
  // Answers 1 when the open picture file's header is readable and its size allowed.
  int checkHeader(int fd) const;
  void decodeOnWorker(int fd, const std::shared_ptr<Job>& job);
  void recognizeImage(const QImage& image, const std::shared_ptr<Job>& job);
  void workerFinished(const std::shared_ptr<Job>& job, AutomationOcrAnswer answer);
  void timedOut(const std::shared_ptr<Job>& job);
  void deliver(const Job& job, const AutomationOcrAnswer& answer);
  void fail(const Job& job, const std::string& description);
  void feedback(const char* text, const QString& argument = {});

  AutomationOcrHooks hooks_;
  bool active_ = false;
  uint64_t generation_ = 0;
  std::chrono::milliseconds minimumTimeout_ = kOcrDefaultTimeout;
};

}  // namespace vex::automation
