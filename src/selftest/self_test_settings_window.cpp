// The "settings-window" diagnostic: the real settings window is opened, one
// checkbox clicked, the OCR page and the window's paste shortcut driven, the
// layout of every page measured, a test sticker deleted when a sticker folder
// is given, and the window closed; its objects must be released afterwards.
//
// Frames are measured as the pages lay them out, then turned into the
// distances the layout is defined by: "y" is the distance of a control's
// bottom edge from its parent's bottom edge, "top edge" that of its top edge.

#include "selftest/self_test_runner.h"

#include "app/text/localized_text.h"
#include "app/update/update_configuration.h"
#include "platform/data/user_defaults.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"
#include "settings/ocr_settings_page.h"
#include "settings/settings_tab_view.h"
#include "settings/settings_window.h"
#include "settings/sticker_settings_page.h"
#include "settings/toolbar_items_rules.h"
#include "settings/watermark_editing.h"
#include "settings/watermark_settings_page.h"
#include "toolbar/stickers/sticker_store.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vex::selftest {

namespace {

using Controls = settings::SettingsController::Controls;

QString t(const char* chinese) { return app::localizedText(QString::fromUtf8(chinese)); }

// A frame with its y measured up from the parent's bottom edge.
QRectF designFrame(const QWidget* w) {
  // A null widget yields an empty frame at 0, so the distances built on it read 0.
  if (!w) return {};
  const double parentHeight = w->parentWidget() ? w->parentWidget()->height() : 0;
  const QRect g = w->geometry();
  // In a parent 100 high, a widget at y 70 with height 20 ends at 90, so its y here is 100 - 90 =
  // 10 and its top edge 30. Larger values lie higher up. A widget without a parent is measured
  // against a height of 0 and gets a negative y.
  return QRectF(g.x(), parentHeight - (g.y() + g.height()), g.width(), g.height());
}
double designY(const QWidget* w) { return designFrame(w).y(); }
double designTop(const QWidget* w) { return designFrame(w).y() + designFrame(w).height(); }
double designMidY(const QWidget* w) { return designFrame(w).center().y(); }

// geometry() is relative to the widget's own parent, so the answer holds for the page when the
// widget is its direct child. Sizes are whole pixels, so the half-pixel margin forgives no real
// overhang: in a page 400 wide a right edge at 400 passes and one at 401 fails.
bool liesInside(const QWidget* w, const QWidget* page) {
  if (!w || !page) return false;
  return QRectF(0, 0, page->width(), page->height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(QRectF(w->geometry()));
}

// Direct children come in stacking order, lowest first, and hidden ones are included. The row and
// sticker checks rely on this order when they compare indexes.
QList<QWidget*> subviews(const QWidget* page) {
  return page ? page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>();
}

// A missing page fails, while a page without children passes.
bool everySubviewInside(const QWidget* page) {
  if (!page) return false;
  const QList<QWidget*> children = subviews(page);
  return std::all_of(children.begin(), children.end(), [&](const QWidget* w) { return liesInside(w, page); });
}

// Meant for siblings, since each geometry is relative to its own parent. Edges that merely touch
// do not count: a widget at x 0 with width 10 covers 0 to 9 and leaves 10 free. A null widget
// gives false, the same answer as no overlap.
bool overlap(const QWidget* a, const QWidget* b) { return a && b && a->geometry().intersects(b->geometry()); }

bool equal(double a, double b, double tolerance = 0.01) { return std::abs(a - b) <= tolerance; }

int flag(bool value) { return value ? 1 : 0; }

// Most findings start as false, so a step that returns early for a missing page leaves a failure
// behind. The two sticker arrays start as true because their digits can be judged only when there
// are stickers to look at, or a sticker folder to delete from. A midpoint of -1 means that no
// title was measured.
struct SettingsWindowFindings {
  bool checkbox = false;
  bool ocrLayout = false, ocrHelp = false, settingsPaste = false;
  bool hotkey = false;
  bool watermark[4] = {};
  bool stickerFooter = false;
  bool stickerLayout[3] = {true, true, true};
  bool stickerDelete[2] = {true, true};
  // Unlike its neighbours, privacySeparator passes when false: watermarkMeasures refuses a window
  // in which a line was found. The restore flag below works the same way in the sixth group.
  bool clearButtons = false, deleteSlot = false, privacySeparator = false;
  bool rowInsets = false, rowCentered = false, buttonsOk = false, rowHitTarget = false;
  double rowContentMid = -1, rowHostMid = -1;
  long rowButtons = 0;
  bool general = false, restore = false;
  QSizeF contentSize;
  bool pagesSized = false, contained = false, headerInset = false, sections = false;
  bool groups[8] = {};
};

// Step 2: the automatic-update checkbox writes its setting when clicked; the
// stored value is put back afterwards (or removed when there was none).
bool clickAutoUpdateCheckbox(settings::SettingsController& controller) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString key = QStringLiteral("AutoUpdateEnabled");
  // Asked apart from the value, so that a setting which was never stored can be removed again at
  // the end instead of being left behind as an explicit value.
  const bool had = defaults.hasStoredObject(key);
  const QVariant remembered = had ? defaults.objectForKey(key) : QVariant();
  // Forced off and shown on the page first, so the click has a known start. With a stored true the
  // box would begin checked and the click would switch it off.
  defaults.setBool(key, false);
  controller.refreshSettingsValues();
  QCheckBox* box = controller.controls().autoUpdateButton;
  bool ok = false;
  if (box && !app::updateServiceConfigured()) {
    // A build without an update service: the box cannot be switched on.
    box->click();
    // click() does nothing on a disabled button, so neither the box nor the stored value may have
    // moved.
    ok = !box->isEnabled() && !box->isChecked() && !defaults.boolForKey(key);
  } else if (box) {
    const bool before = box->isChecked();
    box->click();
    ok = !before && box->isChecked() && defaults.boolForKey(key);
  }
  if (had) {
    defaults.setObject(key, remembered);
  } else {
    defaults.removeObject(key);
  }
  return ok;
}

// Callers that go on to select an inner tab pass false for the outer one, so the window is sized
// once, for the page finally shown.
void selectTab(settings::SettingsController& controller, settings::SettingsTabView* view, int index, bool resize) {
  if (!view) return;
  view->setCurrentIndex(index);
  if (resize) controller.resizeSettingsWindowForSelectedContent();
}

// Step 3: the OCR page's rows, help buttons and the window's paste shortcut.
void checkOcrPage(const Controls& c, SettingsWindowFindings& f) {
  settings::OcrSettingsPage* ocr = c.ocrPage;
  QWidget* page = c.tabView ? c.tabView->page(1) : nullptr;
  if (!ocr || !page) return;
  QWidget* remote = ocr->allowRemoteButton();
  QWidget* endpoint = ocr->endpointField();
  // The remote checkbox must start at the endpoint field's left edge and keep clear of the fields
  // around it. The two pointers tested first are the ones dereferenced here.
  f.ocrLayout = remote && endpoint && remote->x() == endpoint->x() && !overlap(endpoint, remote) &&
                !overlap(remote, ocr->executableField()) && liesInside(remote, page) &&
                liesInside(ocr->authorizationField(), page);

  // The position in this array is also the tag of the matching help button, so the order has to
  // follow the tags.
  const char* labels[] = {"接口地址", "执行文件", "命令参数", "输出格式", "文字字段", "认证值（可选）"};
  f.ocrHelp = true;
  for (int i = 0; i < 6 && f.ocrHelp; ++i) {
    const QLabel* label = nullptr;
    const QAbstractButton* help = nullptr;
    for (QWidget* w : subviews(page)) {
      if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == t(labels[i])) label = l;
      if (auto* b = qobject_cast<QAbstractButton*>(w);
          b && b->objectName() == QLatin1String("settingsShowOcrHelp") && b->property("tag").toInt() == i)
        help = b;
    }
    // The button sits 2 pixels after its label: a label at x 18 with width 60 ends at 78 and puts
    // its button at 80. The first row that misses this, or lacks a label or button, ends the loop
    // with false.
    f.ocrHelp = label && help && equal(help->x(), label->geometry().x() + label->width() + 2, 0.5);
  }

  ocr->transportPopUp()->setCurrentIndex(1);
  ocr->settingsOcrTransportChanged(false);
  auto* field = ocr->endpointField();
  auto* window = qobject_cast<settings::VexmoraSettingsWindow*>(c.window);
  if (field && window) {
    // The paste goes to the field holding the focus, so the focus is set before the key event is
    // made; selecting the text lets a paste replace it instead of adding to it.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    // The event is handed straight to the window's handler, without the event queue. The finding
    // is the handler's answer alone; the field's text is not compared with the clipboard.
    f.settingsPaste = window->handleEditingShortcut(&paste);
  }
}

// Step 5: the watermark sub-page's four placement digits.
void checkWatermarkPlacement(const Controls& c, SettingsWindowFindings& f) {
  settings::WatermarkSettingsPage* wm = c.watermarkPage;
  QWidget* page = c.personalizationTabView ? c.personalizationTabView->page(0) : nullptr;
  if (!wm || !page) return;
  f.watermark[0] = liesInside(wm->typePopUp(), page);
  f.watermark[1] = liesInside(wm->listView(), page);
  f.watermark[2] = liesInside(wm->enabledButton(), page) && liesInside(wm->addButton(), page);
  // Both buttons share one line, and the enabled box must end before the add button starts: a box
  // at x 18 with width 100 ends at 118, so the add button may begin at 119 at the earliest.
  f.watermark[3] = equal(designMidY(wm->addButton()), designMidY(wm->enabledButton())) &&
                   wm->enabledButton()->geometry().x() + wm->enabledButton()->width() < wm->addButton()->x();
}

// Step 6: the sticker sub-page's footer, grid cells and delete button.
void checkStickerPage(const Controls& c, SettingsWindowFindings& f) {
  settings::StickerSettingsPage* st = c.stickerPage;
  QWidget* page = c.personalizationTabView ? c.personalizationTabView->page(1) : nullptr;
  if (!st || !page) return;
  QWidget* add = st->addButton();
  QWidget* status = st->statusLabel();
  // The add button ends exactly 18 pixels before the page's right edge, at 462 on a page 480 wide.
  // The status text shares its middle line and has to end to its left.
  f.stickerFooter = add && status && add->x() + add->width() == page->width() - 18 &&
                    equal(designMidY(add), designMidY(status)) && status->x() + status->width() < add->x();

  st->refreshSettingsStickerGrid();
  QWidget* grid = st->gridView();
  const QList<QWidget*> cells = subviews(grid);
  const qsizetype count = st->stickerURLs().size();
  QWidget* first = cells.isEmpty() ? nullptr : cells.first();
  QLabel* image = nullptr;
  QAbstractButton* remove = nullptr;
  if (first) {
    for (QWidget* w : subviews(first)) {
      if (auto* l = qobject_cast<QLabel*>(w)) image = l;
      if (auto* b = qobject_cast<QAbstractButton*>(w)) remove = b;
    }
  }
  // With no sticker there is no cell to measure, and the layout digits keep their initial true.
  if (count >= 1) {
    f.stickerLayout[0] = first && first->x() == 8 && first->y() == 8;
    // Taken through QRectF because QRect::center() rounds: an image at x 16 with width 64 has its
    // centre at 48, the middle of a cell 96 wide, where the integer version answers 47.
    const QPointF imageCentre = image ? QRectF(image->geometry()).center() : QPointF();
    f.stickerLayout[1] = first && image && equal(imageCentre.x(), first->width() / 2.0, 0.5) &&
                         equal(imageCentre.y(), first->height() / 2.0, 0.5);
    const QList<QWidget*> kids = first ? subviews(first) : QList<QWidget*>();
    // The object name must be filled because the deletion below reads the sticker's URL from it.
    // The button must also come after the image among the children, so that it lies on top and
    // receives the click.
    f.stickerDelete[0] = remove && image && remove->width() >= 24 && remove->height() >= 24 &&
                         liesInside(remove, first) && !remove->objectName().isEmpty() &&
                         kids.indexOf(remove) > kids.indexOf(image);
  }
  if (count >= 2) f.stickerLayout[2] = cells.size() >= 2 && cells[1]->x() > cells[0]->x() && cells[1]->y() == cells[0]->y();

  // The click below really deletes a file, so it is made only when the environment names a sticker
  // folder. From here on the digit has to be earned: it drops to false and rises again only after
  // a proven deletion.
  if (!qEnvironmentVariable("VEXMORA_STICKER_STORE_DIRECTORY").isEmpty()) {
    // Copied out of the button before the click, which may take the button away together with its
    // cell.
    const QUrl url(remove ? remove->objectName() : QString());
    f.stickerDelete[1] = false;
    if (remove && url.isValid() && url.isLocalFile() && count >= 1) {
      const qsizetype before = toolbar::VexmoraStickerStore::userStickerURLs().size();
      remove->click();
      // Both signs are needed: the file is gone from the disk, and the store lists exactly one
      // sticker fewer, 2 after 3 for example.
      f.stickerDelete[1] = !QFile::exists(url.toLocalFile()) &&
                           toolbar::VexmoraStickerStore::userStickerURLs().size() == before - 1;
    }
  }
}

// Step 7: the shortcut pages' buttons.
void checkShortcutButtons(const Controls& c, SettingsWindowFindings& f) {
  f.clearButtons = c.hotkeyClearButtons.size() == 15;
  // A clear button's tag must equal its place in the list; the first one without an icon or with
  // another tag ends the loop.
  for (std::size_t i = 0; i < c.hotkeyClearButtons.size() && f.clearButtons; ++i)
    f.clearButtons = !c.hotkeyClearButtons[i]->icon().isNull() && c.hotkeyClearButtons[i]->property("tag").toInt() == int(i);
  // The third slot is a fixed key: its button reads Delete and is disabled, and its clear button
  // is hidden. isHidden() is asked, since isVisible() is also false for a widget whose page is not
  // the one shown. The sizes are tested first to keep the indexes in range.
  f.deleteSlot = c.inAppHotkeyButtons.size() > 2 && c.inAppHotkeyClearButtons.size() > 2 &&
                 c.inAppHotkeyButtons[2]->text() == QLatin1String("Delete") && !c.inAppHotkeyButtons[2]->isEnabled() &&
                 c.inAppHotkeyClearButtons[2]->isHidden();
  QWidget* inApp = c.hotkeyTabView ? c.hotkeyTabView->page(1) : nullptr;
  for (QWidget* w : subviews(inApp))
    if (auto* frame = qobject_cast<QFrame*>(w); frame && frame->frameShape() == QFrame::HLine) f.privacySeparator = true;
}

// Step 8: the first row of the watermark list.
void checkWatermarkRow(const Controls& c, SettingsWindowFindings& f) {
  QWidget* list = c.watermarkPage ? c.watermarkPage->listView() : nullptr;
  const QList<QWidget*> rows = subviews(list);
  if (rows.isEmpty()) return;
  QWidget* row = rows.first();
  // A row leaves 4 pixels on either side of the list: in a list 440 wide it is 432 wide and starts
  // at x 4.
  f.rowInsets = row->width() == list->width() - 8 && row->x() == 4 && row->height() == 38;
  QLabel* label = nullptr;
  QAbstractButton *select = nullptr, *remove = nullptr;
  const QList<QWidget*> kids = subviews(row);
  for (QWidget* w : kids) {
    auto* l = qobject_cast<QLabel*>(w);
    if (l && l->pixmap().isNull()) label = l;  // the title, not the image thumbnail
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      ++f.rowButtons;
      if (b->objectName() == QLatin1String("select")) select = b;
      if (b->objectName() == QLatin1String("delete")) remove = b;
    }
  }
  if (label) {
    // Both middles are measured within the row. A title at y 9 with height 20 in a row 38 high has
    // its middle at 19, equal to half the row's height.
    f.rowContentMid = designMidY(label);
    f.rowHostMid = row->height() / 2.0;
    f.rowCentered = std::abs(f.rowContentMid - f.rowHostMid) < 0.5;
  }
  // A row without buttons fails, and so does one with a button other than the two kept above.
  // Since the search keeps the last button of each name, a second one of the same name fails here
  // too.
  f.buttonsOk = f.rowButtons > 0;
  for (QWidget* w : kids)
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b != select && b != remove) f.buttonsOk = false;
  // The select button starts at the row's left edge and covers the title, yet ends before the
  // delete button. Coming after the label in the child order, it lies over the title and takes the
  // clicks made on it.
  f.rowHitTarget = label && select && remove && select->x() == 0 && select->geometry().contains(label->geometry()) &&
                   remove->x() >= select->x() + select->width() && kids.indexOf(label) < kids.indexOf(select) &&
                   kids.indexOf(select) < kids.indexOf(remove);
}

bool hasButtonTitled(const QWidget* page, const QString& title) {
  for (QWidget* w : subviews(page))
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == title) return true;
  return false;
}

bool tabTitled(const settings::SettingsTabView* view, int index, const char* chinese) {
  return view && index < view->count() && view->tabBar()->tabText(index) == t(chinese);
}

// Step 12, digit 3: the inventory of controls.
bool controlInventory(const Controls& c) {
  const QSlider* slider = c.stabilitySlider;
  const bool general = c.autoUpdateButton && c.autoPinOcrButton && c.captureClearButton && c.toolbarUsageGuideButton &&
                       slider && slider->minimum() == 0 && slider->maximum() == 2 && slider->tickInterval() == 1 &&
                       slider->tickPosition() != QSlider::NoTicks && c.stabilityValueLabel;
  const bool tabs = tabTitled(c.tabView, 0, "通用") && tabTitled(c.tabView, 1, "OCR设置") && tabTitled(c.tabView, 4, "翻译") &&
                    tabTitled(c.hotkeyTabView, 1, "本应用内") && tabTitled(c.personalizationTabView, 0, "水印管理") &&
                    tabTitled(c.personalizationTabView, 1, "贴纸管理") && tabTitled(c.personalizationTabView, 2, "标注工具栏");
  const bool ocr = c.ocrPage && c.ocrPage->transportPopUp()->count() == 3 && c.ocrPage->argumentsView();
  const QCheckBox* all = c.toolbarSelectAllButton;
  // With nothing stored the rules receive nullopt, which keeps a setting never made distinct from
  // a stored mask of 0.
  const bool allSelected = settings::toolbarMaskAllSelected(settings::toolbarVisibleItemsMask(
      platform::UserDefaults::standard().hasStoredObject(QStringLiteral("ToolbarVisibleItems"))
          ? std::optional<int64_t>(platform::UserDefaults::standard().integerForKey(QStringLiteral("ToolbarVisibleItems")))
          : std::nullopt));
  // The button's text names what a click would do, so it offers to clear the selection when the
  // stored mask has everything selected. Items 15 and 18 must be present but disabled.
  const bool toolbarItems = c.toolbarVisibilityButtons.size() == 19 && all && all->x() == 18 && designY(all) == 18 &&
                            all->text() == t(allSelected ? "取消全选" : "全部选中") &&
                            !c.toolbarVisibilityButtons[15]->isEnabled() && !c.toolbarVisibilityButtons[18]->isEnabled();
  const bool history = c.historyDirectoryField && !c.historyDirectoryField->text().isEmpty();
  return general && tabs && ocr && toolbarItems && history;
}

// Step 12, digit 4: the watermark page's measures.
bool watermarkMeasures(const Controls& c, const SettingsWindowFindings& f) {
  settings::WatermarkSettingsPage* wm = c.watermarkPage;
  QWidget* page = c.personalizationTabView ? c.personalizationTabView->page(0) : nullptr;
  if (!wm || !page) return false;
  const QWidget* list = wm->listView();
  // The counts are compared before the titles, and the loop runs only when they agree, so its
  // index stays within the list of choices.
  bool titles = wm->positionPopUp()->count() == int(settings::watermarkPositionChoices().size());
  for (int i = 0; titles && i < wm->positionPopUp()->count(); ++i)
    titles = wm->positionPopUp()->itemText(i) == t(settings::watermarkPositionChoices()[std::size_t(i)].title);
  const qsizetype presets = wm->editingCopy().presets().size();
  const QSlider* opacity = wm->opacitySlider();
  // Uses findings of the placement, shortcut and row checks, so it must run after them. On a page
  // of 484 by 360 the list has to be 448 by 172 and start 60 above the bottom, which leaves 128
  // above it, and the text field has to be 294 wide.
  return designY(wm->enabledButton()) == 14 && list->width() == page->width() - 36 &&
         list->height() == page->height() - 188 && designY(list) == 60 && f.rowHitTarget && f.rowButtons == 2 &&
         f.buttonsOk && f.rowCentered && f.rowInsets && wm->typePopUp()->width() == 110 &&
         wm->positionPopUp()->width() == wm->typePopUp()->width() && opacity->minimum() == 0 &&
         opacity->maximum() == 100 && wm->opacityValueLabel() &&
         wm->opacityValueLabel()->text() == QString::fromStdString(formatInCLocale("%.0f%%", double(opacity->value()))) &&
         wm->textField()->width() == page->width() - 190 && titles && !f.privacySeparator && presets >= 1 &&
         presets <= 6 && f.watermark[0] && f.watermark[1] && f.watermark[2] && f.watermark[3];
}

}  // namespace

void SelfTestRunner::runSettingsWindowSelfTest() {
  settings::SettingsController* controller = hooks_.settingsController ? hooks_.settingsController() : nullptr;
  if (!controller) {
    writeSelfTestText(settingsWindowLine(false, false, false));
    terminate();
    return;
  }
  controller->showSettingsSection(5, false, false);
  // The paste shortcut goes to the focused field, and a field takes the
  // focus only in the active window: the window's activation is awaited.
  // Each look is held by the timer that runs it, never by itself: once the
  // window is measured nothing holds it and it goes.
  auto waited = std::make_shared<int>(0);
  auto measure = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> self = measure;
  *measure = [this, controller, waited, self] {
    QWidget* window = controller->controls().window;
    // The counter rises only while the window is inactive. The 200th look measures regardless,
    // after 199 waits of 50 ms, about 10 seconds, so a desktop that never activates the window
    // still gets a result line.
    if (window && !window->isActiveWindow() && ++*waited < 200) {
      window->activateWindow();
      // The timer step now running holds a strong pointer, so the lock succeeds here and hands the
      // function on to the next timer.
      if (auto again = self.lock()) after(50, [again] { (*again)(); });
      return;
    }
    measureSettingsWindow(*controller);
  };
  after(0, [measure] { (*measure)(); });
}

void SelfTestRunner::measureSettingsWindow(settings::SettingsController& controller) {
  SettingsWindowFindings f;
  f.checkbox = clickAutoUpdateCheckbox(controller);
  // Copied once, after the checkbox step, and used up to the close below. The steps share this
  // copy and the findings, and the tab selected before each one decides which page is shown and
  // sized.
  Controls c = controller.controls();

  selectTab(controller, c.tabView, 1, true);
  checkOcrPage(c, f);

  selectTab(controller, c.tabView, 2, false);
  selectTab(controller, c.hotkeyTabView, 0, true);
  QWidget* globalPage = c.hotkeyTabView ? c.hotkeyTabView->page(0) : nullptr;
  // The empty test has to come before back(), which is undefined on an empty list.
  f.hotkey = everySubviewInside(globalPage) && !c.hotkeyButtons.empty() &&
             !overlap(c.hotkeyButtons.back(), c.hotkeyStatusLabel);

  selectTab(controller, c.tabView, 3, false);
  selectTab(controller, c.personalizationTabView, 0, true);
  checkWatermarkPlacement(c, f);
  selectTab(controller, c.personalizationTabView, 1, false);
  checkStickerPage(c, f);

  selectTab(controller, c.tabView, 5, true);
  checkShortcutButtons(c, f);
  checkWatermarkRow(c, f);

  selectTab(controller, c.tabView, 0, true);
  QWidget* generalPage = c.tabView ? c.tabView->page(0) : nullptr;
  f.general = everySubviewInside(generalPage);
  // Searched under the Chinese title as well as the translated one, so the button is noticed in
  // either interface language. Finding it is a failure.
  f.restore = hasButtonTitled(generalPage, QStringLiteral("恢复默认")) || hasButtonTitled(generalPage, t("恢复默认"));
  // Every page takes the size of the selected one: the General page's rows are
  // measured while it is the one shown.
  const QCheckBox* history = c.historyEnabledButton;
  const QCheckBox* clipboard = c.clipboardHistoryButton;
  // The history box must stand wholly above the clipboard box: with the clipboard box at 18 and 20
  // high, its top edge is 38, and the history box may start at 38 or higher.
  const bool historyRows = history && clipboard && designY(history) >= 18 && designY(clipboard) >= 18 &&
                           history->x() == clipboard->x() && designY(history) >= designTop(clipboard);
  // Kept as a number now, because the layout line is written after the switch to the About page,
  // when the General page no longer has the size measured here.
  const double historyCheckboxY = history ? designY(history) : 0.0;
  f.sections = c.stabilitySlider && c.screenCapturePermissionButton && c.historyDirectoryField &&
               c.accessibilityPermissionButton && designY(c.stabilitySlider) > designTop(c.screenCapturePermissionButton) &&
               designTop(c.historyDirectoryField) < designY(c.accessibilityPermissionButton);

  selectTab(controller, c.tabView, 5, true);
  QWidget* about = c.tabView ? c.tabView->page(5) : nullptr;
  if (c.tabView) f.contentSize = QSizeF(c.tabView->pageSize());
  f.pagesSized = about && QSizeF(about->size()) == f.contentSize;
  f.contained = everySubviewInside(about);
  const QList<QWidget*> aboutViews = subviews(about);
  // y() is a whole number, so 17.5 amounts to an inset of at least 18 pixels from the top.
  f.headerInset = !aboutViews.isEmpty() && aboutViews.first()->y() >= 17.5;


  // The design's 500 pt width holds wherever every tab title and the OCR
  // page's columns fit in it; what needs more widens the window by just that.
  const int width = c.tabView && c.hotkeyTabView && c.personalizationTabView
                        ? settings::settingsWindowWidthForTabRows({c.tabView->requiredRowWidth(),
                                                                   c.hotkeyTabView->requiredRowWidth(),
                                                                   c.personalizationTabView->requiredRowWidth(),
                                                                   settings::OcrSettingsPage::requiredPageWidth()})
                        : settings::kSettingsWindowWidth;
  const QSize content = c.window ? c.window->size() : QSize();
  f.groups[0] = c.window && c.window->isVisible() && content == QSize(width, 410);
  // The tab view leaves 8 pixels on each side of the window: a width of 500 gives 484, and the
  // height of 410 gives 394. The last condition needs the About page to be still selected.
  f.groups[1] = c.tabView && c.tabView->count() == 6 && c.tabView->tabBar()->shape() == QTabBar::RoundedNorth &&
                c.tabView->geometry() == QRect(8, 8, width - 16, 394) &&
                c.tabView->tabBar()->tabText(c.tabView->currentIndex()) == t("关于");
  f.groups[2] = controlInventory(c);
  f.groups[3] = watermarkMeasures(c, f);
  f.groups[4] = f.clearButtons && f.deleteSlot && f.hotkey && c.hotkeyButtons.size() == 15;
  f.groups[5] = historyRows && !f.restore && f.general && f.pagesSized && f.sections && f.contained && f.headerInset;
  f.groups[6] = c.aboutDescriptionLabel && c.aboutDescriptionLabel->text().contains(t("原生轻量"));
  bool tag9601 = false, tag9602 = false;
  for (QWidget* w : aboutViews) {
    tag9601 = tag9601 || w->property("tag").toInt() == 9601;
    tag9602 = tag9602 || w->property("tag").toInt() == 9602;
  }
  f.groups[7] = tag9601 && tag9602;

  settings::WatermarkSettingsPage* wm = c.watermarkPage;
  QWidget* wmPage = c.personalizationTabView ? c.personalizationTabView->page(0) : nullptr;
  const QWidget* list = wm ? wm->listView() : nullptr;
  // Both detail lines are written whether the checks passed or not, and before the window closes,
  // while the controls they read still exist. They show which part failed when the final line
  // reports a failure.
  writeSelfTestText(formatInCLocale(
      "[VexmoraSelfTest] settings-content=watermark:%d%d%d%d page:%.0fx%.0f type-y:%.0f list-y:%.0f+%.0f "
      "footer-y:%.0f/%.0f hotkey:%d general:%d\n",
      flag(f.watermark[0]), flag(f.watermark[1]), flag(f.watermark[2]), flag(f.watermark[3]),
      wmPage ? double(wmPage->width()) : 0.0, wmPage ? double(wmPage->height()) : 0.0,
      wm ? designY(wm->typePopUp()) : 0.0, list ? designY(list) : 0.0, list ? double(list->height()) : 0.0,
      wm ? designY(wm->enabledButton()) : 0.0, wm ? designY(wm->addButton()) : 0.0, flag(f.hotkey), flag(f.general)));
  writeSelfTestText(formatInCLocale(
      "[VexmoraSelfTest] settings-layout=privacy-separator:%d row-insets:%d row-centered:%d row-content-mid:%.1f "
      "row-host-mid:%.1f row-buttons:%ld row-hit-target:%d list:%.0fx%.0f@%.0f type-width:%.0f position-width:%.0f "
      "opacity:%.0f content-width:%.0f checkbox-y:%.0f history-checkbox-y:%.0f restore:%d positions:%lu presets:%lu "
      "content-size:%.0fx%.0f pages-sized:%d contained:%d header-inset:%d sections:%d ocr-layout:%d ocr-help:%d "
      "settings-paste:%d sticker-layout:%d%d%d sticker-delete:%d%d groups:%d%d%d%d%d%d%d%d\n",
      flag(f.privacySeparator), flag(f.rowInsets), flag(f.rowCentered), f.rowContentMid, f.rowHostMid, f.rowButtons,
      flag(f.rowHitTarget), list ? double(list->width()) : 0.0, list ? double(list->height()) : 0.0,
      list ? designY(list) : 0.0, wm ? double(wm->typePopUp()->width()) : 0.0,
      wm ? double(wm->positionPopUp()->width()) : 0.0, wm ? double(wm->opacitySlider()->value()) : 0.0,
      wm ? double(wm->textField()->width()) : 0.0, wm ? designY(wm->enabledButton()) : 0.0,
      historyCheckboxY, flag(f.restore),
      static_cast<unsigned long>(wm ? wm->positionPopUp()->count() : 0),
      static_cast<unsigned long>(wm ? wm->editingCopy().presets().size() : 0), f.contentSize.width(),
      f.contentSize.height(), flag(f.pagesSized), flag(f.contained), flag(f.headerInset), flag(f.sections),
      flag(f.ocrLayout), flag(f.ocrHelp), flag(f.settingsPaste), flag(f.stickerLayout[0]), flag(f.stickerLayout[1]),
      flag(f.stickerLayout[2]), flag(f.stickerDelete[0]), flag(f.stickerDelete[1]), flag(f.groups[0]),
      flag(f.groups[1]), flag(f.groups[2]), flag(f.groups[3]), flag(f.groups[4]), flag(f.groups[5]),
      flag(f.groups[6]), flag(f.groups[7])));

  // The watermark, hot-key and General findings enter through the groups. The sticker footer is
  // counted here without being printed in the detail lines, so a failure with clean digits there
  // can come from it.
  const bool overall = f.checkbox && f.ocrLayout && f.ocrHelp && f.settingsPaste && f.stickerFooter &&
                       f.stickerLayout[0] && f.stickerLayout[1] && f.stickerLayout[2] && f.stickerDelete[0] &&
                       f.stickerDelete[1] && std::all_of(std::begin(f.groups), std::end(f.groups), [](bool g) { return g; });
  const bool checkbox = f.checkbox;
  // Closed as a person closes it; the window lets go of its objects on the way.
  if (c.window) c.window->close();
  // The controller may go away between the close and the queued check. In that case the pointer is
  // null and the release counts as not confirmed.
  QPointer<settings::SettingsController> weak(&controller);
  // Queued, so the check runs once control is back in the event loop and not from within the
  // close. It carries plain copies of the two results, because the findings are gone when this
  // method returns.
  QMetaObject::invokeMethod(
      this,
      [this, weak, overall, checkbox] {
        const bool destroyed = weak && weak->objectReferencesReleased();
        writeSelfTestText(settingsWindowLine(overall && destroyed, checkbox, destroyed));
        terminate();
      },
      Qt::QueuedConnection);
}

}  // namespace vex::selftest
