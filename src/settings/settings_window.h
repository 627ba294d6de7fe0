#pragma once
// The settings window and everything it holds: six tabs (General, OCR,
// Shortcuts, Personalisation, Translation, About), built on first use and
// released when closed. A tab's page is filled the first time it is shown (or
// its controls are asked for), so opening the window costs one page.
// Controls write their setting as they change.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "settings/ocr_settings_page.h"
#include "settings/watermark_settings_page.h"
#include "settings/settings_host.h"
#include "settings/settings_window_geometry.h"
#include "settings/sticker_settings_page.h"
#include "settings/translation_settings_page.h"
#include "settings/shortcut_recording_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QWindow;

namespace vex::app {
class ShortcutSettingsStore;
}

namespace vex::settings {

class SettingsTabView;
class SettingsController;
class OcrSettingsPage;

// The window itself: Ctrl+X/C/V/A reach the focused field even where no menu
// offers them, and its closing releases the page state.
class VexmoraSettingsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit VexmoraSettingsWindow(SettingsController& owner);
  bool handleEditingShortcut(QKeyEvent* event);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  SettingsController& owner_;
};

class SettingsController : public QObject {
  Q_OBJECT
 public:
  SettingsController(SettingsHost host, app::ShortcutSettingsStore& shortcuts);
  ~SettingsController() override;

  void showSettingsSection(int section, bool beginHotkeyCapture, bool clipboard);
  // Brings a window opened for the user to the front with the keyboard once shown.
  static void presentWhenShown(QWindow* window);
  void buildSettingsWindowIfNeeded();
  void refreshSettingsValues();
  void resizeSettingsWindowForSelectedContent();
  // Opens whole on a screen that holds it, else sized to the largest.
  void placeSettingsWindowOnAScreenThatHoldsIt();
  void closeAndDestroySettingsWindow();
  void releaseSettingsObjectReferences();
  bool bringVisibleSettingsWindowToFront();
  QWidget* settingsWindow() const { return window_; }

  // General page.
  void showPermissionWindow();
  // Opens the permission page at the first launch without Accessibility only.
  void showPermissionWindowAtLaunchIfNeeded();
  void refreshPermissionWindow();
  void settingsChangeUiLanguage(int index);
  void settingsSaveHistoryLimits();
  void applyHistoryDirectory(const QUrl& url);

  // Shortcuts page.
  void beginSettingsHotkeyCaptureAtIndex(int captureIndex);
  void stopSettingsHotkeyCapture();
  bool isRecordingShortcut() const { return recordingIndex_ >= 0; }
  int recordingIndex() const { return recordingIndex_; }
  void clearSettingsHotkeyAtIndex(int slot);
  void clearSettingsInAppHotkeyAtIndex(int slot);
  // A key press while recording (the key code and mask as stored).
  void handleRecordedKey(uint32_t keyCode, uint32_t modifiers);

  // Toolbar items page.
  void refreshSettingsToolbarVisibility();

  // About page.
  void openLegalPage(int tag);
  // Said when the desktop could not open a legal page.
  void showLegalPageUnavailableAlert();
  // General page: the folder picker of the history folder's "…" button.
  void chooseHistoryDirectory();

  // The pages of the open window, filled now when they were not yet; null
  // while there is no window.
  OcrSettingsPage* ocrPage();
  WatermarkSettingsPage* watermarkPage();
  TranslationSettingsPage* translationPage();
  StickerSettingsPage* stickerPage();
  // Fills the page of a main tab unless it is filled already (nothing
  // without a window or for an index outside the tabs).
  void buildPageIfNeeded(int tab);
  bool pageIsBuilt(int tab) const;
  // The controls the settings-window diagnostic measures, every page filled
  // first; every member is null (and every list empty) while there is no
  // window.
  struct Controls {
    QWidget* window = nullptr;
    SettingsTabView* tabView = nullptr;
    SettingsTabView* hotkeyTabView = nullptr;
    SettingsTabView* personalizationTabView = nullptr;
    QCheckBox* autoUpdateButton = nullptr;
    QCheckBox* autoPinOcrButton = nullptr;
    QCheckBox* captureClearButton = nullptr;
    QCheckBox* toolbarUsageGuideButton = nullptr;
    QSlider* stabilitySlider = nullptr;
    QLabel* stabilityValueLabel = nullptr;
    QPushButton* screenCapturePermissionButton = nullptr;
    QPushButton* accessibilityPermissionButton = nullptr;
    QLineEdit* historyDirectoryField = nullptr;
    QCheckBox* historyEnabledButton = nullptr;
    QCheckBox* clipboardHistoryButton = nullptr;
    std::vector<QPushButton*> hotkeyButtons, hotkeyClearButtons, inAppHotkeyButtons, inAppHotkeyClearButtons;
    QLabel* hotkeyStatusLabel = nullptr;
    std::vector<QCheckBox*> toolbarVisibilityButtons;
    QCheckBox* toolbarSelectAllButton = nullptr;
    QLabel* aboutDescriptionLabel = nullptr;
    OcrSettingsPage* ocrPage = nullptr;
    WatermarkSettingsPage* watermarkPage = nullptr;
    StickerSettingsPage* stickerPage = nullptr;
  };
  Controls controls();
  // Nothing of the window is held any more: the window, its pages and
  // controls, and the shortcut recorder.
  bool objectReferencesReleased() const;

  // The keyring and alert of the translation page (defaults: the desktop's).
  void setTranslationPageServices(TranslationPageServices services) { translationServices_ = std::move(services); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTabSelected();
  void fillPage(int tab);
  void buildGeneralTop(QWidget* page);
  void buildPermissionBlock(QWidget* page);
  void buildHistoryBlock(QWidget* page);
  void buildShortcutsPage(QWidget* page, bool inApp);
  void buildToolbarItemsPage(QWidget* page);
  void buildAboutPage(QWidget* page);
  void buildPlaceholderPage(QWidget* page, const QString& chinese);
  void refreshGeneralPage();
  void refreshShortcutRows();
  void setHotkeyStatus(bool inApp, const QString& text, bool error);
  void applyAnchoring();
  void setWindowSize(int width, int height);
  void updatePermissionButton(QPushButton* button, QLabel* label, bool granted);

  SettingsHost host_;
  app::ShortcutSettingsStore& shortcuts_;
  std::unique_ptr<ShortcutRegistrations> registrations_;

  QPointer<VexmoraSettingsWindow> window_;
  SettingsTabView* settingsTabView_ = nullptr;
  SettingsTabView* settingsHotkeyTabView_ = nullptr;
  SettingsTabView* settingsPersonalizationTabView_ = nullptr;

  // General page.
  QComboBox* languagePopUp_ = nullptr;
  QCheckBox* launchAtLoginButton_ = nullptr;
  QCheckBox* smartPasteButton_ = nullptr;
  QCheckBox* toolbarUsageGuideButton_ = nullptr;
  QCheckBox* autoPinOcrButton_ = nullptr;
  QCheckBox* captureClearButton_ = nullptr;
  QCheckBox* autoUpdateButton_ = nullptr;
  QSlider* stabilitySlider_ = nullptr;
  QLabel* stabilityValueLabel_ = nullptr;
  QPushButton* screenCapturePermissionButton_ = nullptr;
  QPushButton* accessibilityPermissionButton_ = nullptr;
  QLabel* screenCapturePermissionStatusLabel_ = nullptr;
  QLabel* accessibilityPermissionStatusLabel_ = nullptr;
  QLabel* accessibilityDescriptionLabel_ = nullptr;
  QLineEdit* historyDirectoryField_ = nullptr;
  QLineEdit* historyDaysField_ = nullptr;
  QLineEdit* historyEntriesField_ = nullptr;
  QCheckBox* historyEnabledButton_ = nullptr;
  QCheckBox* clipboardHistoryButton_ = nullptr;
  QLabel* historyStatusLabel_ = nullptr;
  QUrl pendingHistoryDirectoryURL_;
  bool pendingHistoryUsesDefault_ = true;

  // Shortcuts page.
  std::vector<QPushButton*> hotkeyButtons_, hotkeyClearButtons_;
  std::vector<QPushButton*> inAppHotkeyButtons_, inAppHotkeyClearButtons_;
  QLabel* hotkeyStatusLabel_ = nullptr;
  QLabel* inAppHotkeyStatusLabel_ = nullptr;
  int recordingIndex_ = -1;

  // Toolbar items page.
  std::vector<QCheckBox*> toolbarVisibilityButtons_;
  QCheckBox* toolbarSelectAllButton_ = nullptr;

  // About page.
  QLabel* aboutDescriptionLabel_ = nullptr;

  QPointer<OcrSettingsPage> ocrPage_;
  QPointer<WatermarkSettingsPage> watermarkPage_;
  QPointer<TranslationSettingsPage> translationPage_;
  QPointer<StickerSettingsPage> stickerPage_;
  TranslationPageServices translationServices_;

  // Controls that keep their distance to the bottom of their page.
  struct BottomAnchor {
    QPointer<QWidget> widget;
    int bottomMargin = 0;
  };
  std::vector<BottomAnchor> bottomAnchored_;
  int windowWidth_ = kSettingsWindowWidth;
  // The width the pages are laid out at: the window's less its insets, or
  // more where the screen is too narrow for a page (the page scrolls).
  int pageWidth_ = kSettingsWindowWidth - 2 * kSettingsTabInset;
  // The content height the selected tab was designed with.
  int designHeight_ = kSettingsInitialHeight;
  // The size every main page has while it is filled (the size of them all
  // when the window is made); the anchoring then fits it to the selected tab.
  QSize fillPageSize_;
  std::array<bool, kSettingsTabCount> pageBuilt_{};
};

// Keys of the switches this window writes.
inline constexpr char kSmartPasteEnabledKey[] = "SmartPasteEnabled";
inline constexpr char kAutoPinOcrEnabledKey[] = "AutoPinOcrEnabled";
inline constexpr char kCaptureClearEnabledKey[] = "CaptureClearEnabled";
inline constexpr char kAutoUpdateEnabledKey[] = "AutoUpdateEnabled";
inline constexpr char kUIRecognitionStabilityKey[] = "UIRecognitionStability";
// Set once the permission page has opened by itself at launch.
inline constexpr char kPermissionPageShownAtLaunchKey[] = "PermissionPageShownAtLaunch";

// The maker's legal pages.
inline constexpr int kUserAgreementTag = 9601;
inline constexpr int kPrivacyPolicyTag = 9602;
QUrl legalPageUrl(int tag);

}  // namespace vex::settings
