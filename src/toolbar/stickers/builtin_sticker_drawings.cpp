/*
 * Paints the built-in stickers in code and builds the file names and resource paths that go with
 * their numbers. drawBuiltInSticker checks the number, prepares a transparent image and runs the
 * matching entry of the drawings() table on it. The entries use fixed coordinates, mostly laid out
 * around (128, 128), and nothing scales them, so changing kBuiltInStickerSide alone would crop the
 * pictures or leave a margin. Within an entry the order of calls matters: later shapes cover
 * earlier ones, and pen and brush stay in force until they are replaced.
 */
#include "toolbar/stickers/builtin_sticker_drawings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <vector>

namespace vex::toolbar {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Walks round the centre through points * 2 corners, even ones at the outer radius and odd ones at
// the inner. The step is 180 / points degrees: five points give 10 corners 36 degrees apart. As y
// grows downward, the default turn of -90 puts the first tip straight up.
QPainterPath starPath(QPointF c, double outer, double inner, int points, double turn = -90) {
  QPainterPath path;
  for (int i = 0; i < points * 2; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = (turn + i * 180.0 / points) * kPi / 180;
    const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    i == 0 ? path.moveTo(p) : path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

// Two mirrored curves that meet at the bottom tip and in the notch at the top. With c = (128, 128)
// and s = 110 the tip is at y 227 and the notch at y 78.5. The outer control points lie 165 from
// the middle, beyond the image edge, but the curve merely bends towards them and reaches about 97.
QPainterPath heartPath(QPointF c, double s) {
  QPainterPath path;
  path.moveTo(c.x(), c.y() + 0.9 * s);
  path.cubicTo(c.x() - 1.5 * s, c.y() - 0.1 * s, c.x() - 0.8 * s, c.y() - 1.1 * s, c.x(), c.y() - 0.45 * s);
  path.cubicTo(c.x() + 0.8 * s, c.y() - 1.1 * s, c.x() + 1.5 * s, c.y() - 0.1 * s, c.x(), c.y() + 0.9 * s);
  return path;
}

// The round cap matters beyond line ends: it makes drawPoint leave a round dot as wide as the pen,
// which the exclamation and question marks rely on.
QPen outline(QColor color, double width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws the shared head for the face stickers; only skin, mouth and right eye vary. The eyes are
// filled without a pen, so the mouth has to set its own again even when there was no wink.
void face(QPainter& p, QColor skin, bool smile, bool wink) {
  p.setPen(outline(QColor(120, 70, 0), 8));
  p.setBrush(skin);
  p.drawEllipse(QPointF(128, 128), 104, 104);
  p.setBrush(QColor(60, 40, 20));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(92, 104), 13, 18);
  if (wink) {
    p.setPen(outline(QColor(60, 40, 20), 10));
    p.drawLine(QPointF(150, 104), QPointF(180, 104));
  } else {
    p.drawEllipse(QPointF(164, 104), 13, 18);
  }
  p.setPen(outline(QColor(60, 40, 20), 10));
  p.setBrush(Qt::NoBrush);
  // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock. 200 to
  // 340 degrees passes through the bottom of the ellipse and gives a smile; 20 to 160 passes over
  // the top and gives a frown.
  if (smile) p.drawArc(QRectF(72, 100, 112, 88), 200 * 16, 140 * 16);
  else p.drawArc(QRectF(80, 160, 96, 60), 20 * 16, 140 * 16);
}

using Drawing = std::function<void(QPainter&)>;

// The position in this table is the sticker's identity: entry 0 is number 1, which also picks the
// file name. Inserting or reordering entries would therefore pair existing names with other
// pictures, while appending leaves them alone. The table is built once, on the first call.
const std::vector<Drawing>& drawings() {
  static const std::vector<Drawing> all = {
      // 1 star
      [](QPainter& p) {
        p.setPen(outline(QColor(200, 120, 0), 8));
        p.setBrush(QColor(255, 204, 0));
        // The top tip is at 136 - 116 = 20 and the two lowest at about 136 + 94 = 230, so a centre
        // slightly below the middle balances the star vertically.
        p.drawPath(starPath({128, 136}, 116, 48, 5));
      },
      // 2 heart
      [](QPainter& p) {
        p.setPen(outline(QColor(160, 0, 30), 8));
        p.setBrush(QColor(255, 46, 80));
        p.drawPath(heartPath({128, 128}, 110));
      },
      // 3 smiling face
      [](QPainter& p) { face(p, QColor(255, 214, 60), true, false); },
      // 4 winking face
      [](QPainter& p) { face(p, QColor(255, 214, 60), true, true); },
      // 5 sad face
      [](QPainter& p) { face(p, QColor(120, 190, 255), false, false); },
      // 6 check mark
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(52, 199, 89));
        p.drawEllipse(QPointF(128, 128), 112, 112);
        p.setPen(outline(Qt::white, 30));
        // One polyline rather than two lines, so the pen's round join shapes the corner at (112,
        // 176).
        p.drawPolyline(QPolygonF({QPointF(70, 132), QPointF(112, 176), QPointF(188, 88)}));
      },
      // 7 cross
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 59, 48));
        p.drawEllipse(QPointF(128, 128), 112, 112);
        p.setPen(outline(Qt::white, 30));
        p.drawLine(QPointF(84, 84), QPointF(172, 172));
        p.drawLine(QPointF(172, 84), QPointF(84, 172));
      },
      // 8 exclamation mark in a warning triangle
      [](QPainter& p) {
        p.setPen(outline(QColor(190, 120, 0), 10));
        p.setBrush(QColor(255, 190, 0));
        p.drawPolygon(QPolygonF({QPointF(128, 16), QPointF(244, 230), QPointF(12, 230)}));
        p.setPen(outline(QColor(40, 30, 0), 26));
        p.drawLine(QPointF(128, 84), QPointF(128, 160));
        // The dot is 26 across, from y 187 to 213. The stroke above ends with its cap at y 173,
        // which leaves a gap of 14.
        p.drawPoint(QPointF(128, 200));
      },
      // 9 question mark bubble
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 122, 255));
        p.drawEllipse(QPointF(128, 128), 112, 112);
        p.setPen(outline(Qt::white, 24));
        p.setBrush(Qt::NoBrush);
        // Starts at the bottom of the ellipse, (128, 128), and runs counter-clockwise over the
        // right side and the top to the left end. The stem begins at that same point, so the two
        // join without a gap.
        p.drawArc(QRectF(88, 56, 80, 72), -90 * 16, 270 * 16);
        p.drawLine(QPointF(128, 128), QPointF(128, 150));
        p.drawPoint(QPointF(128, 192));
      },
      // 10 arrow to the right
      [](QPainter& p) {
        p.setPen(outline(QColor(0, 80, 180), 8));
        p.setBrush(QColor(30, 122, 255));
        // Symmetric about y 128: the shaft reaches 32 and the head 88 to either side.
        p.drawPolygon(QPolygonF({QPointF(20, 96), QPointF(140, 96), QPointF(140, 40), QPointF(236, 128),
                                 QPointF(140, 216), QPointF(140, 160), QPointF(20, 160)}));
      },
      // 11 thumbs up (a fist with a raised thumb)
      [](QPainter& p) {
        p.setPen(outline(QColor(150, 90, 0), 8));
        p.setBrush(QColor(255, 200, 90));
        p.drawRoundedRect(QRectF(70, 110, 130, 120), 24, 24);
        QPainterPath thumb;
        thumb.moveTo(86, 116);
        thumb.lineTo(112, 30);
        thumb.quadTo(140, 24, 140, 60);
        thumb.lineTo(134, 116);
        thumb.closeSubpath();
        // The thumb's base at y 116 lies inside the fist, whose top edge is at y 110, so the two
        // shapes overlap and no gap shows between them.
        p.drawPath(thumb);
        p.setBrush(QColor(30, 122, 255));
        // Drawn last, so the cuff's edge at x 70 covers the fist's left outline.
        p.drawRect(QRectF(28, 112, 42, 120));
      },
      // 12 light bulb
      [](QPainter& p) {
        // The gradient radius of 90 is larger than the glass radius of 80, so the rim stops just
        // short of the full end colour.
        QRadialGradient glow(QPointF(128, 96), 90);
        glow.setColorAt(0, QColor(255, 250, 180));
        glow.setColorAt(1, QColor(255, 204, 0));
        p.setPen(outline(QColor(180, 130, 0), 8));
        p.setBrush(glow);
        p.drawEllipse(QPointF(128, 96), 80, 80);
        p.setBrush(QColor(140, 140, 150));
        // Painted after the glass, which reaches down to y 176, so the socket covers its lower
        // edge from y 168 on.
        p.drawRoundedRect(QRectF(92, 168, 72, 60), 10, 10);
        p.drawLine(QPointF(96, 188), QPointF(160, 188));
        p.drawLine(QPointF(96, 208), QPointF(160, 208));
      },
      // 13 flame
      [](QPainter& p) {
        // Runs from the bottom upward: stop 0 is the yellow at y 240, stop 1 the red at y 16.
        QLinearGradient fire(0, 240, 0, 16);
        fire.setColorAt(0, QColor(255, 210, 0));
        fire.setColorAt(1, QColor(255, 60, 20));
        QPainterPath path;
        path.moveTo(128, 16);
        path.cubicTo(200, 90, 220, 150, 200, 190);
        path.cubicTo(180, 240, 76, 240, 56, 190);
        path.cubicTo(40, 150, 70, 120, 96, 96);
        path.cubicTo(100, 130, 110, 140, 120, 140);
        // Ends at the starting point (128, 16), so the outline is closed without closeSubpath.
        path.cubicTo(110, 90, 120, 50, 128, 16);
        p.setPen(outline(QColor(200, 40, 0), 8));
        p.setBrush(fire);
        p.drawPath(path);
      },
      // 14 sun
      [](QPainter& p) {
        p.setPen(outline(QColor(255, 150, 0), 14));
        for (int i = 0; i < 12; ++i) {
          // Twelve rays, 30 degrees apart. They start at radius 78, and their caps reach in to 71,
          // which keeps them clear of the disc of radius 64.
          const double a = i * kPi / 6;
          p.drawLine(QPointF(128 + 78 * std::cos(a), 128 + 78 * std::sin(a)),
                     QPointF(128 + 116 * std::cos(a), 128 + 116 * std::sin(a)));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 204, 0));
        p.drawEllipse(QPointF(128, 128), 64, 64);
      },
      // 15 crescent moon
      [](QPainter& p) {
        QPainterPath moon;
        moon.addEllipse(QPointF(120, 128), 104, 104);
        QPainterPath bite;
        bite.addEllipse(QPointF(170, 100), 90, 90);
        p.setPen(outline(QColor(170, 140, 0), 6));
        p.setBrush(QColor(255, 230, 110));
        // Cutting the circle out of the path, rather than painting over it, leaves the bitten area
        // transparent and lets the pen outline the inner edge too. The bite sits up and to the
        // right, so the crescent opens that way.
        p.drawPath(moon.subtracted(bite));
      },
      // 16 cloud
      [](QPainter& p) {
        QPainterPath cloud;
        cloud.addEllipse(QPointF(88, 148), 60, 52);
        cloud.addEllipse(QPointF(140, 112), 72, 68);
        cloud.addEllipse(QPointF(188, 156), 52, 46);
        // Fills in below the middle ellipse, which ends at y 180, and gives the cloud a nearly
        // flat base at y 200.
        cloud.addRoundedRect(QRectF(40, 150, 190, 50), 25, 25);
        p.setPen(outline(QColor(120, 150, 190), 8));
        p.setBrush(QColor(240, 246, 255));
        p.drawPath(cloud.simplified());
      },
      // 17 lightning bolt
      [](QPainter& p) {
        p.setPen(outline(QColor(200, 130, 0), 8));
        p.setBrush(QColor(255, 214, 0));
        p.drawPolygon(QPolygonF({QPointF(150, 12), QPointF(52, 144), QPointF(118, 144), QPointF(96, 244),
                                 QPointF(204, 104), QPointF(138, 104)}));
      },
      // 18 flag
      [](QPainter& p) {
        p.setPen(outline(QColor(80, 80, 90), 14));
        p.drawLine(QPointF(56, 24), QPointF(56, 236));
        QPainterPath flag;
        flag.moveTo(62, 32);
        flag.cubicTo(110, 10, 150, 60, 220, 36);
        flag.lineTo(220, 130);
        // The upper edge shifted down by 94 and traced backwards, control points included (10 + 94
        // = 104, 60 + 94 = 154). This keeps the cloth equally high along the wave.
        flag.cubicTo(150, 154, 110, 104, 62, 126);
        flag.closeSubpath();
        p.setPen(outline(QColor(170, 0, 20), 6));
        p.setBrush(QColor(255, 46, 31));
        p.drawPath(flag);
      },
      // 19 map pin
      [](QPainter& p) {
        QPainterPath pin;
        pin.moveTo(128, 244);
        pin.cubicTo(60, 150, 40, 120, 40, 96);
        // The negative sweep goes clockwise over the top, from (40, 96) to (216, 96). A positive
        // one would pass through the bottom and turn the head of the pin inside out. The start
        // equals the end of the curve before it, so no joining line appears.
        pin.arcTo(QRectF(40, 8, 176, 176), 180, -180);
        pin.cubicTo(216, 120, 196, 150, 128, 244);
        p.setPen(outline(QColor(160, 0, 20), 8));
        p.setBrush(QColor(255, 59, 48));
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(128, 96), 36, 36);
      },
      // 20 speech bubble
      [](QPainter& p) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(16, 28, 224, 152), 40, 40);
        QPainterPath tail;
        tail.moveTo(60, 170);
        tail.lineTo(44, 236);
        tail.lineTo(120, 176);
        tail.closeSubpath();
        p.setPen(outline(QColor(20, 90, 200), 8));
        p.setBrush(QColor(90, 170, 255));
        // The tail begins inside the bubble, whose bottom edge is at y 180. Uniting the two before
        // stroking removes that edge where the tail joins, so a single outline runs round both.
        p.drawPath(bubble.united(tail));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int x : {80, 128, 176}) p.drawEllipse(QPointF(x, 104), 14, 14);
      },
      // 21 crown
      [](QPainter& p) {
        p.setPen(outline(QColor(180, 120, 0), 8));
        p.setBrush(QColor(255, 200, 30));
        p.drawPolygon(QPolygonF({QPointF(24, 200), QPointF(24, 72), QPointF(80, 128), QPointF(128, 48),
                                 QPointF(176, 128), QPointF(232, 72), QPointF(232, 200)}));
        p.setBrush(QColor(255, 46, 80));
        // The crown's outline pen is still set, so the jewels get the same gold rim.
        for (int x : {72, 128, 184}) p.drawEllipse(QPointF(x, 172), 14, 14);
      },
      // 22 gem
      [](QPainter& p) {
        p.setPen(outline(QColor(0, 110, 160), 8));
        p.setBrush(QColor(80, 210, 255));
        p.drawPolygon(QPolygonF({QPointF(64, 40), QPointF(192, 40), QPointF(244, 100), QPointF(128, 232),
                                 QPointF(12, 100)}));
        // The facet lines go on top of the filled polygon, since its fill would otherwise hide
        // them. Both slanted ones meet at the lower tip.
        p.drawLine(QPointF(12, 100), QPointF(244, 100));
        p.drawLine(QPointF(96, 100), QPointF(128, 232));
        p.drawLine(QPointF(160, 100), QPointF(128, 232));
      },
      // 23 music note
      [](QPainter& p) {
        p.setPen(outline(QColor(88, 86, 214), 18));
        p.drawLine(QPointF(108, 190), QPointF(108, 40));
        p.drawLine(QPointF(108, 40), QPointF(196, 24));
        p.drawLine(QPointF(196, 24), QPointF(196, 164));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(88, 86, 214));
        // The heads sit to the left of their stems: the right edge at 80 + 38 = 118 lines up with
        // the stem's, 108 + 9 = 117. The second head does the same at 206 and 205.
        p.drawEllipse(QPointF(80, 196), 38, 30);
        p.drawEllipse(QPointF(168, 170), 38, 30);
      },
      // 24 clock
      [](QPainter& p) {
        p.setPen(outline(QColor(60, 60, 70), 12));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(128, 128), 108, 108);
        p.drawLine(QPointF(128, 128), QPointF(128, 60));
        // About 56 long against 68 for the upright hand, which tells the two apart.
        p.drawLine(QPointF(128, 128), QPointF(180, 150));
      },
      // 25 bell
      [](QPainter& p) {
        QPainterPath bell;
        bell.moveTo(40, 196);
        bell.cubicTo(70, 170, 60, 70, 128, 48);
        bell.cubicTo(196, 70, 186, 170, 216, 196);
        bell.closeSubpath();
        p.setPen(outline(QColor(190, 130, 0), 8));
        p.setBrush(QColor(255, 196, 40));
        p.drawPath(bell);
        // Drawn after the body so that it overlaps the rim at y 196 and shows in front of it.
        p.drawEllipse(QPointF(128, 214), 22, 22);
        p.drawEllipse(QPointF(128, 38), 12, 12);
      },
      // 26 padlock
      [](QPainter& p) {
        p.setPen(outline(QColor(90, 90, 100), 22));
        p.setBrush(Qt::NoBrush);
        // The upper half of an ellipse centred at y 99, which is where both straight legs start.
        // The legs run on to y 120 and the body, drawn later from y 116, hides their ends.
        p.drawArc(QRectF(72, 24, 112, 150), 0, 180 * 16);
        p.drawLine(QPointF(72, 99), QPointF(72, 120));
        p.drawLine(QPointF(184, 99), QPointF(184, 120));
        p.setPen(outline(QColor(170, 110, 0), 8));
        p.setBrush(QColor(255, 190, 40));
        p.drawRoundedRect(QRectF(40, 116, 176, 124), 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 60, 0));
        p.drawEllipse(QPointF(128, 168), 16, 16);
        p.drawRect(QRectF(121, 170, 14, 40));
      },
      // 27 eye
      [](QPainter& p) {
        QPainterPath eye;
        eye.moveTo(12, 128);
        // A quadratic curve goes only halfway to its control point: between y 128 and 12 it peaks
        // at y 70. That leaves 58 above the middle, enough for the iris with its outline, 50 + 5.
        eye.quadTo(128, 12, 244, 128);
        eye.quadTo(128, 244, 12, 128);
        p.setPen(outline(QColor(40, 40, 50), 10));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setBrush(QColor(52, 120, 200));
        p.drawEllipse(QPointF(128, 128), 50, 50);
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(QPointF(128, 128), 20, 20);
      },
      // 28 target
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        const QColor ring[] = {QColor(255, 59, 48), Qt::white, QColor(255, 59, 48), Qt::white, QColor(255, 59, 48)};
        for (int i = 0; i < 5; ++i) {
          p.setBrush(ring[i]);
          // Radii 116, 93, 70, 47 and 24, from large to small, because each disc covers the middle
          // of the one before. The loop limit has to match the number of ring colours.
          p.drawEllipse(QPointF(128, 128), 116 - 23 * i, 116 - 23 * i);
        }
      },
      // 29 sparkles
      [](QPainter& p) {
        p.setPen(outline(QColor(200, 140, 0), 6));
        p.setBrush(QColor(255, 214, 40));
        // Four points put the corners 45 degrees apart. In all three stars the inner radius is a
        // quarter of the outer one, which keeps their shape the same at each size.
        p.drawPath(starPath({104, 140}, 96, 24, 4));
        p.drawPath(starPath({196, 60}, 48, 12, 4));
        p.drawPath(starPath({200, 200}, 36, 9, 4));
      },
  };
  return all;
}

}  // namespace

QImage drawBuiltInSticker(int number) {
  // Numbers count from 1, and anything outside the range gives a null image. This is the only
  // check before the table is indexed, so kBuiltInStickerCount must not exceed the number of
  // entries in drawings().
  if (number < 1 || number > kBuiltInStickerCount) return {};
  QImage image(kBuiltInStickerSide, kBuiltInStickerSide, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so without this the area round the shapes could hold
  // leftovers.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawings()[size_t(number - 1)](p);
  // Finishes painting before the image is handed back.
  p.end();
  return image;
}

QString builtInStickerFileName(int number) {
  // Pads to two digits, so 7 gives sticker-07.png. The number is not checked here.
  return QStringLiteral("sticker-%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

QString builtInStickerResourcePath(int number) { return QStringLiteral(":/stickers/") + builtInStickerFileName(number); }

}  // namespace vex::toolbar
