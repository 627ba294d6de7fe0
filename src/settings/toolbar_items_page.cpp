// The toolbar-items page: which actions the capture toolbar shows.

#include <QCheckBox>
#include <QVariant>

#include "app/text/localized_text.h"
#include "platform/data/user_defaults.h"
#include "settings/settings_controls.h"
#include "settings/settings_window.h"
#include "settings/toolbar_items_rules.h"
#include "toolbar/toolbar_action_table.h"

namespace vex::settings {

namespace {

const QString& visibleItemsKey() {
  static const QString key = QString::fromLatin1(toolbar::kToolbarVisibleItemsKey);
  return key;
}

// A stored number of any kind counts; anything else reads as nothing stored.
std::optional<int64_t> storedVisibleItems() {
  const QVariant value = platform::UserDefaults::standard().objectForKey(visibleItemsKey());
  // The type is checked before converting, because toLongLong would turn unrelated text into 0,
  // which would pass for a stored mask with no bits set.
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double:
      return value.toLongLong();
    case QMetaType::ULongLong:
      // The cast keeps the 64 bits, so a value above the signed range comes out negative instead
      // of being refused.
      return static_cast<int64_t>(value.toULongLong());
    default:
      return std::nullopt;
  }
}

void storeVisibleItems(uint32_t mask) {
  // Widening from unsigned 32 bits keeps the number non-negative even with the top bit set.
  platform::UserDefaults::standard().setInteger(visibleItemsKey(), static_cast<qint64>(mask));
}

}  // namespace

// Lays the rows out three across. With a width of 636 each column takes 200 px, so row 4 lands at
// x 218, y 86.
void SettingsController::buildToolbarItemsPage(QWidget* page) {
  const int w = page->width();
  settingsDescriptionLabel(QStringLiteral("勾选需要显示的标注工具。销毁和复制为必要操作，始终保留。"),
                           QRect(18, 6, w - 36, 36), page);
  const int column = (w - 36) / 3;
  for (int i = 0; i < kToolbarItemRowCount; ++i) {
    QCheckBox* box = settingsCheckbox(QString::fromUtf8(toolbarItemCheckboxTitles()[i]),
                                      QRect(18 + (i % 3) * column, 48 + 38 * (i / 3), column - 8, 24), page);
    box->setProperty("tag", i);
    // clicked is emitted for the user's action and not for setChecked, so the refresh can set the
    // boxes without writing to storage again. The new mask is worked out from the stored value,
    // not from what the boxes show.
    connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
      storeVisibleItems(toolbarMaskAfterToggle(storedVisibleItems(), i, on));
      refreshSettingsToolbarVisibility();
    });
    toolbarVisibilityButtons_.push_back(box);
  }
  toolbarSelectAllButton_ = settingsCheckbox(QString(), QRect(18, page->height() - 42, 120, 24), page);
  // The 18 is the gap below the box: it starts 42 px above the bottom and is 24 px high.
  bottomAnchored_.push_back({toolbarSelectAllButton_, 18});
  connect(toolbarSelectAllButton_, &QCheckBox::clicked, this, [this] {
    storeVisibleItems(toolbarMaskAfterSelectAll(storedVisibleItems()));
    refreshSettingsToolbarVisibility();
  });
  refreshSettingsToolbarVisibility();
}

void SettingsController::refreshSettingsToolbarVisibility() {
  // Does nothing until both the row boxes and the select-all box exist.
  if (toolbarVisibilityButtons_.empty() || !toolbarSelectAllButton_) return;
  const uint32_t mask = toolbarVisibleItemsMask(storedVisibleItems());
  const uint32_t optional = mask & toolbar::kToolbarOptionalItemsMask;
  // Required rows are drawn as checked whatever the stored value says. Row i corresponds to bit i,
  // so the boxes must stay in row order.
  const uint32_t shown = optional | toolbar::kToolbarAlwaysShownMask;
  for (int i = 0; i < int(toolbarVisibilityButtons_.size()); ++i) {
    toolbarVisibilityButtons_[i]->setChecked(shown & (1u << i));
    toolbarVisibilityButtons_[i]->setEnabled(!toolbarRowIsRequired(i));
  }
  // Judged on the optional bits alone. The text then offers the opposite action, matching what the
  // next click will store.
  const bool all = optional == toolbar::kToolbarOptionalItemsMask;
  toolbarSelectAllButton_->setChecked(all);
  toolbarSelectAllButton_->setText(app::localizedText(all ? QStringLiteral("取消全选") : QStringLiteral("全部选中")));
}

}  // namespace vex::settings
