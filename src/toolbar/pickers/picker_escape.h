#pragma once
// What one Esc closes among a toolbar's open pickers. The pickers are windows
// that never take the keyboard, so their Esc reaches the capture; there it
// closes the innermost picker open, one a press, and only once none is open
// does Esc go on to the capture (ending colour picking, cancelling a text
// being typed, closing the capture).

namespace vex::toolbar {

struct OpenPickers {
  bool fontList = false;       // the font list under the text palette
  bool colourGrid = false;     // the palette's 48-colour grid, expanded
  bool stickerGrid = false;    // the sticker picker
  bool variantStrip = false;   // the strip of the active tool's variants
  bool whiteboardBackground = false;  // the whiteboard's background swatches
};

enum class PickerClosedByEscape { None, FontList, ColourGrid, StickerGrid, VariantStrip, WhiteboardBackground };

// The font list stands above the palette and closes first; the grid grown
// out of the palette before the strip below it; the strip last (the capture
// leaves the strip's tool with it). The whiteboard's background swatches take
// the palette's place while they are open, so nothing of the palette is open
// beside them.
PickerClosedByEscape pickerClosedByEscape(const OpenPickers& open);

}  // namespace vex::toolbar
