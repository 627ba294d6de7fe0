// The "markdown" diagnostic: the card pins (a colour, a file list and a
// Markdown text typeset by the program's renderer) are made for real, and
// their context menus, caret text selection on the text card and the start
// and cancel of text recognition on an image pin are checked inside them.

#include "selftest/self_test_runner.h"

#include "pins/file_image_previews.h"
#include "pins/markdown/markdown_renderer_service.h"
#include "pins/pin_cards.h"
#include "history/content/pin_content.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/screen/coordinate_spaces.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_pin_checks.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace vex::selftest {

namespace {

// One short text that covers a heading, a task list, a formula, a code block and non-ASCII
// letters, so a single render exercises them together.
const QString kMarkdownSource =
    QStringLiteral("# Markdown 自检\n\n- [x] GFM\n\n$$E=mc^2$$\n\n```cpp\nint main() { return 0; }\n```");

// Every pin of the diagnostic: 320 x 200 centred on the main screen's visible frame.
pins::PinRect markdownPinFrame(QScreen* screen) {
  // 160 and 100 are half of the pin's width and height. Without a screen the rectangle is empty
  // and its centre is 0,0, which puts the pin at -160,-100.
  const QRectF visible = screen ? platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())) : QRectF();
  return pins::PinRect{visible.center().x() - 160, visible.center().y() - 100, 320, 200};
}

// A QPointer turns null when its window is deleted, so closeAll skips pins that are already gone
// or were never made.
struct MarkdownPins {
  QPointer<pins::PinWindow> color, file, markdown, image;
  void closeAll() {
    for (QPointer<pins::PinWindow>* pin : {&color, &file, &markdown, &image})
      if (*pin) (*pin)->closePin();
  }
};

}  // namespace

// Works in two stages. The colour and file pins are made here; the text and image pins need the
// rendered picture, so the render callback makes them, runs the checks, prints the verdict and
// ends the process. What the callback needs is held by shared pointers or copies, because this
// method may have returned by then.
void SelfTestRunner::runMarkdownSelfTest() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0;
  const pins::PinRect frame = markdownPinFrame(screen);
  auto made = std::make_shared<MarkdownPins>();

  const auto color = history::classifyPinText(QStringLiteral("#336699cc"));
  if (color) made->color = pins::PinWindow::initWithImage(pins::renderColorPinCard(*color, scale), frame, color);

  auto file = history::makeFilePinContent({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
  bool presented = false;
  if (file) {
    pins::fillFilePinDetails(*file);
    // The presenting hook reports only success, so its pin is found by comparison: the first one
    // in the store that was not there before the call.
    const std::vector<pins::PinWindow*> before = pins::PinStore::shared().allPins();
    presented = hooks_.presentClipboardPinImage &&
                hooks_.presentClipboardPinImage(pins::renderFileListPinCard(*file, scale), file, screen, 0);
    for (pins::PinWindow* pin : pins::PinStore::shared().allPins())
      if (std::find(before.begin(), before.end(), pin) == before.end()) {
        made->file = pin;
        break;
      }
  }

  auto text = history::classifyPinText(kMarkdownSource);
  // Gathers what can be judged before rendering: each content was classified as the expected kind,
  // and the colour and file pins exist. A missing step makes this false but does not stop the
  // test, so the later checks still run and appear in the detail line.
  const bool nativePins = color && color->kind == history::kPinContentColor && made->color && file &&
                          file->kind == history::kPinContentFileList && presented && made->file &&
                          made->file->isVisible() && text && text->kind == history::kPinContentText;

  const auto& render = pins::markdownRendererService().renderSource;
  // Shared by each copy of the callback, so that a second call returns at once and the pins are
  // made and judged only once.
  auto done = std::make_shared<bool>(false);
  // The order matters: text and render are tested first, so the copy of *text in the capture is
  // reached only when there is a text.
  const bool started =
      text && render &&
      render(text->renderText.isEmpty() ? text->sourceText : text->renderText, text->textRenderMode, screen,
             [this, done, made, nativePins, frame, content = *text](
                 const QImage& picture, qint64 pageIndex, qint64 pageCount,
                 std::shared_ptr<history::VexmoraPinTextLayout> layout, const QString& error) mutable {
               if (*done) return;
               *done = true;
               // The layout has to be in the content before the pin is made from it; the text
               // selection check later reads the layout through the pin's content.
               content.textLayout = layout;
               // The same picture serves two pins: with content it is the text card, without
               // content a plain image for the recognition check. A null picture leaves both
               // pointers null, and the checks below then give false.
               if (!picture.isNull()) {
                 made->markdown = pins::PinWindow::initWithImage(picture, frame, content);
                 made->image = pins::PinWindow::initWithImage(picture, frame);
               }
               MarkdownDetail detail;
               detail.nativePins = nativePins;
               detail.markdownPin = made->markdown;
               detail.imagePin = made->image;
               // The pointers are tested before they are dereferenced. The first menu that fails
               // ends the chain, so menus=0 does not tell which pin was at fault.
               detail.menus = made->image && made->markdown && made->color && made->file &&
                              debugVerifyContextMenuForSelfTest(*made->image) &&
                              debugVerifyContextMenuForSelfTest(*made->markdown) &&
                              debugVerifyContextMenuForSelfTest(*made->color) &&
                              debugVerifyContextMenuForSelfTest(*made->file);
               detail.interactions = made->markdown && debugVerifyTextSelectionForSelfTest(*made->markdown) &&
                                     debugVerifyCommandEdgeResizeForSelfTest();
               detail.ocr = made->image && debugVerifyOcrLifecycleForSelfTest(*made->image);
               // The sample must fit one page, index 0 of 1, and come with a layout that has both
               // text and glyph data, not just a picture.
               detail.render = !picture.isNull() && picture.width() > 0 && picture.height() > 0 && pageCount == 1 &&
                               pageIndex == 0 && error.isEmpty() && layout && !layout->text.isEmpty() &&
                               layout->glyphData.size() >= 40;
               detail.error = error.toStdString();
               const bool ok = detail.render && detail.markdownPin && detail.imagePin && detail.nativePins &&
                               detail.menus && detail.interactions && detail.ocr;
               writeSelfTestText(markdownLine(ok));
               // The single flags are printed only on failure; a passing run gives one line.
               if (!ok) writeSelfTestText(markdownDetailLine(detail));
               made->closeAll();
               // The renderer is shut down by hand because exitSelfTestProcess ends the process
               // without running destructors.
               if (const auto& shutdown = pins::markdownRendererService().shutdown) shutdown();
               exitSelfTestProcess(ok ? 0 : 1);
             });
  // Reached when there is no text or no renderer, or when the renderer declined the request. The
  // verdict is then given here instead of in the callback.
  if (!started) {
    made->closeAll();
    writeSelfTestText("[VexmoraSelfTest] markdown=failed\n");
    exitSelfTestProcess(1);
  }
}

}  // namespace vex::selftest
