#pragma once
// The two dialogs of the capture triggers: the side count of a custom regular
// polygon capture, and a new entry of the custom capture sizes
// (`CustomSizePresets`, listed by the tray's custom-size submenu). Both are
// modal and checked with the trigger's own input rules (capture_triggers.h).

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include "capture/selection/selection_geometry.h"

class QWidget;

namespace vex::platform {
class UserDefaults;
}

namespace vex::capture {

inline constexpr const char* kCustomSizePresetsKey = "CustomSizePresets";

// Asks for the side count until the user enters a valid one (answered) or
// cancels (none). An invalid entry brings a warning, then the dialog again
// with the text as the user left it.
std::optional<int64_t> runCustomPolygonSidesDialog(QWidget* parent = nullptr);

enum class CustomSizeDialogOutcome {
  Cancelled,       // any answer but Save
  Added,           // stored as the last preset
  AlreadyPresent,  // a preset of that width and height exists; nothing changed
  Invalid,         // refused with the warning
  NotStored,       // valid, but the user defaults could not be written
};
// Asks for a width and a height and adds them to `CustomSizePresets`.
CustomSizeDialogOutcome runAddCustomSizePresetDialog(platform::UserDefaults& defaults, QWidget* parent = nullptr);

// The presets with {"w": width, "h": height} appended; none when an entry of
// the same width and height is already there (the list stays as it is).
std::optional<QVariantList> customSizePresetsWithAddition(const QVariantList& presets, int64_t width, int64_t height);

}  // namespace vex::capture
