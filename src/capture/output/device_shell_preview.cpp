/*
 * Works out where the live frame sits around a selection and paints it into a transparent,
 * view-sized image. shellPreviewImage takes the rectangles from shellPreviewLayout, draws the
 * chrome, erases the selection from it and then draws the notch. Its order matters, because the
 * erasing step also removes notch pixels.
 */
#include <algorithm>
#include <cmath>

#include "capture/output/device_shell.h"

namespace vex::capture {

ShellPreviewLayout shellPreviewLayout(int64_t style, const QRectF& selection) {
  ShellPreviewLayout layout;
  if (style <= 0 || style >= kShellStyleCount || selection.width() < 2 || selection.height() < 2) return layout;
  const ShellGeometry g = shellFrameGeometry(style, std::lround(selection.width()), std::lround(selection.height()));
  layout.screen = selection;
  // The frame's own screen shape may be larger or smaller than the selection; the two share a
  // centre.
  if ((isPhoneShell(style) || isTabletShell(style)) && g.screenWidth >= 2 && g.screenHeight >= 2) {
    layout.screen = QRectF(selection.center().x() - g.screenWidth / 2.0, selection.center().y() - g.screenHeight / 2.0,
                           g.screenWidth, g.screenHeight);
  }
  double left = g.screenX;
  double right = g.outerWidth - g.screenX - g.screenWidth;
  // A screen wider than the outer frame would give a negative bezel; the left one is used instead,
  // and the bottom falls back to the top in the same way.
  if (right < 0) right = g.screenX;
  double bottom = g.outerHeight - g.screenY - g.screenHeight;
  if (bottom < 0) bottom = g.screenY;
  double top = g.screenY;
  // Thin bezels are set to a small fixed width so the frame stays visible: a left bezel of 0
  // becomes 2.
  if (left < 3) left = 2;
  if (right < 3) right = 2;
  if (bottom < 3) bottom = 2;
  if (top < 2) top = 1;
  layout.outer = layout.screen.adjusted(-left, -top, right, bottom);
  layout.visible = true;
  return layout;
}

QImage shellPreviewImage(int64_t style, const QRectF& selection, const QSizeF& viewSize, double scale) {
  const ShellPreviewLayout layout = shellPreviewLayout(style, selection);
  if (!layout.visible) return {};
  const double s = scale > 0 ? scale : 1;
  QImage image(std::max(1, int(std::ceil(s * viewSize.width()))), std::max(1, int(std::ceil(s * viewSize.height()))),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(s, s);
  drawShellChrome(p, style, layout.outer, layout.screen);
  // Let the live selection show through the frame's screen.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath clear;
  // Phones and tablets clear just the part of the selection inside the rounded screen, so the
  // black screen remains around it.
  clear.addRect(selection);
  const double radius = isPhoneShell(style) ? 12 : isTabletShell(style) ? 8 : 0;
  if (radius * s > 0.5) clear = clear.intersected(roundedRectPath(layout.screen, radius));
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillPath(clear, Qt::transparent);
  p.restore();
  drawShellOverlay(p, style, layout.outer, layout.screen);
  p.end();
  // Set after painting; a ratio set earlier would be applied by QPainter on top of p.scale.
  image.setDevicePixelRatio(s);
  return image;
}

}  // namespace vex::capture
