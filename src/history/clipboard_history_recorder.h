#pragma once
// The clipboard history: while it is on, each new image or plain text copied
// anywhere becomes an entry of the capture history (a text as a card image).
// Our own writes, concealed content (a password manager's copy), file copies
// and a repeat of the last recorded content are skipped. The main thread
// only notices the change (a counter, every 0.45 s) and submits the entry;
// reading and decoding the clipboard run on a worker with its own X
// connection. One recorder per process (sharedRecorder).

#include "history/capture_history.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace vex::platform {
class SerialQueue;
}

namespace vex::history {

// What the worker found: the entry to submit, or nothing.
struct ClipboardRecording {
  VexmoraCaptureHistory::ArtifactPointer artifact;
  QString typeLabel;
  std::optional<VexmoraCaptureHistory::Content> content;
  QString fingerprint;
};

class VexmoraClipboardHistory final : public QObject {
 public:
  static VexmoraClipboardHistory& sharedRecorder();
  explicit VexmoraClipboardHistory(VexmoraCaptureHistory& store);
  ~VexmoraClipboardHistory() override;

  void syncEnabled();
  void start();
  void stop();
  void shutdown();
  bool isRunning() const { return pollTimer_.isActive(); }
  // One poll now (the timer's work).
  void pollPasteboard();

  // Asked 0.4 s after an entry was recorded (the dock reloads when visible).
  void setReloadDock(std::function<void()> reload) { reloadDock_ = std::move(reload); }
  // Called on the main thread after each finished read (tests wait on it).
  void setReadFinished(std::function<void()> finished) { readFinished_ = std::move(finished); }
  const QString& lastFingerprint() const { return lastFingerprint_; }
  // The main thread's part of a recording: submits what the worker read
  // when the clipboard is still at `changeCount`.
  void finishRead(const ClipboardRecording& recording, int64_t changeCount);

 private:

  VexmoraCaptureHistory& store_;
  QTimer pollTimer_;
  int64_t lastChangeCount_ = -1;
  QString lastFingerprint_;
  bool reading_ = false;
  std::unique_ptr<platform::SerialQueue> queue_;
  std::function<void()> reloadDock_, readFinished_;
};

// Reads the clipboard through the worker's own reader and makes the entry;
// `lastFingerprint` drops a repeat early. Worker thread.
ClipboardRecording readClipboardForRecording(const QString& lastFingerprint);

}  // namespace vex::history
