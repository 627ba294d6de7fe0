/*
 * Fetches an application's selected text on a background queue and answers on the main thread.
 * Each request takes a new generation number and, if one is free, a worker slot; the worker climbs
 * from the focused element through its ancestors until one reports a selection. The worker's
 * answer and a timeout then compete for one flag, so the completion runs at most once, and not at
 * all when a newer request or a cancel has moved the generation on. Callbacks hold the shared
 * state weakly, so the reader can be destroyed while a worker is still running.
 */
#include "history/selection/current_selection_reader.h"

#include "platform/desktop/accessibility_atspi.h"
#include "platform/desktop/accessibility_elements.h"
#include "platform/base/global_queues.h"
#include "platform/base/main_queue.h"

#include <atomic>

namespace vex::history {

namespace {

// What one element says about its selection: nothing, the text, or too long.
struct ElementSelection {
  // True together with tooLong means that a selection exists but its text is withheld.
  bool found = false;
  bool tooLong = false;
  QString text;
};

ElementSelection selectionOf(platform::AccessibleElement& element, int64_t maximumUnits) {
  ElementSelection out;
  // Code points never outnumber UTF-16 units: a longer count is too long already.
  const auto selected = element.selectedText(maximumUnits);
  if (!selected || selected->characters <= 0) return out;
  out.found = true;
  if (selected->characters > maximumUnits) {
    out.tooLong = true;
    return out;
  }
  out.text = QString::fromUtf8(selected->text.data(), qsizetype(selected->text.size()));
  // The limit is in UTF-16 units, so it is checked again after conversion: with a limit of 10, six
  // emoji count as 6 characters but take 12 units.
  if (out.text.size() > maximumUnits) {
    out.tooLong = true;
    out.text.clear();
  } else if (out.text.isEmpty()) {
    // A positive count without any text is treated as no selection, so the search goes on to the
    // parent.
    out.found = false;
  }
  return out;
}

}  // namespace

std::optional<VexmoraCurrentSelectionResult> readCurrentSelection(platform::AccessibilityService& service,
                                                                  int32_t processIdentifier,
                                                                  const CurrentSelectionLimits& limits) {
  if (processIdentifier <= 0) return std::nullopt;
  const platform::AccessibleElementRef application = service.applicationElement(processIdentifier);
  if (!application) return std::nullopt;
  platform::AccessibleElementRef element = service.focusedElement(application, limits.focusSearchBudget);
  // Step 0 is the focused element itself, so a limit of 3 ancestors looks at up to four elements.
  for (int step = 0; element && step <= limits.ancestors; ++step) {
    const ElementSelection selection = selectionOf(*element, limits.maximumTextUnits);
    // A selection that is too long also ends the climb; the caller gets the textTooLong mark
    // rather than some ancestor's text.
    if (selection.found) {
      VexmoraCurrentSelectionResult result;
      result.kind = kCurrentSelectionKindText;
      result.text = selection.text;
      result.textTooLong = selection.tooLong;
      return result;
    }
    element = element->parent();
  }
  return std::nullopt;
}

VexmoraCurrentSelectionReader::VexmoraCurrentSelectionReader(std::shared_ptr<platform::AccessibilityService> service,
                                                             CurrentSelectionLimits limits)
    : shared_(std::make_shared<Shared>()) {
  shared_->service = std::move(service);
  shared_->limits = limits;
}

VexmoraCurrentSelectionReader::~VexmoraCurrentSelectionReader() = default;

int64_t VexmoraCurrentSelectionReader::activeWorkers() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->activeWorkers;
}

// Pending callbacks compare their generation with this one and drop out, so a cancelled request
// gets no completion. A running worker is not interrupted and keeps its slot until it returns.
void VexmoraCurrentSelectionReader::cancelPendingRequest() { ++shared_->generation; }

void VexmoraCurrentSelectionReader::requestSelectionForProcessIdentifier(int32_t processIdentifier, bool isFinder,
                                                                         Completion completion) {
  (void)isFinder;  // no file manager publishes its selected files: text only
  // Raised before the check for a free slot, so even a request turned away as busy supersedes the
  // one before it.
  const uint64_t generation = ++shared_->generation;
  const std::weak_ptr<Shared> weak = shared_;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->activeWorkers >= shared_->limits.workers) {
      // Busy: answered at once rather than queued, so a hung application
      // cannot pile up threads.
      platform::dispatchToMain([weak, generation, completion] {
        const auto shared = weak.lock();
        if (shared && shared->generation == generation && completion) completion(std::nullopt);
      });
      return;
    }
    // Counted under the same lock as the check above, so the number of workers cannot pass the
    // limit.
    ++shared_->activeWorkers;
    // Created by the first request that needs it, unless the constructor was given one, and then
    // reused.
    if (!shared_->service) {
      platform::AtspiServiceOptions options;  // one point a pixel
      options.messagingTimeoutMilliseconds = shared_->limits.messagingTimeoutMilliseconds;
      shared_->service = platform::createAtspiAccessibilityService(options);
    }
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  platform::dispatchToMainAfter(shared_->limits.requestTimeoutMilliseconds, [weak, generation, finished, completion] {
    const auto shared = weak.lock();
    // The exchange comes last and claims the answer: whichever of timeout and result gets there
    // first finds false and goes on, the other finds true and leaves.
    if (!shared || shared->generation != generation || finished->exchange(true)) return;
    if (completion) completion(std::nullopt);
  });
  // Service and limits are copied into the worker, which therefore does not depend on the reader
  // staying alive.
  auto service = shared_->service;
  const CurrentSelectionLimits limits = shared_->limits;
  platform::dispatchGlobal(platform::GlobalQueue::UserInitiated,
                           [weak, service, limits, processIdentifier, generation, finished, completion] {
                             const auto result = readCurrentSelection(*service, processIdentifier, limits);
                             // The slot is freed when the read returns, not when the timeout
                             // answers, so a hung application goes on occupying its slot.
                             if (const auto shared = weak.lock()) {
                               std::lock_guard<std::mutex> lock(shared->mutex);
                               if (shared->activeWorkers > 0) --shared->activeWorkers;
                             }
                             platform::dispatchToMain([weak, generation, finished, completion, result] {
                               const auto shared = weak.lock();
                               if (!shared || shared->generation != generation || finished->exchange(true)) return;
                               if (completion) completion(result);
                             });
                           });
}

}  // namespace vex::history
