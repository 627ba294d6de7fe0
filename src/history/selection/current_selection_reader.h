#pragma once
// What is selected in another application, read through the accessibility
// service: the selected text of its focused element (or of one of that
// element's ancestors). Other applications can be slow or hung, so each read
// runs on a worker with short per-call time-outs, at most two workers at a
// time and an answer within 1.2 s. The desktops' file managers publish no
// selected files to assistive technologies: a file manager's request reads
// text only, and the caller falls back to the clipboard.

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vex::platform {
class AccessibilityService;
}

namespace vex::history {

inline constexpr int64_t kCurrentSelectionKindText = 1;
inline constexpr int64_t kCurrentSelectionKindFiles = 2;

struct VexmoraCurrentSelectionResult {
  int64_t kind = kCurrentSelectionKindText;
  QString text;  // empty when the selection was too long
  QList<QUrl> fileURLs;
  bool textTooLong = false;
  bool tooManyFiles = false;
};

struct CurrentSelectionLimits {
  int workers = 2;
  int requestTimeoutMilliseconds = 1200;
  int messagingTimeoutMilliseconds = 80;  // every call to the other application
  int64_t maximumTextUnits = 8001;        // UTF-16 units
  int ancestors = 15;
  int focusSearchBudget = 256;  // elements looked at to find the focused one
};

// The walk itself (any single thread): the focused element of the process's
// active window, then at most `ancestors` parents, until one holds a selection.
std::optional<VexmoraCurrentSelectionResult> readCurrentSelection(platform::AccessibilityService& service,
                                                                  int32_t processIdentifier,
                                                                  const CurrentSelectionLimits& limits = {});

class VexmoraCurrentSelectionReader {
 public:
  using Completion = std::function<void(const std::optional<VexmoraCurrentSelectionResult>&)>;

  // Without a service: the AT-SPI one, made on first use.
  explicit VexmoraCurrentSelectionReader(std::shared_ptr<platform::AccessibilityService> service = nullptr,
                                         CurrentSelectionLimits limits = {});
  ~VexmoraCurrentSelectionReader();

  // Main thread. The completion runs on the main thread at most once: with a
  // result, or with nothing for no selection, two workers busy or time-out;
  // never when a newer request or cancelPendingRequest came first, or the
  // reader is gone.
  void requestSelectionForProcessIdentifier(int32_t processIdentifier, bool isFinder, Completion completion);
  void cancelPendingRequest();

  int64_t activeWorkers() const;

 private:
  struct Shared {
    mutable std::mutex mutex;
    int64_t activeWorkers = 0;
    uint64_t generation = 0;  // changed and read on the main thread only
    std::shared_ptr<platform::AccessibilityService> service;
    CurrentSelectionLimits limits;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace vex::history
