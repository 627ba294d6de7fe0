#include "settings/settings_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <vector>
#include <QTextEdit>

#include "app/placement/screen_areas.h"
#include "app/text/localized_text.h"
#include "app/hotkeys/shortcut_slots.h"
#include "app/text/ui_language.h"
#include "platform/backend/display_backend.h"
#include "platform/windows/window_stacking.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>
#include "platform/input/key_mapping.h"
#include "settings/ocr_settings_page.h"
#include "settings/settings_tab_view.h"
#include "settings/settings_window_geometry.h"
#include "settings/sticker_settings_page.h"
#include "settings/translation_settings_page.h"

namespace vex::settings {

namespace {

// The system side of the Shortcuts page, through the host's functions.
class HostRegistrations final : public ShortcutRegistrations {
 public:
  explicit HostRegistrations(const SettingsHost& host) : host_(host) {}
  void unregisterShortcutAtIndex(int slot) override {
    if (host_.unregisterShortcutAtIndex) host_.unregisterShortcutAtIndex(slot);
  }
  bool registerShortcutAtIndex(int slot) override {
    return host_.registerShortcutAtIndex && host_.registerShortcutAtIndex(slot);
  }
  bool registerTrial(uint32_t keyCode, uint32_t modifiers) override {
    return host_.registerTrialHotkey && host_.registerTrialHotkey(keyCode, modifiers);
  }
  bool unregisterTrial() override { return !host_.unregisterTrialHotkey || host_.unregisterTrialHotkey(); }

 private:
  const SettingsHost& host_;
};

}  // namespace

VexmoraSettingsWindow::VexmoraSettingsWindow(SettingsController& owner) : QWidget(nullptr, Qt::Window), owner_(owner) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // An ordinary window: a dialog opened while it shows comes up in front of it.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

bool VexmoraSettingsWindow::handleEditingShortcut(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods != Qt::ControlModifier) return false;
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != this) return false;
  auto* line = qobject_cast<QLineEdit*>(focus);
  auto* text = qobject_cast<QTextEdit*>(focus);
  if (!line && !text) return false;
  const QString key = platform::usKeyCharacterForMacKeyCode(platform::macKeyCodeForKeyEvent(*event).value_or(0xFFFF));
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key so no application shortcut takes it first.
    const bool ours = key == QLatin1String("x") || key == QLatin1String("c") || key == QLatin1String("v") ||
                      key == QLatin1String("a");
    if (ours) event->accept();
    return ours;
  }
  const bool editable = line ? !line->isReadOnly() : !text->isReadOnly();
  if (key == QLatin1String("x")) {
    if (!editable) return false;
    line ? line->cut() : text->cut();
  } else if (key == QLatin1String("c")) {
    line ? line->copy() : text->copy();
  } else if (key == QLatin1String("v")) {
    if (!editable) return false;
    line ? line->paste() : text->paste();
  } else if (key == QLatin1String("a")) {
    line ? line->selectAll() : text->selectAll();
  } else {
    return false;
  }
  return true;
}

bool VexmoraSettingsWindow::event(QEvent* event) {
  return QWidget::event(event);
}

void VexmoraSettingsWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // The window goes once the event is handled; the page state goes now.
  QMetaObject::invokeMethod(&owner_, [owner = &owner_] { owner->closeAndDestroySettingsWindow(); }, Qt::QueuedConnection);
}

SettingsController::SettingsController(SettingsHost host, app::ShortcutSettingsStore& shortcuts)
    : host_(std::move(host)), shortcuts_(shortcuts), registrations_(std::make_unique<HostRegistrations>(host_)) {}

SettingsController::~SettingsController() {
  // No event loop runs any more to take a deferred deletion, and the window
  // refers back to this controller: it goes now.
  QPointer<VexmoraSettingsWindow> window = window_;
  closeAndDestroySettingsWindow();
  delete window.data();
}

namespace {

// The toolkit stamps the window with the last time it saw of the server as
// it maps it, which may be older than the user's last click elsewhere; a
// window manager then keeps it beneath the window the user works in. Once
// the server shows it (or a moment later, when a window in front keeps it
// from being exposed at all), it is brought to the front with the keyboard
// as the user's own request.
class PresentWhenShown final : public QObject {
 public:
  explicit PresentWhenShown(QWindow* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    QTimer::singleShot(kFallbackMs, this, [this] { present(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      // After the toolkit's own handling of the exposure.
      QTimer::singleShot(0, this, [this] { present(); });
    }
    return false;
  }

 private:
  static constexpr int kFallbackMs = 500;

  void present() {
    if (done_ || !window_) return;
    done_ = true;
    window_->removeEventFilter(this);
    // A dialog opened over the window in the meantime keeps the keyboard.
    const QWindow* modal = QGuiApplication::modalWindow();
    if (window_->isVisible() && (!modal || modal == window_)) platform::WindowStacking::instance().present(window_);
    deleteLater();
  }

  QPointer<QWindow> window_;
  bool done_ = false;
};

}  // namespace

void SettingsController::presentWhenShown(QWindow* window) {
  if (window) new PresentWhenShown(window);
}

void SettingsController::buildSettingsWindowIfNeeded() {
  if (window_) return;
  auto* window = new VexmoraSettingsWindow(*this);
  window->setWindowTitle(app::localizedText(QStringLiteral("Vexmora 设置")));
  window->setObjectName(QStringLiteral("VexmoraSettingsWindow"));
  window->setMinimumSize(kSettingsWindowWidth, kSettingsMinimumHeight);
  window->setMaximumSize(kSettingsWindowWidth, kSettingsMaximumHeight);
  window->resize(kSettingsWindowWidth, kSettingsInitialHeight);
  window_ = window;

  settingsTabView_ = new SettingsTabView(window, SettingsTabView::Pages::Scrolling);
  std::array<QWidget*, kSettingsTabCount> pages{};
  for (int i = 0; i < kSettingsTabCount; ++i) {
    const QString title = QString::fromUtf8(settingsTabTitles()[i]);
    pages[i] = settingsTabView_->addTab(app::localizedText(title), title);
  }
  const auto subTabs = [](QWidget* page, const auto& titles) {
    auto* view = new SettingsTabView(page);
    for (const char* t : titles) view->addTab(app::localizedText(QString::fromUtf8(t)), QString::fromUtf8(t));
    return view;
  };
  settingsHotkeyTabView_ = subTabs(pages[kShortcutsTab], shortcutsSubTabTitles());
  settingsPersonalizationTabView_ = subTabs(pages[kPersonalizationTab], personalizationSubTabTitles());
  // A tab row, or the OCR page's columns, too narrow for their titles widen
  // the window before any page is laid out.
  windowWidth_ = settingsWindowWidthForTabRows({settingsTabView_->requiredRowWidth(),
                                                settingsHotkeyTabView_->requiredRowWidth(),
                                                settingsPersonalizationTabView_->requiredRowWidth(),
                                                OcrSettingsPage::requiredPageWidth()});
  // A screen narrower than that: the pages are laid out as wide as it leaves
  // (their texts wrap or their controls move left), and a page that needs
  // more than that scrolls sideways. The tab rows then give each tab its
  // title's width.
  const int generalHeight =
      settingsContentHeightForTab(kGeneralTab, 0, 0, app::kHotkeySlotCount, app::kInAppShortcutSlotCount);
  const int leastPageWidth =
      std::max(kSettingsWindowWidth - 2 * kSettingsTabInset, OcrSettingsPage::requiredPageWidth());
  pageWidth_ = settingsPageLayoutWidth(windowWidth_, leastPageWidth,
                                       settingsOpeningArea(windowWidth_, generalHeight, app::screenAreas()),
                                       settingsTabView_->scrollBarWidth());
  windowWidth_ = std::min(windowWidth_, pageWidth_ + 2 * kSettingsTabInset);
  window->setMinimumSize(windowWidth_, kSettingsMinimumHeight);
  window->setMaximumSize(windowWidth_, kSettingsMaximumHeight);
  window->resize(windowWidth_, kSettingsInitialHeight);
  designHeight_ = kSettingsInitialHeight;

  // Pages get their size before they are filled.
  applyAnchoring();
  fillPageSize_ = settingsTabView_->page(kGeneralTab)->size();
  pageBuilt_.fill(false);

  for (SettingsTabView* view : {settingsTabView_, settingsHotkeyTabView_, settingsPersonalizationTabView_})
    connect(view, &SettingsTabView::didSelectTab, this, [this] { onTabSelected(); });
  qApp->installEventFilter(this);
  // The pages are filled as they are shown: showSettingsSection fills the one
  // it opens on.
}

bool SettingsController::pageIsBuilt(int tab) const {
  return window_ && tab >= 0 && tab < kSettingsTabCount && pageBuilt_[size_t(tab)];
}

void SettingsController::buildPageIfNeeded(int tab) {
  if (!window_ || tab < 0 || tab >= kSettingsTabCount || pageBuilt_[size_t(tab)]) return;
  pageBuilt_[size_t(tab)] = true;
  QWidget* page = settingsTabView_->page(tab);
  // Controls made inside a shown widget would stay hidden: the page is
  // filled hidden and shows them all when it shows again.
  const bool shown = page->isVisible();
  if (shown) page->hide();
  // Every page is filled at the one size, whichever tab is selected now, so
  // its controls sit where they would in a window that filled them all at once.
  page->resize(fillPageSize_);
  if (tab == kShortcutsTab) settingsHotkeyTabView_->setFrame(QRect(QPoint(0, 0), fillPageSize_));
  if (tab == kPersonalizationTab) settingsPersonalizationTabView_->setFrame(QRect(QPoint(0, 0), fillPageSize_));
  fillPage(tab);
  applyAnchoring();
  if (shown) page->show();
}

void SettingsController::fillPage(int tab) {
  const auto anchorAtTheBottom = [this](const auto& widgets) {
    for (QWidget* w : widgets)
      bottomAnchored_.push_back({w, w->parentWidget()->height() - w->geometry().bottom() - 1});
  };
  switch (tab) {
    case kGeneralTab:
      buildGeneralTop(settingsTabView_->page(kGeneralTab));
      buildPermissionBlock(settingsTabView_->page(kGeneralTab));
      buildHistoryBlock(settingsTabView_->page(kGeneralTab));
      refreshGeneralPage();
      refreshPermissionWindow();
      break;
    case kOcrTab:
      ocrPage_ = new OcrSettingsPage(settingsTabView_->page(kOcrTab));
      ocrPage_->refreshSettingsOcrEditor();
      break;
    case kShortcutsTab:
      buildShortcutsPage(settingsHotkeyTabView_->page(0), false);
      buildShortcutsPage(settingsHotkeyTabView_->page(1), true);
      refreshShortcutRows();
      break;
    case kPersonalizationTab:
      watermarkPage_ = new WatermarkSettingsPage(settingsPersonalizationTabView_->page(0));
      anchorAtTheBottom(watermarkPage_->bottomAnchoredWidgets());
      stickerPage_ = new StickerSettingsPage(settingsPersonalizationTabView_->page(1));
      anchorAtTheBottom(stickerPage_->bottomAnchoredWidgets());
      buildToolbarItemsPage(settingsPersonalizationTabView_->page(2));
      watermarkPage_->refreshSettingsWatermarkEditingState();
      stickerPage_->refreshSettingsStickerGrid();
      break;
    case kTranslationTab:
      translationPage_ = new TranslationSettingsPage(settingsTabView_->page(kTranslationTab), translationServices_);
      anchorAtTheBottom(translationPage_->bottomAnchoredWidgets());
      translationPage_->refreshSettingsTranslationEditor();
      break;
    case kAboutTab:
      buildAboutPage(settingsTabView_->page(kAboutTab));
      break;
    default:
      break;
  }
}

OcrSettingsPage* SettingsController::ocrPage() {
  buildPageIfNeeded(kOcrTab);
  return ocrPage_;
}

WatermarkSettingsPage* SettingsController::watermarkPage() {
  buildPageIfNeeded(kPersonalizationTab);
  return watermarkPage_;
}

TranslationSettingsPage* SettingsController::translationPage() {
  buildPageIfNeeded(kTranslationTab);
  return translationPage_;
}

StickerSettingsPage* SettingsController::stickerPage() {
  buildPageIfNeeded(kPersonalizationTab);
  return stickerPage_;
}

void SettingsController::applyAnchoring() {
  if (!window_) return;
  const QSize size = window_->size();
  // Every page keeps the height the selected tab was designed with; where the
  // window is lower (a small screen) the page scrolls.
  const int pageHeight = designHeight_ - 2 * kSettingsTabInset - SettingsTabView::kTabBarHeight;
  settingsTabView_->setFrame(QRect(kSettingsTabInset, kSettingsTabInset, size.width() - 2 * kSettingsTabInset,
                                   size.height() - 2 * kSettingsTabInset),
                             QSize(pageWidth_, pageHeight));
  settingsHotkeyTabView_->setFrame(QRect(QPoint(0, 0), settingsTabView_->page(kShortcutsTab)->size()));
  settingsPersonalizationTabView_->setFrame(QRect(QPoint(0, 0), settingsTabView_->page(kPersonalizationTab)->size()));
  // The preset list grows and shrinks with its page.
  if (watermarkPage_) {
    QWidget* list = watermarkPage_->listView();
    list->resize(list->width(), std::max(0, list->parentWidget()->height() - 188));
  }
  if (stickerPage_) stickerPage_->relayout();
  for (const BottomAnchor& anchor : bottomAnchored_) {
    if (!anchor.widget || !anchor.widget->parentWidget()) continue;
    QRect frame = anchor.widget->geometry();
    frame.moveTop(anchor.widget->parentWidget()->height() - anchor.bottomMargin - frame.height());
    anchor.widget->setGeometry(frame);
  }
}

void SettingsController::showSettingsSection(int section, bool beginHotkeyCapture, bool clipboard) {
  buildSettingsWindowIfNeeded();
  const int tab = settingsTabForSection(section, settingsTabView_->currentIndex());
  buildPageIfNeeded(tab);
  settingsTabView_->setCurrentIndex(tab);
  resizeSettingsWindowForSelectedContent();
  placeSettingsWindowOnAScreenThatHoldsIt();
  // Opened for the user now: in front of the windows they worked in before,
  // with the keyboard, whatever a window manager's focus-stealing rules say
  // about a window that carries no time of its own.
  const bool opening = !window_->isVisible();
  if (opening) {
    window_->winId();  // the native window, to carry the time before it maps
    platform::displayBackend().markShownForUser(window_->windowHandle());
  }
  window_->show();
  if (opening) presentWhenShown(window_->windowHandle());
  window_->raise();
  window_->activateWindow();
  refreshSettingsValues();
  if (beginHotkeyCapture) beginSettingsHotkeyCaptureAtIndex(clipboard ? 4 : 0);
}

bool SettingsController::bringVisibleSettingsWindowToFront() {
  if (!window_ || !window_->isVisible()) return false;
  window_->raise();
  window_->activateWindow();
  return true;
}

void SettingsController::setWindowSize(int width, int height) {
  // The limits follow: a screen lower than the least height still shows the
  // whole window.
  window_->setMinimumSize(width, std::min(kSettingsMinimumHeight, height));
  window_->setMaximumSize(width, std::max(kSettingsMaximumHeight, height));
  window_->resize(width, height);
}

void SettingsController::placeSettingsWindowOnAScreenThatHoldsIt() {
  const SettingsArea place =
      settingsWindowOpening(windowWidth_, designHeight_, app::screenAreas(), settingsTabView_->scrollBarWidth());
  setWindowSize(place.width, place.height);
  // The frame's top-left: the title bar goes above the content.
  window_->move(place.x, place.y - kSettingsTitleBarRoom);
  applyAnchoring();
}

void SettingsController::resizeSettingsWindowForSelectedContent() {
  if (!window_ || !settingsTabView_) return;
  designHeight_ = settingsContentHeightForTab(
      settingsTabView_->currentIndex(), settingsHotkeyTabView_ ? settingsHotkeyTabView_->currentIndex() : -1,
      settingsPersonalizationTabView_ ? settingsPersonalizationTabView_->currentIndex() : -1,
      app::kHotkeySlotCount, app::kInAppShortcutSlotCount);
  // The top edge stays where it is, as long as the screen holds the window.
  const QPoint frame = window_->pos();
  const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  const SettingsArea area = screen ? app::screenAreaOf(screen->availableGeometry()) : SettingsArea{0, 0, windowWidth_, designHeight_ + kSettingsTitleBarRoom};
  const SettingsArea place =
      settingsWindowResized({frame.x(), frame.y() + kSettingsTitleBarRoom, window_->width(), window_->height()},
                            windowWidth_, designHeight_, area, settingsTabView_->scrollBarWidth());
  setWindowSize(place.width, place.height);
  window_->move(place.x, place.y - kSettingsTitleBarRoom);
  applyAnchoring();
}

void SettingsController::onTabSelected() {
  if (!window_) return;
  // A sub-tab belongs to the page of its main tab.
  buildPageIfNeeded(sender() == settingsHotkeyTabView_          ? int(kShortcutsTab)
                    : sender() == settingsPersonalizationTabView_ ? int(kPersonalizationTab)
                                                                  : settingsTabView_->currentIndex());
  if (sender() == settingsPersonalizationTabView_ && settingsPersonalizationTabView_->currentIndex() == 2)
    refreshSettingsToolbarVisibility();
  if (sender() == settingsPersonalizationTabView_ && settingsPersonalizationTabView_->currentIndex() == 0 &&
      watermarkPage_)
    watermarkPage_->refreshWatermarkEditorControls();
  if (sender() == settingsPersonalizationTabView_ && settingsPersonalizationTabView_->currentIndex() == 1 &&
      stickerPage_)
    stickerPage_->refreshSettingsStickerGrid();
  // Unsaved edits on the OCR tab give way to the stored configuration.
  if (sender() == settingsTabView_ && settingsTabView_->currentIndex() == kOcrTab && ocrPage_)
    ocrPage_->refreshSettingsOcrEditor();
  resizeSettingsWindowForSelectedContent();
}

void SettingsController::refreshSettingsValues() {
  if (!window_) return;
  refreshShortcutRows();
  refreshGeneralPage();
  refreshPermissionWindow();
  if (watermarkPage_) watermarkPage_->refreshSettingsWatermarkEditingState();
  if (translationPage_) translationPage_->refreshSettingsTranslationEditor();
}

void SettingsController::settingsChangeUiLanguage(int index) {
  app::storeUiLanguageChoice(index == 1);
  if (host_.rebuildTrayMenu) host_.rebuildTrayMenu();
  const int tab = settingsTabView_ ? settingsTabView_->currentIndex() : 0;
  closeAndDestroySettingsWindow();
  showSettingsSection(tab < 0 ? 0 : tab, false, false);
}

void SettingsController::closeAndDestroySettingsWindow() {
  if (!window_) return;
  QWidget* window = window_;
  // At the end of the process the application object may already be gone.
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
  window->hide();
  releaseSettingsObjectReferences();
  window->deleteLater();
}

void SettingsController::releaseSettingsObjectReferences() {
  stopSettingsHotkeyCapture();
  window_ = nullptr;
  settingsTabView_ = settingsHotkeyTabView_ = settingsPersonalizationTabView_ = nullptr;
  languagePopUp_ = nullptr;
  launchAtLoginButton_ = smartPasteButton_ = toolbarUsageGuideButton_ = autoPinOcrButton_ = captureClearButton_ =
      autoUpdateButton_ = nullptr;
  stabilitySlider_ = nullptr;
  stabilityValueLabel_ = nullptr;
  screenCapturePermissionButton_ = accessibilityPermissionButton_ = nullptr;
  screenCapturePermissionStatusLabel_ = accessibilityPermissionStatusLabel_ = accessibilityDescriptionLabel_ = nullptr;
  historyDirectoryField_ = historyDaysField_ = historyEntriesField_ = nullptr;
  historyEnabledButton_ = clipboardHistoryButton_ = nullptr;
  historyStatusLabel_ = nullptr;
  pendingHistoryDirectoryURL_ = QUrl();
  pendingHistoryUsesDefault_ = true;
  hotkeyButtons_.clear();
  hotkeyClearButtons_.clear();
  inAppHotkeyButtons_.clear();
  inAppHotkeyClearButtons_.clear();
  hotkeyStatusLabel_ = inAppHotkeyStatusLabel_ = nullptr;
  toolbarVisibilityButtons_.clear();
  toolbarSelectAllButton_ = nullptr;
  aboutDescriptionLabel_ = nullptr;
  ocrPage_ = nullptr;
  watermarkPage_ = nullptr;
  translationPage_ = nullptr;
  stickerPage_ = nullptr;
  bottomAnchored_.clear();
  pageBuilt_.fill(false);
}

SettingsController::Controls SettingsController::controls() {
  Controls c;
  if (!window_) return c;
  for (int tab = 0; tab < kSettingsTabCount; ++tab) buildPageIfNeeded(tab);
  c.window = window_;
  c.tabView = settingsTabView_;
  c.hotkeyTabView = settingsHotkeyTabView_;
  c.personalizationTabView = settingsPersonalizationTabView_;
  c.autoUpdateButton = autoUpdateButton_;
  c.autoPinOcrButton = autoPinOcrButton_;
  c.captureClearButton = captureClearButton_;
  c.toolbarUsageGuideButton = toolbarUsageGuideButton_;
  c.stabilitySlider = stabilitySlider_;
  c.stabilityValueLabel = stabilityValueLabel_;
  c.screenCapturePermissionButton = screenCapturePermissionButton_;
  c.accessibilityPermissionButton = accessibilityPermissionButton_;
  c.historyDirectoryField = historyDirectoryField_;
  c.historyEnabledButton = historyEnabledButton_;
  c.clipboardHistoryButton = clipboardHistoryButton_;
  c.hotkeyButtons = hotkeyButtons_;
  c.hotkeyClearButtons = hotkeyClearButtons_;
  c.inAppHotkeyButtons = inAppHotkeyButtons_;
  c.inAppHotkeyClearButtons = inAppHotkeyClearButtons_;
  c.hotkeyStatusLabel = hotkeyStatusLabel_;
  c.toolbarVisibilityButtons = toolbarVisibilityButtons_;
  c.toolbarSelectAllButton = toolbarSelectAllButton_;
  c.aboutDescriptionLabel = aboutDescriptionLabel_;
  c.ocrPage = ocrPage_;
  c.watermarkPage = watermarkPage_;
  c.stickerPage = stickerPage_;
  return c;
}

bool SettingsController::objectReferencesReleased() const {
  return !window_ && !settingsTabView_ && !autoUpdateButton_ && !autoPinOcrButton_ && !captureClearButton_ &&
         !toolbarUsageGuideButton_ && !stabilitySlider_ && !stabilityValueLabel_ && !historyDirectoryField_ &&
         !watermarkPage_ && !stickerPage_ && hotkeyButtons_.empty() && hotkeyClearButtons_.empty() &&
         recordingIndex_ < 0;
}

bool SettingsController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == window_ && type == QEvent::Resize) applyAnchoring();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only keys typed into this window count; other windows keep theirs.
  if (!window_ || !widget || widget->window() != window_) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (isRecordingShortcut()) {
    event->accept();
    if (type == QEvent::ShortcutOverride) return true;
    const std::optional<uint16_t> keyCode = platform::macKeyCodeForKeyEvent(*key);
    if (!keyCode) return true;
    // Lock keys (Caps Lock, Num Lock) never count as modifiers.
    const uint32_t modifiers = key->nativeScanCode() != 0
                                   ? platform::carbonModifiersForX(key->nativeModifiers())
                                   : platform::carbonModifiersForQt(key->modifiers());
    handleRecordedKey(*keyCode, modifiers);
    return true;
  }
  if (watched == QApplication::focusWidget() && window_->handleEditingShortcut(key)) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace vex::settings

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_settings_window.cpp"
