#pragma once
// The widgets the OCR result panel is built from, drawn in one fixed dark
// style: the chrome with its title and close button, the split between the
// recognised text and the translation, the read-only text views with their
// own Ctrl+A / Ctrl+C and context menu, and the language pickers with their
// list of hoverable rows.

#include <QAbstractButton>
#include <QColor>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QWidget>

#include <utility>
#include <vector>

class QKeyEvent;
class QScrollArea;

namespace vex::ocr {

class VexmoraOcrResultPanel;

namespace panel_colors {
inline const QColor kPanelBackground{26, 26, 26};
inline const QColor kPaneBackground{24, 24, 27};
inline const QColor kText{242, 242, 242};
inline const QColor kHover{52, 52, 58};
inline const QColor kDividerActive{91, 141, 239};
inline const QColor kPicker{30, 122, 255};
inline const QColor kClose{229, 72, 77};
inline const QColor kCloseCross{166, 166, 166};
inline const QColor kSelection{38, 79, 120};
}  // namespace panel_colors

// The style of the panel's scroll bars: dark, like the panes they scroll.
QString darkScrollBarStyle();

class VexmoraOcrTextView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit VexmoraOcrTextView(QWidget* parent = nullptr);
  QPointer<VexmoraOcrResultPanel> panelController;
  // Ctrl alone (Shift, Alt and Super not held): A selects all, C copies.
  bool handleTextShortcut(const QKeyEvent& event);
  void translateSelection();
  // The context menu as it is built for each opening.
  QMenu* buildContextMenu();
  // The view's height that shows its whole text at `viewWidth` (the view's
  // own width when negative; its insets and room for a scroll bar counted),
  // in points.
  double heightForWholeText(int viewWidth = -1) const;

 signals:
  void activated();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class VexmoraLanguageMenuRow : public QAbstractButton {
  Q_OBJECT
 public:
  VexmoraLanguageMenuRow(const QString& title, const QString& code, bool checked, QWidget* parent);
  bool checked;
  bool hovered = false;
  QString languageCode;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
};

class VexmoraLanguagePopUpButton : public QAbstractButton {
  Q_OBJECT
 public:
  VexmoraLanguagePopUpButton(bool opensUpward, QWidget* parent);
  ~VexmoraLanguagePopUpButton() override;
  bool opensUpward;
  QPointer<QWidget> activeLanguageMenu;

  // Items: {code, title}.
  void setItems(std::vector<std::pair<QString, QString>> items);
  const std::vector<std::pair<QString, QString>>& items() const { return items_; }
  int selectedIndex() const { return selected_; }
  QString selectedCode() const;
  void selectCode(const QString& code);  // the first item with that code
  void setItemTitle(int index, const QString& title);
  // Builds and shows the list; the list is dropped when it closes.
  QWidget* popUpLanguageMenu();
  void selectLanguageRow(VexmoraLanguageMenuRow* row);

 signals:
  void languageSelected();
  void languageMenuClosed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  void fitWidthToTitles();
  std::vector<std::pair<QString, QString>> items_;
  int selected_ = -1;
};

class VexmoraOcrSplitView : public QSplitter {
  Q_OBJECT
 public:
  explicit VexmoraOcrSplitView(QWidget* parent);
  void setDividerVisible(bool visible);
  bool dividerVisible() const { return dividerVisible_; }
  bool dividerHovered = false, dividerDragging = false;
  // The gap between the panes; empty while the divider is hidden.
  QRect vexmoraDividerRect() const;
  void setDividerPosition(int position);

 signals:
  // After the split laid its panes out for a new size.
  void resized();

 protected:
  QSplitterHandle* createHandle() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool dividerVisible_ = false;
};

// The panel's window: its rounded outline is see-through where a compositor
// blends, and cut out by a shape mask where none does (the corners would
// otherwise show the window's plain background).
class VexmoraOcrPanelContentView : public QWidget {
  Q_OBJECT
 public:
  explicit VexmoraOcrPanelContentView(VexmoraOcrResultPanel* panel, QWidget* parent = nullptr);
  QPointer<VexmoraOcrResultPanel> panelController;
  bool closeHovered = false;
  QRect closeButtonRect() const { return QRect(width() - 27, 7, 18, 18); }
  static constexpr double kCornerRadius = 10;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

}  // namespace vex::ocr
