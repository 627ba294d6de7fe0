/*
 * Draws the palette panel, turns mouse releases into picker commands or actions, and sizes and
 * places the window that holds it. showForToolbar hands the toolbar to both views, derives the
 * section heights from its state and then sets the frame. Painting and hit testing read the
 * toolbar afresh each time, and the view itself stores only the toolbar link and the expanded
 * flag. Both take their geometry from the shared layout functions, so a click lands on what is
 * drawn. A release becomes an item id, then an outcome, which clickItem carries out before it
 * repaints.
 */
#include "toolbar/pickers/color_palette_window.h"

#include <optional>

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "annotation/render/text_fonts.h"
#include "toolbar/toolbar_view.h"
#include "toolbar/toolbar_window.h"
#include "toolbar/pickers/variant_picker_table.h"
#include "toolbar/pickers/variant_picker_view.h"

namespace vex::toolbar {

namespace {

const QColor kPanelBackground = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.8f);
const QColor kChosenSwatchRing = QColor::fromRgbF(0.18f, 0.5f, 1.0f);

// fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would replace with full
// opacity.
QColor colorOf(uint32_t argb) { return QColor::fromRgba(argb); }

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.fillPath(path, color);
}

void strokeRounded(QPainter& p, const QRectF& r, double radius, const QColor& color, double width) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.strokePath(path, QPen(color, width));
}

void drawSwatch(QPainter& p, const QRectF& r, uint32_t argb, double outlineAlpha) {
  fillRounded(p, r, 3, colorOf(argb));
  // The outline is inset by half its width so that it stays within the swatch: for x 10 to 26 it
  // runs along 10.5 and 25.5.
  strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 3, QColor::fromRgbF(0.53f, 0.53f, 0.53f, float(outlineAlpha)), 1);
}

void drawTextStyleButton(QPainter& p, const QRectF& r, bool on, const QString& letter, bool bold, bool italic) {
  fillRounded(p, r, 5, on ? QColor::fromRgbF(0.12f, 0.42f, 0.95f) : QColor::fromRgbF(0.22f, 0.22f, 0.22f));
  QFont font = annotation::systemFont(14, bold);
  // Italic is set before fontForDevice, because the font that call returns is the one drawn with.
  font.setItalic(italic);
  p.setFont(annotation::fontForDevice(font, p.device()));
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, letter);
}

}  // namespace

VexmoraColorPaletteView::VexmoraColorPaletteView(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  // The panel colour is only 0.8 opaque and its corners are rounded, so Qt must not fill the
  // widget behind them.
  setAttribute(Qt::WA_TranslucentBackground);
}

PaletteHitState VexmoraColorPaletteView::hitState() const {
  PaletteHitState st;
  st.hasToolbar = toolbar_ != nullptr;
  // The defaults go out with hasToolbar false, for which paletteItemAtPoint answers
  // kPaletteNothing at every point.
  if (!toolbar_) return st;
  st.showsColorSection = toolbar_->showsColorSection();
  st.whiteboardMode = toolbar_->isWhiteboardBackgroundPaletteMode();
  st.showsTextStyleRow = toolbar_->showsTextStyleRow();
  st.expanded = expanded_;
  st.colorSectionHeight = toolbar_->colorSectionHeight();
  return st;
}

int VexmoraColorPaletteView::itemAtPoint(const QPointF& point) const {
  return paletteItemAtPoint(hitState(), point.x(), point.y());
}

bool VexmoraColorPaletteView::mosaicColorMaskMode() const {
  return toolbar_ && toolbar_->activeAction() == ToolbarActionId::Mosaic && toolbar_->mosaicPattern() > 0;
}

// QWidget's default handler ignores a press, which would pass it on to the parent widget.
void VexmoraColorPaletteView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void VexmoraColorPaletteView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Only the release position counts: pressing on one swatch and letting go on another picks the
  // second. A release off every item gives kPaletteNothing, which has no effect.
  clickItem(itemAtPoint(event->position()));
}

void VexmoraColorPaletteView::clickItem(int id) {
  // Guarded pointers, because the calls below run toolbar and window code that could delete this
  // view or the toolbar. Members must not be touched after those calls without testing self.
  QPointer<VexmoraColorPaletteView> self(this);
  QPointer<ToolbarWindow> toolbar = toolbar_;
  if (!toolbar) return;
  // The modes and the mask are read at the moment of the click, so the same id 0 can expand the
  // palette, toggle black in the mosaic mask or do nothing on a whiteboard.
  const PaletteClickOutcome outcome = paletteClickOutcome(id, toolbar->isWhiteboardBackgroundPaletteMode(),
                                                          mosaicColorMaskMode(), toolbar->mosaicColorMask());
  std::optional<PickerCommand> command;
  switch (outcome.effect) {
    case PaletteEffect::None: break;
    case PaletteEffect::ToggleExpanded:
      // The window has to change its own size for the grid, so it stores the flag and lays itself
      // out again. In any other host only the flag flips, and the update at the end shows it.
      if (auto* window = dynamic_cast<VexmoraColorPaletteWindow*>(this->window())) window->setExpanded(!expanded_);
      else expanded_ = !expanded_;
      break;
    case PaletteEffect::SetAnnotationColor: command = AnnotationColorPicked{outcome.value}; break;
    // Leaves the command empty, so the outcome's action is sent through onAction below.
    case PaletteEffect::StartEyedropper: break;
    case PaletteEffect::ToggleBold:
      // The command carries the whole style, so the parts that do not change are sent along as
      // they are: with bold on and italic off, a click on B sends the family, false and false.
      command = TextStylePicked{toolbar->textFontFamily(), !toolbar->textBold(), toolbar->textItalic()};
      break;
    case PaletteEffect::ToggleItalic:
      command = TextStylePicked{toolbar->textFontFamily(), toolbar->textBold(), !toolbar->textItalic()};
      break;
    case PaletteEffect::ToggleFontPicker: toolbar->setFontPickerVisible(!toolbar->isFontPickerVisible()); break;
    case PaletteEffect::SetMosaicColorMask: command = MosaicColorsPicked{outcome.value}; break;
    case PaletteEffect::SetWhiteboardBackground: command = WhiteboardBackgroundPicked{outcome.value}; break;
  }
  // A chosen value goes to the capture as a command; the eyedropper is a plain action.
  if (command) {
    toolbar->sendPickerCommand(*command);
  } else if (outcome.action != ToolbarActionId::None && toolbar && toolbar->onAction) {
    // onAction is tested first because it may be unset.
    toolbar->onAction({outcome.action});
  }
  if (self) update();
}

void VexmoraColorPaletteView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Painted before the early return, so the background also lies behind the variant strip, a child
  // of this view, when there is no colour section.
  fillRounded(p, QRectF(rect()), 8, kPanelBackground);
  if (!toolbar_ || !toolbar_->showsColorSection()) return;
  const uint32_t current = toolbar_->annotationColor();

  if (toolbar_->isWhiteboardBackgroundPaletteMode()) {
    for (int id : {kPaletteWhiteboardBlack, kPaletteWhiteboardWhite}) {
      const QRectF r = paletteWhiteboardSwatchRect(id);
      const uint32_t argb = id == kPaletteWhiteboardBlack ? 0xFF000000u : 0xFFFFFFFFu;
      drawSwatch(p, r, argb, 0.82);
      // The ring's centre line lies 2 outside the swatch and its pen is 2 wide, so it covers 1 to
      // 3 points out and leaves a thin gap around the colour.
      if (toolbar_->whiteboardBackgroundColor() == argb) strokeRounded(p, r.adjusted(-2, -2, 2, 2), 5, kChosenSwatchRing, 2);
    }
    return;
  }

  if (mosaicColorMaskMode()) {
    // Bit numbers serve directly as cell numbers, so black takes the place of the expand toggle
    // and white that of the eyedropper. Mask 3 rings black and the first quick colour.
    for (int bit = 0; bit <= 8; ++bit) {
      const QRectF r = paletteQuickSwatchRect(bit);
      drawSwatch(p, r, mosaicMaskColor(bit), 0.75);
      if (toolbar_->mosaicColorMask() & (1u << bit)) strokeRounded(p, r.adjusted(-2, -2, 2, 2), 5, kChosenSwatchRing, 2);
    }
  } else {
    // The expand toggle: a wheel of dots around the current colour.
    const QPointF centre(18, 17);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 8; ++k) {
      const double a = k * M_PI / 4;  // counter-clockwise from the right; y grows downwards here
      p.setBrush(colorOf(kColorWheelDotColors[size_t(k)]));
      // Example: k = 2 puts the third dot at (18, 11), straight above the centre.
      p.drawEllipse(QPointF(centre.x() + 6 * std::cos(a), centre.y() - 6 * std::sin(a)), 2, 2);
    }
    const QColor c = colorOf(current);
    // Weighted brightness with weights that add up to 1000, so the limit is 160 on a scale of 255.
    // 0xFF1E7AFF gives 109654 and gets a white rim; 0xFFFFCC00 gives 195993 and gets a dark one.
    const bool dark = 299 * c.red() + 587 * c.green() + 114 * c.blue() < 160000;
    p.setBrush(c);
    p.setPen(QPen(dark ? QColor(Qt::white) : QColor::fromRgbF(0.14f, 0.14f, 0.14f), 1.5));
    p.drawEllipse(centre, 4, 4);
    for (int cell = 1; cell <= 7; ++cell) {
      const QRectF r = paletteQuickSwatchRect(cell);
      fillRounded(p, r, 3, colorOf(paletteQuickColor(cell)));
      // Matches the full ARGB value. A current colour that is in neither the quick row nor the
      // grid has no ring and shows only in the wheel's centre.
      if (paletteQuickColor(cell) == current) strokeRounded(p, r.adjusted(-2, -2, 2, 2), 5, Qt::white, 1.5);
    }
    // Drawn in fixed coordinates inside cell 8, which spans x 198 to 222; moving the quick row
    // means moving this too.
    QPainterPath dropper;
    dropper.moveTo(205, 21);
    dropper.lineTo(214, 12);
    dropper.addEllipse(QRectF(211, 9, 5, 5));
    p.strokePath(dropper, QPen(QColor::fromRgbF(0.92f, 0.92f, 0.92f), 1.6));

    if (expanded_) {
      const double section = toolbar_->colorSectionHeight();
      for (int level = 0; level < 4; ++level) {
        for (int column = 0; column < 12; ++column) {
          const QRectF r = paletteGridCellRect(column, level, section);
          const uint32_t argb = paletteGridColor(column, level);
          fillRounded(p, r, 2, colorOf(argb));
          // This ring is centred on the cell's edge and reaches 0.75 outwards, less than the
          // 2-point gap, so cells painted later do not cover it.
          if (argb == current) strokeRounded(p, r, 2, Qt::white, 1.5);
        }
      }
    }
  }

  if (toolbar_->showsTextStyleRow()) {
    drawTextStyleButton(p, paletteTextButtonRect(kPaletteBold), toolbar_->textBold(), QStringLiteral("B"), true, false);
    drawTextStyleButton(p, paletteTextButtonRect(kPaletteItalic), toolbar_->textItalic(), QStringLiteral("I"), false,
                        true);
    const QRectF field = paletteTextButtonRect(kPaletteFontField);
    fillRounded(p, field, 5, QColor::fromRgbF(0.22f, 0.22f, 0.22f));
    const QString family = toolbar_->textFontFamily();
    const QString label = family.isEmpty() ? app::localizedText(QStringLiteral("系统默认")) : family;
    // Measuring and drawing share this one font; eliding with another would let the text overrun
    // its box or be cut too early.
    const QFont font = annotation::fontForDevice(annotation::systemFont(12, false), this);
    p.setFont(font);
    p.setPen(Qt::white);
    const double rowBottom = field.bottom();
    // The box ends at x = 204, just short of the arrow, which starts at 207.
    const QRectF textBox(80, rowBottom - 23, 124, 17);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(label, Qt::ElideRight, textBox.width()));
    // Only the localized default label is reported, in its full length before eliding; font family
    // names are not.
    if (family.isEmpty())
      app::reportDrawnText(QStringLiteral("palette-font-field"), font, textBox, Qt::AlignLeft | Qt::AlignVCenter, label);
    p.setPen(QPen(QColor::fromRgbF(0.86f, 0.86f, 0.86f), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(207, rowBottom - 17), QPointF(212, rowBottom - 12), QPointF(217, rowBottom - 17)}));
  }
}

VexmoraColorPaletteWindow::VexmoraColorPaletteWindow() : PickerWindow(2) {
  resize(int(kPaletteWidth), int(kPaletteCollapsedHeight));
  paletteView_ = new VexmoraColorPaletteView(this);
  paletteView_->setGeometry(0, 0, int(kPaletteWidth), int(kPaletteCollapsedHeight));
  // The strip is a child of the palette view, so that view must exist first and the strip's
  // coordinates are relative to it.
  variantView_ = new VexmoraVariantPickerView(paletteView_);
  variantView_->setGeometry(6, int(kPaletteCollapsedHeight), 216, 0);
  variantView_->hide();
}

void VexmoraColorPaletteWindow::showForToolbar(ToolbarWindow* toolbar) {
  // Both views get the link before the null test, so a null toolbar clears it everywhere; the
  // layout and the window's visibility then stay as they were.
  ownerToolbar_ = toolbar;
  paletteView_->setToolbar(toolbar);
  variantView_->setToolbar(toolbar);
  if (!toolbar) return;
  // A hidden section counts as 0 high. A section of 34 with 10 requested variants gives c = 34 and
  // v = 58: the strip starts at y = 34 in a panel 92 high.
  const double c = toolbar->showsColorSection() ? toolbar->colorSectionHeight() : 0;
  const double v = variantStripHeightForCount(toolbar->variantCount(), toolbar->isVariantPickerVisible());
  const double w = toolbar->isWhiteboardBackgroundPaletteMode() ? kPaletteWhiteboardWidth : kPaletteWidth;
  // The strip lies in the lower part of the panel (y down: under the colour section).
  if (v > 0) {
    variantView_->setGeometry(6, int(c), int(kVariantStripWidth), int(v));
    variantView_->show();
  } else {
    variantView_->setGeometry(0, 0, 0, 0);
    variantView_->hide();
  }
  // Covers the strip's height as well, since Qt clips a child widget to its parent.
  paletteView_->setGeometry(0, 0, int(w), int(c + v));
  paletteView_->update();
  variantView_->update();
  if (c + v <= 0) {
    orderOut();  // nothing requested: no empty panel on screen
    return;
  }

  PalettePlacementInput in;
  in.toolbarFrame = toolbar->screenFrame();
  in.visibleFrame = visibleScreenFrameOf(toolbar);
  in.vertical = toolbar->usesVerticalLayout();
  in.activeButtonLeft = toolbar->activeButtonLeft();
  in.activeToolIndex = toolbar->activeToolIndex();
  in.toolbarItemCount = int(toolbar->toolbarView()->actions().size());
  in.panelSize = QSizeF(w, c + v);
  in.selectionFrame = toolbar->selectionScreenFrame();
  // Placed before it is brought to the front, so that it first appears at its new position.
  setScreenFrame(paletteScreenFrame(in));
  orderFrontRegardless();
}

void VexmoraColorPaletteWindow::setExpanded(bool expanded) {
  // Stored before the layout, so the repaint that follows already sees the new state.
  paletteView_->setExpanded(expanded);
  // A hidden panel only remembers the state; it is laid out when shown.
  if (!ownerToolbar_ || !isVisible()) {
    paletteView_->update();
    return;
  }
  showForToolbar(ownerToolbar_);
  // Comes after showForToolbar, when the panel has its new frame for the font picker to follow.
  if (ownerToolbar_->isFontPickerVisible()) ownerToolbar_->setFontPickerVisible(true);
}

}  // namespace vex::toolbar
