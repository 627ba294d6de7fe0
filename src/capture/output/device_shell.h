#pragma once
// Device frames drawn around a capture: phones, tablets, desktop windows and
// a card with a soft shadow. The geometry is plain integer maths; the drawing
// uses QPainter in pixel coordinates with the origin at the top left.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "capture/output/shell_style_count.h"

namespace vex::capture {

// "shell-none" .. "shell-rounded-card" in value order; empty outside 0..17.
std::string_view shellStyleIdentifier(int64_t style);
std::optional<int64_t> shellStyleForIdentifier(std::string_view identifier);
// The Chinese name shown when a frame is chosen ("无壳" .. "圆角卡片").
std::string_view shellStyleName(int64_t style);

bool isPhoneShell(int64_t style);   // 1..6
bool isTabletShell(int64_t style);  // 7..12
bool isDarkShell(int64_t style);    // even values 2..16

// Outer size and the screen area (relative to the outer top-left corner).
struct ShellGeometry {
  int32_t outerWidth = 0, outerHeight = 0;
  int32_t screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
  friend bool operator==(const ShellGeometry&, const ShellGeometry&) = default;
};
ShellGeometry shellFrameGeometry(int64_t style, int64_t imageWidth, int64_t imageHeight);

// A closed rounded rectangle; the radius is limited to half the shorter side.
QPainterPath roundedRectPath(const QRectF& rect, double radius);

// The frame without the image, and the notch drawn over the screen (styles
// 5, 6, 11, 12 only). Rectangles in the painter's top-left pixel space.
void drawShellChrome(QPainter& painter, int64_t style, const QRectF& outer, const QRectF& screen);
void drawShellOverlay(QPainter& painter, int64_t style, const QRectF& outer, const QRectF& screen);

// The image fitted into the frame's screen (style 0, unknown styles, an
// empty image or a degenerate frame give the image itself).
QImage applyDeviceShell(const QImage& image, int64_t style);

// The live frame drawn around a selection while it is edited (widget
// coordinates, y down). Phones and tablets centre their own screen shape on
// the selection; windows and the card use the selection itself.
struct ShellPreviewLayout {
  bool visible = false;
  QRectF screen;
  QRectF outer;
};
ShellPreviewLayout shellPreviewLayout(int64_t style, const QRectF& selectionRect);
// A transparent image of the view's size at `scale` backing pixels per point
// holding the frame, with the selection cleared so it shows through; a null
// image when no frame shows (style 0 or unknown, selection under 2 x 2).
QImage shellPreviewImage(int64_t style, const QRectF& selectionRect, const QSizeF& viewSize, double scale);

}  // namespace vex::capture
