#include "history/smart_paste/smart_paste_monitor.h"

#include "app/text/localized_text.h"
#include "history/pasteboard_readers.h"
#include "history/smart_paste/smart_paste_save.h"
#include "history/smart_paste/smart_paste_target_folder.h"
#include "platform/backend/display_backend.h"
#include "platform/desktop/accessibility_atspi.h"
#include "platform/desktop/accessibility_status.h"
#include "platform/base/serial_queue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace vex::history {

namespace {

// Every check made while the key is held answers within this time, so a
// hung file manager never stalls the keyboard of the whole desktop.
constexpr int kKeyHeldCallMilliseconds = 80;
constexpr int kOfferCheckMilliseconds = 400;
// A file manager that could not answer while the key was held is asked
// again with the keyboard free, with more time per call.
constexpr int kKeyKeptCallMilliseconds = 1000;
constexpr std::chrono::milliseconds kKeyKeptDeadline{3000};
// A file manager that left a call unanswered is taken for hung by the
// accessibility library until it answers again: until the deadline it is asked
// again at this pace, rather than once while it still counts as hung.
constexpr int kKeyKeptRetryMilliseconds = 100;

}  // namespace

VexmoraSmartPasteMonitor::VexmoraSmartPasteMonitor(std::function<bool()> overlayActive,
                                                   std::function<void(const QString&)> feedback)
    : overlayActive_(std::move(overlayActive)),
      feedback_(std::move(feedback)),
      encodingQueue_(std::make_unique<platform::SerialQueue>("com.vexmora.Vexmora.smart-paste")) {}

VexmoraSmartPasteMonitor::~VexmoraSmartPasteMonitor() {
  stop();
  encodingQueue_.reset();
}

void VexmoraSmartPasteMonitor::setAccessibilityService(std::shared_ptr<platform::AccessibilityService> service) {
  accessibility_ = std::move(service);
  patientAccessibility_ = accessibility_;
  accessibilityChosen_ = true;
}

bool VexmoraSmartPasteMonitor::isRunning() const { return grab_ && grab_->isRunning(); }

bool VexmoraSmartPasteMonitor::start() {
  Q_ASSERT_X(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(),
             "VexmoraSmartPasteMonitor", "VexmoraSmartPasteMonitor must start on the main thread");
  wantsRunning_ = true;
  // The kept status: the main thread never waits on the bus launcher.
  if (!platform::AccessibilityStatusMonitor::shared().isEnabledNow()) {
    grab_.reset();
    return false;
  }
  if (!watchingAccessibility_) {
    // Assistive technologies switched off: the key is let go (the tray menu
    // or the next launch starts the monitor again once they are back on).
    connect(&platform::AccessibilityStatusMonitor::shared(), &platform::AccessibilityStatusMonitor::enabledChanged, this,
            [this](bool enabled) {
              if (!enabled) grab_.reset();
            });
    watchingAccessibility_ = true;
  }
  if (!accessibilityChosen_) {
    platform::AtspiServiceOptions quick;
    quick.messagingTimeoutMilliseconds = kKeyHeldCallMilliseconds;
    accessibility_ = platform::createAtspiAccessibilityService(std::move(quick));
    platform::AtspiServiceOptions patient;
    patient.messagingTimeoutMilliseconds = kKeyKeptCallMilliseconds;
    patientAccessibility_ = platform::createAtspiAccessibilityService(std::move(patient));
    accessibilityChosen_ = true;
  }
  // A display server that lets no program take the paste key leaves the paste to the target.
  if (!platform::displayBackend().capabilities().pasteKeyGrab) return false;
  if (!grab_) {
    grab_ = platform::displayBackend().createPasteKeyGrab();
    grab_->wantsGrab = [this](const platform::PasteFocus& focus) { return wantsGrab(focus); };
    grab_->takePaste = [this](const platform::PasteFocus& focus) { return takePaste(focus); };
  }
  return grab_->start();
}

void VexmoraSmartPasteMonitor::stop() {
  wantsRunning_ = false;
  grab_.reset();
}

bool VexmoraSmartPasteMonitor::clipboardOffersImage(int milliseconds) {
  const int64_t count = platform::displayBackend().clipboardChangeCount();
  if (count != offerChangeCount_ || count < 0) {
    const std::optional<bool> offered = grab_ ? grab_->clipboardOffersImage(milliseconds) : std::optional<bool>(false);
    // An owner too busy to answer now is asked again next time.
    if (!offered) return false;
    offersImage_ = *offered;
    offerChangeCount_ = count;
  }
  return offersImage_;
}

bool VexmoraSmartPasteMonitor::wantsGrab(const platform::PasteFocus& focus) {
  if (!wantsRunning_ || !(focus.desktop || isFileManagerWindow(focus))) return false;
  // No key is held here: the clipboard's owner gets more time to answer.
  return clipboardOffersImage(kOfferCheckMilliseconds);
}

bool VexmoraSmartPasteMonitor::takePaste(const platform::PasteFocus& focus) {
  if (!wantsRunning_ || !grab_ || grab_->replayingPaste()) return false;
  if (overlayActive_ && overlayActive_()) return false;
  if (!(focus.desktop || isFileManagerWindow(focus))) return false;
  // Only the offer is looked at while the key is held: reading a large image
  // here would hold every key of the desktop.
  const int64_t changeCount = platform::displayBackend().clipboardChangeCount();
  if (!clipboardOffersImage(kKeyHeldCallMilliseconds)) return false;
  // The file manager is asked now, with the short time-out on every call: its
  // focus and folder may have changed since the window got the focus.
  const auto asked = std::chrono::steady_clock::now();
  const auto folder = smartPasteTargetFolder(focus, accessibility_.get());
  if (!folder) {
    // A file manager that had no time to answer (a busy machine, a window
    // busy for a moment) has not refused: the press is kept and the question
    // asked again once the keyboard is free. Its answer then decides: the
    // image is saved, or the window gets its Ctrl+V after all.
    if (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(kKeyHeldCallMilliseconds)) return false;
    QPointer<VexmoraSmartPasteMonitor> self(this);
    const auto deadline = std::chrono::steady_clock::now() + kKeyKeptDeadline;
    QTimer::singleShot(0, this, [self, focus, changeCount, deadline] {
      if (self) self->finishKeptPaste(focus, changeCount, deadline);
    });
    return true;
  }
  if (platform::displayBackend().clipboardChangeCount() != changeCount) return false;
  QPointer<VexmoraSmartPasteMonitor> self(this);
  const QString path = *folder;
  QTimer::singleShot(0, this, [self, path, changeCount] {
    if (self) self->saveClipboardImage(path, changeCount);
  });
  return true;
}

void VexmoraSmartPasteMonitor::finishKeptPaste(const platform::PasteFocus& focus, int64_t changeCount,
                                               std::chrono::steady_clock::time_point deadline) {
  if (!wantsRunning_ || !grab_) return;
  const auto now = std::chrono::steady_clock::now();
  SmartPasteFolderLimits limits;
  limits.deadline = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                             std::chrono::milliseconds(0));
  platform::AccessibilityService* accessibility = patientAccessibility_.get();
  const int unansweredBefore = accessibility ? accessibility->unansweredCalls() : 0;
  const auto folder = smartPasteTargetFolder(focus, accessibility, limits);
  if (folder) return saveClipboardImage(*folder, changeCount);
  // Not answered is not refused: asked again until the deadline. A file
  // manager that answered without a folder gets its Ctrl+V at once.
  const bool unanswered = accessibility && accessibility->unansweredCalls() != unansweredBefore;
  if (unanswered && std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeyKeptRetryMilliseconds) < deadline) {
    QPointer<VexmoraSmartPasteMonitor> self(this);
    QTimer::singleShot(kKeyKeptRetryMilliseconds, this, [self, focus, changeCount, deadline] {
      if (self) self->finishKeptPaste(focus, changeCount, deadline);
    });
    return;
  }
  grab_->replayPaste();
}

void VexmoraSmartPasteMonitor::reportFeedback(const QString& text) {
  if (feedback_) feedback_(text);
}

void VexmoraSmartPasteMonitor::saveClipboardImage(const QString& folder, int64_t changeCount) {
  const auto failAndReplay = [this](const QString& text) {
    reportFeedback(text);
    if (grab_) grab_->replayPaste();
  };
  if (platform::displayBackend().clipboardChangeCount() != changeCount) {
    return failAndReplay(app::localizedText(QStringLiteral("智能粘贴失败：剪贴板内容已变化")));
  }
  QImage image = readPasteboardImage();
  if (image.isNull()) return failAndReplay(app::localizedText(QStringLiteral("智能粘贴失败：无法读取剪贴板图片")));
  QPointer<VexmoraSmartPasteMonitor> self(this);
  encodingQueue_->async([self, folder, image = std::move(image)]() mutable {
    SmartPasteError error;
    const auto saved = saveImageForSmartPaste(image, folder, standardSmartPasteSaveHooks(), &error);
    image = QImage();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, saved, error] {
          if (!self) return;
          if (saved) {
            self->reportFeedback(app::localizedFormattedText(QStringLiteral("已保存：%@"), {*saved}));
            return;
          }
          const QString reason = error.message.isEmpty() ? app::localizedText(QStringLiteral("写入失败"))
                                                         : app::localizedText(error.message);
          self->reportFeedback(app::localizedFormattedText(QStringLiteral("智能粘贴失败：%@"), {reason}));
          if (self->grab_) self->grab_->replayPaste();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace vex::history
