/*
 * Shows the board, turns mouse, wheel and key input into changes of one shared state, and hands
 * composed images to the hooks. Input points are converted to view points before they reach the
 * model functions or the stroke list, and converted back only when drawn. Painting and exporting
 * share one canvas routine, while the toolbar is added only on screen. A left press picks between
 * a toolbar action, a new stroke and an image drag; moves continue what the press began and the
 * release ends it.
 */
#include "desktop_tools/whiteboard_view.h"

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "platform/screen/coordinate_spaces.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vex::desktop_tools {

namespace {
// The order must match the cases in performToolbarAction, and the first two positions are also the
// mode values. The texts are looked up for the UI language at each use.
constexpr const char* kToolbarLabels[kWhiteboardToolbarCells] = {"移动", "画笔", "标注", "清空", "黑/白",
                                                                 "复制", "保存", "贴图", "退出"};
}  // namespace

VexmoraWhiteboardView::VexmoraWhiteboardView(const QSize& size, const QImage& image, const QRectF& screenRect,
                                             const QRectF& visibleRect, bool darkAppearance, WhiteboardHooks hooks,
                                             QWidget* parent)
    : VexmoraDesktopToolView(parent),
      sourceImage_(image),
      screenRect_(screenRect),
      visibleRect_(visibleRect),
      hooks_(std::move(hooks)) {
  resize(size);
  // The image starts stretched over the whole view, whatever its pixel size, so a sourceScale of 1
  // means view size rather than one image pixel per point.
  state_.sourceRect = {0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())};
  state_.backgroundColor = darkAppearance ? 0xFF000000 : 0xFFFFFFFF;
}

QPointF VexmoraWhiteboardView::toWidget(Vec2 v) const {
  return platform::viewPointToWidget(QPointF(v.x, v.y), height());
}
Vec2 VexmoraWhiteboardView::toView(const QPointF& w) const {
  const QPointF v = platform::widgetPointToView(w, height());
  return {v.x(), v.y()};
}

void VexmoraWhiteboardView::drawCanvas(QPainter& p) const {
  p.fillRect(QRectF(0, 0, width(), height()), colorFromArgb(state_.backgroundColor));
  if (!sourceImage_.isNull()) {
    const Box& r = state_.sourceRect;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(platform::viewRectToWidget(QRectF(r.x, r.y, r.width, r.height), height()), sourceImage_);
  }
  // The pen is set in widget points, so strokes keep a width of 3 at every zoom while their points
  // move with the image.
  p.setPen(QPen(QColor::fromRgbF(0.95f, 0.18f, 0.22f), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (const WhiteboardStroke& stroke : state_.strokes) {
    // A line needs two points, so a press without a move draws nothing, though its stroke stays in
    // the list and takes one undo.
    if (stroke.size() < 2) continue;
    QPainterPath path;
    path.moveTo(toWidget(stroke[0]));
    for (size_t i = 1; i < stroke.size(); ++i) path.lineTo(toWidget(stroke[i]));
    p.drawPath(path);
  }
}

// Drawing and hit testing both take the width from here; if they differed, clicks would land on
// the wrong cell. A widest label of 70.2 gives 71 + 12 = 83, while one of 50 or less keeps the
// design's 62.
double VexmoraWhiteboardView::toolbarCellWidth() const {
  // Room for the widest label in the active (semibold) face, 6 pt each side.
  const QFontMetricsF metrics(toolFont(12, true));
  double widest = 0;
  for (const char* label : kToolbarLabels)
    widest = std::max(widest, metrics.horizontalAdvance(app::localizedText(QString::fromUtf8(label))));
  return std::max(kWhiteboardToolbarCellWidth, std::ceil(widest) + 12);
}

void VexmoraWhiteboardView::drawToolbar(QPainter& p) const {
  const double cellWidth = toolbarCellWidth();
  const Box bar = whiteboardToolbarRect(width(), cellWidth);
  const QRectF barRect = platform::viewRectToWidget(QRectF(bar.x, bar.y, bar.width, bar.height), height());
  fillRoundedRect(p, QColor::fromRgbF(0.08f, 0.08f, 0.08f, 0.9f), barRect, 8);
  for (int i = 0; i < kWhiteboardToolbarCells; ++i) {
    const QRectF cell(barRect.x() + cellWidth * i, barRect.y(), cellWidth, barRect.height());
    // Only cells 0 and 1 stand for modes, so the others are not highlighted when clicked.
    const bool active = i == state_.mode;
    if (active) p.fillRect(cell.adjusted(3, 4, -3, -4), QColor::fromRgbF(0.06f, 0.45f, 0.88f));
    p.setFont(toolFont(12, active));
    p.setPen(Qt::white);
    const QString label = app::localizedText(QString::fromUtf8(kToolbarLabels[i]));
    p.drawText(cell, Qt::AlignCenter, label);
    app::reportDrawnText(QStringLiteral("whiteboard-toolbar"), p.font(), cell.adjusted(3, 0, -3, 0), Qt::AlignCenter,
                         label);
  }
}

void VexmoraWhiteboardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Teardown has dropped the image and strokes, so a late repaint must not draw the empty board
  // and its toolbar.
  if (tornDown()) return;
  drawCanvas(p);
  drawToolbar(p);
}

QImage VexmoraWhiteboardView::copyComposedImage() const {
  double scale = devicePixelRatioF();
  if (!(std::isfinite(scale) && scale >= 1)) scale = 1;
  // The bitmap is sized in device pixels: a 1000 x 600 view at scale 1.5 gives 1500 x 900.
  const QSize pixels(static_cast<int>(std::lround(width() * scale)), static_cast<int>(std::lround(height() * scale)));
  if (pixels.isEmpty()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // Lets drawCanvas keep working in widget points while the painter scales up to the pixels.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawCanvas(p);
  p.end();
  return image;
}

void VexmoraWhiteboardView::performToolbarAction(int index) {
  switch (index) {
    case 0:
    case 1: state_.mode = index; break;
    case 2: {
      const QImage image = copyComposedImage();
      if (image.isNull()) break;
      // The board closes only when the hook reports that it took the image; otherwise the drawing
      // stays open.
      if (hooks_.presentDesktopImage && hooks_.presentDesktopImage(image, screenRect_)) requestClose();
      return;
    }
    // The active index must go with the list, since it would point at a stroke that no longer
    // exists.
    case 3: state_.strokes.clear(); state_.activeStroke = -1; break;
    case 4: state_.backgroundColor = toggledBackground(state_.backgroundColor); break;
    case 5: {
      const QImage image = copyComposedImage();
      if (!image.isNull() && hooks_.copyImage) hooks_.copyImage(image);
      break;
    }
    case 6: {
      const QImage image = copyComposedImage();
      if (image.isNull() || !hooks_.chooseSavePath) break;
      const auto path = hooks_.chooseSavePath(QStringLiteral("Vexmora-Desktop.png"));
      // No path means the user cancelled, which is not reported as a failure.
      if (!path) break;
      QString reason;
      // Without a writer hook Qt saves the file itself, and a failure then reaches the user with
      // an empty reason.
      const bool saved = hooks_.writePng ? hooks_.writePng(image, *path, &reason) : image.save(*path, "PNG");
      if (!saved && hooks_.showSaveFailure) hooks_.showSaveFailure(reason);
      break;
    }
    case 7: {
      const QImage image = copyComposedImage();
      bool pinned = false;
      if (!image.isNull() && visibleRect_.isValid()) {
        // The image's width and height are device pixels, while the visible frame is in points.
        const PinSize size = whiteboardPinSize(image.width(), image.height(), visibleRect_.width(),
                                               visibleRect_.height());
        QRectF frame(0, 0, size.width, size.height);
        frame.moveCenter(visibleRect_.center());
        if (hooks_.pinImage) pinned = hooks_.pinImage(image, frame);
      }
      // A failed pin keeps the drawing.
      if (pinned) {
        requestClose();
        return;
      }
      break;
    }
    case 8: requestClose(); return;
    default: break;
  }
  update();
}

void VexmoraWhiteboardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    VexmoraDesktopToolView::mousePressEvent(event);
    return;
  }
  const Vec2 p = toView(event->position());
  // The toolbar is tested first, so a click on it never starts a stroke or a drag, even with the
  // image beneath it.
  const int cell = whiteboardToolbarIndexAtPoint(width(), p, toolbarCellWidth());
  if (cell >= 0) {
    performToolbarAction(cell);
    return;
  }
  if (state_.mode == 1) {
    // The stroke begins with the press point, and its index is kept so that moves extend this
    // stroke.
    state_.strokes.push_back({p});
    state_.activeStroke = static_cast<int>(state_.strokes.size()) - 1;
  } else {
    state_.draggingSource = true;
    state_.dragStart = p;
    // Drag moves are measured from this saved rectangle and the press point, so both must be set
    // before the first move.
    state_.dragStartRect = state_.sourceRect;
  }
}

void VexmoraWhiteboardView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const Vec2 p = toView(event->position());
  if (state_.draggingSource) {
    whiteboardDragTo(state_, p, width(), height());
  } else if (state_.activeStroke >= 0 && state_.activeStroke < static_cast<int>(state_.strokes.size())) {
    state_.strokes[static_cast<size_t>(state_.activeStroke)].push_back(p);
  }
  update();
}

void VexmoraWhiteboardView::mouseReleaseEvent(QMouseEvent*) {
  state_.draggingSource = false;
  state_.activeStroke = -1;
}

void VexmoraWhiteboardView::wheelEvent(QWheelEvent* event) {
  // Prefers the pixel delta where the device gives one. The zoom looks only at the sign, so the
  // two units need no conversion and each event is one step of a factor 1.1.
  const double delta = event->pixelDelta().isNull() ? event->angleDelta().y() : event->pixelDelta().y();
  if (whiteboardZoom(state_, toView(event->position()), delta, width(), height())) update();
}

void VexmoraWhiteboardView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
    if (!state_.strokes.empty()) state_.strokes.pop_back();
    // Undo in the middle of a stroke also ends it, so further moves with the button held do not
    // add points to an earlier stroke.
    state_.activeStroke = -1;
    update();
    return;
  }
  if (event->key() == Qt::Key_X) {
    state_.backgroundColor = toggledBackground(state_.backgroundColor);
    update();
    return;
  }
  VexmoraDesktopToolView::keyPressEvent(event);
}

void VexmoraWhiteboardView::teardownResources() {
  // Replacing the image with a null one gives up this view's hold on the pixels, and drawCanvas
  // skips a null image.
  sourceImage_ = QImage();
  state_.strokes.clear();
  state_.activeStroke = -1;
  VexmoraDesktopToolView::teardownResources();
}

}  // namespace vex::desktop_tools
