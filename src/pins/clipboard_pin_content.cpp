/*
 * Takes one change count before reading the formats and compares it again before content is handed
 * back, so that nothing put together from two clipboard states gets out. Files win over an image
 * and an image over text; the count is stored in the content returned.
 */
#include "pins/clipboard_pin_content.h"

#include "history/pasteboard_readers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vex::pins {

using history::PinContentRejectReason;
using history::VexmoraPinContentData;
using history::classifyPinText;
using history::kPinContentImage;
using history::kPinContentRejectNone;
using history::kPinContentRejectNulCharacter;
using history::kPinContentRejectTooManyFiles;
using history::kPinFileListMaximumCount;
using history::makeFilePinContent;

// A clipboard that is absent or changes during the read gives nothing and leaves the reason at
// none, unlike too many files or a NUL in a path.
std::optional<VexmoraPinContentData> readClipboardPinContent(PinContentRejectReason* reason) {
  if (reason) *reason = kPinContentRejectNone;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
  if (!data) return std::nullopt;
  const int64_t count = history::pasteboardChangeCount();

  QList<QUrl> files;
  for (const QUrl& url : data->urls()) {
    // Web links are dropped here; a list of nothing else goes on to the image and text steps.
    if (url.isLocalFile()) files << url;
  }
  if (!files.isEmpty()) {
    if (files.size() > kPinFileListMaximumCount) {
      if (reason) *reason = kPinContentRejectTooManyFiles;
      return std::nullopt;
    }
    for (const QUrl& url : files) {
      if (url.toLocalFile().contains(QChar(0))) {
        if (reason) *reason = kPinContentRejectNulCharacter;
        return std::nullopt;
      }
    }
    if (auto content = makeFilePinContent(files)) {
      if (history::pasteboardChangeCount() != count) return std::nullopt;
      content->clipboardChangeCount = count;
      return content;
    }
  }

  int64_t imageCount = 0;
  if (history::pasteboardImageChangeCount(&imageCount) && imageCount == count &&
      history::pasteboardChangeCount() == count) {
    VexmoraPinContentData content;
    // Only the kind and the count are set; no pixels are read here.
    content.kind = kPinContentImage;
    content.clipboardChangeCount = count;
    return content;
  }

  const QString text = data->text();
  if (history::pasteboardChangeCount() != count) return std::nullopt;
  auto content = classifyPinText(text, reason);
  if (content) content->clipboardChangeCount = count;
  return content;
}

}  // namespace vex::pins
