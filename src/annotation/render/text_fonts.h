#pragma once
// Fonts and measured boxes of text items, shared by the inline editor, the
// renderer, text creation and the wheel so they agree on a text's box.
// Sizes are design sizes in device-independent pixels: fonts are built for a
// 96-dpi reference device and re-sized for the device they paint on.

#include <QFont>
#include <QPaintDevice>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <limits>
#include <vector>

#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_value.h"
#include "annotation/render/text_wrap.h"

namespace vex::annotation {

QFont fontForTextAnnotation(const QString& family, bool bold, bool italic, double size);
// The horizontal shear that slants a text whose family has no italic face
// (x' = x + shear * height above the baseline): the font itself stays upright
// and whoever draws the text applies the shear about each line's baseline.
inline constexpr double kSyntheticItalicShear = 0.23;
struct TextAnnotationFont {
  QFont font;
  double shear = 0;  // kSyntheticItalicShear or 0
};
TextAnnotationFont resolveTextAnnotationFont(const QString& family, bool bold, bool italic, double size);
// True when the installed family has an italic or oblique face of its own.
bool familyHasItalicFace(const QString& family);
// The system font, bold, at a design size (badge numbers, watermark text, read-outs).
QFont emphasizedSystemFont(double size);
QFont systemFont(double size, bool bold);
// The same font re-sized so that its design size holds on `device`.
QFont fontForDevice(const QFont& font, const QPaintDevice* device);
// The device fonts are built for (96 dpi), for measuring.
const QPaintDevice* referenceTextDevice();

// Trait mask bits: italic 1, bold 2. True when the resolved font shares a bit with the mask.
bool fontHasTraits(const QFont* font, int traitMask);

// The box of a text: one line per line feed, each as wide as it runs, the
// box widened by the text's insets (6 units a side), at least 48 x 28. A box
// no wider than `widthLimit` wraps the lines that do not fit (wrapParagraph,
// in a room of the limit less the insets, in whole units); a text that fits
// is measured unwrapped, trailing spaces and all.
QSizeF measureTextBlock(const QString& text, const QString& family, bool bold, bool italic, double size,
                        double widthLimit = std::numeric_limits<double>::infinity());
// The lines of one paragraph of a text in a box `boxWidth` wide, as the box
// measured by measureTextBlock shows them: a box measured with a limit holds
// the very lines the limit gave. The editor, the renderer and the measure
// break lines here and nowhere else.
std::vector<WrappedLine> textBoxLines(const QString& paragraph, const QString& family, bool bold, bool italic,
                                      double size, double boxWidth);
// Whether a box of width x height (in the item's own units) holds the text as
// measureTextBlock measures it at `size` within that width: such a text is
// drawn as measured, every line whole, at every scale.
bool textFitsItsBox(const QString& text, const QString& family, bool bold, bool italic, double size, double width,
                    double height);

// A text-like item's box in the y-down working frame (centre y and angle negated).
struct TextBox {
  double centerX = 0, centerY = 0, width = 0, height = 0, rotation = 0, fontSize = 0;
};
TextBox textBoxGeometry(const AnnotationValue& item);
void storeTextBoxGeometry(const TextBox& box, AnnotationValue& item);
// Handle 1..6 of a box in the hit-test convention; the centre for any other number.
QPointF textHandleOffset(const TextBox& box, int handle);

}  // namespace vex::annotation
