/*
 * Holds the toolbar's tool and capture state, answers the strip view's questions about it and runs
 * the picker panels. showToolState takes in new state, and the getters narrow raw values to usable
 * ranges. Whether a picker is requested is kept apart from whether its window is visible: one
 * palette window serves colours, variants and the whiteboard background, and orderOut can hide
 * panels that orderFront brings back. Panels are created when first needed. Frames here are in
 * screen points and are converted where they meet Qt's global coordinates.
 */
#include "toolbar/toolbar_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>

#include "capture/overlay/hud/capture_window_roles.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_role.h"
#include "platform/windows/window_stacking.h"
#include "toolbar/pickers/color_palette_window.h"
#include "toolbar/pickers/font_picker_window.h"
#include "toolbar/pickers/sticker_picker_window.h"
#include "toolbar/toolbar_geometry.h"
#include "toolbar/pickers/variant_picker_table.h"
#include "toolbar/pickers/variant_picker_view.h"
#include "toolbar/toolbar_view.h"
#include "toolbar/toolbar_visible_items.h"

namespace vex::toolbar {

namespace {
// Falls back to 0 instead of the nearest limit: with a max of 5, 5 stays, while 6 and -1 both give
// 0.
int64_t inRangeOrZero(int64_t v, int64_t max) { return v >= 0 && v <= max ? v : 0; }

// The visible frame (screen points) of the monitor under a Qt global point,
// the primary one when none is.
QRectF visibleScreenFrameAt(const QPointF& globalPoint) {
  QScreen* screen = QGuiApplication::screenAt(globalPoint.toPoint());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())) : QRectF();
}
}  // namespace

ToolbarWindow::ToolbarWindow(const QPointF& screenPoint, bool vertical)
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      verticalLayout_(vertical) {
  platform::setWindowRole(this, platform::WindowRole::CaptureControl);
  platform::WindowStacking::instance().keepAtLevel(this, kToolbarWindowLevel);
  capture::CaptureWindows::instance().addControl(this);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  const QSizeF size = preferredSizeForVertical(vertical);
  // The view has to exist before setScreenFrame, which resizes it without a null check.
  view_ = new ToolbarView(this, this);
  view_->setGeometry(0, 0, int(size.width()), int(size.height()));
  setScreenFrame(toolbarInitialScreenFrame(screenPoint, size));
}

// The tip bubble and the panels are created without this window as parent, so they have to be
// closed by hand. The view is a child and still alive at this point.
ToolbarWindow::~ToolbarWindow() {
  view_->teardownTip();
  closeChildPanels();
}

QSizeF ToolbarWindow::preferredSize() { return preferredSizeForVertical(false); }

// Counts the items of the ordinary toolbar; setWhiteboardControlsVisible works out the size again
// for its own list.
QSizeF ToolbarWindow::preferredSizeForVertical(bool vertical) {
  return toolbarSizeForItemCount(int(visibleToolbarItems(false).size()), vertical);
}

QRectF ToolbarWindow::screenFrame() const { return platform::qtGlobalToScreenRect(QRectF(geometry())); }

void ToolbarWindow::setScreenFrame(const QRectF& frame) {
  const QRect global = platform::screenRectToQtGlobal(frame).toRect();
  setGeometry(global);
  // Takes the size from the rounded rectangle, so the strip fills the window exactly.
  view_->setGeometry(0, 0, global.width(), global.height());
  // Open panels follow the toolbar.
  if (colorPaletteWindow_ && colorPaletteWindow_->isVisible()) colorPaletteWindow_->showForToolbar(this);
  if (isFontPickerVisible()) fontPickerWindow_->showForToolbar(this);
}

// The limit applies along the strip: the available height for a vertical toolbar, the width for a
// horizontal one.
QSizeF ToolbarWindow::sizeWithin(const QRectF& visible) const {
  return toolbarSizeForItemCount(int(view_->actions().size()), verticalLayout_,
                                 verticalLayout_ ? visible.height() : visible.width());
}

void ToolbarWindow::placeBelowSelection(const QRectF& selection, const QRectF& visible) {
  selectionScreenFrame_ = selection;
  setScreenFrame(toolbarScreenFrameForSelection(selection, sizeWithin(visible), visible, whiteboardControlsVisible_));
}

void ToolbarWindow::placeBelowSelection(const QRectF& selection) {
  const QRectF visible = visibleScreenFrameAt(platform::screenPointToQtGlobal(selection.center()));
  // With no usable screen the toolbar stays where it is and the remembered selection is unchanged
  // as well.
  if (visible.isEmpty()) return;
  placeBelowSelection(selection, visible);
}

void ToolbarWindow::orderFront() {
  show();
  raise();
  // Panels that were open when the toolbar left the screen come back with it,
  // as they were, unless they have been closed since.
  if (std::exchange(paletteOrderedOut_, false) && (colorPaletteRequested_ || variantPickerRequested_))
    showColorPaletteWindow();
  if (std::exchange(stickerPickerOrderedOut_, false) && stickerPickerRequested_ && stickerPickerWindow_)
    stickerPickerWindow_->showForToolbar(this);
  if (std::exchange(fontPickerOrderedOut_, false) && fontPickerRequested_ && showsTextStyleRow() && fontPickerWindow_)
    fontPickerWindow_->showForToolbar(this);
  // The open panels stand above the toolbar, the font list above the palette.
  for (PickerWindow* panel : std::initializer_list<PickerWindow*>{colorPaletteWindow_, stickerPickerWindow_, fontPickerWindow_})
    if (panel && panel->isVisible()) panel->orderFrontRegardless();
}

void ToolbarWindow::redrawStyles() {
  view_->update();
  redrawVariantStrip();
}

void ToolbarWindow::redrawVariantStrip() {
  if (colorPaletteWindow_) colorPaletteWindow_->variantView()->update();
}

void ToolbarWindow::redrawPalette() {
  if (colorPaletteWindow_) colorPaletteWindow_->paletteView()->update();
}

// Reads tools_.activeAction, so the new action must be stored before the call. An action without
// variants drops the variant strip, and None closes every picker.
void ToolbarWindow::arrangePickersForActiveAction() {
  const ToolbarActionId action = tools_.activeAction;
  if (action != ToolbarActionId::Sticker) setStickerPickerVisible(false);
  if (action != ToolbarActionId::None) {
    if (action != ToolbarActionId::Text) setFontPickerVisible(false);
    if (variantCount() == 0) setVariantPickerVisible(false);
    // Open panels lay out again for the new action.
    if (colorPaletteWindow_ && colorPaletteWindow_->isVisible()) colorPaletteWindow_->showForToolbar(this);
    if (isFontPickerVisible()) fontPickerWindow_->showForToolbar(this);
  } else {
    // If the variant strip was open, this first call shows the shared palette window again; the
    // next one, with neither part requested any more, hides it.
    setColorPaletteVisible(false);
    setVariantPickerVisible(false);
    setFontPickerVisible(false);
  }
}

void ToolbarWindow::showToolState(const annotation::ToolState& tools, const ToolbarCaptureView& capture) {
  // Another pattern brings the palette back to its one row.
  const bool otherPattern = inRangeOrZero(tools.mosaicPattern, 5) != mosaicPattern();
  if (otherPattern) collapsePalette();
  const bool otherAction = tools.activeAction != tools_.activeAction;
  // The pin button's tip names what it does.
  if (capture.pinCommitMode != capture_.pinCommitMode) view_->hideTip();
  tools_ = tools;
  capture_ = capture;
  // The frame button keeps the shape of the last frame-family tool.
  const int tool = tools.activeTool;
  // Other tools leave the value alone: after an ellipse, choosing the arrow keeps the ellipse on
  // the frame button.
  if (tool == annotation::kToolFrame || tool == annotation::kToolEllipse || tool == annotation::kToolSpotlightRect ||
      tool == annotation::kToolSpotlightEllipse)
    frameButtonTool_ = tool;
  redrawStyles();
  redrawPalette();
  if (fontPickerWindow_) fontPickerWindow_->pickerView()->update();
  if (stickerPickerWindow_) stickerPickerWindow_->pickerView()->update();
  // Only a change of action rearranges the pickers, so a plain state update neither opens nor
  // closes one.
  if (otherAction) arrangePickersForActiveAction();
  // Comes last because disabling Watermark may clear the active action that was copied in above.
  setActionEnabled(ToolbarActionId::Watermark, capture.watermarkEnabled);
}

int64_t ToolbarWindow::badgeShape() const { return inRangeOrZero(tools_.stepBadgeShape, 8); }
int64_t ToolbarWindow::arrowStyle() const { return inRangeOrZero(tools_.arrowStyle, 11); }
int64_t ToolbarWindow::lineStyle() const { return inRangeOrZero(tools_.lineStyle, 4); }
int64_t ToolbarWindow::frameStyle() const { return tools_.frameStyle == 1 ? 1 : 0; }
int64_t ToolbarWindow::ellipseStyle() const { return tools_.ellipseStyle == 1 ? 1 : 0; }
int64_t ToolbarWindow::mosaicPattern() const { return inRangeOrZero(tools_.mosaicPattern, 5); }
int64_t ToolbarWindow::eraserMode() const { return inRangeOrZero(tools_.eraserMode, 2); }

uint32_t ToolbarWindow::mosaicColorMask() const {
  // At least one colour is always chosen.
  const uint32_t mask = tools_.mosaicColorMask & 0x1FFu;
  return mask != 0 ? mask : 0x1FFu;
}

QString ToolbarWindow::textFontFamily() const {
  // Swaps a null string for an empty one that is not null, so callers have one case fewer to
  // handle.
  return tools_.textFontFamily.isNull() ? QStringLiteral("") : tools_.textFontFamily;
}

ToolbarIconState ToolbarWindow::iconState() const {
  ToolbarIconState icon;
  icon.badgeShape = badgeShape();
  icon.arrowStyle = arrowStyle();
  icon.lineStyle = lineStyle();
  icon.frameStyle = frameStyle();
  icon.ellipseStyle = ellipseStyle();
  icon.eraserMode = eraserMode();
  icon.mosaicMode = mosaicMode();
  icon.mosaicPattern = mosaicPattern();
  icon.whiteboardBackgroundColor = capture_.whiteboardBackgroundColor;
  return icon;
}

// Folds 0 to 3 into two modes: 2 gives 0 and 3 gives 1. A value out of range gives 0.
int64_t ToolbarWindow::mosaicMode() const { return inRangeOrZero(tools_.mosaicMode, 3) % 2; }

bool ToolbarWindow::frameShapeEllipse() const { return frameButtonTool_ == annotation::kToolEllipse; }
bool ToolbarWindow::frameShapeSpotlight() const {
  return frameButtonTool_ == annotation::kToolSpotlightRect || frameButtonTool_ == annotation::kToolSpotlightEllipse;
}
bool ToolbarWindow::spotlightShapeEllipse() const { return frameButtonTool_ == annotation::kToolSpotlightEllipse; }

int64_t ToolbarWindow::watermarkVariantCount() const {
  return std::clamp<int64_t>(capture_.watermarkPresetCount, 0, 6);
}

int64_t ToolbarWindow::watermarkVariantIndex() const {
  const int64_t count = watermarkVariantCount();
  // The zero case is needed because std::clamp must not get an upper limit of -1 below its lower
  // limit of 0. With a preset count of 9 the variant count is 6, and an index of 8 becomes 5.
  return count == 0 ? 0 : std::clamp<int64_t>(capture_.watermarkPresetIndex, 0, count - 1);
}

void ToolbarWindow::setActionEnabled(ToolbarActionId action, bool enabled) {
  if (action == ToolbarActionId::None) return;
  // The set holds only the exceptions, so an action never mentioned is enabled. Returning when
  // nothing changes matters because showToolState calls this on every update and would otherwise
  // hide the tip each time.
  if (enabled == !disabledActions_.contains(action)) return;
  if (enabled) {
    disabledActions_.remove(action);
  } else {
    disabledActions_.insert(action);
    // A disabled action cannot stay highlighted (the capture offers no
    // disabled action as a tool, so its own state never names one).
    if (tools_.activeAction == action) {
      tools_.activeAction = ToolbarActionId::None;
      arrangePickersForActiveAction();
    }
  }
  view_->hideTip();
  // Hover and press on the disabled button are dropped, so a mouse button already held down on it
  // no longer produces a click.
  if (!enabled) {
    const auto& items = view_->actions();
    for (int i = 0; i < int(items.size()); ++i)
      if (items[i].action == action) view_->forgetItemIndex(i);
  }
  view_->update();
}

bool ToolbarWindow::isActionEnabled(ToolbarActionId action) const {
  return action != ToolbarActionId::None && !disabledActions_.contains(action);
}

VexmoraColorPaletteWindow* ToolbarWindow::ensureColorPaletteWindow() {
  if (!colorPaletteWindow_) colorPaletteWindow_ = new VexmoraColorPaletteWindow;
  return colorPaletteWindow_;
}

void ToolbarWindow::showColorPaletteWindow() { ensureColorPaletteWindow()->showForToolbar(this); }

void ToolbarWindow::collapsePalette() {
  if (colorPaletteWindow_) colorPaletteWindow_->setExpanded(false);
}

void ToolbarWindow::hideColorPaletteWindow() {
  if (colorPaletteWindow_) colorPaletteWindow_->orderOut();
}

void ToolbarWindow::hideFontPickerWindow() {
  if (fontPickerWindow_) fontPickerWindow_->orderOut();
}

void ToolbarWindow::hideStickerPickerWindow() {
  if (stickerPickerWindow_) stickerPickerWindow_->orderOut();
}

// Switches the colour part of the shared window and leaves whiteboard background mode. Closing
// also closes the font list, since the text style row depends on the colours being requested. The
// window itself stays if the variant strip still needs it, and is then shown again to lay out
// without the colours.
void ToolbarWindow::setColorPaletteVisible(bool visible) {
  whiteboardBackgroundPaletteMode_ = false;
  colorPaletteRequested_ = visible;
  if (!visible) {
    fontPickerRequested_ = false;
    hideFontPickerWindow();
    collapsePalette();
    if (!variantPickerRequested_) {
      hideColorPaletteWindow();
      return;
    }
  }
  showColorPaletteWindow();
}

// A request is refused, and treated as closing, when the active action has no variants. Opening
// starts at the first scroll row. Closing hides the shared window only if the colours are not
// requested either.
void ToolbarWindow::setVariantPickerVisible(bool visible) {
  variantPickerRequested_ = visible && variantCount() > 0;
  if (variantPickerRequested_) {
    ensureColorPaletteWindow()->variantView()->setScrollRow(0);
    showColorPaletteWindow();
    return;
  }
  if (colorPaletteRequested_) {
    showColorPaletteWindow();
  } else {
    hideColorPaletteWindow();
  }
}

void ToolbarWindow::setFontPickerVisible(bool visible) {
  // Refused unless the colours are requested and Text is the active action, so open the palette
  // before the font list.
  fontPickerRequested_ = visible && showsTextStyleRow();
  if (fontPickerRequested_) {
    if (!fontPickerWindow_) fontPickerWindow_ = new VexmoraFontPickerWindow;
    fontPickerWindow_->showForToolbar(this);
  } else {
    hideFontPickerWindow();
  }
}

void ToolbarWindow::setStickerPickerVisible(bool visible) {
  stickerPickerRequested_ = visible;
  if (!visible) {
    hideStickerPickerWindow();
    return;
  }
  if (!stickerPickerWindow_) stickerPickerWindow_ = new VexmoraStickerPickerWindow;
  // The picker gets its toolbar and a fresh sticker list before it is shown, at each opening and
  // not just when it is created.
  stickerPickerWindow_->pickerView()->setToolbar(this);
  stickerPickerWindow_->pickerView()->reloadStickers();
  stickerPickerWindow_->showForToolbar(this);
}

void ToolbarWindow::toggleWhiteboardBackgroundPalette() {
  // Pressed while the ordinary colours are open, the button switches them to background mode
  // instead of closing them. A second press finds the mode on and the palette requested, and
  // closes it.
  const bool on = !whiteboardBackgroundPaletteMode_ ? true : !colorPaletteRequested_;
  whiteboardBackgroundPaletteMode_ = on;
  colorPaletteRequested_ = on;
  variantPickerRequested_ = false;
  fontPickerRequested_ = false;
  hideFontPickerWindow();
  collapsePalette();
  if (on) {
    showColorPaletteWindow();
  } else {
    hideColorPaletteWindow();
  }
}

OpenPickers ToolbarWindow::openPickers() const {
  OpenPickers open;
  const bool palette = colorPaletteWindow_ && colorPaletteWindow_->isVisible();
  open.fontList = isFontPickerVisible();
  // Only the expanded grid counts as open. The one-row palette is not reported, so Escape passes
  // it by.
  open.colourGrid = palette && colorPaletteRequested_ && !whiteboardBackgroundPaletteMode_ &&
                    colorPaletteWindow_->paletteView()->expanded();
  open.stickerGrid = stickerPickerWindow_ && stickerPickerWindow_->isVisible();
  open.variantStrip = palette && variantPickerRequested_ && variantCount() > 0;
  open.whiteboardBackground = palette && colorPaletteRequested_ && whiteboardBackgroundPaletteMode_;
  return open;
}

// Closes one picker per call and returns whether there was one, so the caller knows if the key is
// still unused. For the colour grid this only collapses the palette to its single row. The palette
// pointer needs no check, because openPickers reports the grid and the variant strip only when
// that window exists.
bool ToolbarWindow::closeInnermostPicker() {
  switch (pickerClosedByEscape(openPickers())) {
    case PickerClosedByEscape::None:
      return false;
    case PickerClosedByEscape::FontList:
      setFontPickerVisible(false);
      return true;
    case PickerClosedByEscape::ColourGrid:
      colorPaletteWindow_->setExpanded(false);
      return true;
    case PickerClosedByEscape::StickerGrid:
      setStickerPickerVisible(false);
      return true;
    case PickerClosedByEscape::VariantStrip:
      colorPaletteWindow_->variantView()->hideTip();
      setVariantPickerVisible(false);
      return true;
    case PickerClosedByEscape::WhiteboardBackground:
      // As a second press of the background button does.
      toggleWhiteboardBackgroundPalette();
      return true;
  }
  return false;
}

bool ToolbarWindow::isFontPickerVisible() const {
  return fontPickerRequested_ && fontPickerWindow_ && fontPickerWindow_->isVisible();
}

bool ToolbarWindow::showsTextStyleRow() const { return colorPaletteRequested_ && tools_.activeAction == ToolbarActionId::Text; }

double ToolbarWindow::colorSectionHeight() const {
  const bool expanded = colorPaletteWindow_ && colorPaletteWindow_->paletteView()->expanded();
  // Collapsed colours take 34, or 72 with the text style row; expanded ones take 116, or 154 with
  // it.
  return (expanded ? 116 : 34) + (showsTextStyleRow() ? 38 : 0);
}

QRectF ToolbarWindow::fontPickerAnchorFrame() const {
  return colorPaletteWindow_ ? colorPaletteWindow_->screenFrame() : screenFrame();
}

// Returns 0 both when no action is active and when the active one is not in the list, so
// activeButtonLeft then gives the first button's edge.
int ToolbarWindow::activeToolIndex() const {
  if (tools_.activeAction == ToolbarActionId::None) return 0;
  const auto& items = view_->actions();
  for (int i = 0; i < int(items.size()); ++i)
    if (items[i].action == tools_.activeAction) return i;
  return 0;
}

double ToolbarWindow::activeButtonLeft() const {
  const QRectF frame = screenFrame();
  // The buttons of a vertical toolbar share one left edge, so no item needs to be looked up.
  if (verticalLayout_) return frame.x();
  return frame.x() + view_->itemRectAtIndex(activeToolIndex()).x();
}

int64_t ToolbarWindow::variantCount() const {
  return variantCountForAction(tools_.activeAction, watermarkVariantCount());
}

int64_t ToolbarWindow::selectedVariant() const {
  using A = ToolbarActionId;
  const A a = tools_.activeAction;
  if (a == A::Badge) return badgeShape();
  if (a == A::Arrow) return arrowStyle();
  if (a == A::Line) return lineStyle();
  // The Frame button's three shapes share one numbering: 0 and 1 are rectangle styles, 2 and 3
  // ellipse styles, 4 and 5 the spotlights. An ellipse with style 1 therefore gives 3.
  if (a == A::Frame) {
    if (frameShapeSpotlight()) return spotlightShapeEllipse() ? 5 : 4;
    if (frameShapeEllipse()) return 2 + ellipseStyle();
    return frameStyle();
  }
  if (a == A::Mosaic) return mosaicMode();
  if (a == A::Eraser) return eraserMode();
  if (a == A::Watermark) return watermarkVariantIndex();
  if (a == A::Shell) return shellStyle();
  // Actions without variants have nothing selected.
  return -1;
}

int64_t ToolbarWindow::variantValueAtIndex(int64_t index) const {
  return variantValueForAction(tools_.activeAction, index, watermarkVariantCount());
}

void ToolbarWindow::setWhiteboardControlsVisible(bool visible) {
  whiteboardControlsVisible_ = visible;
  if (!visible) setColorPaletteVisible(false);
  // The new list goes in before the size is computed, because sizeWithin counts the view's items.
  // The top right corner stays in place as the width changes. The interaction state is reset at
  // the end, since its indices pointed into the old list.
  view_->setActions(visibleToolbarItems(visible));
  const QSizeF newSize = sizeWithin(visibleScreenFrameAt(QRectF(geometry()).center()));
  setScreenFrame(toolbarFrameResizedKeepingTopRight(screenFrame(), newSize));
  view_->resetInteraction();
}

// Frames are in Qt global coordinates, as the tip bubble expects, and not the screen points used
// by screenFrame.
std::vector<QRectF> ToolbarWindow::openPanelFrames() const {
  std::vector<QRectF> frames;
  for (const QWidget* panel : std::initializer_list<const QWidget*>{colorPaletteWindow_, fontPickerWindow_,
                                                                    stickerPickerWindow_})
    if (panel && panel->isVisible()) frames.push_back(QRectF(panel->frameGeometry()));
  return frames;
}

void ToolbarWindow::orderOut() {
  view_->hideTip();
  // Kept over a second orderOut before the next orderFront (the save dialog's
  // path hides the toolbars twice).
  paletteOrderedOut_ = paletteOrderedOut_ || (colorPaletteWindow_ && colorPaletteWindow_->isVisible());
  fontPickerOrderedOut_ = fontPickerOrderedOut_ || isFontPickerVisible();
  stickerPickerOrderedOut_ = stickerPickerOrderedOut_ || (stickerPickerWindow_ && stickerPickerWindow_->isVisible());
  hideColorPaletteWindow();
  hideFontPickerWindow();
  hideStickerPickerWindow();
  hide();
}

void ToolbarWindow::closeChildPanels() {
  // The palette (with its strip's tip), then the font and sticker pickers; a
  // panel may be inside its own click handler, so it goes on the next turn.
  for (QWidget* panel : std::initializer_list<QWidget*>{colorPaletteWindow_, fontPickerWindow_, stickerPickerWindow_}) {
    if (!panel) continue;
    panel->hide();
    panel->deleteLater();
  }
  // Cleared right away although the windows live until the event loop runs, so later calls see no
  // panel and a second call does nothing.
  colorPaletteWindow_ = nullptr;
  fontPickerWindow_ = nullptr;
  stickerPickerWindow_ = nullptr;
}

void ToolbarWindow::closeEvent(QCloseEvent* event) {
  view_->teardownTip();
  closeChildPanels();
  QWidget::closeEvent(event);
}



}  // namespace vex::toolbar
