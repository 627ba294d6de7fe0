// The General page: switches, the UI-sensitivity slider, the permission rows
// and the capture history's settings.

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "app/text/localized_text.h"
#include "app/text/ui_language.h"
#include "app/update/update_configuration.h"
#include "history/capture_history.h"
#include "platform/backend/display_backend.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"
#include "settings/general_page_rules.h"
#include "settings/settings_controls.h"
#include "settings/settings_window.h"

namespace vex::settings {

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
history::VexmoraCaptureHistory& historyStore() { return history::VexmoraCaptureHistory::sharedHistory(); }

// An empty text with error false clears the line and drops the error colour. A null label is
// ignored, so callers need not check that the page has been built.
void setStatus(QLabel* label, const QString& text, bool error) {
  if (!label) return;
  label->setText(text);
  label->setStyleSheet(error ? QStringLiteral("color: %1;").arg(statusColorName(true)) : QString());
}

// The switches stored as they are clicked.
struct SwitchRow {
  const char* title;
  const char* key;  // nullptr: handled by its own action
};
constexpr char kSmartPasteUnavailableText[] = "智能粘贴不可用";

// Asked both when the box is built and at each refresh, so that a box disabled for this reason is
// also shown unchecked.
bool smartPasteAvailable() { return platform::displayBackend().capabilities().pasteKeyGrab; }

// The order is a contract: buildGeneralTop pairs these rows by index with its array of boxes, and
// refreshGeneralPage reads the keys from index 2 on. A row added or moved here must be added or
// moved in both places.
constexpr SwitchRow kSwitchRows[] = {
    {"开机启动", nullptr},
    {"启用智能粘贴", nullptr},
    {"显示标注工具引导", "ToolbarUsageGuideEnabled"},
    {"贴图后自动识别文本", kAutoPinOcrEnabledKey},
    {"截图清屏", kCaptureClearEnabledKey},
    {"启动时检查更新", kAutoUpdateEnabledKey},
};

// The page's controls from `first` on (in the order they were made) move
// down by `dy`.
void moveDownFrom(QWidget* page, const QWidget* first, int dy) {
  if (dy <= 0) return;
  bool from = false;
  for (QObject* child : page->children()) {
    // Relies on children() listing controls in creation order, not by position on the page. If
    // `first` is null nothing matches, and nothing moves.
    from = from || child == first;
    if (auto* widget = qobject_cast<QWidget*>(child); from && widget) widget->move(widget->x(), widget->y() + dy);
  }
}

// A description wrapped onto more lines than its place holds (a narrow
// screen lays the page out narrower) pushes what follows it down.
void makeRoomBelow(QWidget* page, const QLabel* description, int designedHeight) {
  bool after = false;
  for (QObject* child : page->children()) {
    if (child == description) {
      after = true;
      continue;
    }
    if (after) {
      // Only the first child after the description is looked up; moveDownFrom takes all later ones
      // along. A description 48 high in a place designed for 32 moves them by 16.
      moveDownFrom(page, qobject_cast<QWidget*>(child), description->height() - designedHeight);
      return;
    }
  }
}

// A block designed to start at `designedTop` starts below everything shown
// above it, which may have been pushed down.
int blockPush(const QWidget* page, int designedTop) {
  // The extra 1 is there because QRect::bottom() is the last row inside the rectangle. isHidden()
  // is asked rather than isVisible(), so controls on a page not yet on screen still count, while
  // the status labels hidden by buildPermissionBlock do not.
  int lowest = 0;
  for (const QObject* child : page->children())
    if (auto* widget = qobject_cast<const QWidget*>(child); widget && !widget->isHidden())
      lowest = std::max(lowest, widget->geometry().bottom() + 1);
  // Keeps a gap of 2 and never pulls a block up. The slider designed to end at 256 gives 258 -
  // 266, so no push; moved down by 16 it ends at 272 and the next block is pushed by 8.
  return std::max(0, lowest + 2 - designedTop);
}

}  // namespace

// Lays out the language choice, the six switches and the slider at fixed positions, and finally
// shifts them if the description needs more lines. Most controls get their stored values later,
// from refreshGeneralPage.
void SettingsController::buildGeneralTop(QWidget* page) {
  const int width = page->width();
  QLabel* description = settingsDescriptionLabel(QStringLiteral("管理启动、截图清屏、贴图识别、UI 灵敏度与更新检查。"),
                                                 QRect(18, 8, width - 36, 32), page);
  settingsLabel(QStringLiteral("语言"), QRect(18, 46, 120, 24), page);
  languagePopUp_ = new QComboBox(page);
  languagePopUp_->addItems({QStringLiteral("简体中文"), QStringLiteral("English")});
  languagePopUp_->setGeometry(width - 18 - 160, 45, 160, 26);
  // The index stands for the language, 0 for Chinese and 1 for English, and is what
  // settingsChangeUiLanguage receives. The order of the items above must match.
  languagePopUp_->setCurrentIndex(app::uiLanguageIsEnglish() ? 1 : 0);
  configureTruncatingPopUp(languagePopUp_);
  // Choosing rebuilds this window; the pop-up goes with it, so the call is queued.
  connect(languagePopUp_, &QComboBox::activated, this, [this](int index) {
    QMetaObject::invokeMethod(this, [this, index] { settingsChangeUiLanguage(index); }, Qt::QueuedConnection);
  });

  // Holds the addresses of the member pointers, so one loop can create and store all boxes. Entry
  // i belongs to kSwitchRows[i] and sits at 80 + 24 * i; the last one ends at 222, above the
  // slider at 232.
  std::array<QCheckBox**, 6> boxes = {&launchAtLoginButton_, &smartPasteButton_, &toolbarUsageGuideButton_,
                                      &autoPinOcrButton_,    &captureClearButton_, &autoUpdateButton_};
  for (size_t i = 0; i < boxes.size(); ++i) {
    // Without an update service in this build the package manager updates
    // the program: the launch check's box says so and cannot be switched on.
    const bool noUpdateService = boxes[i] == &autoUpdateButton_ && !app::updateServiceConfigured();
    // Smart paste takes the paste key from other programs: a display server
    // that cannot lend it has no smart paste, and the box says so.
    const bool noPasteKey = boxes[i] == &smartPasteButton_ && !smartPasteAvailable();
    const char* title = noUpdateService ? app::kUpdatesFromPackageManagerText
                        : noPasteKey    ? kSmartPasteUnavailableText
                                        : kSwitchRows[i].title;
    QCheckBox* box = settingsCheckbox(QString::fromUtf8(title), QRect(18, 80 + 24 * int(i), 300, 22), page);
    if (noUpdateService || noPasteKey) box->setEnabled(false);
    *boxes[i] = box;
    const char* key = kSwitchRows[i].key;
    // clicked fires for the user's clicks but not for setChecked, so refreshing the page never
    // writes a setting or toggles anything.
    connect(box, &QCheckBox::clicked, this, [this, i, key](bool on) {
      if (i == 0) {
        if (host_.toggleLaunchAtLogin) host_.toggleLaunchAtLogin();
      } else if (i == 1) {
        if (host_.toggleSmartPaste) host_.toggleSmartPaste();
      } else {
        // Only rows from index 2 on get here; the first two have no key and go through the host.
        defaults().setBool(QString::fromLatin1(key), on);
      }
      // The host may not have made the change, so the box is set again from the actual state
      // instead of keeping what the click showed.
      if (i < 2) refreshSettingsValues();
    });
  }

  settingsLabel(QStringLiteral("UI 灵敏度"), QRect(18, 232, 110, 22), page);
  stabilitySlider_ = new QSlider(Qt::Horizontal, page);
  stabilitySlider_->setRange(0, 2);
  // Set before the signal is connected, so this starting value is not written over the stored
  // sensitivity.
  stabilitySlider_->setValue(1);
  stabilitySlider_->setTickPosition(QSlider::TicksBelow);
  stabilitySlider_->setTickInterval(1);
  stabilitySlider_->setPageStep(1);
  stabilitySlider_->setTracking(true);
  stabilitySlider_->setAccessibleName(app::localizedText(QStringLiteral("UI 灵敏度")));
  stabilitySlider_->setGeometry(130, 232, width - 130 - 18 - 68, 24);
  stabilityValueLabel_ = settingsLabel(QStringLiteral("中"), QRect(width - 18 - 60, 232, 60, 22), page);
  stabilityValueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(stabilitySlider_, &QSlider::valueChanged, this, [this](int value) {
    const int normalized = normalizedRecognitionStability(value);
    // If the value had to be corrected, setValue runs this handler again with the corrected one.
    // The outer call then stores that same number, so both end alike.
    if (normalized != value) stabilitySlider_->setValue(normalized);
    defaults().setInteger(QString::fromLatin1(kUIRecognitionStabilityKey), normalized);
    stabilityValueLabel_->setText(app::localizedText(QString::fromUtf8(recognitionStabilityText(normalized))));
  });
  // Has to come after the last control of this part, because only controls that already exist can
  // be moved.
  makeRoomBelow(page, description, 32);
}

void SettingsController::buildPermissionBlock(QWidget* page) {
  const int width = page->width();
  // Measured before any control of this block exists; otherwise the block would count itself as
  // something above it. The top part must already be built.
  const int push = blockPush(page, 266);
  QLabel* description = settingsDescriptionLabel(QStringLiteral("屏幕录制读取像素；辅助功能用于组件识别和智能粘贴。"),
                                                 QRect(18, 266, width - 36, 20), page);
  // Each row carries the addresses where its controls are to be stored, so that one loop builds
  // both rows and still fills the separate members.
  struct Row {
    const char* title;
    const char* description;
    QPushButton** button;
    QLabel** label;
    QLabel** descriptionLabel;
    int y;
    int descriptionHeight;
  };
  // Only gives the first row somewhere to store its label; that text does not change later, so no
  // member keeps it.
  QLabel* screenDescription = nullptr;
  // The accessibility row's description has room for two lines: while the
  // bus is off it says what that costs and how to turn it on.
  const Row rows[] = {
      {"屏幕录制", "允许 Vexmora 读取屏幕内容。", &screenCapturePermissionButton_, &screenCapturePermissionStatusLabel_,
       &screenDescription, 290, 24},
      {"辅助功能", "用于组件识别和智能粘贴。", &accessibilityPermissionButton_, &accessibilityPermissionStatusLabel_,
       &accessibilityDescriptionLabel_, 320, 34},
  };
  // The descriptions start right of the longest row title.
  int titleWidth = 100;
  // Measures the translated titles, as their length depends on the language. A longest title of
  // 130 moves the descriptions from 120 to 150, and their width shrinks by the same amount, so
  // they still end before the buttons.
  for (const Row& row : rows)
    titleWidth = std::max(titleWidth, settingsTextWidth(app::localizedText(QString::fromUtf8(row.title))));
  const int descriptionX = 120 + titleWidth - 100;
  for (const Row& row : rows) {
    settingsLabel(QString::fromUtf8(row.title), QRect(18, row.y, 100, 24), page);
    *row.descriptionLabel = settingsDescriptionLabel(
        QString::fromUtf8(row.description), QRect(descriptionX, row.y, width - descriptionX - 18 - 86, row.descriptionHeight),
        page);
    (*row.descriptionLabel)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* button = new QPushButton(app::localizedText(QStringLiteral("去开启")), page);
    button->setGeometry(width - 18 - 78, row.y, 78, 24);
    *row.button = button;
    *row.label = new QLabel(page);
    (*row.label)->hide();
  }
  // On X11 every client may read the screen: that row only shows its state.
  connect(screenCapturePermissionButton_, &QPushButton::clicked, this, [this] { refreshPermissionWindow(); });
  // The user's own choice: switch the desktop's accessibility bus on.
  connect(accessibilityPermissionButton_, &QPushButton::clicked, this, [this] {
    // A missing host function is treated like a failed one: it is logged, and the row is refreshed
    // either way to show the state as it really is.
    if (!host_.enableAccessibility || !host_.enableAccessibility())
      platform::logLine("无法打开隐私设置页面: Privacy_Accessibility");
    refreshPermissionWindow();
  });
  makeRoomBelow(page, description, 20);
  // Starts at the description, the block's first control, so the whole block moves. This adds to
  // the shift that makeRoomBelow has just given to the controls after the description.
  moveDownFrom(page, description, push);
}

void SettingsController::chooseHistoryDirectory() {
  const QString shown = historyDirectoryField_ ? historyDirectoryField_->text() : QString();
  const QString folder = QFileDialog::getExistingDirectory(window_, app::localizedText(QStringLiteral("选择")), shown);
  // A cancelled dialog returns an empty path and leaves the directory as it was.
  if (!folder.isEmpty()) applyHistoryDirectory(QUrl::fromLocalFile(folder));
}

void SettingsController::buildHistoryBlock(QWidget* page) {
  const int width = page->width();
  // Follows the same order as the permission block: measure first, then build. With nothing
  // pushed, the accessibility description ends at 354, and 354 + 2 - 356 gives 0.
  const int push = blockPush(page, 356);
  QLabel* description = settingsDescriptionLabel(QStringLiteral("截图和贴图历史仅保存在本机，可从历史 Dock 恢复。"),
                                                 QRect(18, 356, width - 36, 20), page);
  settingsLabel(QStringLiteral("历史目录"), QRect(18, 382, 110, 22), page);
  historyDirectoryField_ = new QLineEdit(page);
  // The path cannot be typed; it changes through applyHistoryDirectory, which keeps the field and
  // the pending directory in step.
  historyDirectoryField_->setReadOnly(true);
  historyDirectoryField_->setAlignment(Qt::AlignRight);
  historyDirectoryField_->setGeometry(130, 382, width - 130 - 18 - 30, 22);
  configureSingleLineTruncatingField(historyDirectoryField_);
  auto* chooser = new QToolButton(page);
  chooser->setAutoRaise(true);
  chooser->setIcon(QIcon::fromTheme(QStringLiteral("folder")));
  chooser->setText(QStringLiteral("…"));
  chooser->setToolTip(app::localizedText(QStringLiteral("选择历史目录")));
  chooser->setAccessibleDescription(chooser->toolTip());
  chooser->setGeometry(width - 18 - 24, 382, 24, 22);
  connect(chooser, &QToolButton::clicked, this, [this] { chooseHistoryDirectory(); });

  const auto numberRow = [&](const char* title, int y) {
    settingsLabel(QString::fromUtf8(title), QRect(18, y, 150, 22), page);
    auto* field = new QLineEdit(page);
    field->setAlignment(Qt::AlignRight);
    field->setGeometry(width - 18 - 96, y, 96, 22);
    configureSingleLineTruncatingField(field);
    // editingFinished comes on Enter and when the field loses focus, so leaving either number
    // field saves all the history settings together.
    connect(field, &QLineEdit::editingFinished, this, [this] { settingsSaveHistoryLimits(); });
    return field;
  };
  historyDaysField_ = numberRow("保留时间（天）", 412);
  historyEntriesField_ = numberRow("最多记录（条）", 442);
  historyEnabledButton_ = settingsCheckbox(QStringLiteral("记录截图和贴图历史"), QRect(18, 474, 220, 22), page);
  historyStatusLabel_ = new QLabel(page);
  historyStatusLabel_->setGeometry(width / 2, 474, width / 2 - 18, 22);
  clipboardHistoryButton_ = settingsCheckbox(QStringLiteral("记录剪切板"), QRect(18, 500, 220, 22), page);
  connect(historyEnabledButton_, &QCheckBox::clicked, this, [this](bool on) {
    historyStore().setEnabled(on);
    // The box shows checked only when the store is enabled and not paused, so a leftover pause
    // would make it spring back after being ticked.
    historyStore().setPaused(false);
    refreshSettingsValues();
  });
  connect(clipboardHistoryButton_, &QCheckBox::clicked, this, [this](bool on) {
    historyStore().setClipboardHistoryEnabled(on);
    if (host_.syncClipboardRecorder) host_.syncClipboardRecorder();
    refreshSettingsValues();
  });

  makeRoomBelow(page, description, 20);
  moveDownFrom(page, description, push);

  // The pending directory starts from the store's own, so saving just a changed number passes the
  // current directory back rather than a new one.
  pendingHistoryDirectoryURL_ = historyStore().historyDirectoryURL();
  pendingHistoryUsesDefault_ = !historyStore().usesCustomHistoryDirectory();
  historyDirectoryField_->setText(pendingHistoryDirectoryURL_.toLocalFile());
}

void SettingsController::applyHistoryDirectory(const QUrl& url) {
  if (!window_) return;
  // The page is built on demand, and the fields used below do not exist before that.
  buildPageIfNeeded(kGeneralTab);
  // Brings different spellings of a folder to one form: /data/shots/../pics/ becomes /data/pics.
  pendingHistoryDirectoryURL_ = url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
  pendingHistoryUsesDefault_ = false;
  historyDirectoryField_->setText(pendingHistoryDirectoryURL_.toLocalFile());
  setStatus(historyStatusLabel_, QString(), false);
  // Saving also checks the two number fields. If one is invalid, the folder stays pending and is
  // stored by the next save that succeeds.
  settingsSaveHistoryLimits();
}

// Saves in steps: limits, then the enabled flag, then the directory. Each failure puts a message
// in the status label and returns, and steps already done are not undone.
void SettingsController::settingsSaveHistoryLimits() {
  if (!window_) return;
  buildPageIfNeeded(kGeneralTab);
  const auto days = parseWholeFieldInteger(historyDaysField_->text().toStdString(), kMaximumRetentionDays);
  const auto entries = parseWholeFieldInteger(historyEntriesField_->text().toStdString(), kMaximumHistoryEntries);
  history::VexmoraCaptureHistory& store = historyStore();
  // The parsed numbers are tested first, so the store is not called with a missing value. The
  // store can still refuse the numbers, and both cases show the same message.
  if (!days || !entries || !store.updateRetentionDays(*days, static_cast<uint64_t>(*entries))) {
    setStatus(historyStatusLabel_, QStringLiteral("历史设置无效：保留时间为 1–365 天，最多记录为 1–10000 条"), true);
    return;
  }
  store.setEnabled(historyEnabledButton_->isChecked());
  store.setPaused(false);
  history::HistoryError error;
  // An empty URL stands for the default directory, so the default is not saved as if it were the
  // user's own choice.
  if (!store.updateHistoryDirectoryURL(pendingHistoryUsesDefault_ ? QUrl() : pendingHistoryDirectoryURL_, &error)) {
    setStatus(historyStatusLabel_, error.message.isEmpty() ? QStringLiteral("历史目录无法保存") : error.message, true);
    return;
  }
  setStatus(historyStatusLabel_, QString(), false);
  refreshSettingsValues();
}

// Copies the stored state into the controls, and does nothing before the page is built. A switch
// whose feature is unavailable shows unchecked, but its stored setting is left untouched.
void SettingsController::refreshGeneralPage() {
  if (!launchAtLoginButton_) return;
  launchAtLoginButton_->setChecked(host_.isLaunchAtLoginEnabled && host_.isLaunchAtLoginEnabled());
  smartPasteButton_->setChecked(smartPasteAvailable() &&
                                defaults().boolForKey(QString::fromLatin1(kSmartPasteEnabledKey)));
  const std::array<QCheckBox*, 4> stored = {toolbarUsageGuideButton_, autoPinOcrButton_, captureClearButton_,
                                            autoUpdateButton_};
  // The offset of 2 skips the two rows without a key, so stored[0] reads the key of row 2.
  for (size_t i = 0; i < stored.size(); ++i)
    stored[i]->setChecked((stored[i] != autoUpdateButton_ || app::updateServiceConfigured()) &&
                          defaults().boolForKey(QString::fromLatin1(kSwitchRows[i + 2].key)));
  const int stability =
      normalizedRecognitionStability(defaults().integerForKey(QString::fromLatin1(kUIRecognitionStabilityKey)));
  {
    // valueChanged would otherwise write the setting back during a mere refresh. As the handler is
    // silenced, the text beside the slider has to be set by hand below.
    const QSignalBlocker block(stabilitySlider_);
    stabilitySlider_->setValue(stability);
  }
  stabilityValueLabel_->setText(app::localizedText(QString::fromUtf8(recognitionStabilityText(stability))));
  // The history controls come from their own build step, so they may be missing while the top of
  // the page already exists.
  if (!historyEnabledButton_) return;
  history::VexmoraCaptureHistory& store = historyStore();
  historyEnabledButton_->setChecked(store.isEnabled() && !store.isPaused());
  clipboardHistoryButton_->setChecked(store.isClipboardHistoryEnabled());
  historyDaysField_->setText(QString::number(store.retentionDays()));
  historyEntriesField_->setText(QString::number(store.maximumEntries()));
}

void SettingsController::showPermissionWindow() { showSettingsSection(0, false, false); }

void SettingsController::showPermissionWindowAtLaunchIfNeeded() {
  // The defaults differ: without a host function the screen permission counts as given, and the
  // accessibility permission as not given.
  const bool screen = !host_.hasScreenCapturePermission || host_.hasScreenCapturePermission();
  const bool accessibility = host_.hasAccessibilityPermission && host_.hasAccessibilityPermission();
  // Leaves before the mark is written, so a permission missing at some later start can still bring
  // up the page once.
  if (screen && accessibility) return;
  // Many desktops run without the accessibility bus: ask once, not at every start.
  const QString key = QString::fromLatin1(kPermissionPageShownAtLaunchKey);
  if (defaults().boolForKey(key)) return;
  defaults().setBool(key, true);
  showPermissionWindow();
}

void SettingsController::refreshPermissionWindow() {
  // Both buttons come from buildPermissionBlock, so a call before that has nothing to update.
  if (!screenCapturePermissionButton_ || !accessibilityPermissionButton_) return;
  updatePermissionButton(screenCapturePermissionButton_, screenCapturePermissionStatusLabel_,
                         !host_.hasScreenCapturePermission || host_.hasScreenCapturePermission());
  const bool accessibility = host_.hasAccessibilityPermission && host_.hasAccessibilityPermission();
  updatePermissionButton(accessibilityPermissionButton_, accessibilityPermissionStatusLabel_, accessibility);
  if (accessibilityDescriptionLabel_) {
    const QString text = app::localizedText(QString::fromUtf8(accessibilityRowDescription(accessibility)));
    accessibilityDescriptionLabel_->setText(text);
    accessibilityDescriptionLabel_->setToolTip(text);
    // The longer text of a switched-off bus takes the lines it needs.
    QLabel* label = accessibilityDescriptionLabel_;
    // Only grows the label: one 34 high whose text needs 51 becomes 51, and stays so when the
    // shorter text returns.
    label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
  }
}

void SettingsController::updatePermissionButton(QPushButton* button, QLabel* label, bool granted) {
  const QString text = app::localizedText(granted ? QStringLiteral("已开启") : QStringLiteral("去开启"));
  if (label) {
    label->hide();
    label->setText(text);
  }
  button->setText(text);
  button->setStyleSheet(granted ? QStringLiteral("color: %1;").arg(statusColorName(false)) : QString());
  // The button stays clickable once granted, and a click then checks the state again.
  button->setEnabled(true);
  button->setToolTip(text);
}

}  // namespace vex::settings
