#pragma once
// The OCR result panel: recognised text beside the region it came from and,
// in translation mode, a second pane with the translation and two language
// pickers. The panel does no recognition and no translation; its owner (a
// capture, a pin, the automation interface) sets the handlers and writes the
// results back.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

#include "ocr/panel/ocr_panel_geometry.h"

class QKeyEvent;
class QScreen;
class QWidget;

namespace vex::ocr {

class VexmoraOcrTextView;
class VexmoraOcrSplitView;
class VexmoraLanguagePopUpButton;
class VexmoraOcrPanelContentView;

// How the panel's window is stacked.
enum class PanelLevel {
  Managed,       // a managed window above others, transient for its owner (pins, automation)
  AboveCapture,  // override-redirect, raised above the capture windows
};

class VexmoraOcrResultPanel : public QObject {
  Q_OBJECT
 public:
  VexmoraOcrResultPanel();
  ~VexmoraOcrResultPanel() override;

  bool translationMode() const { return translationMode_; }
  QWidget* window() const { return window_; }
  VexmoraOcrTextView* textView() const { return textView_; }
  VexmoraOcrTextView* translationTextView() const { return translationTextView_; }
  VexmoraOcrSplitView* splitView() const { return splitView_; }
  VexmoraLanguagePopUpButton* sourceLanguageButton() const { return sourceLanguageButton_; }
  VexmoraLanguagePopUpButton* targetLanguageButton() const { return targetLanguageButton_; }
  QString sourceLanguage() const { return sourceLanguage_; }
  QString targetLanguage() const { return targetLanguage_; }

  std::function<void()> closeHandler;
  std::function<void()> mouseEnteredHandler;
  std::function<void(const QString& source, const QString& target)> languageChangedHandler;
  std::function<void(const QString& text)> translateRequestedHandler;
  // Run after a language list closed (an owner holding the keyboard takes it back).
  std::function<void()> languageMenuClosedHandler;

  // anchorRect in global screen points (y up).
  void showText(const QString& text, const QRectF& anchorRect, QScreen* screen, QWidget* ownerWindow, PanelLevel level);
  void showCenteredText(const QString& text, QScreen* screen, PanelLevel level);
  void updateText(const QString& text);
  void updateTranslationText(const QString& text);
  void setTranslationMode(bool on);
  void requestTranslationText(const QString& text);
  void setSourceLanguage(const QString& source, const QString& target);
  void languageSelectionChanged(VexmoraLanguagePopUpButton* sender);
  void hide();
  void closeFromUser();
  bool isVisible() const;
  QRectF frame() const;  // global screen points
  bool containsScreenPoint(const QPointF& screenPoint) const;
  QRect closeButtonRect() const;

  // Keys of an owner that holds the keyboard (a capture): Ctrl+C and Ctrl+A
  // act on the text view the user last clicked, while the panel is shown.
  bool handleOwnerKey(const QKeyEvent& event);
  // The owner's own view took a click: keys are the owner's again.
  void resignKeyFocus();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void orderPanelFront(PanelLevel level, QWidget* ownerWindow);
  void updateTextView(VexmoraOcrTextView* view, const QString& text);
  void setFrameInScreenPoints(const QRectF& frame);
  // Grows the panel (down, or up where its monitor ends) until its texts and
  // pickers show whole, as far as its monitor allows, and gives the
  // translation pane the room its text needs.
  void fitToContent();
  void placeDividerForNeeds();
  PanelContentNeeds paneNeeds_;
  // Moves (or, where no place holds it, shortens) a panel over a capture
  // off the capture's controls it lies over.
  void keepClearOfCaptureControls();
  QRectF anchorQtGlobal_;  // the region the panel shows the text of

  bool translationMode_ = false;
  QString sourceLanguage_ = QStringLiteral("auto"), targetLanguage_ = QStringLiteral("auto");
  QPointer<QWidget> window_;
  VexmoraOcrPanelContentView* contentView_ = nullptr;
  VexmoraOcrSplitView* splitView_ = nullptr;
  QWidget* sourcePane_ = nullptr;
  QWidget* targetPane_ = nullptr;
  QWidget* sourcePickerBar_ = nullptr;
  VexmoraOcrTextView* textView_ = nullptr;
  VexmoraOcrTextView* translationTextView_ = nullptr;
  VexmoraLanguagePopUpButton* sourceLanguageButton_ = nullptr;
  VexmoraLanguagePopUpButton* targetLanguageButton_ = nullptr;
  QPointer<QWidget> ownerWindow_;
  QPointer<VexmoraOcrTextView> keyTextView_;
  PanelLevel level_ = PanelLevel::Managed;
};

}  // namespace vex::ocr
