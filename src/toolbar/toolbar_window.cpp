#include "toolbar/toolbar_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "platform/coordinate_spaces.h"
#include "platform/window_stacking.h"
#include "toolbar/toolbar_geometry.h"
#include "toolbar/toolbar_view.h"
#include "toolbar/toolbar_visible_items.h"

namespace vex::toolbar {

namespace {
int64_t inRangeOrZero(int64_t v, int64_t max) { return v >= 0 && v <= max ? v : 0; }
}  // namespace

ToolbarWindow::ToolbarWindow(const QPointF& screenPoint, bool vertical)
    : QWidget(nullptr, Qt::Tool | platform::kOverrideRedirectWindowFlags | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      verticalLayout_(vertical) {
  platform::WindowStacking::instance().keepAtLevel(this, kToolbarWindowLevel);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  const QSizeF size = preferredSizeForVertical(vertical);
  view_ = new ToolbarView(this, this);
  view_->setGeometry(0, 0, int(size.width()), int(size.height()));
  setScreenFrame(toolbarInitialScreenFrame(screenPoint, size));
}

ToolbarWindow::~ToolbarWindow() { view_->teardownTip(); }

QSizeF ToolbarWindow::preferredSize() { return preferredSizeForVertical(false); }

QSizeF ToolbarWindow::preferredSizeForVertical(bool vertical) {
  return toolbarSizeForItemCount(int(visibleToolbarItems(false).size()), vertical);
}

QRectF ToolbarWindow::screenFrame() const { return platform::qtGlobalToScreenRect(QRectF(geometry())); }

void ToolbarWindow::setScreenFrame(const QRectF& frame) {
  const QRect global = platform::screenRectToQtGlobal(frame).toRect();
  setGeometry(global);
  view_->setGeometry(0, 0, global.width(), global.height());
}

void ToolbarWindow::placeBelowSelection(const QRectF& selection, const QRectF& visible) {
  setScreenFrame(toolbarScreenFrameForSelection(selection, screenFrame().size(), visible,
                                                whiteboardControlsVisible_));
}

void ToolbarWindow::placeBelowSelection(const QRectF& selection) {
  const QPointF centre = platform::screenPointToQtGlobal(selection.center());
  QScreen* screen = QGuiApplication::screenAt(centre.toPoint());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  placeBelowSelection(selection, platform::qtGlobalToScreenRect(QRectF(screen->availableGeometry())));
}

void ToolbarWindow::orderFront() {
  show();
  raise();
}

void ToolbarWindow::redrawStyles() { view_->update(); }

void ToolbarWindow::setActiveAction(const QString& action) {
  activeAction_ = action;
  view_->update();
  if (action != u"sticker") setStickerPickerVisible(false);
  if (!action.isEmpty()) {
    if (action != u"text") setFontPickerVisible(false);
    if (variantCount() == 0) setVariantPickerVisible(false);
  } else {
    setColorPaletteVisible(false);
    setVariantPickerVisible(false);
    setFontPickerVisible(false);
  }
}

#define VEX_STYLE_SETTER(name, field, value)      \
  void ToolbarWindow::name(int64_t v) {           \
    const int64_t stored = (value);               \
    if (field == stored) return;                  \
    field = stored;                               \
    redrawStyles();                               \
  }
VEX_STYLE_SETTER(setBadgeShape, icon_.badgeShape, inRangeOrZero(v, 8))
VEX_STYLE_SETTER(setArrowStyle, icon_.arrowStyle, inRangeOrZero(v, 11))
VEX_STYLE_SETTER(setLineStyle, icon_.lineStyle, inRangeOrZero(v, 4))
VEX_STYLE_SETTER(setFrameStyle, icon_.frameStyle, v == 1 ? 1 : 0)
VEX_STYLE_SETTER(setEllipseStyle, icon_.ellipseStyle, v == 1 ? 1 : 0)
VEX_STYLE_SETTER(setMosaicMode, icon_.mosaicMode, inRangeOrZero(v, 1))
VEX_STYLE_SETTER(setMosaicPattern, icon_.mosaicPattern, inRangeOrZero(v, 5))
VEX_STYLE_SETTER(setEraserMode, icon_.eraserMode, inRangeOrZero(v, 2))
#undef VEX_STYLE_SETTER

void ToolbarWindow::setFrameShapeEllipse(bool v) {
  if (frameShapeEllipse_ == v) return;
  frameShapeEllipse_ = v;
  redrawStyles();
}
void ToolbarWindow::setFrameShapeSpotlight(bool v) {
  if (frameShapeSpotlight_ == v) return;
  frameShapeSpotlight_ = v;
  redrawStyles();
}
void ToolbarWindow::setSpotlightShapeEllipse(bool v) {
  if (spotlightShapeEllipse_ == v) return;
  spotlightShapeEllipse_ = v;
  redrawStyles();
}

void ToolbarWindow::setMosaicColorMask(uint32_t v) {
  const uint32_t masked = v & 0x1FFu;
  if (masked == 0) return;  // at least one colour must stay chosen
  mosaicColorMask_ = masked;
}

void ToolbarWindow::setWatermarkVariantCount(int64_t count, int64_t selectedIndex) {
  watermarkVariantCount_ = std::clamp<int64_t>(count, 0, 6);
  watermarkVariantIndex_ = watermarkVariantCount_ == 0 ? 0 : std::clamp<int64_t>(selectedIndex, 0, watermarkVariantCount_ - 1);
}

void ToolbarWindow::setPinCommitMode(bool v) {
  if (pinCommitMode_ == v) return;
  pinCommitMode_ = v;
  view_->hideTip();
  view_->update();
}

void ToolbarWindow::setActionEnabled(const QString& action, bool enabled) {
  if (action.isEmpty()) return;
  if (enabled == !disabledActions_.contains(action)) return;
  if (enabled) {
    disabledActions_.remove(action);
  } else {
    disabledActions_.insert(action);
    if (activeAction_ == action) setActiveAction(QString());
  }
  view_->hideTip();
  if (!enabled) {
    const auto& items = view_->actions();
    for (int i = 0; i < int(items.size()); ++i)
      if (QString::fromUtf8(items[i].id.data(), qsizetype(items[i].id.size())) == action) view_->forgetItemIndex(i);
  }
  view_->update();
}

bool ToolbarWindow::isActionEnabled(const QString& action) const {
  return !action.isEmpty() && !disabledActions_.contains(action);
}

void ToolbarWindow::setColorPaletteVisible(bool visible) {
  whiteboardBackgroundPaletteMode_ = false;
  colorPaletteRequested_ = visible;
  if (!visible) fontPickerRequested_ = false;
}

void ToolbarWindow::setVariantPickerVisible(bool visible) {
  variantPickerRequested_ = visible && variantCount() > 0;
}

void ToolbarWindow::setFontPickerVisible(bool visible) { fontPickerRequested_ = visible && showsTextStyleRow(); }

void ToolbarWindow::setStickerPickerVisible(bool visible) { stickerPickerRequested_ = visible; }

void ToolbarWindow::toggleWhiteboardBackgroundPalette() {
  const bool on = !whiteboardBackgroundPaletteMode_ ? true : !colorPaletteRequested_;
  whiteboardBackgroundPaletteMode_ = on;
  colorPaletteRequested_ = on;
  variantPickerRequested_ = false;
  fontPickerRequested_ = false;
}

bool ToolbarWindow::showsTextStyleRow() const { return colorPaletteRequested_ && activeAction_ == u"text"; }

double ToolbarWindow::colorSectionHeight() const { return 34 + (showsTextStyleRow() ? 38 : 0); }

QRectF ToolbarWindow::fontPickerAnchorFrame() const { return screenFrame(); }

int ToolbarWindow::activeToolIndex() const {
  if (activeAction_.isEmpty()) return 0;
  const auto& items = view_->actions();
  for (int i = 0; i < int(items.size()); ++i)
    if (QString::fromUtf8(items[i].id.data(), qsizetype(items[i].id.size())) == activeAction_) return i;
  return 0;
}

double ToolbarWindow::activeButtonLeft() const {
  const QRectF frame = screenFrame();
  if (verticalLayout_) return frame.x();
  const int n = std::max<int>(1, int(view_->actions().size()));
  return frame.x() + activeToolIndex() * (frame.width() / n);
}

int64_t ToolbarWindow::variantCount() const {
  const QString& a = activeAction_;
  if (a == u"badge") return 9;
  if (a == u"arrow") return 12;
  if (a == u"line") return 5;
  if (a == u"frame") return 6;
  if (a == u"mosaic") return 9;
  if (a == u"eraser") return 3;
  if (a == u"watermark") return watermarkVariantCount_ >= 2 ? watermarkVariantCount_ : 0;
  if (a == u"shell") return 18;
  return 0;
}

int64_t ToolbarWindow::selectedVariant() const {
  const QString& a = activeAction_;
  if (a == u"badge") return icon_.badgeShape;
  if (a == u"arrow") return icon_.arrowStyle;
  if (a == u"line") return icon_.lineStyle;
  if (a == u"frame") {
    if (frameShapeSpotlight_) return spotlightShapeEllipse_ ? 5 : 4;
    if (frameShapeEllipse_) return 2 + icon_.ellipseStyle;
    return icon_.frameStyle;
  }
  if (a == u"mosaic") return icon_.mosaicMode;
  if (a == u"eraser") return icon_.eraserMode;
  if (a == u"watermark") return watermarkVariantIndex_;
  if (a == u"shell") return shellStyle_;
  return -1;
}

int64_t ToolbarWindow::variantValueAtIndex(int64_t index) const {
  if (index < 0 || index >= variantCount()) return -1;
  static constexpr int64_t kBadgeOrder[] = {0, 4, 1, 5, 2, 6, 3, 7, 8};
  static constexpr int64_t kShellOrder[] = {0, 13, 14, 15, 16, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 17};
  if (activeAction_ == u"badge") return kBadgeOrder[index];
  if (activeAction_ == u"shell") return kShellOrder[index];
  return index;
}

void ToolbarWindow::setWhiteboardControlsVisible(bool visible, uint32_t backgroundColor) {
  whiteboardControlsVisible_ = visible;
  icon_.whiteboardBackgroundColor = backgroundColor;
  if (!visible) setColorPaletteVisible(false);
  view_->setActions(visibleToolbarItems(visible));
  const QSizeF newSize = toolbarSizeForItemCount(int(view_->actions().size()), verticalLayout_);
  setScreenFrame(toolbarFrameResizedKeepingTopRight(screenFrame(), newSize));
  view_->resetInteraction();
}

void ToolbarWindow::orderOut() {
  view_->hideTip();
  hide();
}

void ToolbarWindow::closeEvent(QCloseEvent* event) {
  view_->teardownTip();
  QWidget::closeEvent(event);
}

}  // namespace vex::toolbar
