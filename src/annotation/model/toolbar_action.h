#pragma once
// What the toolbar, its pickers and the capture panel ask of a capture, as a
// type. The names users and outside callers know ("copy", "badge-shape-3")
// live in one table (toolbar/toolbar_action_table.h); inside the program an
// action is this enum, and a command is an action with its one number.

#include <cstdint>

namespace vex::annotation {

enum class ToolbarActionId : uint8_t {
  None,
  // The toolbar's buttons, in toolbar order.
  Badge,
  Arrow,
  Line,
  Frame,
  Brush,
  Mosaic,
  Eraser,
  Text,
  Sticker,
  Watermark,
  Ocr,
  Translate,
  Undo,
  Redo,
  Pin,
  Delete,
  Save,
  Shell,
  Copy,
  // The whiteboard's two buttons.
  WhiteboardClear,
  WhiteboardBackground,
  // Sent by the pickers after they changed a value.
  WhiteboardBackgroundColorChanged,
  AnnotationColorChanged,
  MosaicColorsChanged,
  TextStyleChanged,
  AnnotationColorEyedropper,
  StickerSelected,
  // The capture panel's items.
  GifDuration,
  GifFps,
  LongMode,
  LongDirection,
  CaptureFinish,
  CaptureStart,
  DelayValueChanged,
  DelayEditingBegan,
  // Variant strip cells; the command's value is the variant.
  BadgeShape,
  ArrowStyle,
  LineStyle,
  FrameStyle,
  EllipseStyle,
  SpotlightShape,
  MosaicMode,
  MosaicPattern,
  EraserMode,
  WatermarkPreset,
  ShellStyle,  // value: the device frame, 0..17
};

inline constexpr int kToolbarActionIdCount = int(ToolbarActionId::ShellStyle) + 1;

struct ToolbarCommand {
  ToolbarActionId action = ToolbarActionId::None;
  int64_t value = 0;  // the variant of a variant cell; 0 otherwise

  friend bool operator==(const ToolbarCommand&, const ToolbarCommand&) = default;
};

}  // namespace vex::annotation
