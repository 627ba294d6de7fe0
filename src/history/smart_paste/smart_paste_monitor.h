#pragma once
// Smart paste: Ctrl+V in a file-manager window (or on the desktop) while the
// clipboard holds an image saves the image there as a dated PNG instead of
// the window's own paste, and a short message says where. The key is taken
// over only when the folder is known and writable and the clipboard offers an
// image; a save that fails afterwards gives the window one Ctrl+V after all,
// as does a file manager too slow to answer while the key was held that then
// refuses with the key up.

#include "platform/input/paste_key_grab.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace vex::platform {
class AccessibilityService;
class SerialQueue;
}  // namespace vex::platform

namespace vex::history {

class VexmoraSmartPasteMonitor final : public QObject {
 public:
  VexmoraSmartPasteMonitor(std::function<bool()> overlayActive, std::function<void(const QString&)> feedback);
  ~VexmoraSmartPasteMonitor() override;

  bool start();
  void stop();
  bool isRunning() const;

  // Replaces the accessibility service (tests; nullptr: only the desktop).
  void setAccessibilityService(std::shared_ptr<platform::AccessibilityService> service);

 private:
  bool wantsGrab(const platform::PasteFocus& focus);
  // Whether the clipboard offers an image, asked once per clipboard change.
  bool clipboardOffersImage(int milliseconds);
  bool takePaste(const platform::PasteFocus& focus);
  // A press kept while the file manager had no time to answer: asked again
  // with the keyboard free, then saved or handed to the window.
  void finishKeptPaste(const platform::PasteFocus& focus, int64_t changeCount,
                       std::chrono::steady_clock::time_point deadline);
  void saveClipboardImage(const QString& folder, int64_t changeCount);
  void reportFeedback(const QString& text);

  std::function<bool()> overlayActive_;
  std::function<void(const QString&)> feedback_;
  std::unique_ptr<platform::PasteKeyGrab> grab_;
  std::unique_ptr<platform::SerialQueue> encodingQueue_;
  std::shared_ptr<platform::AccessibilityService> accessibility_;
  std::shared_ptr<platform::AccessibilityService> patientAccessibility_;
  bool accessibilityChosen_ = false;
  bool watchingAccessibility_ = false;
  bool wantsRunning_ = false;
  int64_t offerChangeCount_ = -2;
  bool offersImage_ = false;
};

}  // namespace vex::history
