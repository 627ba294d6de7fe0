#pragma once
// The whiteboard tool: a frozen image of the display on a plain background
// that pans, zooms and takes red pen strokes, then is annotated, copied,
// saved or pinned.

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

#include "desktop_tools/desktop_tool_view.h"
#include "desktop_tools/whiteboard_model.h"

namespace vex::desktop_tools {

// What the whiteboard hands on to the rest of the program.
struct WhiteboardHooks {
  // Opens the capture editor on the image over the screen (global screen points).
  std::function<bool(const QImage& image, const QRectF& screenRect)> presentDesktopImage;
  // A new pin of the image at the frame (global screen points); false when none was made.
  std::function<bool(const QImage& image, const QRectF& frame)> pinImage;
  std::function<bool(const QImage& image)> copyImage;
  // The confirmed path of the save panel, none when cancelled.
  std::function<std::optional<QString>(const QString& proposedName)> chooseSavePath;
  // Writes the image as a PNG at the path; on failure false with why, in the
  // UI language, in `reason` (empty when unknown).
  std::function<bool(const QImage& image, const QString& path, QString* reason)> writePng;
  // Why a save failed, the reason given (empty when unknown).
  std::function<void(const QString& reason)> showSaveFailure;
};

class VexmoraWhiteboardView final : public VexmoraDesktopToolView {
 public:
  // screenRect: the screen's frame in global screen points; visibleRect its work area.
  VexmoraWhiteboardView(const QSize& size, const QImage& image, const QRectF& screenRect, const QRectF& visibleRect,
                        bool darkAppearance, WhiteboardHooks hooks, QWidget* parent = nullptr);

  WhiteboardState& state() { return state_; }
  void performToolbarAction(int index);
  // Background, image and strokes at the backing scale, without the toolbar.
  QImage copyComposedImage() const;
  void teardownResources() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void drawCanvas(QPainter& p) const;
  void drawToolbar(QPainter& p) const;
  double toolbarCellWidth() const;
  QPointF toWidget(Vec2 v) const;
  Vec2 toView(const QPointF& w) const;

  WhiteboardState state_;
  QImage sourceImage_;
  QRectF screenRect_;
  QRectF visibleRect_;
  WhiteboardHooks hooks_;
};

}  // namespace vex::desktop_tools
