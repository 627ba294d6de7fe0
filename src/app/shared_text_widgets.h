#pragma once
// Two small pieces of text UI used across the program:
// - VexmoraCenteredTextLayer: one line of text centred vertically in a box,
//   shrinking its font (down to 4) until the line fits. Owners paint it from
//   their paintEvent (toasts, size readouts, badges, toolbar tips).
// - VexmoraInlineEditField: a one-line editor for a quick value with a commit
//   and a cancel handler, exactly one of which runs, once.

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QPaintDevice;

namespace vex::app {

enum class TextAlignmentMode { Left, Right, Center };

// Where and how large the line is drawn; y values are measured up from the
// bottom of the box.
struct CenteredTextLayout {
  bool drawn = false;
  double fontSize = 0;
  double x = 0;
  double baselineY = 0;
  double width = 0;
  double ascent = 0;
  double descent = 0;
};

// The font at a size in design points, independent of the device's DPI.
QFont fontAtDesignSize(const QFont& font, double size, const QPaintDevice* device);

class VexmoraCenteredTextLayer {
 public:
  void setString(const QString& text) { string_ = text; }
  const QString& string() const { return string_; }
  // No font set: the system UI font.
  void setFont(std::optional<QFont> font) { font_ = std::move(font); }
  void setFontSize(double size) { fontSize_ = size; }
  double fontSize() const { return fontSize_; }
  // No colour set: white.
  void setForegroundColor(std::optional<QColor> color) { color_ = color; }
  void setAlignmentMode(TextAlignmentMode mode) { alignment_ = mode; }
  // A bounds change asks the owner to redraw.
  void setBounds(const QRectF& bounds);
  const QRectF& bounds() const { return bounds_; }
  void setNeedsDisplayHandler(std::function<void()> handler) { needsDisplay_ = std::move(handler); }

  CenteredTextLayout layout(const QPaintDevice* device) const;
  // Draws into the painter, whose coordinates hold bounds() (y down).
  void drawInContext(QPainter& painter) const;

 private:
  QString string_;
  std::optional<QFont> font_;
  double fontSize_ = 12;
  std::optional<QColor> color_;
  TextAlignmentMode alignment_ = TextAlignmentMode::Center;
  QRectF bounds_;
  std::function<void()> needsDisplay_;
};

// The rectangle a one-line text takes inside bounds: the line height,
// centred vertically (bounds unchanged when they are not taller).
QRectF vexmoraCenteredContentRectForBounds(const QRectF& bounds, const QFont& font);

class VexmoraInlineEditField final : public QLineEdit {
 public:
  using CommitHandler = std::function<void(const QString&)>;
  using CancelHandler = std::function<void()>;

  // Either handler may be empty. Owners remove the field from inside a handler
  // with deleteLater(), never delete it directly there.
  VexmoraInlineEditField(const QRect& frame, const QString& value, CommitHandler commit,
                         CancelHandler cancel, QWidget* parent = nullptr);

  // Accepts (true) or cancels (false) the edit; only the first call counts.
  void finishAcceptingValue(bool accept);
  bool finishing() const { return finishing_; }
  bool editingSessionStarted() const { return editingSessionStarted_; }
  // A panel that does not take the focus by itself must when the field is clicked.
  bool needsPanelToBecomeKey() const { return true; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  CommitHandler commitHandler_;
  CancelHandler cancelHandler_;
  bool finishing_ = false;
  bool editingSessionStarted_ = false;
};

}  // namespace vex::app
