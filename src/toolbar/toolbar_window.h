#pragma once
// The floating window that carries one capture's annotation toolbar: it shows
// the ToolbarView, holds the tool state the buttons display and the set of
// disabled actions, and reports choices through callbacks. It never takes
// the keyboard: the capture window keeps it.
//
// It owns the child pickers, each made on first use: the colour palette with
// the variant strip, the font picker and the sticker picker. They open
// beside it, follow it when it moves, and hide and close with it.

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "annotation/model/tool_state.h"
#include "toolbar/pickers/picker_command.h"
#include "toolbar/pickers/picker_escape.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_icons.h"

namespace vex::toolbar {

class ToolbarView;
class VexmoraColorPaletteWindow;
class VexmoraFontPickerWindow;
class VexmoraStickerPickerWindow;

// What the toolbar shows of its capture besides the tool state, built by the
// capture's controller from the capture's state each time it tells the toolbar.
struct ToolbarCaptureView {
  // The capture's watermark presets (the strip shows up to six) and the chosen one.
  int64_t watermarkPresetCount = 0;
  int64_t watermarkPresetIndex = 0;
  // The sticker the grid marks: the chosen one, or the one the grid fell back
  // to after it reloaded.
  int64_t markedStickerIndex = 0;
  // The whiteboard's background colour, on its button and in its palette.
  uint32_t whiteboardBackgroundColor = 0;
  // A pin is edited in place: the pin button confirms the edit.
  bool pinCommitMode = false;
  // The watermark is switched on in the settings; its button is disabled otherwise.
  bool watermarkEnabled = true;
};

class ToolbarWindow : public QWidget {
 public:
  // screenPoint: the selection's bottom-right corner in global screen points
  // (y up); the toolbar's top-right corner goes 10 pt below it.
  explicit ToolbarWindow(const QPointF& screenPoint, bool vertical = false);
  ~ToolbarWindow() override;

  static QSizeF preferredSize();
  static QSizeF preferredSizeForVertical(bool vertical);

  // Callbacks to the capture. A button's onAction runs after the click has
  // been handled, before any later input (app/click_action_delivery.h).
  std::function<void(ToolbarCommand command)> onAction;
  std::function<void()> onPointerEntered;
  // The pickers' choices, typed. The capture applies them to its tool state
  // and tells the toolbar what to show; the pickers change nothing here.
  std::function<void(const PickerCommand& command)> onPickerCommand;
  void sendPickerCommand(const PickerCommand& command) {
    if (onPickerCommand) onPickerCommand(command);
  }
  // action, precise deltas, scroll phase (began 1, changed 4, ended 8,
  // cancelled 16), Option (Alt) held, delta
  std::function<void(ToolbarActionId action, bool precise, unsigned phase, bool option, double delta)>
      onStrokeSizeScroll;

  ToolbarView* toolbarView() const { return view_; }

  // The frame in global screen points (y up), and moving it there.
  QRectF screenFrame() const;
  void setScreenFrame(const QRectF& screenFrame);
  // Right-aligned 10 pt below the selection, kept inside the visible frame
  // (both in screen points, y up); in two or more rows where one row of
  // buttons is wider than the frame.
  void placeBelowSelection(const QRectF& selectionScreenRect, const QRectF& visibleScreenFrame);
  // The same within the visible frame of the screen holding the selection's
  // centre (the primary screen when none does).
  void placeBelowSelection(const QRectF& selectionScreenRect);
  // The selection the toolbar was last placed for (screen points, y up;
  // empty before): the pickers keep off it.
  QRectF selectionScreenFrame() const { return selectionScreenFrame_; }
  // Shows the toolbar above the capture windows without taking the keyboard,
  // and its open panels above it.
  void orderFront();

  // The capture's tool state and the rest of what the toolbar shows of the
  // capture, told whole after either changed: the highlighted action, the
  // styles, colours, text style, mosaic pattern and colours, eraser mode,
  // device frame, watermark preset, marked sticker, whiteboard colour, pin
  // button and the watermark button's enablement the buttons and pickers show
  // are read from them, clamped to what they can show. Another highlighted action closes the pickers that are not
  // its own and lays out the open ones for it.
  void showToolState(const annotation::ToolState& tools, const ToolbarCaptureView& capture);
  const annotation::ToolState& toolState() const { return tools_; }
  const ToolbarCaptureView& captureView() const { return capture_; }
  ToolbarActionId activeAction() const { return tools_.activeAction; }
  int64_t badgeShape() const;
  int64_t arrowStyle() const;
  int64_t lineStyle() const;
  int64_t frameStyle() const;
  int64_t ellipseStyle() const;
  int64_t mosaicPattern() const;
  uint32_t mosaicColorMask() const;
  int64_t eraserMode() const;
  uint32_t annotationColor() const { return tools_.annotationColor; }
  QString textFontFamily() const;
  bool textBold() const { return tools_.textBold; }
  bool textItalic() const { return tools_.textItalic; }
  int64_t shellStyle() const { return tools_.shellStyle; }

  // The mosaic button's mode, smear (0) or box (1): the tool state's mosaic
  // mode, whose smart-removal modes (2, 3) the eraser button uses.
  int64_t mosaicMode() const;
  // The frame button's shape: that of the frame-family tool (frame,
  // ellipse, spotlight rectangle or ellipse) the tool state last had active.
  bool frameShapeEllipse() const;
  bool frameShapeSpotlight() const;
  bool spotlightShapeEllipse() const;
  // From the capture view: the marked sticker (never below 0), the watermark
  // presets the strip shows (at most six) and the chosen one among them.
  int64_t selectedStickerIndex() const { return std::max<int64_t>(capture_.markedStickerIndex, 0); }
  int64_t watermarkVariantCount() const;
  int64_t watermarkVariantIndex() const;
  // Redraws the variant strip.
  void redrawVariantStrip();
  bool pinCommitMode() const { return capture_.pinCommitMode; }
  bool whiteboardControlsVisible() const { return whiteboardControlsVisible_; }
  uint32_t whiteboardBackgroundColor() const { return capture_.whiteboardBackgroundColor; }
  bool usesVerticalLayout() const { return verticalLayout_; }
  void setVerticalLayout(bool v) { verticalLayout_ = v; }
  // What the icons draw, from the tool state.
  ToolbarIconState iconState() const;

  // Enablement.
  bool isActionEnabled(ToolbarActionId action) const;
  const QSet<ToolbarActionId>& disabledActions() const { return disabledActions_; }

  // Picker requests.
  void setColorPaletteVisible(bool visible);
  void setVariantPickerVisible(bool visible);
  void setFontPickerVisible(bool visible);
  void setStickerPickerVisible(bool visible);
  void toggleWhiteboardBackgroundPalette();
  bool isVariantPickerVisible() const { return variantPickerRequested_; }
  bool showsColorSection() const { return colorPaletteRequested_; }
  bool isFontPickerVisible() const;
  bool isStickerPickerVisible() const { return stickerPickerRequested_; }
  bool isWhiteboardBackgroundPaletteMode() const { return whiteboardBackgroundPaletteMode_; }
  // The pickers on screen now, and closing the innermost of them for an Esc
  // (false when none is open, and the key is the capture's).
  OpenPickers openPickers() const;
  bool closeInnermostPicker();
  bool showsTextStyleRow() const;
  double colorSectionHeight() const;
  QRectF fontPickerAnchorFrame() const;  // screen points, y up

  int activeToolIndex() const;
  double activeButtonLeft() const;  // screen x

  // Variant strip model of the active action.
  int64_t variantCount() const;
  int64_t selectedVariant() const;
  int64_t variantValueAtIndex(int64_t index) const;

  void setWhiteboardControlsVisible(bool visible);

  // Hides the tip and the child panels with the toolbar (a screen grab, a
  // dialog); orderFront brings back the panels that were open.
  void orderOut();

  // The frames of the child panels shown now (Qt global coordinates).
  std::vector<QRectF> openPanelFrames() const;

  // The child panels, null until first requested.
  VexmoraColorPaletteWindow* colorPaletteWindow() const { return colorPaletteWindow_; }
  VexmoraFontPickerWindow* fontPickerWindow() const { return fontPickerWindow_; }
  VexmoraStickerPickerWindow* stickerPickerWindow() const { return stickerPickerWindow_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Every button on the monitor of that visible frame (screen points).
  QSizeF sizeWithin(const QRectF& visibleScreenFrame) const;
  void setActionEnabled(ToolbarActionId action, bool enabled);
  void redrawStyles();
  void redrawPalette();
  // The pickers that go with the highlighted action: the others close, the
  // open ones lay out again for it.
  void arrangePickersForActiveAction();
  VexmoraColorPaletteWindow* ensureColorPaletteWindow();
  void showColorPaletteWindow();
  void collapsePalette();
  void hideColorPaletteWindow();
  void hideFontPickerWindow();
  void hideStickerPickerWindow();
  void closeChildPanels();

  ToolbarView* view_ = nullptr;
  annotation::ToolState tools_;
  ToolbarCaptureView capture_;
  int frameButtonTool_ = annotation::kToolFrame;
  bool whiteboardControlsVisible_ = false;
  bool whiteboardBackgroundPaletteMode_ = false;
  bool verticalLayout_ = false;
  QRectF selectionScreenFrame_;
  QSet<ToolbarActionId> disabledActions_;
  bool colorPaletteRequested_ = false;
  bool variantPickerRequested_ = false;
  bool fontPickerRequested_ = false;
  bool stickerPickerRequested_ = false;
  // The panels orderOut took off the screen, for orderFront to show again.
  bool paletteOrderedOut_ = false;
  bool fontPickerOrderedOut_ = false;
  bool stickerPickerOrderedOut_ = false;
  VexmoraColorPaletteWindow* colorPaletteWindow_ = nullptr;
  VexmoraFontPickerWindow* fontPickerWindow_ = nullptr;
  VexmoraStickerPickerWindow* stickerPickerWindow_ = nullptr;
};

}  // namespace vex::toolbar
