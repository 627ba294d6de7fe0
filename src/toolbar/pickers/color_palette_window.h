#pragma once
// The colour palette beside the toolbar: nine quick cells (expand toggle,
// seven colours, eyedropper), the text-style row while the text tool is
// active, the 48-colour grid when expanded; or the mosaic colour-mask row, or
// the two whiteboard backgrounds. The variant strip sits below its colour
// section. A click on a value sends it, typed, to the capture (a picker
// command), within the click; the eyedropper sends its plain action. What it
// marks as chosen is what the toolbar is told.

#include <QPointer>
#include <QWidget>

#include "toolbar/pickers/color_palette_layout.h"
#include "toolbar/pickers/picker_window_base.h"

namespace vex::toolbar {

class ToolbarWindow;
class VexmoraVariantPickerView;

class VexmoraColorPaletteView : public QWidget {
 public:
  explicit VexmoraColorPaletteView(QWidget* parent);

  ToolbarWindow* toolbar() const { return toolbar_; }
  void setToolbar(ToolbarWindow* toolbar) { toolbar_ = toolbar; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded) { expanded_ = expanded; }  // only stores

  // Item id under a point in widget coordinates (y down from the top).
  int itemAtPoint(const QPointF& widgetPoint) const;
  // The mosaic tool draws a pattern: the quick row chooses mask colours.
  bool mosaicColorMaskMode() const;
  // Runs a release on an item, as a click there does.
  void clickItem(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  PaletteHitState hitState() const;
  QPointer<ToolbarWindow> toolbar_;
  bool expanded_ = false;
};

class VexmoraColorPaletteWindow : public PickerWindow {
 public:
  VexmoraColorPaletteWindow();

  ToolbarWindow* ownerToolbar() const { return ownerToolbar_; }
  VexmoraColorPaletteView* paletteView() const { return paletteView_; }
  VexmoraVariantPickerView* variantView() const { return variantView_; }

  // Lays out the requested sections, places the panel beside the toolbar and
  // shows it without taking the keyboard.
  void showForToolbar(ToolbarWindow* toolbar);
  // Shows or hides the grid; an open panel is laid out again and an open
  // font picker follows it.
  void setExpanded(bool expanded);

 private:
  QPointer<ToolbarWindow> ownerToolbar_;
  VexmoraColorPaletteView* paletteView_ = nullptr;
  VexmoraVariantPickerView* variantView_ = nullptr;
};

}  // namespace vex::toolbar
