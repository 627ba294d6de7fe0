// The Shortcuts page: one row per slot, recording a combination from the
// next key pressed in this window, and the clear buttons.

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "app/text/localized_text.h"
#include "app/shell_services.h"
#include "app/hotkeys/shortcut_slots.h"
#include "settings/settings_controls.h"
#include "settings/settings_window.h"

#include <algorithm>

namespace vex::settings {

using namespace vex::app;

namespace {

constexpr int kRowTop = 12;
// settingsContentHeightForTab adds the same 28 for each row, so the two must change together. Row
// 3 starts at 12 + 3 * 28 = 96.
constexpr int kRowPitch = 28;

// The conflict kinds build their message from the keys just pressed, and the owner's title is
// translated before it goes in. A fixed text leaves the switch and is returned untranslated.
QString refusalText(const ShortcutRefusal& refusal, uint32_t keyCode, uint32_t modifiers) {
  const QString display = shortcutDisplayString(keyCode, modifiers);
  switch (refusal.kind) {
    case ShortcutRefusal::Kind::ConflictWithSlot:
      return localizedFormattedText(QStringLiteral("%@ 已被“%@”占用"),
                                    {display, localizedText(QString::fromStdString(refusal.ownerTitle))});
    case ShortcutRefusal::Kind::ConflictWithSystem:
      return localizedFormattedText(QStringLiteral("%@ 已被系统或其他软件占用"), {display});
    case ShortcutRefusal::Kind::Text:
      break;
  }
  // Fixed refusals are shown as written, with the Linux name of the key.
  return QString::fromStdString(refusal.text).replace(QStringLiteral("⌘V"), QStringLiteral("Ctrl+V"));
}

}  // namespace

// Builds one of the two lists; `inApp` picks the slot count, the button vectors and the status
// label. The rows get their texts and enabled states later, from refreshShortcutRows.
void SettingsController::buildShortcutsPage(QWidget* page, bool inApp) {
  const int rows = inApp ? kInAppShortcutSlotCount : kHotkeySlotCount;
  auto& buttons = inApp ? inAppHotkeyButtons_ : hotkeyButtons_;
  auto& clears = inApp ? inAppHotkeyClearButtons_ : hotkeyClearButtons_;
  // The shortcut column moves right just enough for the longest row title.
  int titleWidth = 150;
  for (int row = 0; row < rows; ++row)
    titleWidth = std::max(titleWidth, settingsTextWidth(localizedText(
                                          QString::fromUtf8(inApp ? inAppShortcutTitle(row) : hotkeySlotTitle(row)))));
  // Titles up to 150 wide keep the column at 176. A longest title of 190 moves it to 176 + 190 -
  // 150 = 216, for all rows alike.
  const int buttonX = 176 + titleWidth - 150;
  for (int row = 0; row < rows; ++row) {
    // The capture index tells both lists apart in a single number: in-app row 3 is 103, global row
    // 3 is 3.
    const int index = inApp ? kInAppCaptureIndexBase + row : row;
    const int y = kRowTop + kRowPitch * row;
    const QString title = QString::fromUtf8(inApp ? inAppShortcutTitle(row) : hotkeySlotTitle(row));
    settingsLabel(title, QRect(18, y, 150, 24), page);
    auto* button = new QPushButton(page);
    button->setGeometry(buttonX, y, 168, 24);
    button->setProperty("tag", index);
    button->setToolTip(localizedText(inApp && row == 2 ? QStringLiteral("固定为 Delete，不可自定义")
                                                       : QStringLiteral("选中后按组合键自动保存；Delete 清空")));
    // The index is captured by value because it ends with this pass of the loop, long before a
    // click.
    connect(button, &QPushButton::clicked, this, [this, index] { beginSettingsHotkeyCaptureAtIndex(index); });
    auto* clear = new QPushButton(page);
    clear->setFlat(true);
    clear->setIcon(page->style()->standardIcon(QStyle::SP_LineEditClearButton));
    clear->setGeometry(buttonX + 176, y + 3, 18, 18);
    clear->setProperty("tag", index);
    clear->setToolTip(localizedText(QStringLiteral("清空快捷键")));
    clear->setAccessibleDescription(clear->toolTip());
    connect(clear, &QPushButton::clicked, this, [this, index] {
      // The two clear methods take slot numbers, so the base is taken off for in-app rows. The
      // fixed Delete row does nothing.
      if (index < kInAppCaptureIndexBase) clearSettingsHotkeyAtIndex(index);
      else if (index != kFixedDeleteCaptureIndex) clearSettingsInAppHotkeyAtIndex(index - kInAppCaptureIndexBase);
    });
    // Appended in slot order, since refreshShortcutRows and the recorder use the position in these
    // vectors as the slot number.
    buttons.push_back(button);
    clears.push_back(clear);
  }
  auto* status = new QLabel(page);
  status->setGeometry(18, page->height() - 30, page->width() - 36, 20);
  status->setStyleSheet(QStringLiteral("color: %1;").arg(statusColorName(true)));
  // The 10 is the gap below the label: it starts 30 above the page's bottom and is 20 high. Both
  // must change together to keep the label in place.
  bottomAnchored_.push_back({status, 10});
  (inApp ? inAppHotkeyStatusLabel_ : hotkeyStatusLabel_) = status;
}

void SettingsController::refreshShortcutRows() {
  const QString unset = localizedText(QStringLiteral("未设置"));
  // Counts the buttons that exist rather than the slots, so a list that has not been built is
  // passed over.
  for (int slot = 0; slot < int(hotkeyButtons_.size()); ++slot) {
    const bool on = hotkeySlotEnabled(shortcuts_, slot);
    hotkeyButtons_[slot]->setText(
        on ? shortcutDisplayString(hotkeySlotKeyCode(shortcuts_, slot), hotkeySlotModifiers(shortcuts_, slot)) : unset);
    // Clearing is offered only for a slot that is on. One that is off shows the unset text even if
    // a combination is still stored for it.
    hotkeyClearButtons_[slot]->setEnabled(on);
  }
  for (int slot = 0; slot < int(inAppHotkeyButtons_.size()); ++slot) {
    // Slot 2 is the fixed Delete: its text does not come from the store, its button cannot start a
    // recording, and its clear button is hidden.
    if (slot == 2) {
      inAppHotkeyButtons_[slot]->setText(QStringLiteral("Delete"));
      inAppHotkeyButtons_[slot]->setEnabled(false);
      inAppHotkeyClearButtons_[slot]->hide();
      continue;
    }
    const bool on = inAppShortcutEnabled(shortcuts_, slot);
    inAppHotkeyButtons_[slot]->setText(on ? shortcutDisplayString(inAppShortcutKeyCode(shortcuts_, slot),
                                                                  inAppShortcutModifiers(shortcuts_, slot))
                                          : unset);
    inAppHotkeyButtons_[slot]->setEnabled(true);
    inAppHotkeyClearButtons_[slot]->setEnabled(on);
  }
}

void SettingsController::setHotkeyStatus(bool inApp, const QString& text, bool error) {
  QLabel* label = inApp ? inAppHotkeyStatusLabel_ : hotkeyStatusLabel_;
  // The label is null until its list has been built, and the message is then dropped.
  if (!label) return;
  label->setText(text);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(statusColorName(error)));
}

void SettingsController::beginSettingsHotkeyCaptureAtIndex(int captureIndex) {
  // The fixed Delete slot is refused here too, so a caller other than its disabled button cannot
  // start recording it.
  if (captureIndex == kFixedDeleteCaptureIndex || !window_) return;
  // The recording shows on the slot's button.
  buildPageIfNeeded(kShortcutsTab);
  // Ends a recording on another row first, which puts that row's text back and resumes the hot
  // keys. Each suspension below is thus matched by one resume. It must come before recordingIndex_
  // is set, or it would end the new recording.
  stopSettingsHotkeyCapture();
  setHotkeyStatus(captureIndex >= kInAppCaptureIndexBase, QString(), false);
  // Our own hot keys let go while recording, so a combination already in use
  // reaches the recorder (and its conflict message) instead of acting.
  if (host_.suspendGlobalHotkeys) host_.suspendGlobalHotkeys();
  recordingIndex_ = captureIndex;
  const auto& buttons = captureIndex >= kInAppCaptureIndexBase ? inAppHotkeyButtons_ : hotkeyButtons_;
  // Turns the capture index back into a position in the list: 103 becomes row 3.
  const int row = captureIndex >= kInAppCaptureIndexBase ? captureIndex - kInAppCaptureIndexBase : captureIndex;
  if (row >= 0 && row < int(buttons.size())) {
    buttons[row]->setFocus();
    buttons[row]->setText(localizedText(QStringLiteral("请按下快捷键…")));
  }
}

void SettingsController::stopSettingsHotkeyCapture() {
  // A negative index means that nothing is being recorded, so extra calls do no harm and the hot
  // keys are not resumed twice.
  if (recordingIndex_ < 0) return;
  recordingIndex_ = -1;
  if (host_.resumeGlobalHotkeys) host_.resumeGlobalHotkeys();
  // Replaces the prompt on the recorded row with the combination in the store, or with the unset
  // text.
  refreshShortcutRows();
}

void SettingsController::handleRecordedKey(uint32_t keyCode, uint32_t modifiers) {
  // Kept in a local because stopSettingsHotkeyCapture sets recordingIndex_ to -1.
  const int index = recordingIndex_;
  if (index < 0 || !window_) return;
  const bool inApp = index >= kInAppCaptureIndexBase;
  switch (recordingKeyAction(index, keyCode)) {
    case RecordingKeyAction::Clear:
      // The clear methods end the recording themselves, so nothing more is needed here.
      if (inApp) clearSettingsInAppHotkeyAtIndex(index - kInAppCaptureIndexBase);
      else clearSettingsHotkeyAtIndex(index);
      return;
    case RecordingKeyAction::Cancel:
      stopSettingsHotkeyCapture();
      return;
    case RecordingKeyAction::Ignore:
      // A modifier pressed on its own leaves the recording open, waiting for the key that
      // completes the combination.
      return;
    case RecordingKeyAction::Apply:
      break;
  }
  const std::optional<ShortcutRefusal> refusal =
      applyShortcutCombination(shortcuts_, *registrations_, index, keyCode, modifiers);
  // A refusal does not end the recording: the hot keys stay suspended, the message stays up, and
  // the next key is another try.
  if (refusal) {
    const QString text = refusalText(*refusal, keyCode, modifiers);
    // The general failure text stands in when a refusal carries no text of its own.
    setHotkeyStatus(inApp, text.isEmpty() ? QStringLiteral("快捷键保存失败") : text, true);
    return;
  }
  setHotkeyStatus(inApp, QString(), false);
  // Comes after the store has been written, so the rows it refreshes already show the new
  // combination.
  stopSettingsHotkeyCapture();
  refreshSettingsValues();
}

void SettingsController::clearSettingsHotkeyAtIndex(int slot) {
  if (slot < 0 || slot >= kHotkeySlotCount) return;
  // The store changes before the recording stops, so the refresh that follows shows the slot as
  // unset.
  clearGlobalShortcut(shortcuts_, *registrations_, slot);
  // Ends whatever recording is running, even one on another row, when a clear button is clicked.
  stopSettingsHotkeyCapture();
  setHotkeyStatus(false, QString(), false);
  // Needed when no recording was running, as stopSettingsHotkeyCapture then returns without
  // refreshing anything.
  refreshSettingsValues();
}

void SettingsController::clearSettingsInAppHotkeyAtIndex(int slot) {
  // The same limits as in clearInAppShortcut, tested here as well so that a refused slot neither
  // ends a recording nor wipes the status message.
  if (slot < 0 || slot >= kInAppShortcutSlotCount || slot == 2) return;
  // No registrations are passed, unlike for a global slot, because in-app slots are only stored.
  clearInAppShortcut(shortcuts_, slot);
  stopSettingsHotkeyCapture();
  setHotkeyStatus(true, QString(), false);
  refreshSettingsValues();
}

}  // namespace vex::settings
