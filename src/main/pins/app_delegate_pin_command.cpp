// The pin command (the pin hot key and the tray's Pin): a capture's finished
// selection first, then the selected text of the application in front;
// otherwise what the clipboard holds, pinned on the screen
// under the pointer. Images become image pins, local picture files image
// pins of their own; colours and other files become cards, texts pages
// typeset by the Markdown renderer.
#include "main/pins/app_delegate_pins.h"

#include "app/text/localized_text.h"
#include "automation/request_path_check.h"
#include "capture/overlay/overlay_window.h"
#include "history/pasteboard_readers.h"
#include "main/app_delegate.h"
#include "pins/clipboard_pin_content.h"
#include "pins/file_image_previews.h"
#include "pins/markdown/markdown_renderer_service.h"
#include "pins/pin_cards.h"
#include "pins/pin_window.h"
#include "platform/screen/coordinate_spaces.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>

namespace vex::app {

// Turns the reader's reject reason into a sentence for the user. Reasons without a text of their
// own end in emptyMessage, and an empty emptyMessage in the general "nothing to pin" line, so
// there is a text even for kPinContentRejectNone.
QString pinReadErrorMessage(history::PinContentRejectReason reason, const QString& emptyMessage) {
  if (reason == history::kPinContentRejectTextTooLong) {
    // The limit goes in after localizedText has run, so the lookup sees the text with its %zu
    // still in it; the placeholder is replaced as plain text, not by printf.
    return localizedText(QStringLiteral("文本过长，最多支持 %zu 个字符，请缩短后再贴图"))
        .replace(QStringLiteral("%zu"), QString::number(history::kPinTextMaximumCodePoints));
  }
  if (reason == history::kPinContentRejectTooManyFiles) {
    return localizedText(QStringLiteral("文件过多，单次最多支持 %lu 个文件或文件夹"))
        .replace(QStringLiteral("%lu"), QString::number(history::kPinFileListMaximumCount));
  }
  if (reason == history::kPinContentRejectNulCharacter) {
    return localizedText(QStringLiteral("内容含有空字符（NUL），无法贴图"));
  }
  return localizedText(emptyMessage.isEmpty() ? QStringLiteral("没有可贴图的内容") : emptyMessage);
}

// A pointer that lies in no screen's geometry falls back to the primary screen. With no screen at
// all Qt returns null there, which is why presentPinContent and its helpers test the screen.
QScreen* targetScreenForPin() {
  const QPoint pointer = QCursor::pos();
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry().contains(pointer)) return screen;
  }
  return QGuiApplication::primaryScreen();
}

// The image's pixels are divided by the screen's scale, then centred in the available area and
// fanned out. An 800 by 400 image at scale 2 becomes 400 by 200; with the centre at (960, 540) and
// fanIndex 5, column 1 and row 1 give x = 960 - 200 + 24 = 784 and y = 540 - 100 - 24 = 416. The
// screen must not be null.
pins::PinRect pinFrameCentredOnScreen(const QImage& image, QScreen* screen, int fanIndex) {
  const double scale = std::max(screen->devicePixelRatio(), 1.0);
  const double width = std::max(image.width() / scale, 1.0), height = std::max(image.height() / scale, 1.0);
  // Sixteen places in four columns and four rows; higher indices share the last place, so a long
  // run of pages stays near the centre.
  const int index = std::clamp(fanIndex, 0, 15);
  const QRectF visible = platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry()));
  const double x = visible.center().x() - width / 2 + (index % 4) * 24;
  const double y = visible.center().y() - height / 2 - (index / 4) * 24;
  return pins::PinRect{x, y, width, height};
}

// Answers false without a message, so that each caller can word its own failure or, for files, put
// the file back in the list.
bool presentClipboardPinImage(const QImage& image, const std::optional<history::VexmoraPinContentData>& content,
                              QScreen* screen, int pageIndex) {
  if (image.isNull() || !screen) return false;
  pins::PinWindow* pin = pins::PinWindow::initWithImage(image, pinFrameCentredOnScreen(image, screen, pageIndex), content);
  if (!pin) return false;
  pin->orderFront(true);
  return true;
}

void presentPinContent(AppDelegate& delegate, const history::VexmoraPinContentData& content, QScreen* screen) {
  if (!screen) return;
  switch (content.kind) {
    case history::kPinContentImage: {
      const int64_t count = content.clipboardChangeCount;
      QImage image;
      // The picture is read only now, so it must still belong to the content described earlier.
      // The count is compared before and after the read: a clipboard that changes halfway, say
      // from 41 to 42, ends in the retry message rather than in a pin of something else.
      if (history::pasteboardChangeCount() == count) image = history::readPasteboardImage();
      if (history::pasteboardChangeCount() != count) {
        delegate.showClipboardFeedback(localizedText(QStringLiteral("剪贴板内容已变化，请重试")), screen);
        return;
      }
      if (!presentClipboardPinImage(image, content, screen, 0)) {
        delegate.showClipboardFeedback(localizedText(QStringLiteral("图片贴图失败")), screen);
      }
      return;
    }
    case history::kPinContentColor: {
      const QImage card = pins::renderColorPinCard(content, std::max(screen->devicePixelRatio(), 1.0));
      if (card.isNull() || !presentClipboardPinImage(card, content, screen, 0)) {
        delegate.showClipboardFeedback(localizedText(QStringLiteral("颜色贴图渲染失败")), screen);
      }
      return;
    }
    case history::kPinContentText:
      presentTextPinContent(delegate, content, screen);
      return;
    case history::kPinContentFileList:
      presentFilePinContent(delegate, content, screen);
      return;
    default:
      delegate.showClipboardFeedback(localizedText(QStringLiteral("文件贴图渲染失败")), screen);
      return;
  }
}

// Rendering answers through a callback, with a page index for each picture, so a text may become
// several pins fanned out by page. The delegate and the screen are held weakly because either may
// be gone by the time a page arrives.
void presentTextPinContent(AppDelegate& delegate, const history::VexmoraPinContentData& content, QScreen* screen) {
  const QString text = content.renderText.isEmpty() ? content.sourceText : content.renderText;
  QPointer<AppDelegate> weak(&delegate);
  QPointer<QScreen> weakScreen(screen);
  const auto& renderSource = pins::markdownRendererService().renderSource;
  // The first operand keeps an unset renderSource from being called, which would throw; it then
  // counts as not accepted, like a refused request.
  const bool accepted = renderSource && renderSource(
      text, content.textRenderMode, screen,
      [weak, weakScreen, given = content](const QImage& picture, qint64 pageIndex, qint64,
                                         std::shared_ptr<history::VexmoraPinTextLayout> layout, const QString& error) {
        if (!weak) return;
        // The captured content is const in this lambda and may serve further pages, so each page
        // gets a copy with its own layout.
        history::VexmoraPinContentData content = given;
        content.textLayout = std::move(layout);
        // A screen that has gone takes the same way out as a failed page: no pin, and the feedback
        // is asked for with a null screen.
        if (!picture.isNull() && error.isEmpty() && weakScreen &&
            presentClipboardPinImage(picture, content, weakScreen, int(pageIndex))) {
          return;
        }
        weak->showClipboardFeedback(
            localizedText(error.isEmpty() ? QStringLiteral("Markdown 贴图渲染失败") : error), weakScreen);
      });
  if (!accepted) {
    delegate.showClipboardFeedback(localizedText(QStringLiteral("Markdown 渲染队列已满，请稍后重试")), screen);
  }
}

void presentFilePinContent(AppDelegate& delegate, const history::VexmoraPinContentData& content, QScreen* screen) {
  if (content.kind != history::kPinContentFileList || !screen) {
    delegate.showClipboardFeedback(localizedText(QStringLiteral("没有可贴图的文件或文件夹")), screen);
    return;
  }
  // Sizes and decoding off the main thread; the pins are made back on it.
  QPointer<AppDelegate> weak(&delegate);
  QPointer<QScreen> weakScreen(screen);
  QThreadPool::globalInstance()->start([weak, weakScreen, given = content] {
    history::VexmoraPinContentData content = given;
    pins::fillFilePinDetails(content);
    const std::vector<pins::VexmoraFileImagePreview> previews = pins::extractImageFilePreviews(content);
    QMetaObject::invokeMethod(qApp, [weak, weakScreen, content, previews]() mutable {
      if (!weak || !weakScreen) return;
      // Counts only pins that were made, so a failure leaves no gap in the fan. With three
      // previews of which the second fails, the first and third take places 0 and 1 and the file
      // card place 2.
      int page = 0;
      for (const auto& preview : previews) {
        if (presentClipboardPinImage(preview.image, preview.content, weakScreen, page)) {
          ++page;
        } else {
          // URLs, sizes and icons are parallel lists, so a failed preview goes back into all three
          // together; it then appears on the file card instead of being lost.
          content.fileURLs << preview.content.fileURLs;
          content.fileSizes << preview.content.fileSizes;
          content.fileIcons << preview.content.fileIcons;
        }
      }
      // The files that are no pictures become one file-list card.
      if (!content.fileURLs.isEmpty()) {
        const double scale = std::max(weakScreen->devicePixelRatio(), 1.0);
        pins::fillFilePinIcons(content, scale);
        const QImage card = pins::renderFileListPinCard(content, scale);
        if (card.isNull() || !presentClipboardPinImage(card, content, weakScreen, page)) {
          weak->showClipboardFeedback(localizedText(QStringLiteral("文件贴图渲染失败")), weakScreen);
        }
      } else if (page == 0) {
        weak->showClipboardFeedback(localizedText(QStringLiteral("文件贴图渲染失败")), weakScreen);
      }
    }, Qt::QueuedConnection);
  });
}

void triggerClipboardPinFromPasteboardOnScreen(AppDelegate& delegate, QScreen* screen) {
  history::PinContentRejectReason reason = history::kPinContentRejectNone;
  const auto content = pins::readClipboardPinContent(&reason);
  if (!content) {
    delegate.showClipboardFeedback(pinReadErrorMessage(reason, QStringLiteral("暂无贴图信息")), screen);
    return;
  }
  presentPinContent(delegate, *content, screen);
}

void triggerClipboardPin(AppDelegate& delegate) {
  // A capture with a finished selection pins it; while any capture is open
  // the command does nothing more.
  const auto windows = capture::OverlayWindow::openWindows();
  for (capture::OverlayWindow* window : windows) {
    if (window->handleClipboardPinShortcutForCompletedSelection()) return;
  }
  if (!windows.empty()) return;
  // The selected text of the application in front comes first.
  QScreen* screen = targetScreenForPin();
  if (pinFocusedSelection(delegate, screen)) return;
  triggerClipboardPinFromPasteboardOnScreen(delegate, screen);
}

}  // namespace vex::app

namespace vex::app {

// Returns an empty string when the files are accepted and otherwise the error text. Pinning itself
// is queued, so an empty answer does not tell whether the pins could be made.
QString pinSelectedFiles(AppDelegate& delegate, const QStringList& paths) {
  constexpr int kMaximumFiles = 256;
  if (paths.size() > kMaximumFiles)
    return QStringLiteral("文件过多，单次最多支持 %1 个文件或文件夹。").arg(kMaximumFiles);
  // Whatever the helper checked, the paths are judged again here, by the
  // same rules as every automation route: anyone on the bus can send them.
  QList<QUrl> urls;
  for (const QString& path : paths) {
    const QByteArray local = QFile::encodeName(path);
    // A NUL would cut the path short in C calls, and a relative path would depend on this
    // process's working directory. One bad path ends the whole request before anything is pinned.
    if (path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
      return QStringLiteral("not an absolute path: ") + QString::fromStdString(automation::pathForMessage(local.toStdString()));
    const automation::PathCheck check = automation::checkRequestInputPath(local.toStdString(), true);
    if (check.result != 0) return QString::fromStdString(check.reason);
    // The canonical path from the check goes on, not the one that was sent, so the path that is
    // pinned is the path that was judged.
    urls << QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(check.canonical)));
  }
  const std::optional<history::VexmoraPinContentData> content =
      urls.size() == paths.size() ? history::makeFilePinContent(urls) : std::nullopt;
  if (!content) return QStringLiteral("Finder 没有提供可贴图的文件或文件夹。");
  QPointer<AppDelegate> weak(&delegate);
  QMetaObject::invokeMethod(
      &delegate,
      [weak, content] {
        if (weak) presentFilePinContent(*weak, *content, targetScreenForPin());
      },
      Qt::QueuedConnection);
  return {};
}

}  // namespace vex::app
