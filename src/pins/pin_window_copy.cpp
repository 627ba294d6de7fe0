// Copying a pin's content and the small badge that reports it.
#include "pins/pin_window.h"

#include "app/text/localized_text.h"
#include "pins/pin_store.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace vex::pins {

using history::kPinContentColor;
using history::kPinContentFileList;
using history::kPinContentText;

// The content kind decides what is copied: text, colour and file pins return from their own
// branch, so the image at the end is reached only by a pin of another kind or without content.
bool PinWindow::copyOriginalImage() {
  const PinStoreHooks& hooks = PinStore::shared().hooks();
  // Without a hook, Qt's clipboard takes the text; setText reports no result, so that path counts
  // as success.
  auto writeText = [&hooks](const QString& text) {
    if (hooks.writeClipboardText) return hooks.writeClipboardText(text);
    QGuiApplication::clipboard()->setText(text);
    return true;
  };
  if (content_ && content_->kind == kPinContentText) {
    const QString selected = selectedText();
    // A caret selection wins over the full source text.
    return writeText(selected.isEmpty() ? content_->sourceText : selected);
  }
  if (content_ && content_->kind == kPinContentColor) {
    const QString value = content_->colorRows.isEmpty()
                              ? QString()
                              : content_->colorRows.first().toMap().value(QStringLiteral("value")).toString();
    // A colour without a value empties the clipboard, whereas an empty file list or a null image
    // leaves it as it was.
    if (value.isEmpty()) {
      QGuiApplication::clipboard()->clear();
      return false;
    }
    return writeText(value);
  }
  if (content_ && content_->kind == kPinContentFileList) {
    if (content_->fileURLs.isEmpty()) return false;
    auto* data = new QMimeData;
    data->setUrls(content_->fileURLs);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    // Like every copy of a pin, our own write: the clipboard history leaves it out.
    if (hooks.noteOwnClipboardWrite) hooks.noteOwnClipboardWrite();
    return true;
  }
  if (image_.isNull()) return false;
  if (hooks.writeClipboardImage) return hooks.writeClipboardImage(image_);
  QGuiApplication::clipboard()->setImage(image_);
  return true;
}

void PinWindow::copyPinnedImage() { showCopyFeedback(copyOriginalImage()); }

void PinWindow::showCopyFeedback(bool copied) {
  if (state_.closed) return;
  if (!copyFeedbackTimer_) {
    copyFeedbackTimer_ = new QTimer(this);
    copyFeedbackTimer_->setSingleShot(true);
    connect(copyFeedbackTimer_, &QTimer::timeout, this, [this] {
      copyFeedbackText_.clear();
      update();
    });
  }
  copyFeedbackText_ = app::localizedText(QString::fromUtf8(copied ? "已复制" : "复制失败"));
  // Starting a running timer restarts it: a second copy 1000 ms after the first keeps the badge
  // until 2500 ms.
  copyFeedbackTimer_->start(1500);
  layoutPinLayers();
}

// Stops the timer along with the text and, unlike the timeout, requests no repaint.
void PinWindow::clearCopyFeedback() {
  if (copyFeedbackTimer_) copyFeedbackTimer_->stop();
  copyFeedbackText_.clear();
}

}  // namespace vex::pins
