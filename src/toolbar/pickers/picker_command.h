#pragma once
// What a picker asks of the capture, with the value the person chose. The
// pickers change no value themselves: the capture's controller applies the
// command to its tool state and then tells the toolbar what to show, so the
// chosen value is never read back out of a widget.

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

#include "toolbar/toolbar_action_table.h"

namespace vex::toolbar {

// A colour of the palette for new items (and the selected one).
struct AnnotationColorPicked {
  uint32_t argb = 0;
};
// The pattern mosaic's colours, one bit a palette colour.
struct MosaicColorsPicked {
  uint32_t mask = 0;
};
// One of the whiteboard's two background swatches.
struct WhiteboardBackgroundPicked {
  uint32_t argb = 0;
};
// The text row's bold or italic switch, or a family from the font list: the
// whole style as it is to be.
struct TextStylePicked {
  QString family;
  bool bold = false;
  bool italic = false;
};
// A sticker pressed in the grid, with its picture; sent on the turn after
// the click.
struct StickerPicked {
  int64_t index = 0;
  QImage picture;
};
// The sticker the grid marks after it (re)loaded the stickers there are:
// the index the toolbar showed, clamped, and its picture (nullopt: there is
// no sticker, and the picture chosen before stays).
struct StickerShown {
  int64_t index = 0;
  std::optional<QImage> picture;
};

using PickerCommand = std::variant<AnnotationColorPicked, MosaicColorsPicked, WhiteboardBackgroundPicked,
                                   TextStylePicked, StickerPicked, StickerShown>;

// The toolbar action a command stands for (its usage guide and its gates);
// None for StickerShown, which no person chose.
struct PickerCommandAction {
  ToolbarActionId operator()(const AnnotationColorPicked&) const { return ToolbarActionId::AnnotationColorChanged; }
  ToolbarActionId operator()(const MosaicColorsPicked&) const { return ToolbarActionId::MosaicColorsChanged; }
  ToolbarActionId operator()(const WhiteboardBackgroundPicked&) const {
    return ToolbarActionId::WhiteboardBackgroundColorChanged;
  }
  ToolbarActionId operator()(const TextStylePicked&) const { return ToolbarActionId::TextStyleChanged; }
  ToolbarActionId operator()(const StickerPicked&) const { return ToolbarActionId::StickerSelected; }
  ToolbarActionId operator()(const StickerShown&) const { return ToolbarActionId::None; }
};
inline ToolbarActionId pickerCommandAction(const PickerCommand& command) {
  return std::visit(PickerCommandAction{}, command);
}

}  // namespace vex::toolbar
