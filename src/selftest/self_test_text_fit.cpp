// The text-fit diagnostic: opens the windows one by one, every tab and
// sub-tab of the settings, every section of the help, the tray menu and the
// pin menus, the capture toolbar with its pickers and tips, the capture
// panels, the desktop tools, the history dock, the OCR panel and the alerts,
// and lists each text a control cuts. Run it once per UI language.

#include "app/alert_titles.h"
#include "app/help/help_content.h"
#include "app/help/help_window.h"
#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "capture/live/capture_panel_window.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/recognition/color_picker_hud_window.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_role.h"
#include "toolbar/toolbar_guide_text.h"
#include "desktop_tools/caliper_view.h"
#include "desktop_tools/desktop_tool_view.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "desktop_tools/ruler_units.h"
#include "desktop_tools/scale_ruler_view.h"
#include "history/dock/history_dock.h"
#include "history/dock/history_dock_layout.h"
#include "history/dock/history_dock_view.h"
#include "ocr/panel/ocr_panel_views.h"
#include "ocr/panel/ocr_result_panel.h"
#include "pins/pin_cards.h"
#include "history/content/pin_content.h"
#include "pins/pin_window.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_runner.h"
#include "settings/ocr_settings_page.h"
#include "settings/settings_tab_view.h"
#include "settings/settings_window.h"
#include "toolbar/pickers/variant_picker_table.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_tip_window.h"
#include "toolbar/toolbar_view.h"
#include "toolbar/toolbar_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <memory>

namespace vex::selftest {

namespace {

struct TextFitRun {
  std::vector<app::UnfitText> unfit;
  std::vector<app::UnfitText> untranslated;  // Chinese texts of the English UI
  int views = 0;
  int captureMonitors = 0;  // monitors the capture states were placed on
  QStringList alerts;  // "<name>:<how many it showed>" of each alert step

  void check(QWidget* window, const QString& view) {
    ++views;
    for (app::UnfitText found : app::unfitTextsIn(window)) {
      found.where = view + QLatin1Char(':') + found.where;
      unfit.push_back(std::move(found));
    }
    for (app::UnfitText found : app::untranslatedTextsIn(window)) {
      found.where = view + QLatin1Char(':') + found.where;
      untranslated.push_back(std::move(found));
    }
    checkWholeOnItsMonitor(window, view);
  }
  // A window a window manager frames (settings, help, dialogs, alerts) lies
  // whole inside the visible area of a monitor, its title bar with it.
  void checkWholeOnItsMonitor(QWidget* window, const QString& view) {
    if (!window->isWindow() || !window->isVisible() || platform::isUnmanagedWindow(window)) return;
    // Read from its native window: on a scaled desk of monitors at different
    // origins, the widget's own geometry can lag behind a window manager's
    // move, turned into points through the monitor the window came from.
    const QWindow* native = window->windowHandle();
    const QRect content = native ? native->geometry() : window->geometry();
    // The frame once the window manager has given it one, else the window.
    QRect frame = native ? native->frameGeometry() : window->frameGeometry();
    if (!frame.isValid() || !frame.contains(content)) frame = content;
    const QScreen* screen = QGuiApplication::screenAt(content.center());
    if (screen && screen->availableGeometry().contains(frame)) return;
    missing(view, QStringLiteral("outside its monitor: %1 %2x%3+%4+%5")
                      .arg(QString::fromLatin1(window->metaObject()->className()))
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(frame.x())
                      .arg(frame.y()));
  }
  // A window drawn by hand reports its texts while it paints.
  void paint(QWidget* window) {
    ++views;
    (void)window->grab();
  }
  void missing(const QString& view, const QString& what) { unfit.push_back({view, what, {}, {}}); }
};

// The OCR page's answer to "check configuration" for entries it refuses and
// ones it takes, each in its status line; nothing is saved, and the page
// shows the stored configuration again afterwards.
void checkOcrSettingsStatuses(settings::SettingsController& controller, settings::SettingsTabView& tabs,
                              TextFitRun& run) {
  settings::OcrSettingsPage* page = controller.ocrPage();
  if (!page || !page->statusLabel()) {
    run.missing(QStringLiteral("settings-ocr"), QStringLiteral("no page"));
    return;
  }
  for (int tab = 0; tab < tabs.count(); ++tab) {
    if (!tabs.page(tab)->isAncestorOf(page->statusLabel())) continue;
    tabs.setCurrentIndex(tab);
    controller.resizeSettingsWindowForSelectedContent();
  }
  struct Entry {
    const char* name;
    int transport;  // 0 system, 1 HTTP, 2 program
    const char* endpoint;
    const char* executable;
    const char* arguments;
    const char* timeout;
  };
  for (const Entry& entry : {
           Entry{"system", 0, "", "", "", "30"},
           Entry{"no-endpoint", 1, "", "", "", "30"},
           Entry{"endpoint-with-account", 1, "http://user:secret@127.0.0.1/ocr", "", "", "30"},
           Entry{"remote-endpoint", 1, "http://192.0.2.1/ocr", "", "", "30"},
           Entry{"timeout", 1, "http://127.0.0.1:8866/ocr", "", "", "0"},
           Entry{"accepted", 1, "http://127.0.0.1:8866/ocr", "", "", "30"},
           Entry{"no-executable", 2, "", "", "{input}", "30"},
           Entry{"bad-arguments", 2, "", "/usr/local/bin/ocr", "{bogus}", "30"},
           Entry{"no-input", 2, "", "/usr/local/bin/ocr", "--fast", "30"},
           Entry{"no-output", 2, "", "/usr/local/bin/ocr", "{input}", "30"},
           Entry{"missing-executable", 2, "", "/nonexistent/ocr", "{input}\n{output}", "30"},
       }) {
    page->transportPopUp()->setCurrentIndex(entry.transport);
    page->settingsOcrTransportChanged(false);
    page->endpointField()->setText(QString::fromUtf8(entry.endpoint));
    page->allowRemoteButton()->setChecked(false);
    page->executableField()->setText(QString::fromUtf8(entry.executable));
    page->argumentsView()->setPlainText(QString::fromUtf8(entry.arguments));
    page->timeoutField()->setText(QString::fromUtf8(entry.timeout));
    page->settingsTestOcr();
    run.check(controller.controls().window, QStringLiteral("settings-ocr-status-") + QString::fromLatin1(entry.name));
  }
  page->refreshSettingsOcrEditor();
}

void checkSettingsWindow(settings::SettingsController& controller, TextFitRun& run) {
  controller.showSettingsSection(0, false, false);
  settings::SettingsController::Controls c = controller.controls();
  if (!c.window || !c.tabView) {
    run.missing(QStringLiteral("settings"), QStringLiteral("no window"));
    return;
  }
  const auto select = [&](settings::SettingsTabView* view, int index) {
    view->setCurrentIndex(index);
    controller.resizeSettingsWindowForSelectedContent();
  };
  for (int tab = 0; tab < c.tabView->count(); ++tab) {
    select(c.tabView, tab);
    settings::SettingsTabView* sub = tab == 2 ? c.hotkeyTabView : tab == 3 ? c.personalizationTabView : nullptr;
    if (!sub) {
      run.check(c.window, QStringLiteral("settings-tab-%1").arg(tab));
      continue;
    }
    for (int page = 0; page < sub->count(); ++page) {
      select(sub, page);
      run.check(c.window, QStringLiteral("settings-tab-%1-%2").arg(tab).arg(page));
    }
  }
  checkOcrSettingsStatuses(controller, *c.tabView, run);
  controller.closeAndDestroySettingsWindow();
}

void checkHelpWindow(TextFitRun& run) {
  app::showHelp();
  app::HelpWindow* window = app::currentHelpWindow();
  if (!window) {
    run.missing(QStringLiteral("help"), QStringLiteral("no window"));
    return;
  }
  for (int i = 0; i < int(app::kHelpSectionCount); ++i) {
    window->helpNavigateToSection(i);
    run.check(window, QStringLiteral("help-%1").arg(i));
  }
  window->close();
}

// The menu as it pops up (dynamic items are filled when it shows), then each
// of its submenus the same way.
void checkMenuTree(QMenu* menu, const QString& view, TextFitRun& run) {
  const QPoint at = QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(40, 40);
  menu->popup(at);
  run.check(menu, view);
  std::vector<std::pair<QString, QPointer<QMenu>>> submenus;
  for (QAction* action : menu->actions())
    if (action->menu() && action->isVisible()) submenus.emplace_back(action->text(), action->menu());
  menu->hide();
  for (const auto& [title, submenu] : submenus)
    if (submenu) checkMenuTree(submenu, view + QLatin1Char('/') + title, run);
}

void checkPinMenus(TextFitRun& run) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const pins::PinRect frame{200, 200, 240, 160};
  std::vector<QPointer<pins::PinWindow>> made;
  if (const auto color = history::classifyPinText(QStringLiteral("#336699")))
    made.emplace_back(pins::PinWindow::initWithImage(pins::renderColorPinCard(*color, screen->devicePixelRatio()),
                                                     frame, color));
  QImage picture(240, 160, QImage::Format_ARGB32);
  picture.fill(QColor(90, 140, 200));
  made.emplace_back(pins::PinWindow::initWithImage(picture, frame));
  if (made.size() != 2 || !made[0] || !made[1]) run.missing(QStringLiteral("pin-menu"), QStringLiteral("no pin"));
  for (const QPointer<pins::PinWindow>& pin : made) {
    if (!pin) continue;
    std::unique_ptr<QMenu> menu(pin->contextMenu());
    if (menu) checkMenuTree(menu.get(), QStringLiteral("pin-menu"), run);
    pin->closePin();
  }
}

// Every tip of the toolbar and of the variant strips, in the bubble that
// shows it under its button.
void checkToolbarTips(toolbar::ToolbarWindow& toolbar, TextFitRun& run) {
  toolbar::ToolbarTipWindow tip;
  toolbar::ToolbarView* view = toolbar.toolbarView();
  const auto show = [&](const QString& text, const QRectF& item) {
    tip.showTipText(text, item);
    run.paint(&tip);
  };
  for (int i = 0; i < int(view->actions().size()); ++i) {
    const QRectF item = view->itemRectAtIndex(i);
    show(view->toolTipTextForItemIndex(i), QRectF(view->mapToGlobal(item.topLeft()), item.size()));
  }
  const QRectF under(view->mapToGlobal(QPointF(0, 0)), QSizeF(18, 18));
  for (const toolbar::ToolbarAction& action : toolbar::toolbarActionTable()) {
    const toolbar::ToolbarActionId id = action.action;
    for (int64_t i = 0; i < toolbar::variantCountForAction(id, 2); ++i) {
      const auto command = toolbar::variantCommand(id, i, toolbar::variantValueForAction(id, i, 2));
      const std::string tipText = command ? toolbar::variantTipText(*command) : std::string();
      if (!tipText.empty()) show(app::localizedText(QString::fromStdString(tipText)), under);
    }
  }
  tip.hide();
}

// The toolbar as a capture shows it, with the colour palette and its text
// row, the variant strip, the font list and the sticker picker.
void checkCaptureToolbar(TextFitRun& run) {
  const QRectF available = QGuiApplication::primaryScreen()->availableGeometry();
  toolbar::ToolbarWindow toolbar(QPointF(available.center().x() + 300, available.center().y()));
  toolbar.orderFront();
  run.check(&toolbar, QStringLiteral("toolbar"));
  run.paint(&toolbar);
  checkToolbarTips(toolbar, run);
  const auto panels = [&](const QString& view) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window == &toolbar || window->windowType() != Qt::Tool) continue;
      run.check(window, view);
      run.paint(window);
    }
  };
  const auto showAction = [&toolbar](toolbar::ToolbarActionId action) {
    annotation::ToolState tools = toolbar.toolState();
    tools.activeAction = action;
    toolbar.showToolState(tools, toolbar.captureView());
  };
  showAction(toolbar::ToolbarActionId::Text);
  toolbar.setColorPaletteVisible(true);
  toolbar.setFontPickerVisible(true);
  panels(QStringLiteral("toolbar-text"));
  toolbar.setFontPickerVisible(false);
  showAction(toolbar::ToolbarActionId::Frame);
  toolbar.setVariantPickerVisible(true);
  panels(QStringLiteral("toolbar-frame"));
  toolbar.setColorPaletteVisible(false);
  toolbar.setVariantPickerVisible(false);
  showAction(toolbar::ToolbarActionId::Sticker);
  toolbar.setStickerPickerVisible(true);
  panels(QStringLiteral("toolbar-sticker"));
  toolbar.setStickerPickerVisible(false);
  toolbar.close();
}

// The panel of each live capture mode (a scrolling capture in each of its
// sub-modes) and the tip of each item.
void checkCapturePanels(TextFitRun& run) {
  const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().center();
  capture::CapturePanelTipWindow tip;
  const auto checkPanel = [&](capture::CapturePanelWindow& panel, const QString& view) {
    panel.show();
    run.check(&panel, view);
    run.paint(&panel);
    for (long i = 0; i < long(panel.items().size()); ++i) {
      tip.showText(app::localizedText(QString::fromStdString(panel.items()[size_t(i)].tooltip)),
                   panel.itemGlobalRect(i));
      run.paint(&tip);
    }
  };
  for (const auto mode : {capture::CapturePanelMode::Gif, capture::CapturePanelMode::Timed}) {
    capture::CapturePanelWindow panel(corner, mode);
    checkPanel(panel, QStringLiteral("capture-panel-%1").arg(int(mode)));
    panel.closePanel();
  }
  for (const auto& [manual, horizontal, listPager] : {std::tuple{false, false, false}, std::tuple{true, true, false},
                                                      std::tuple{true, false, true}}) {
    capture::CapturePanelWindow panel(corner, capture::CapturePanelMode::Scrolling);
    panel.setLongCaptureManual(manual, horizontal, listPager);
    checkPanel(panel, QStringLiteral("capture-panel-scrolling"));
    panel.closePanel();
  }
  tip.hide();
}

// Our windows of a capture are placed knowing each other: none covers
// another, each lies inside its screen. A window the size of its screen (a
// capture window) is left out.
void checkCaptureWindowsApart(TextFitRun& run, const QString& view) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  ++run.views;
  std::vector<QWidget*> shown;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !platform::isUnmanagedWindow(window)) continue;
    QScreen* screen = window->screen();
    if (screen && window->frameGeometry() == screen->geometry()) continue;
    shown.push_back(window);
  }
  const auto name = [](const QWidget* w) {
    const QRect g = w->frameGeometry();
    return QStringLiteral("%1 %2x%3+%4+%5")
        .arg(QString::fromLatin1(w->metaObject()->className()))
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y());
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    const QRect frame = shown[i]->frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen || !screen->geometry().contains(frame)) run.missing(view, QStringLiteral("outside its screen: ") + name(shown[i]));
    for (size_t j = i + 1; j < shown.size(); ++j)
      if (frame.intersects(shown[j]->frameGeometry()))
        run.missing(view, QStringLiteral("covers: ") + name(shown[i]) + QStringLiteral(" / ") + name(shown[j]));
  }
}

// The windows of a capture in the states where they meet, on each monitor:
// the toolbar under a selection in the middle with the usage guide, a toast,
// a tip of its last button and the colour HUD by the pointer; the GIF panel
// under a selection low in the middle with the guide; and the scrolling panel
// of a selection ending just above the monitor's edge.
void checkCaptureWindowPlacesOn(QScreen* screen, TextFitRun& run) {
  const QRectF available = screen->availableGeometry();
  const QString on = QStringLiteral("@%1x%2+%3+%4")
                         .arg(screen->geometry().width())
                         .arg(screen->geometry().height())
                         .arg(screen->geometry().x())
                         .arg(screen->geometry().y());
  const auto guideRows = [](const char* action, QStringList& descriptions, QStringList& shortcuts) {
    for (const auto& entry : toolbar::toolbarUsageGuide(action)) {
      descriptions << toolbar::toolbarGuideEntryText(entry.text);
      shortcuts << toolbar::toolbarGuideKeyText(entry.key);
    }
  };
  QStringList descriptions, shortcuts;
  guideRows("arrow", descriptions, shortcuts);
  const QRectF middle(available.x() + available.width() / 5, available.y() + available.height() * 0.3,
                      available.width() / 3, available.height() / 4);
  {
    capture::ModeIndicatorWindow guide(screen);
    guide.showToolbarUsageDescriptions(descriptions, shortcuts);
    toolbar::ToolbarWindow toolbar(platform::qtGlobalToScreenPoint(middle.bottomRight()));
    toolbar.placeBelowSelection(platform::qtGlobalToScreenRect(middle), platform::qtGlobalToScreenRect(available));
    toolbar.orderFront();
    checkCaptureWindowsApart(run, QStringLiteral("capture-toolbar-guide") + on);
    {
      toolbar::ToolbarTipWindow tip;
      toolbar::ToolbarView* view = toolbar.toolbarView();
      const int last = int(view->actions().size()) - 1;
      const QRectF item(view->mapToGlobal(QPointF(view->itemRectAtIndex(last).x(), 0)),
                        QSizeF(view->itemRectAtIndex(last).width(), view->height()));
      tip.showTipText(view->toolTipTextForItemIndex(last), item, toolbar.openPanelFrames());
      checkCaptureWindowsApart(run, QStringLiteral("capture-toolbar-tip") + on);
    }
    guide.showText(QStringLiteral("Vexmora"));
    checkCaptureWindowsApart(run, QStringLiteral("capture-toast") + on);
    guide.showToolbarUsageDescriptions(descriptions, shortcuts);
    capture::ColorPickerHudWindow hud(screen);
    QImage grey(64, 64, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(128, 128, 128));
    for (const QPointF at : {middle.bottomRight() - QPointF(8, 8), middle.bottomLeft() + QPointF(8, -8)}) {
      hud.showForSnapshot(grey, platform::qtGlobalToScreenPoint(at), screen);
      checkCaptureWindowsApart(run, QStringLiteral("capture-colour-hud") + on);
    }
    hud.hideImmediately();
    toolbar.close();
    guide.hideImmediately();
  }
  {
    capture::ModeIndicatorWindow guide(screen);
    guide.showToolbarUsageDescriptions(descriptions, shortcuts);
    const QRect low(int(available.x() + available.width() * 0.3), int(available.y() + available.height() / 2),
                    int(available.width() / 4), int(available.height() / 4));
    capture::CapturePanelWindow panel(QPoint(low.right() + 1, low.bottom() + 1), capture::CapturePanelMode::Gif);
    panel.placeBySelection(low, available.toRect());
    panel.show();
    checkCaptureWindowsApart(run, QStringLiteral("capture-gif-panel-guide") + on);
    panel.closePanel();
    guide.hideImmediately();
  }
  {
    const QRect nearEdge(int(available.x() + available.width() / 8), int(available.y() + 100),
                         int(available.width() / 2), int(available.height() - 130));
    capture::CapturePanelWindow panel(QPoint(nearEdge.right() + 1, nearEdge.bottom() + 1),
                                      capture::CapturePanelMode::Scrolling);
    panel.placeBySelection(nearEdge, available.toRect());
    panel.show();
    checkCaptureWindowsApart(run, QStringLiteral("capture-scrolling-panel") + on);
    panel.closePanel();
  }
}

void checkCaptureWindowPlaces(TextFitRun& run) {
  for (QScreen* screen : QGuiApplication::screens()) {
    checkCaptureWindowPlacesOn(screen, run);
    ++run.captureMonitors;
  }
}

// Whether the panel shows a text view's text whole and each of its pickers
// uncut (a pane too low for its picker bar hides part of it).
void checkOcrPanelWhole(ocr::VexmoraOcrResultPanel& panel, const QString& view, TextFitRun& run) {
  for (ocr::VexmoraOcrTextView* text : {panel.textView(), panel.translationTextView()}) {
    if (!text || !text->isVisibleTo(panel.window())) continue;
    const QSize needed(text->width(), static_cast<int>(std::ceil(text->heightForWholeText())));
    if (needed.height() > text->height() || text->verticalScrollBar()->maximum() > 0)
      run.unfit.push_back({view + QStringLiteral(":text"), text->toPlainText(), needed, text->size()});
  }
  for (ocr::VexmoraLanguagePopUpButton* picker : {panel.sourceLanguageButton(), panel.targetLanguageButton()}) {
    if (!picker || !picker->isVisibleTo(panel.window())) continue;
    const QRect shown = picker->visibleRegion().boundingRect();
    if (shown != picker->rect())
      run.unfit.push_back({view + QStringLiteral(":picker"), picker->items().empty() ? QString() : picker->items()[0].second,
                           picker->size(), shown.size()});
  }
}

// Lets the panel lay itself out as shown: a window manager answers a new
// size a moment later. Until its texts and pickers show whole, 3 s at most.
void settleOcrPanel(ocr::VexmoraOcrResultPanel& panel) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    TextFitRun probe;
    checkOcrPanelWhole(panel, QString(), probe);
    if (probe.unfit.empty() || waited.elapsed() > 3000) return;
  }
}

// The panel beside a low selection (its least height), with a recognised
// text of four lines and with each message it shows, in either pane; then in
// translation mode with its language pickers.
void checkOcrPanel(TextFitRun& run) {
  ocr::VexmoraOcrResultPanel panel;
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRectF area = screen ? platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())) : QRectF();
  // A selection 50 points high at the visible frame's upper left.
  const QRectF anchor(area.x() + 40, area.y() + area.height() - 140, 300, 50);
  const QString recognised = QStringLiteral("今天的天气很好，适合出门散步。\nVexmora reads this second line.\n"
                                            "第三行文字\nThe fourth line of the text");
  panel.showText(recognised, anchor, screen, nullptr, ocr::PanelLevel::Managed);
  if (!panel.window()) {
    run.missing(QStringLiteral("ocr-panel"), QStringLiteral("no window"));
    return;
  }
  for (const bool translation : {false, true}) {
    panel.setTranslationMode(translation);
    settleOcrPanel(panel);
    run.check(panel.window(), QStringLiteral("ocr-panel-%1").arg(int(translation)));
    run.paint(panel.window());
    checkOcrPanelWhole(panel, QStringLiteral("ocr-panel-%1").arg(int(translation)), run);
  }
  const char* const messages[] = {"正在识别…", "正在翻译…", "无法启动翻译。", "未识别到文字。", "文字识别失败：无法读取截图。",
                                  "尚未填写翻译凭据，请在设置中填写 API 凭据。", "翻译凭据无效，请在设置中检查 API 凭据。",
                                  "翻译请求过于频繁，请稍后重试。", "暂时无法翻译，请稍后重试。"};
  for (const char* message : messages) {
    const QString shown = app::localizedText(QString::fromUtf8(message));
    // Each panel new, beside the low selection, the message in either pane.
    for (const bool inTranslation : {false, true}) {
      ocr::VexmoraOcrResultPanel fresh;
      fresh.setTranslationMode(true);
      fresh.showText(inTranslation ? recognised : shown, anchor, screen, nullptr, ocr::PanelLevel::Managed);
      if (inTranslation) fresh.updateTranslationText(shown);
      // As a person sees it: once the panel has laid itself out on the screen.
      settleOcrPanel(fresh);
      const QString view = QStringLiteral("ocr-panel-message-%1").arg(int(inTranslation));
      run.check(fresh.window(), view);
      checkOcrPanelWhole(fresh, view, run);
      fresh.hide();
    }
  }
  // Each picker showing each of its titles (they draw them by hand).
  for (ocr::VexmoraLanguagePopUpButton* picker : {panel.sourceLanguageButton(), panel.targetLanguageButton()}) {
    if (!picker) continue;
    const QString chosen = picker->selectedCode();
    for (const auto& item : picker->items()) {
      picker->selectCode(item.first);
      run.paint(picker);
    }
    picker->selectCode(chosen);
  }
  // The language lists of both pickers.
  for (ocr::VexmoraLanguagePopUpButton* picker : {panel.sourceLanguageButton(), panel.targetLanguageButton()}) {
    QWidget* list = picker ? picker->popUpLanguageMenu() : nullptr;
    if (!list) {
      run.missing(QStringLiteral("ocr-panel"), QStringLiteral("no language list"));
      continue;
    }
    run.check(list, QStringLiteral("ocr-language-list"));
    run.paint(list);
    list->close();
  }
  panel.hide();
}

// Looks at each alert the step raises, once it shows, then answers it (the
// answer runs queued, so that an alert it raises in turn is looked at too).
void checkAlert(const AlertHook& alert, TextFitRun& run, QObject* owner) {
  // An alert that keeps coming back after its answer is cut short here.
  constexpr int kMostAlertsPerStep = 8;
  constexpr qint64 kAlertShowsWithinMs = 10000;
  QSet<QWidget*> before;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) before.insert(window);
  int shown = 0;
  QPointer<QDialog> answering;
  // Looked at once it is on the screen: a window manager may still place
  // and size a dialog that already counts as visible.
  const auto newDialog = [&](QWidget* window) {
    auto* dialog = qobject_cast<QDialog*>(window);
    return dialog && dialog->isVisible() && !before.contains(window) ? dialog : nullptr;
  };
  const auto onScreen = [](QDialog* dialog) { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); };
  const auto look = [&]() -> bool {
    if (answering) return false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      QDialog* dialog = newDialog(window);
      if (!dialog || !onScreen(dialog)) continue;
      QCoreApplication::sendPostedEvents(dialog, QEvent::LayoutRequest);
      const int index = shown++;
      const QString view = index == 0 ? alert.name : alert.name + QLatin1Char('-') + QString::number(index);
      run.check(dialog, view);
      // A window manager cuts a title wider than its window.
      if (auto* box = qobject_cast<QMessageBox*>(dialog); box && box->width() < app::alertWidthForTitle(*box))
        run.missing(view, QStringLiteral("title cut: ") + box->windowTitle());
      answering = dialog;
      QMetaObject::invokeMethod(
          dialog,
          [&alert, &answering, index, tooMany = index >= kMostAlertsPerStep] {
            QPointer<QDialog> dialog = answering;
            if (dialog && alert.answer && !tooMany) alert.answer(*dialog, index);
            else if (dialog) declineAlert(*dialog);
            if (dialog && dialog->isVisible()) dialog->reject();
            answering = nullptr;
          },
          Qt::QueuedConnection);
      return true;
    }
    return false;
  };
  auto* watch = new QTimer(owner);
  watch->setInterval(10);
  QObject::connect(watch, &QTimer::timeout, watch, [&look] { (void)look(); });
  watch->start();
  alert.ask();
  // An alert that does not block the step is still up once the step returns
  // (and may not be on the screen yet).
  const auto waitingToShow = [&] {
    if (answering) return true;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (QDialog* dialog = newDialog(window); dialog && !onScreen(dialog)) return true;
    return false;
  };
  QElapsedTimer waited;
  waited.start();
  for (int round = 0; round <= kMostAlertsPerStep;) {
    QCoreApplication::processEvents();
    if (look()) {
      ++round;
      continue;
    }
    if (!waitingToShow() || waited.elapsed() > kAlertShowsWithinMs) break;
    QEventLoop pause;
    QTimer::singleShot(20, &pause, &QEventLoop::quit);
    pause.exec();
  }
  QCoreApplication::processEvents();
  watch->stop();
  watch->deleteLater();
  if (shown == 0) run.missing(alert.name, QStringLiteral("no alert"));
  else run.alerts << alert.name + QLatin1Char(':') + QString::number(shown);
}

// The history dock as a new user first sees it (no captures yet), with the
// pointer on its clear button.
void checkHistoryDock(TextFitRun& run) {
  history::VexmoraHistoryDock& dock = history::VexmoraHistoryDock::sharedDock();
  dock.show();
  QWidget* panel = dock.dockPanel();
  if (!panel || !panel->isVisible()) {
    run.missing(QStringLiteral("history-dock"), QStringLiteral("no panel"));
    return;
  }
  run.check(panel, QStringLiteral("history-dock"));
  run.paint(panel);
  for (QWidget* view : panel->findChildren<QWidget*>()) {
    if (!view->hasMouseTracking()) continue;
    const history::dock::DockRect bin = history::dock::dockDeleteRect(view->width(), view->height());
    const QPointF centre(bin.x + bin.width / 2, bin.y + bin.height / 2);
    QMouseEvent move(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    run.paint(view);
  }
  // A page of cards of every kind the history keeps (shown, not stored).
  if (auto* view = panel->findChild<history::VexmoraHistoryDockView*>()) {
    QList<history::VexmoraCaptureHistoryEntry> entries;
    QList<QImage> thumbnails;
    for (const char* label : {"图片", "文本", "文件", "目录", "颜色"}) {
      entries.push_back({QString(32, QLatin1Char('0')), QDateTime::currentMSecsSinceEpoch() - 90'000, {},
                         QString::fromUtf8(label)});
      thumbnails.push_back(QImage());
    }
    view->setPage(entries, thumbnails, false, false);
    view->resize(int(history::dock::dockPanelWidth(size_t(entries.size()))), view->height());
    run.paint(view);
  } else {
    run.missing(QStringLiteral("history-dock"), QStringLiteral("no view"));
  }
  dock.hide();
}

// Runs `step` once `panel` is on the screen, as a person first sees it, or at
// once when there is no panel; `shown` says which. A panel that is not on the
// screen within ten seconds is given up on.
void whenOnTheScreen(QWidget* panel, QObject* owner, std::function<void(bool shown)> step) {
  constexpr qint64 kPanelShowsWithinMs = 10000;
  if (!panel) {
    step(false);
    return;
  }
  auto* watch = new QTimer(owner);
  watch->setInterval(10);
  auto waited = std::make_shared<QElapsedTimer>();
  waited->start();
  QObject::connect(watch, &QTimer::timeout, watch,
                   [watch, waited, panel = QPointer<QWidget>(panel), step = std::move(step)] {
                     const bool shown = panel && panel->windowHandle() && panel->windowHandle()->isExposed();
                     if (!shown && panel && waited->elapsed() < kPanelShowsWithinMs) return;
                     watch->stop();
                     watch->deleteLater();
                     step(shown);
                   });
  watch->start();
}

}  // namespace

void acceptAlert(QDialog& dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    for (QAbstractButton* button : box->buttons()) {
      const QMessageBox::ButtonRole role = box->buttonRole(button);
      if (role != QMessageBox::AcceptRole && role != QMessageBox::YesRole) continue;
      button->click();
      return;
    }
  }
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (!button->isDefault()) continue;
    button->click();
    return;
  }
  dialog.accept();
}

void declineAlert(QDialog& dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    for (QAbstractButton* button : box->buttons()) {
      if (box->buttonRole(button) != QMessageBox::RejectRole) continue;
      button->click();
      return;
    }
  }
  dialog.reject();
}

void SelfTestRunner::runTextFitSelfTest() {
  app::setDrawnTextCollection(true);
  auto run = std::make_shared<TextFitRun>();
  if (settings::SettingsController* controller = hooks_.settingsController ? hooks_.settingsController() : nullptr)
    checkSettingsWindow(*controller, *run);
  else
    run->missing(QStringLiteral("settings"), QStringLiteral("no controller"));
  checkHelpWindow(*run);
  if (QMenu* tray = hooks_.trayMenu ? hooks_.trayMenu() : nullptr)
    checkMenuTree(tray, QStringLiteral("tray-menu"), *run);
  else
    run->missing(QStringLiteral("tray-menu"), QStringLiteral("no menu"));
  checkPinMenus(*run);
  checkCaptureToolbar(*run);
  checkCapturePanels(*run);
  checkCaptureWindowPlaces(*run);
  checkOcrPanel(*run);
  checkHistoryDock(*run);
  for (const AlertHook& alert : hooks_.alerts) checkAlert(alert, *run, this);
  if (hooks_.alerts.empty()) run->missing(QStringLiteral("alerts"), QStringLiteral("none"));
  // The settings window some of the alerts stood on.
  if (settings::SettingsController* controller = hooks_.settingsController ? hooks_.settingsController() : nullptr)
    controller->closeAndDestroySettingsWindow();

  // Each desktop tool in turn, looked at once its panel is on the screen:
  // their HUDs and hints are drawn by hand.
  auto& tools = desktop_tools::VexmoraDesktopTools::sharedTools();
  auto next = std::make_shared<std::function<void(int)>>();
  *next = [this, run, weak = std::weak_ptr(next), &tools](int kind) {
    if (kind < 4) {
      tools.toggleTool(kind);
      whenOnTheScreen(tools.panel(kind), this, [run, next = weak.lock(), &tools, kind](bool shown) {
        if (auto* panel = tools.panel(kind); panel && shown) {
          run->paint(panel->contentView() ? static_cast<QWidget*>(panel->contentView()) : panel);
          // The measuring HUDs in every unit (the DPI chip joins the others),
          // and the menus of their chips.
          const auto eachUnit = [&](auto* view) {
            if (!view) return;
            for (int unit = 0; unit < desktop_tools::kRulerUnitCount; ++unit) {
              view->selectUnit(unit);
              run->paint(view);
            }
            for (QMenu* menu : {view->buildUnitMenu(), view->buildDpiMenu()}) {
              checkMenuTree(menu, QStringLiteral("desktop-tool-%1-menu").arg(kind), *run);
              delete menu;
            }
          };
          eachUnit(dynamic_cast<desktop_tools::VexmoraScaleRulerView*>(panel->contentView()));
          eachUnit(dynamic_cast<desktop_tools::VexmoraCaliperView*>(panel->contentView()));
        } else {
          run->missing(QStringLiteral("desktop-tool-%1").arg(kind),
                       tools.panel(kind) ? QStringLiteral("not on the screen") : QStringLiteral("no panel"));
        }
        tools.closeAllTools();
        if (next) (*next)(kind + 1);
      });
      return;
    }
    for (app::UnfitText& drawn : app::takeUnfitDrawnTexts()) run->unfit.push_back(std::move(drawn));
    for (app::UnfitText& drawn : app::takeUntranslatedDrawnTexts()) run->untranslated.push_back(std::move(drawn));
    for (const app::UnfitText& unfit : run->unfit)
      writeSelfTestText("[VexmoraSelfTest] text-fit=" + app::unfitTextLine(unfit).toStdString() + "\n");
    for (const app::UnfitText& text : run->untranslated)
      writeSelfTestText("[VexmoraSelfTest] text-fit=" + app::untranslatedTextLine(text).toStdString() + "\n");
    writeSelfTestText("[VexmoraSelfTest] text-fit=untranslated:" + std::to_string(run->untranslated.size()) + "\n");
    writeSelfTestText("[VexmoraSelfTest] text-fit=alerts:" + run->alerts.join(QLatin1Char(',')).toStdString() + "\n");
    writeSelfTestText("[VexmoraSelfTest] text-fit=capture-monitors:" + std::to_string(run->captureMonitors) + "\n");
    writeSelfTestText("[VexmoraSelfTest] text-fit=views:" + std::to_string(run->views) +
                      " unfit:" + std::to_string(run->unfit.size()) + "\n");
    exitSelfTestProcess(run->unfit.empty() && run->untranslated.empty() ? 0 : 1);
  };
  (*next)(0);
}

}  // namespace vex::selftest
