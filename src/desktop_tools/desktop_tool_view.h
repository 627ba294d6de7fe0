#pragma once
// The base of every desktop tool: closing by Esc and right click, the render
// layer each tool draws into, the inline DPI editor and the tear-down the
// manager runs before the panel goes.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/shared_text_widgets.h"
#include "desktop_tools/ruler_units.h"
#include "desktop_tools/tool_geometry.h"

class QPainter;


namespace vex::desktop_tools {

class VexmoraDesktopToolView : public QWidget {
 public:
  explicit VexmoraDesktopToolView(QWidget* parent = nullptr);
  ~VexmoraDesktopToolView() override;

  std::function<void()> onClose;

  // Tools drawn on the overlay layer call this once in their constructor.
  void installOverlayRenderer();
  bool hasRenderCanvas() const { return renderCanvas_; }
  // Redraws the layer (only when asked or resized) and answers it; null
  // without a canvas. Transparent wherever the tool draws nothing.
  const QImage& renderLayer();
  // A still picture shown behind the layer (where no compositor can show the
  // live desktop through transparent pixels).
  void setBackdrop(const QImage& image);
  const QImage& backdrop() const { return backdrop_; }

  void setNeedsDisplay();
  virtual void teardownResources();
  // Our windows standing in front of the tool (widget coordinates): a tool
  // whose own controls would lie under one of them moves them clear.
  virtual void setWindowsInFront(const std::vector<QRectF>& widgetRects) { (void)widgetRects; }
  bool tornDown() const { return tornDown_; }

  // The inline DPI editor on a chip (widget coordinates).
  void beginInlineDpiEdit(const QRectF& chipWidgetRect, double value, std::function<void(double)> commit);
  void finishInlineEdit();
  app::VexmoraInlineEditField* inlineEditField() const { return inlineEditField_; }
  bool isInlineEditDoubleClick(double timestampSeconds, Vec2 point, bool systemDoubleClick);

 protected:
  // Everything the tool shows, in widget coordinates.
  virtual void drawToolOverlay(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A right click closes the tool unless the tool says otherwise.
  virtual void rightMouseDown(QMouseEvent* event);
  void resizeEvent(QResizeEvent* event) override;
  void requestClose();

 private:
  std::function<void()> closeHandlerForCall();

  bool renderCanvas_ = false;
  bool layerDirty_ = true;
  bool tornDown_ = false;
  QImage layer_;
  QImage backdrop_;
  QPointer<app::VexmoraInlineEditField> inlineEditField_;
  InlineEditClickTracker clickTracker_;
};

// Shared drawing of the tools (widget coordinates).
QColor colorFromArgb(uint32_t argb);
QColor colorFromRgba(const RgbaF& c);
uint32_t argbFromQColor(const QColor& color);
QFont toolFont(double pointSize, bool semibold = false, bool bold = false);
void fillRoundedRect(QPainter& p, const QColor& color, const QRectF& rect, double radius);
// The unit and DPI chips: a rounded rectangle, the centred title and a chevron pointing down.
void drawHudPopupButton(QPainter& p, const QString& title, bool emphasized, const QRectF& widgetRect);
// Text with its top-left at the point.
void drawToolLabel(QPainter& p, const QString& text, const QColor& color, bool semibold, const QPointF& topLeft,
                   double size);
QSizeF toolTextSize(const QString& text, const QFont& font);
// The cursor over a caliper's rotation grips (built once).
const QCursor& makeDesktopToolCursor();

}  // namespace vex::desktop_tools
