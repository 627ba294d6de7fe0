/*
 * Polls the clipboard's change count on a timer and turns new contents into history entries. A
 * tick that finds a change queues one read on a serial worker queue; the worker inspects what is
 * offered, builds an artifact with a fingerprint and posts it to the application's thread, which
 * submits it to the store. One flag keeps a second read from starting before the first has
 * reported back. The enabled setting starts or stops the timer, and shutdown also ends the queue.
 */
#include "history/clipboard_history_recorder.h"

#include "history/clipboard_recording.h"
#include "history/pasteboard_image_limits.h"
#include "history/pasteboard_readers.h"
#include "platform/backend/display_backend.h"
#include "platform/base/serial_queue.h"

#include <QCoreApplication>
#include <QMimeData>

namespace vex::history {

namespace {

using namespace std::chrono_literals;

// Each worker thread keeps one reader and its X connection.
platform::SelectionReader* workerReader() {
  thread_local std::unique_ptr<platform::SelectionReader> reader = platform::displayBackend().createSelectionReader();
  return reader.get();
}

VexmoraCaptureHistory::ArtifactPointer clipboardArtifact(const QImage& image, uint8_t sourceKind) {
  return capture::VexmoraCaptureArtifact::initWithImage(image, sourceKind, -1,
                                                        {0, 0, double(image.width()), double(image.height())}, 0);
}

}  // namespace

// Runs on the worker queue. A result without an artifact means there is nothing to record, whether
// the read failed, the content was refused or it repeats the last recording.
ClipboardRecording readClipboardForRecording(const QString& lastFingerprint) {
  ClipboardRecording result;
  platform::SelectionReader* reader = workerReader();
  if (!reader) return result;
  const auto targets = reader->targets(1000ms);
  if (!targets) return result;
  const ClipboardOffer offer = classifyClipboardTargets(*targets);
  if (offer.concealed) {
    // Without a readable hint the copy counts as concealed: a password never reaches the disk.
    const auto hint = reader->read("x-kde-passwordManagerHint", 1000ms, 4096);
    if (!hint || concealedHintMarksSecret(*hint)) return result;
  }
  if (offer.fileCopy) return result;  // even a picture file: files are not recorded
  for (const QByteArray& type : offer.imageTypes) {
    const auto bytes = reader->read(type, 5000ms, kPasteboardDataMaximumBytes);
    // A type that cannot be read or has an unaccepted size only moves the loop on to the next
    // offered one.
    if (!bytes || !pasteboardDataSizeAccepted(bytes->size())) continue;
    QMimeData data;
    data.setData(QString::fromLatin1(type), *bytes);
    const QImage image = readPasteboardImageData(&data);
    if (image.isNull()) continue;
    result.fingerprint = fingerprintForImage(image);
    // Only the latest recording is compared: copying A, A, B, A records A, B, A.
    if (result.fingerprint == lastFingerprint) return {};
    result.artifact = clipboardArtifact(image, capture::kArtifactSourceImageContent);
    result.typeLabel = QStringLiteral("图片");
    return result;
  }
  // When a picture was offered but none could be decoded, the text beside it is not recorded in
  // its place.
  if (!offer.imageTypes.isEmpty() || offer.textType.isEmpty()) return result;
  const auto bytes = reader->read(offer.textType, 1000ms, 4 << 20);
  if (!bytes) return result;
  // STRING is Latin-1 by X convention: the single byte 0xE9 is "é" there but malformed as UTF-8.
  const QString text = clipboardTextForRecording(
      offer.textType == "STRING" ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes));
  if (text.isEmpty()) return result;
  result.fingerprint = fingerprintForText(text);
  if (result.fingerprint == lastFingerprint) return {};
  // The entry's picture is a rendered card, while the fingerprint and the content come from the
  // text itself.
  const QImage card = createTextCardImage(text);
  if (card.isNull()) return {};
  result.artifact = clipboardArtifact(card, capture::kArtifactSourceCard);
  result.typeLabel = QStringLiteral("文本");
  result.content = history::classifyPinText(text);
  return result;
}

VexmoraClipboardHistory& VexmoraClipboardHistory::sharedRecorder() {
  static auto* recorder = new VexmoraClipboardHistory(VexmoraCaptureHistory::sharedHistory());
  return *recorder;
}

VexmoraClipboardHistory::VexmoraClipboardHistory(VexmoraCaptureHistory& store) : store_(store) {
  // Two copies within one 450 ms interval show up as one change, and only the later content is
  // read.
  pollTimer_.setInterval(450);
  pollTimer_.setTimerType(Qt::CoarseTimer);
  connect(&pollTimer_, &QTimer::timeout, this, &VexmoraClipboardHistory::pollPasteboard);
}

VexmoraClipboardHistory::~VexmoraClipboardHistory() { shutdown(); }

void VexmoraClipboardHistory::syncEnabled() {
  if (store_.isClipboardHistoryEnabled()) {
    start();
  } else {
    stop();
  }
}

void VexmoraClipboardHistory::start() {
  // A repeated start must leave the stored count alone, or a copy made since the last tick would
  // be skipped.
  if (pollTimer_.isActive() || qEnvironmentVariableIsSet("VEXMORA_SELF_TEST")) return;
  // What the clipboard holds now is never recorded.
  lastChangeCount_ = platform::displayBackend().clipboardChangeCount();
  pollTimer_.start();
}

void VexmoraClipboardHistory::stop() { pollTimer_.stop(); }

void VexmoraClipboardHistory::shutdown() {
  stop();
  // The timer has to be stopped first, since a later tick would create the queue again.
  queue_.reset();  // lets a read in progress finish
}

void VexmoraClipboardHistory::pollPasteboard() {
  if (!store_.isClipboardHistoryEnabled() || store_.isPaused()) return;
  if (reading_) return;  // the change is looked at once the read in progress is done
  const int64_t count = platform::displayBackend().clipboardChangeCount();
  if (count == lastChangeCount_) return;
  // Stored before the check for our own copies, so each is passed over once: with 7 stored, our
  // copy makes it 8 and returns, and the user's next copy, 9, is read.
  lastChangeCount_ = count;
  if (count == lastOwnPasteboardChangeCount()) return;
  if (!queue_) queue_ = std::make_unique<platform::SerialQueue>("com.vexmora.Vexmora.clipboard-history");
  reading_ = true;
  QPointer<VexmoraClipboardHistory> self(this);
  const QString last = lastFingerprint_;
  const bool queued = queue_->async([self, last, count] {
    ClipboardRecording recording = readClipboardForRecording(last);
    // The application object is the context, so the call is delivered even if the recorder is
    // gone; the guarded pointer is then null.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, recording = std::move(recording), count] {
          if (self) self->finishRead(recording, count);
        },
        Qt::QueuedConnection);
  });
  // A refused job never reaches finishRead(), and a flag left set would end all further reads.
  if (!queued) reading_ = false;
}

void VexmoraClipboardHistory::finishRead(const ClipboardRecording& recording, int64_t changeCount) {
  reading_ = false;
  const auto done = [this] {
    if (readFinished_) readFinished_();
  };
  // Read while the clipboard changed again: the next poll reads the new content.
  if (!recording.artifact || platform::displayBackend().clipboardChangeCount() != changeCount) return done();
  if (recording.fingerprint == lastFingerprint_) return done();
  // The fingerprint is kept only for an accepted artifact, so copying refused content again gets
  // another try.
  if (store_.submitClipboardArtifact(recording.artifact, recording.typeLabel, recording.content)) {
    lastFingerprint_ = recording.fingerprint;
    if (reloadDock_) {
      QPointer<VexmoraClipboardHistory> self(this);
      QTimer::singleShot(400, this, [self] {
        if (self && self->reloadDock_) self->reloadDock_();
      });
    }
  }
  done();
}

}  // namespace vex::history
