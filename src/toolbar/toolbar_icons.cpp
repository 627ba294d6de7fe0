/*
 * Paints single-colour vector icons from coordinates on an 18-unit grid stretched over the target
 * rectangle. drawToolbarIcon chooses the colour, prepares the painter and bundles both with the
 * rectangle into an Icon, then picks a branch by the action string. Simple icons are stroked right
 * there; those with styles go to a draw helper, which gets either the requested variant or the
 * current style from ToolbarIconState. All painting ends in Icon's stroke and fill, which restore
 * the painter, so the order of parts matters only for what covers what.
 */
#include "toolbar/toolbar_icons.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "annotation/render/text_fonts.h"

namespace vex::toolbar {

namespace {

// In painter units, not grid units: icons drawn at this width keep it when the rectangle grows,
// while widths multiplied by Icon::s scale along.
constexpr double kStrokeWidth = 1.8;

// Drawing context for one icon. It holds the painter by reference, so it must not outlive it. The
// scale s comes from the width alone; in a rectangle that is not square, pt and rc stretch each
// axis separately while lengths built from s follow the width.
struct Icon {
  QPainter& p;
  QRectF r;
  QColor c;
  double s;  // points per grid unit

  QPointF pt(double x, double y) const { return iconGridPoint(r, x, y); }
  QRectF rc(double x, double y, double w, double h) const { return iconGridRect(r, x, y, w, h); }
  // Parts placed from the lower-left corner, y upwards.
  QPointF fromBottom(double x, double y) const { return {r.left() + x * s, r.bottom() - y * s}; }

  QPainterPath poly(std::initializer_list<QPointF> grid, bool closed = false) const {
    QPainterPath path;
    bool first = true;
    for (const auto& g : grid) {
      if (first) path.moveTo(pt(g.x(), g.y()));
      else path.lineTo(pt(g.x(), g.y()));
      first = false;
    }
    // Closing the subpath gives the first corner a join like the others instead of two line caps.
    if (closed) path.closeSubpath();
    return path;
  }

  // Dashes are given in points; QPen counts them in line widths.
  void stroke(const QPainterPath& path, double width = kStrokeWidth, std::vector<double> dashes = {},
              Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin) const {
    QPen pen(c, width, Qt::SolidLine, cap, join);
    if (!dashes.empty()) {
      QList<qreal> pattern;
      // A 2.2 pt dash is 1.22 widths of a 1.8 pt pen but 1.05 of a 2.1 pt one, so dividing keeps
      // its length the same for both. The lower bound keeps a zero-length dash positive.
      for (double d : dashes) pattern.append(std::max(d, 0.001) / width);
      pen.setDashPattern(pattern);
    }
    // Restoring afterwards keeps the pen and brush that drawToolbarIcon set on the painter.
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
  }
  void fill(const QPainterPath& path, QColor colour) const {
    p.save();
    // Without a pen the shape keeps its exact size; an outline would widen it by half the line
    // width.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
  }
  void fill(const QPainterPath& path) const { fill(path, c); }
  QPainterPath line(double x1, double y1, double x2, double y2) const { return poly({{x1, y1}, {x2, y2}}); }
  // The radius is in painter units, so a caller that wants it to follow the icon's size multiplies
  // by s.
  QPainterPath rounded(const QRectF& rect, double radius) const {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
  }
};

// A closed polygon whose corners are rounded with radius `radius`.
QPainterPath roundedPolygon(const std::vector<QPointF>& corners, double radius) {
  // Each corner is replaced by a quadratic curve that starts and ends on its two edges and uses
  // the corner itself as control point. Straight lines link one curve to the next.
  QPainterPath path;
  const size_t n = corners.size();
  for (size_t i = 0; i < n; ++i) {
    const QPointF prev = corners[(i + n - 1) % n], cur = corners[i], next = corners[(i + 1) % n];
    auto toward = [&](QPointF target) {
      const QPointF d = target - cur;
      const double len = std::hypot(d.x(), d.y());
      // At most half an edge is cut from either end, so the cuts of neighbouring corners cannot
      // cross on a short edge. Coincident corners give 0, which avoids dividing by a zero length.
      const double t = len > 0 ? std::min(radius, len / 2) / len : 0;
      return cur + d * t;
    };
    const QPointF a = toward(prev), b = toward(next);
    if (i == 0) path.moveTo(a);
    else path.lineTo(a);
    path.quadTo(cur, b);
  }
  path.closeSubpath();
  return path;
}

// Shapes 0 to 3 are filled bodies and 4 to 7 the same bodies as outlines: shape 6 becomes base 2,
// a rounded square that is stroked. Shape 8 has the numeral alone, and any other value falls
// through to the circle.
void drawBadge(const Icon& ic, int64_t shape) {
  const QRectF body = ic.rc(1, 1, 16, 16);
  const bool hollow = shape >= 4 && shape <= 7;
  const int64_t base = hollow ? shape - 4 : shape;
  QPainterPath path;
  bool hasBody = true;
  const double side = std::min(body.width(), body.height());
  if (shape == 8) {
    hasBody = false;
  } else if (base == 1) {
    // A square turned by 45 degrees is as wide as its diagonal, so the side is divided by the
    // square root of 2: 16 becomes about 11.3, which spans 16 again once turned.
    const double d = side / std::sqrt(2.0);
    QPainterPath square;
    square.addRoundedRect(QRectF(-d / 2, -d / 2, d, d), d / 8, d / 8);
    QTransform t;
    t.translate(body.center().x(), body.center().y());
    // Points are rotated first and moved second, the reverse of the call order. The square is
    // built around the origin so that it turns about its own centre.
    t.rotate(45);
    path = t.map(square);
  } else if (base == 2) {
    path.addRoundedRect(QRectF(body.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), side / 8, side / 8);
  } else if (base == 3) {
    // A tag 18 units wide and 12 high whose point starts at 80 percent of the width, 14.4 units
    // in.
    const QRectF tag = ic.rc(0, 3, 18, 12);
    path = roundedPolygon({tag.topLeft(), {tag.left() + 0.8 * tag.width(), tag.top()},
                           {tag.right(), tag.center().y()}, {tag.left() + 0.8 * tag.width(), tag.bottom()},
                           tag.bottomLeft()},
                          0.12 * tag.height());
  } else {
    path.addEllipse(body);
  }
  if (hasBody) {
    if (hollow) ic.stroke(path);
    else ic.fill(path);
  }
  QFont font = annotation::fontForDevice(annotation::emphasizedSystemFont(10.5), ic.p.device());
  // The numeral becomes a path so that it can be centred by its real ink bounds instead of the
  // font's advance and ascent.
  QPainterPath glyph;
  glyph.addText(0, 0, font, QStringLiteral("1"));
  const QRectF bounds = glyph.boundingRect();
  glyph.translate(body.center() - bounds.center());
  // On a filled body the numeral is near black, as the icon colour would vanish into the body;
  // elsewhere it takes the icon colour.
  ic.fill(glyph, (hollow || !hasBody) ? ic.c : QColor::fromRgbF(0.1f, 0.1f, 0.1f));
}

void drawArrow(const Icon& ic, int64_t style) {
  if (style == 2) {
    auto outline = arrowIconOutline(ic.pt(2.5, 15.5), ic.pt(15.5, 2.5), 3.6 * ic.s, 1);
    // The outline is empty when the target rectangle has no size, and outline[0] below would then
    // be out of range.
    if (outline.empty()) return;
    QPainterPath path;
    path.moveTo(outline[0]);
    for (size_t i = 1; i < outline.size(); ++i) path.lineTo(outline[i]);
    path.closeSubpath();
    ic.fill(path);
    return;
  }
  // Horizontal arrows in pairs, the odd style of each being dashed: 4 and 5 have two heads, 6 and
  // 7 also a gap in the shaft, 8 and 9 a bar beyond each head, 10 and 11 one head with a bar at
  // the tail.
  if (style >= 4 && style <= 11) {
    const bool dashed = style % 2 == 1;
    const std::vector<double> dash = dashed ? std::vector<double>{2.2, 1.8} : std::vector<double>{};
    if (style == 6 || style == 7) {
      // Flat caps keep the ends where they are given. Round caps would add 1.05 pt to each,
      // shrinking the 3-unit gap to 0.9 at one point per unit.
      ic.stroke(ic.line(6, 9, 7.5, 9), 2.1, dash, Qt::FlatCap);
      ic.stroke(ic.line(10.5, 9, 12, 9), 2.1, dash, Qt::FlatCap);
    } else if (style >= 10) {
      ic.stroke(ic.line(1.5, 9, 12, 9), 2.1, dash, Qt::FlatCap);
    } else {
      ic.stroke(ic.line(6, 9, 12, 9), 2.1, dash, Qt::FlatCap);
    }
    ic.fill(ic.poly({{16.5, 9}, {11.5, 4.5}, {11.5, 13.5}}, true));
    if (style <= 9) ic.fill(ic.poly({{1.5, 9}, {6.5, 4.5}, {6.5, 13.5}}, true));
    if (style >= 8) ic.stroke(ic.line(0.5, 2.25, 0.5, 15.75), 1.05, {}, Qt::FlatCap);
    if (style == 8 || style == 9) ic.stroke(ic.line(17.5, 2.25, 17.5, 15.75), 1.05, {}, Qt::FlatCap);
    return;
  }
  // Styles 0, 1, 3 and anything unknown: the diagonal arrow.
  const double shaftWidth = style == 1 ? 0.75 : 2.4;
  // The shaft stops at the middle of the head's base: (13.17 + 6.81) / 2 = 9.99 and (11.19 + 4.83)
  // / 2 = 8.01. Running on to the tip would blunt it and show through the outlined head of style
  // 1.
  ic.stroke(ic.line(2.5, 15.5, 9.99, 8.01), shaftWidth,
            style == 3 ? std::vector<double>{2.2, 1.8} : std::vector<double>{});
  const auto head = ic.poly({{15.5, 2.5}, {13.17, 11.19}, {6.81, 4.83}}, true);
  if (style == 1) ic.stroke(head, 0.75);
  else ic.fill(head);
}

// Style 4 is a row of three notched arrowheads; the other styles share one bent line and differ in
// its dash pattern.
void drawLine(const Icon& ic, int64_t style) {
  if (style == 4) {
    const QPointF centres[] = {{5, 10.8}, {9, 7.3}, {13, 5.7}};
    const double angles[] = {-0.75, -0.48, -0.3};
    const QPointF outline[] = {{-2.25, -1.8}, {-0.5, -1.8}, {2.25, 0}, {-0.5, 1.8}, {-2.25, 1.8}, {0.55, 0}};
    for (int k = 0; k < 3; ++k) {
      QPainterPath path;
      for (int j = 0; j < 6; ++j) {
        const double c = std::cos(angles[k]), s = std::sin(angles[k]);
        // Turns the outline point about the origin, then moves it to its centre, still in grid
        // units. With y down a negative angle points up to the right: the first tip (2.25, 0)
        // lands near (6.65, 9.27).
        const QPointF g(centres[k].x() + outline[j].x() * c - outline[j].y() * s,
                        centres[k].y() + outline[j].x() * s + outline[j].y() * c);
        if (j == 0) path.moveTo(ic.pt(g.x(), g.y()));
        else path.lineTo(ic.pt(g.x(), g.y()));
      }
      path.closeSubpath();
      ic.fill(path);
    }
    return;
  }
  // Style 0 and unknown styles leave this empty, which strokes a solid line. A 0.1 dash turns into
  // a dot through the round caps: in style 2 each is about 1.9 pt long with some 0.8 pt between
  // them.
  std::vector<double> dash;
  if (style == 1) dash = {2.2, 1.8};
  else if (style == 2) dash = {0.1, 2.6};
  else if (style == 3) dash = {3, 1.8, 0.1, 1.8};
  ic.stroke(ic.poly({{3, 13}, {8.5, 7}, {15, 5}}), kStrokeWidth, dash);
}

// Two outlines: an open one from (7, 11) around the upper right and back to (9.5, 12), and a
// closed blob at the lower left that covers its open end.
void drawBrush(const Icon& ic) {
  QPainterPath head;
  head.moveTo(ic.pt(7, 11));
  head.cubicTo(ic.pt(8.5, 8.5), ic.pt(10.5, 6.2), ic.pt(12.5, 4.5));
  head.quadTo(ic.pt(13.8, 3.6), ic.pt(15, 4.3));
  head.quadTo(ic.pt(15.6, 5.6), ic.pt(14.6, 6.9));
  head.lineTo(ic.pt(9.5, 12));
  ic.stroke(head);
  QPainterPath blob;
  blob.moveTo(ic.pt(8.8, 11.2));
  blob.cubicTo(ic.pt(7.4, 10.8), ic.pt(5.9, 11.4), ic.pt(5.2, 12.3));
  blob.cubicTo(ic.pt(4.6, 13.1), ic.pt(4.2, 14.0), ic.pt(3, 14.4));
  blob.cubicTo(ic.pt(5.0, 15.2), ic.pt(7.6, 15.0), ic.pt(8.6, 13.9));
  blob.closeSubpath();
  ic.stroke(blob);
}

// Pattern shapes i = 0..2, placed from the lower-left corner.
QPainterPath mosaicPatternShape(const Icon& ic, int pattern, int i, double r) {
  // The centres form a triangle: x is 5, 9 and 13, with the middle shape 11 units above the bottom
  // and the outer two 6.
  const QPointF centre = ic.fromBottom(5 + 4 * i, i == 1 ? 11 : 6);
  const double rr = r * ic.s;
  QPainterPath path;
  // Patterns 1, 2 and 3 are regular polygons with 3, 4 and 5 corners. A pattern outside 1 to 5
  // returns an empty path, which paints nothing.
  if (pattern >= 1 && pattern <= 3) {
    const int corners = pattern + 2;
    for (int k = 0; k < corners; ++k) {
      // y-up angle: first corner straight down, turned by 0.35 i.
      const double a = -M_PI / 2 + 0.35 * i + 2 * M_PI * k / corners;
      // The sine is subtracted because the angle is measured with y up while the painter's y grows
      // downwards.
      const QPointF q(centre.x() + rr * std::cos(a), centre.y() - rr * std::sin(a));
      if (k == 0) path.moveTo(q);
      else path.lineTo(q);
    }
    path.closeSubpath();
  } else if (pattern == 4) {
    path.addRect(QRectF(centre.x() - 1.25 * rr, centre.y() - 0.77 * rr, 2.5 * rr, 1.54 * rr));
  } else if (pattern == 5) {
    path.addEllipse(centre, rr, rr);
  }
  return path;
}

// Variants 100 to 199 show a pattern, 200 a freehand curve, and 201 or more a set of corner
// brackets. Anything else, including the negative value for the current style, falls to the end
// and is drawn from the state's mode and pattern.
void drawMosaic(const Icon& ic, int64_t v, const ToolbarIconState& state, bool enabled) {
  if (v >= 100 && v <= 199) {
    const int pattern = static_cast<int>(v - 100);
    if (pattern == 0) {
      QPainterPath circle;
      circle.addEllipse(ic.rc(4.2, 4.2, 9.6, 9.6));
      ic.stroke(circle, 1.15);
      return;
    }
    for (int i = 0; i < 3; ++i) ic.stroke(mosaicPatternShape(ic, pattern, i, 2.5 + 0.2 * i), 1.15);
    return;
  }
  if (v == 200) {
    QPainterPath curve;
    curve.moveTo(ic.pt(2.5, 11.8));
    curve.cubicTo(ic.pt(5.2, 4), ic.pt(10, 14), ic.pt(15.5, 6));
    ic.stroke(curve);
    QPainterPath dots;
    dots.addEllipse(ic.rc(2, 10.8, 2.2, 2.2));
    dots.addEllipse(ic.rc(14.2, 4.9, 2.2, 2.2));
    ic.fill(dots);
    return;
  }
  if (v >= 201) {
    QPainterPath brackets;
    const double a = 4;
    // Each entry is a corner and the direction inwards from it: {15, 3, -1, 1} draws from (11, 3)
    // to (15, 3) and on to (15, 7).
    for (auto [x, y, dx, dy] : {std::array<double, 4>{3, 3, 1, 1}, {15, 3, -1, 1}, {3, 15, 1, -1}, {15, 15, -1, -1}}) {
      brackets.moveTo(ic.pt(x + dx * a, y));
      brackets.lineTo(ic.pt(x, y));
      brackets.lineTo(ic.pt(x, y + dy * a));
    }
    ic.stroke(brackets);
    return;
  }
  const bool box = state.mosaicMode == 1;
  QPainterPath outline;
  if (box) outline.addRoundedRect(ic.rc(2.2, 2.2, 13.6, 13.6), 2 * ic.s, 2 * ic.s);
  else outline.addEllipse(ic.rc(2.2, 2.2, 13.6, 13.6));
  ic.stroke(outline);
  if (state.mosaicPattern == 0) {
    static constexpr double alphas[3][3] = {{0.28, 0.59, 0.91}, {0.74, 0.36, 0.82}, {0.46, 0.88, 0.64}};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        // The circle leaves out the four corner cells: their outer corners lie about 7.5 units
        // from the centre, beyond its radius of 6.8.
        if (!box && i != 1 && j != 1) continue;
        QColor cell = ic.c;
        // This replaces the alpha of the icon colour, including the lower one of a disabled icon,
        // so the dimming is applied here again: 0.91 becomes about 0.30.
        cell.setAlphaF(static_cast<float>(alphas[i][j] * (enabled ? 1.0 : 1.0 / 3.0)));
        QPainterPath square;
        square.addRect(ic.rc(3.7 + 4 * j, 3.7 + 4 * i, 3, 3));
        ic.fill(square, cell);
      }
    }
  } else {
    for (int i = 0; i < 3; ++i) ic.fill(mosaicPatternShape(ic, static_cast<int>(state.mosaicPattern), i, 2.6 + 0.25 * i));
  }
}

void drawSpotlight(const Icon& ic, bool ellipse) {
  // Insetting by 22 percent on each side leaves a hole of 56 percent of the width and height.
  const QRectF inner = ic.r.adjusted(0.22 * ic.r.width(), 0.22 * ic.r.height(), -0.22 * ic.r.width(),
                                     -0.22 * ic.r.height());
  QPainterPath hole;
  if (ellipse) hole.addEllipse(inner);
  else hole.addRect(inner);
  QPainterPath mask;
  mask.addRect(ic.r);
  mask.addPath(hole);
  // The hole lies inside both the rectangle and its own path, so odd-even counting leaves it
  // unpainted; a winding fill could cover it.
  mask.setFillRule(Qt::OddEvenFill);
  // The surround has a fixed white tint, so only the hole's edge shows the emphasized or disabled
  // colour.
  ic.fill(mask, QColor::fromRgbF(1, 1, 1, 0.42f));
  ic.stroke(hole);
}

// Mode 1 adds a dashed base line to a tilted block, 2 and above put a smaller block over a dashed
// selection, and the rest draw the tinted block.
void drawEraser(const Icon& ic, int64_t mode, bool emphasized, bool enabled) {
  if (mode == 1) {
    ic.stroke(ic.poly({{3.6, 13}, {9.4, 3.5}, {14.8, 7}, {9, 16}}, true));
    ic.stroke(ic.line(6.7, 8.1, 11.7, 11.4));
    ic.stroke(ic.line(2.2, 16, 7.8, 16), kStrokeWidth, {1.6, 1.2});
    return;
  }
  if (mode >= 2) {
    QPainterPath selection;
    selection.addRect(ic.rc(2, 2, 12, 11));
    ic.stroke(selection, kStrokeWidth, {2, 1.5});
    ic.stroke(ic.poly({{8.3, 13}, {12, 7.7}, {15.6, 10.4}, {12, 15.6}}, true));
    ic.stroke(ic.line(10.5, 9.8, 14.1, 12.5));
    return;
  }
  const QRectF block = ic.rc(3.5, 5, 11, 8);
  QTransform t;
  // Read from the last call up: the block's centre goes to the origin, is turned there and moves
  // back, so the block tilts in place.
  t.translate(block.center().x(), block.center().y());
  t.rotate(-35);  // counter-clockwise on screen
  t.translate(-block.center().x(), -block.center().y());
  const QPainterPath body = t.map(ic.rounded(block, 2.2 * ic.s));
  QColor tint = ic.c;
  // The tint sets its own alpha, so it needs a separate value for the disabled state.
  tint.setAlphaF(enabled ? (emphasized ? 0.36f : 0.26f) : 0.1f);
  ic.fill(body, tint);
  ic.stroke(body);
  // The dividing line goes through the same transform as the body and so stays attached to it.
  ic.stroke(t.map(ic.line(9.8, 5.3, 9.8, 12.7)));
  ic.stroke(ic.line(4, 15.3, 10.5, 15.3), 1.35 * ic.s);
}

void drawUndo(const Icon& ic, bool mirrored) {
  // Redo is undo reflected about the grid's middle, x = 9: the arrow's corner at 4 moves to 14,
  // while y stays the same.
  auto X = [&](double x) { return mirrored ? 18 - x : x; };
  QPainterPath path;
  path.moveTo(ic.pt(X(4), 7));
  path.cubicTo(ic.pt(X(7), 3.5), ic.pt(X(12), 3.8), ic.pt(X(14), 7));
  path.cubicTo(ic.pt(X(16.3), 10.8), ic.pt(X(13.2), 14.5), ic.pt(X(9), 14.5));
  ic.stroke(path);
  ic.stroke(ic.poly({{X(8), 7}, {X(4), 7}, {X(4), 3}}));
}

}  // namespace

// Each axis scales by its own side: in a 36 x 36 rectangle at (10, 10), grid point (9, 4.5)
// becomes (28, 19).
QPointF iconGridPoint(const QRectF& rect, double x, double y) {
  return {rect.x() + rect.width() * x / 18.0, rect.y() + rect.height() * y / 18.0};
}

QRectF iconGridRect(const QRectF& rect, double x, double y, double w, double h) {
  return {rect.x() + rect.width() * x / 18.0, rect.y() + rect.height() * y / 18.0, rect.width() * w / 18.0,
          rect.height() * h / 18.0};
}

// The disabled test comes first, so it overrides emphasis and tint. The selection tint has no
// effect on an icon that is not emphasized.
QColor toolbarIconColor(bool emphasized, bool enabled, bool selectionTint) {
  if (!enabled) return QColor::fromRgbF(1, 1, 1, 0.28f);
  if (emphasized && selectionTint) return QColor::fromRgbF(0.18f, 0.5f, 1.0f, 1.0f);
  return emphasized ? QColor::fromRgbF(1, 1, 1, 1) : QColor::fromRgbF(1, 1, 1, 0.92f);
}

std::vector<QPointF> arrowIconOutline(QPointF start, QPointF end, double width, double scale) {
  if (!(width > 0) || !(scale > 0)) return {};
  const QPointF delta = end - start;
  const double length = std::hypot(delta.x(), delta.y());
  // Too short an arrow has no usable direction, and the division below would blow up.
  if (length <= 0.0001) return {};
  const QPointF d = delta / length;
  const QPointF n(-d.y(), d.x());
  // The head is an equilateral triangle, whose height is 0.866 of its side. Capping the side keeps
  // that height within the arrow's length: at length 3 and width 3.6 the side drops from 13.5 to
  // about 3.46 and the head takes up the whole arrow.
  const double side = std::min(3.75 * width, length / 0.8660254);
  const double headLength = side * 0.8660254;
  const double headHalf = side / 2;
  // Half widths of the shaft at its start and at the head. The minimums keep a thin arrow visible
  // and widening, and the caps, tied to the head's half width, win on a small one. Width 3.6 on a
  // long arrow gives 0.35, 1.98 and a head half width of 6.75.
  const double tail = std::min(std::max(0.35, 0.08 * width), 0.08 * headHalf);
  const double neck = std::min(std::max(0.55 * width, tail + 0.45), 0.55 * headHalf);
  const QPointF base = end - d * headLength;
  // The points run up one side to the tip and back down the other, so joining them in order gives
  // an outline that does not cross itself.
  return {start + n * tail, base + n * neck, base + n * headHalf, end,
          base - n * headHalf, base - n * neck, start - n * tail};
}

void drawToolbarIcon(QPainter& painter, std::string_view action, const QRectF& rect, bool emphasized, bool enabled,
                     int64_t variantIndex, bool selectionTint, const ToolbarIconState& state) {
  const QColor colour = toolbarIconColor(emphasized, enabled, selectionTint);
  painter.setPen(colour);
  painter.setBrush(colour);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const Icon ic{painter, rect, colour, rect.width() / 18.0};
  const bool current = variantIndex < 0;

  if (action == "whiteboard-clear") {
    ic.stroke(ic.rounded(ic.rc(2.5, 2.5, 13, 13), 2 * ic.s));
    ic.stroke(ic.line(4.5, 11, 11, 5));
    ic.stroke(ic.line(6.5, 13.5, 13.5, 7));
  } else if (action == "whiteboard-background") {
    // Inset and radius are plain painter units here, so the swatch's margin stays at 3 whatever
    // the icon's size.
    const auto swatch = ic.rounded(rect.adjusted(3, 3, -3, -3), 3);
    // Just the exact opaque black value shows a black swatch; every other value, the default 0
    // included, shows white.
    ic.fill(swatch, state.whiteboardBackgroundColor == 0xFF000000u ? QColor(Qt::black) : QColor(Qt::white));
    ic.stroke(swatch, 1.5);
  } else if (action == "badge") {
    drawBadge(ic, current ? state.badgeShape : variantIndex);
  } else if (action == "arrow") {
    drawArrow(ic, current ? state.arrowStyle : variantIndex);
  } else if (action == "line") {
    drawLine(ic, current ? state.lineStyle : variantIndex);
  } else if (action == "brush") {
    drawBrush(ic);
  } else if (action == "mosaic") {
    // The variant is passed on unresolved, since drawMosaic itself turns to the state when it is
    // negative.
    drawMosaic(ic, variantIndex, state, enabled);
  } else if (action == "spotlight" || action == "spotlight-rect") {
    drawSpotlight(ic, action == "spotlight");
  } else if (action == "frame" || action == "ellipse") {
    // Frame and ellipse keep separate current styles but share the drawing, in which style 1 is
    // dashed and any other value solid.
    const int64_t style = current ? (action == "frame" ? state.frameStyle : state.ellipseStyle) : variantIndex;
    QPainterPath shape;
    if (action == "frame") shape.addRoundedRect(ic.rc(3, 4, 12, 10), 2 * ic.s, 2 * ic.s);
    else shape.addEllipse(ic.rc(3, 4, 12, 10));
    ic.stroke(shape, kStrokeWidth, style == 1 ? std::vector<double>{2.4, 1.8} : std::vector<double>{});
  } else if (action == "eraser") {
    drawEraser(ic, current ? state.eraserMode : variantIndex, emphasized, enabled);
  } else if (action == "text") {
    ic.stroke(ic.line(4, 4, 14, 4));
    ic.stroke(ic.line(9, 4, 9, 15));
  } else if (action == "sticker") {
    ic.stroke(ic.rounded(ic.rc(3, 3, 12, 12), 2 * ic.s));
    ic.stroke(ic.poly({{5, 12.5}, {8, 9}, {10, 11}, {13, 7.5}}));
    QPainterPath sun;
    sun.addEllipse(ic.rc(5, 5, 2.2, 2.2));
    ic.fill(sun);
  } else if (action == "watermark") {
    QPainterPath drop;
    drop.moveTo(ic.pt(9, 2.8));
    drop.cubicTo(ic.pt(11, 5.4), ic.pt(14.5, 7.6), ic.pt(14.5, 10.2));
    drop.cubicTo(ic.pt(14.5, 13.0), ic.pt(12, 15.2), ic.pt(9, 15.2));
    drop.cubicTo(ic.pt(6, 15.2), ic.pt(3.5, 13.0), ic.pt(3.5, 10.2));
    drop.cubicTo(ic.pt(3.5, 7.6), ic.pt(7, 5.4), ic.pt(9, 2.8));
    drop.closeSubpath();
    ic.stroke(drop);
    ic.stroke(ic.poly({{6, 9.3}, {7.6, 12.2}, {9, 9.8}, {10.4, 12.2}, {12, 9.3}}));
  } else if (action == "ocr") {
    drawMosaic(ic, 201, state, enabled);  // the same four corner brackets
    ic.stroke(ic.line(6, 7, 12, 7));
    ic.stroke(ic.line(6, 11, 10, 11));
  } else if (action == "translate") {
    ic.stroke(ic.poly({{2.5, 12.5}, {5.5, 4}, {8.5, 12.5}}));
    ic.stroke(ic.line(3.7, 9.2, 7.3, 9.2));
    ic.stroke(ic.line(13, 2.5, 13, 3.5));
    ic.stroke(ic.line(10, 5, 16, 5));
    ic.stroke(ic.line(11, 7, 15, 12));
    ic.stroke(ic.line(15, 7, 10.5, 12));
    ic.stroke(ic.line(6.5, 15, 13.5, 15));
    ic.stroke(ic.poly({{11.5, 13}, {13.5, 15}, {11.5, 17}}));
  } else if (action == "undo" || action == "redo") {
    drawUndo(ic, action == "redo");
  } else if (action == "confirm") {
    // This width scales with the icon, unlike the default stroke.
    ic.stroke(ic.poly({{3, 9.2}, {7.2, 13.4}, {15, 4.8}}), 2.2 * ic.s);
  } else if (action == "pin") {
    ic.stroke(ic.line(6, 3, 12, 3));
    ic.stroke(ic.poly({{11, 3}, {11, 7}, {14, 10}, {14, 11}, {4, 11}, {4, 10}, {7, 7}, {7, 3}}));
    ic.stroke(ic.line(9, 11, 9, 16));
  } else if (action == "shell") {
    const double s = ic.s;
    // Measured up from the bottom edge: the body spans 2.5 to 15.5 units and the screen 4.5 to
    // 12.5, leaving 2 units below the screen and 3 above.
    const QRectF phone(rect.left() + 5 * s, rect.bottom() - 2.5 * s - 13 * s, 8 * s, 13 * s);
    ic.stroke(ic.rounded(phone, 1.8 * s), 1.0);
    QPainterPath screen;
    screen.addRect(QRectF(rect.left() + 6.5 * s, rect.bottom() - 4.5 * s - 8 * s, 5 * s, 8 * s));
    ic.stroke(screen, 1.0);
  } else if (action == "copy") {
    // Both sheets are outlines without a fill, so both edges show where they overlap, from 7 to 12
    // units.
    ic.stroke(ic.rounded(ic.rc(3, 3, 9, 9), 1.5 * ic.s));
    ic.stroke(ic.rounded(ic.rc(7, 7, 8, 8), 1.5 * ic.s));
  } else if (action == "save") {
    ic.stroke(ic.poly({{4, 3}, {12, 3}, {15, 6}, {15, 15}, {4, 15}}, true));
    QPainterPath parts;
    parts.addRect(ic.rc(7, 3, 5, 4));
    parts.addRect(ic.rc(6, 11, 7, 4));
    ic.stroke(parts);
  } else if (action == "delete") {
    ic.stroke(ic.line(4, 6, 14, 6));
    ic.stroke(ic.line(7, 4, 11, 4));
    ic.stroke(ic.poly({{5.5, 6}, {6.5, 15}, {11.5, 15}, {12.5, 6}}));
    ic.stroke(ic.line(8, 8.5, 8.5, 13));
    ic.stroke(ic.line(10, 8.5, 9.5, 13));
  }
  // Whichever branch ran, the caller gets the painter back with the icon colour in pen and brush,
  // and with antialiasing still on.
  painter.setPen(colour);
  painter.setBrush(colour);
}

}  // namespace vex::toolbar
