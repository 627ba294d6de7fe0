/*
 * Reads the stored toolbar mask from the user defaults and builds the action list from it, passing
 * each outcome through the same normalisation.
 */
#include "toolbar/toolbar_visible_items.h"

#include <QVariant>

#include "platform/data/user_defaults.h"

namespace vex::toolbar {

uint32_t storedToolbarVisibleMask() {
  auto& defaults = platform::UserDefaults::standard();
  const QVariant value = defaults.objectForKey(QString::fromLatin1(kToolbarVisibleItemsKey));
  if (!value.isValid()) return normalizedToolbarVisibleMask(std::nullopt);
  // Integers, reals and booleans count as numbers; anything else reads as
  // the missing key would.
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      // The cast keeps the bits of an unsigned 64-bit value, so one above the signed range arrives
      // negative: the largest becomes -1. A stored true counts as 1.
      return normalizedToolbarVisibleMask(
          value.typeId() == QMetaType::ULongLong ? static_cast<int64_t>(value.toULongLong()) : value.toLongLong());
    default:
      return normalizedToolbarVisibleMask(std::nullopt);
  }
}

std::vector<ToolbarAction> visibleToolbarItems(bool whiteboard) {
  return visibleToolbarItemsForMask(storedToolbarVisibleMask(), whiteboard);
}

}  // namespace vex::toolbar
