/*
 * Checks one pin at a time by driving the real window and comparing what it then reports. The menu
 * check compares titles in the UI language, the selection check sends mouse events to the widget,
 * and the recognition check starts a request and cancels it. Each returns a plain verdict, and the
 * pin must outlive the call. The selection and recognition checks change the pin and undo it
 * before returning, so several checks can run on the same pin in turn.
 */
#include "selftest/self_test_pin_checks.h"

#include "app/text/localized_text.h"
#include "ocr/external_ocr_settings.h"
#include "ocr/panel/ocr_panel_views.h"
#include "ocr/panel/ocr_result_panel.h"
#include "ocr/pin/pin_text_recognition.h"
#include "pins/markdown/markdown_render_protocol.h"
#include "pins/pin_window.h"
#include "pins/model/text_card_selection.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_pin_menu.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace vex::selftest {

namespace {

// Separators become "-", the same mark the expected list uses, so their positions are compared
// too.
std::vector<std::string> menuTitles(const QMenu& menu) {
  std::vector<std::string> titles;
  for (const QAction* item : menu.actions()) titles.push_back(item->isSeparator() ? "-" : item->text().toStdString());
  return titles;
}

// A title as the menu shows it in the UI language in use.
QString shownMenuTitle(const char* chinese) {
  return app::literalMenuText(app::localizedText(QString::fromUtf8(chinese)));
}

std::vector<std::string> shownMenuTitles(const std::vector<std::string>& chinese) {
  std::vector<std::string> shown;
  // "-" stands for a separator, not a title, so it skips the translation.
  for (const std::string& title : chinese) shown.push_back(title == "-" ? title : shownMenuTitle(title.c_str()).toStdString());
  return shown;
}

const QAction* itemTitled(const QMenu& menu, const QString& title) {
  for (const QAction* item : menu.actions())
    if (item->text() == title) return item;
  return nullptr;
}

// sendEvent delivers at once, so the pin's state can be read as soon as this returns. buttons is
// what is held after the event: left for press and move, none for release.
void sendMouse(QWidget& target, QEvent::Type type, const QPointF& widgetPoint, Qt::MouseButtons buttons) {
  QMouseEvent event(type, widgetPoint, target.mapToGlobal(widgetPoint), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

}  // namespace

// Collects facts from the pin, derives the expected titles from them and compares these with the
// real menu. The menu is owned here and deleted on return; it is never shown.
bool debugVerifyContextMenuForSelfTest(pins::PinWindow& pin) {
  std::unique_ptr<QMenu> menu(pin.contextMenu());
  if (!menu) return false;
  const auto& content = pin.pinContent();
  PinMenuFacts facts;
  // A pin without content, such as a plain image, counts as kind 0.
  facts.contentKind = content ? content->kind : 0;
  facts.hasSelectedText = !pin.selectedText().isEmpty();
  facts.editableStaticImage = pin.isEditableStaticImagePin();
  if (content && content->kind == history::kPinContentColor) {
    // The colour values sit in the second item's submenu, one per row.
    const QList<QAction*> items = menu->actions();
    if (items.size() < 2 || !items[1]->menu() || items[1]->menu()->actions().size() != content->colorRows.size())
      return false;
  }
  if (content && content->kind == history::kPinContentFileList) {
    facts.fileCount = int(content->fileURLs.size());
    // True only for exactly one entry whose size is the folder mark; a folder among several files
    // does not count.
    facts.singleFileIsFolder = content->fileSizes.size() == 1 && content->fileSizes.first() == history::kPinFileSizeFolder;
    // Taken from the menu itself, so the expected list follows whether the item is there; its
    // presence is not tested.
    facts.menuHasOpenWith = itemTitled(*menu, shownMenuTitle("打开方式...")) != nullptr;
  }
  return pinMenuTitlesPass(shownMenuTitles(expectedPinMenuTitles(facts)), menuTitles(*menu));
}

// Drags from the first glyph to the last as a user would, then asks for three things: the
// selection began, some text is selected and highlight rectangles exist.
bool debugVerifyTextSelectionForSelfTest(pins::PinWindow& pin) {
  if (!pin.textLayoutIsValid()) return false;
  pin.layoutPinLayers();
  const history::VexmoraPinTextLayout& layout = *pin.pinContent()->textLayout;
  const auto records = pins::glyphRecordsFromData(
      std::string_view(layout.glyphData.constData(), std::size_t(layout.glyphData.size())));
  const QRectF picture = pin.imageRectInWidget();
  if (!records || records->empty() || picture.isEmpty()) return false;
  // Glyph records are in page points, y down from the page's top.
  auto toWidget = [&](double x, double y) {
    return QPointF(picture.left() + x * picture.width() / layout.sourceSize.width(),
                   picture.top() + y * picture.height() / layout.sourceSize.height());
  };
  const auto& first = records->front();
  const auto& last = records->back();
  // The ends lie a quarter into the first glyph and three quarters into the last, clear of their
  // edges. With x 10 and width 8 the drag starts at x 12 in page points.
  const QPointF start = toWidget(first.x + first.width / 4, first.y + first.height / 2);
  const QPointF end = toWidget(last.x + 3 * last.width / 4, last.y + last.height / 2);

  sendMouse(pin, QEvent::MouseButtonPress, start, Qt::LeftButton);
  sendMouse(pin, QEvent::MouseMove, end, Qt::LeftButton);
  // Read before the release, while the drag is still going on; the text and highlight are read
  // after it and so must outlast it.
  const bool began = pin.state().textSelectionActive;
  sendMouse(pin, QEvent::MouseButtonRelease, end, Qt::NoButton);
  const QString selected = pin.selectedText();
  const bool highlighted = !pin.textSelectionRects().empty();
  const bool ok = began && !selected.isEmpty() && highlighted;
  // The detail shows start and end in widget points, after scaling, next to the pin's frame size.
  if (!ok) {
    writeSelfTestText(formatInCLocale(
        "[VexmoraSelfTest] text-selection-detail began=%d selectedLength=%lu layerHidden=%d glyphs=%lu "
        "first=(%.1f,%.1f) last=(%.1f,%.1f) frame=(%.1f,%.1f)\n",
        began ? 1 : 0, static_cast<unsigned long>(selected.size()), highlighted ? 0 : 1,
        static_cast<unsigned long>(records->size()), start.x(), start.y(), end.x(), end.y(), pin.frame().width,
        pin.frame().height));
  }
  // Leaves the pin without a selection, whatever the verdict.
  pin.clearTextSelection();
  return ok;
}

// Starts recognition and cancels it at once. No recognised text is needed: the check is about the
// progress panel appearing and the cancel clearing everything away.
bool debugVerifyOcrLifecycleForSelfTest(pins::PinWindow& pin) {
  ocr::PinTextRecognition& recognition = pin.textRecognition();
  const uint64_t generation = recognition.ocrGeneration();
  const bool external = ocr::VexmoraExternalOcrRunner::isEnabled();
  pin.recognizePinnedImage();
  // The built-in route must have a request pending straight after the start; the external one is
  // not held to that. The early return cancels too, so nothing stays open.
  if (!external && !recognition.systemRequestPending()) {
    pin.cancelPinOcrAndClosePanel();
    return false;
  }
  const ocr::VexmoraOcrResultPanel* panel = recognition.ocrResultPanel();
  // Worked out before the cancel, which is expected to remove the panel; the pointer must not be
  // used after it.
  const bool showing = panel && panel->isVisible() && panel->textView() &&
                       panel->textView()->toPlainText() == app::localizedText(QStringLiteral("正在识别…"));
  pin.cancelPinOcrAndClosePanel();
  // The generation must have risen since before the start, besides the request and the panel being
  // gone.
  return showing && !recognition.systemRequestPending() && !recognition.ocrResultPanel() &&
         recognition.ocrGeneration() > generation;
}

}  // namespace vex::selftest
