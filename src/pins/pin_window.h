#pragma once
// One pin: a frameless window above ordinary windows that shows a captured
// image or a rendered card. The window is thin: its numbers live in
// pin_geometry.h, its state in PinWindowState, the class-level list of pins
// and groups in pin_store.h. Behaviour is split by concern: creation, frames
// and closing (pin_window.cpp), keys, wheel and pointer
// (pin_window_input.cpp), drawing (pin_window_painting.cpp), the zoom
// animation and thumbnails (pin_window_zoom.cpp).
//
// Frames are global screen points with y up (the model's space); the widget
// geometry follows through the platform's coordinate helpers.

#include "capture/output/capture_artifact.h"
#include "history/content/pin_content.h"
#include "pins/model/pin_geometry.h"
#include "pins/pin_outline.h"
#include "platform/windows/pin_window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QMenu;
class QScrollArea;
class QPainter;
class QScreen;
class QTimer;
class QVariantAnimation;

namespace vex::ocr {
class PinTextRecognition;
}

namespace vex::pins {

using history::VexmoraPinContentData;

class PinWindowOcr;

struct PinWindowState {
  double currentRotation = 0;
  bool isMirrored = false;
  PinSize originalImageSize;
  PinSize initialDisplaySize;
  bool glowActive = true;
  double activeGlowRadius = 10, inactiveGlowRadius = 6;
  PinRect targetZoomFrame;
  PinSize logicalContentSize;
  double lastZoomAnimationTime = 0;
  double preciseScrollAccumulator = 0;
  bool suppressAutomaticPinLayout = false;
  uint64_t pinnedImageBytes = 0;
  bool pinBudgetAccounted = false;
  bool mousePassthrough = false;
  bool borderResizeActive = false;
  double cornerRadius = 0;
  double alpha = 1;
  QString pinGroupName;
  QString compositionId;
  uint64_t pinGroupRevision = 1;
  QString persistedImageName, persistedEditableSourceName, persistedEditableStateName;
  std::optional<QByteArray> persistedEditableStateData;
  bool resourcesTornDown = false;
  bool closed = false;
  // Thumbnail mode.
  bool thumbnailActive = false;
  PinRect thumbnailCrop;
  QString thumbnailName, thumbnailDefaultName;
  PinRect thumbnailSnapshotFrame;
  PinSize thumbnailSnapshotLogicalContentSize;
  // In-place editing: the editor's document size (zero when not editing) and
  // the geometry saved while the pin is enlarged for it.
  PinSize editingLogicalSize;
  bool editingGeometrySnapshotActive = false;
  PinRect editingGeometrySnapshotFrame;
  PinSize editingGeometrySnapshotLogicalContentSize;
  PinRect editingGeometrySnapshotTargetZoomFrame;
  // Caret selection on a text card, in UTF-16 units of its laid-out text.
  bool textSelectionActive = false;
  std::size_t textSelectionAnchor = 0, textSelectionFocus = 0;
};

// The capture editor hosted by a pin while its capture is edited in place:
// the editor's view (shown inside the pin), the capture window that owns it
// (never shown), and what the pin needs of that window.
struct PinEditingSession {
  QPointer<QWidget> view;
  QPointer<QObject> controller;
  std::function<QWidget*()> toolbar;
  std::function<bool(const QKeyEvent&)> keyDown;
  std::function<void()> closeController;
  int64_t captureMode = 0;
};

class PinWindow final : public QWidget {
  Q_OBJECT

 public:
  using ArtifactPointer = capture::VexmoraCaptureArtifact::Pointer;

  // A new pin of an image (a new artifact of the content's source kind), or
  // of an artifact; nullptr when refused (too small, over the pixel budget,
  // no pixels outside a restore, no editable document possible). The frame
  // is where the caller wants the content, in global screen points.
  static PinWindow* initWithImage(const QImage& image, const PinRect& frame,
                                  const std::optional<VexmoraPinContentData>& content = std::nullopt);
  static PinWindow* initWithCaptureArtifact(const ArtifactPointer& artifact, const PinRect& frame,
                                            const std::optional<VexmoraPinContentData>& content = std::nullopt);
  ~PinWindow() override;

  PinWindowState& state() { return state_; }
  const PinWindowState& state() const { return state_; }
  const ArtifactPointer& captureArtifact() const { return artifact_; }
  const std::optional<VexmoraPinContentData>& pinContent() const { return content_; }
  void setPinContent(std::optional<VexmoraPinContentData> content) { content_ = std::move(content); }
  const QImage& image() const { return image_; }
  QString identifier() const;

  // The window frame in global screen points, margins included.
  PinRect frame() const { return frame_; }
  void applyPinnedFrame(const PinRect& frame);
  void applyPinnedFrame(const PinRect& frame, bool alignToPixels);
  PinRect pixelAlignedFrame(const PinRect& frame) const;
  void handleScreenParametersChanged();
  // Takes the window's place from the window system (a move may still be settling).
  void syncFrameWithWindowSystem();
  // The image rectangle in widget coordinates (y down).
  QRectF imageRectInWidget() const;
  // The frame in widget coordinates: the whole widget, except while a zoom
  // animation draws the pin inside a larger, fixed window (its stage).
  QRectF frameRectInWidget() const;
  bool zoomStageActive() const { return zoomStage_.has_value(); }
  double backingScale() const;

  // Commands of keys, wheel and menu.
  void setMousePassthroughEnabled(bool enabled);
  void setPinAlpha(double alpha);
  void setCornerRadius(double radius);
  void rotatePinnedWindowByDegrees(double degrees);
  void rotatePinnedWindowClockwise() { rotatePinnedWindowByDegrees(90); }
  void rotatePinnedWindowCounterclockwise() { rotatePinnedWindowByDegrees(-90); }
  void toggleMirror();
  void resetZoom();
  bool copyOriginalImage();
  void copyPinnedImage();
  void showCopyFeedback(bool copied);
  void clearCopyFeedback();
  bool isQuarterTurnRotation() const;
  void updateTransform();
  void layoutPinLayers();

  // Zoom animation and thumbnails.
  void queueZoomToFrame(const PinRect& frame);
  // One step of the animation (its timer's callback; public for the benchmark).
  void stepZoomAnimation();
  void stopZoomAnimation();
  bool isZoomAnimating() const;
  bool toggleThumbnailAtViewPoint(const QPointF& widgetPoint);
  void restoreFromThumbnail();
  void beginThumbnailNameEditing();
  void commitThumbnailNameEditing(bool accept);
  // The name panel follows the thumbnail.
  void moveThumbnailNamePanel();
  QWidget* thumbnailNamePanel() const;
  // Showing and hiding without closing; pixels are released only through the store.
  // `inputTime`: the server time of the person's input that brings it (0: none).
  void orderFront(bool activate, unsigned long inputTime = 0);
  void orderOut();
  // The pin's window on the display. A restored pin is made without one, so
  // that a start answers its hot keys before twenty windows are made; it is
  // made the first time the pin shows, or by makeNativeWindowsOfRestoredPins
  // soon after the start. Once made, it stays.
  void makeNativeWindow();
  // Makes the windows the restore left out, one a turn of the event loop, so
  // that a hot key pressed meanwhile waits for one window at most.
  static void makeNativeWindowsOfRestoredPins();
  void setVisible(bool visible) override;
  // Drops the pixels (their files are on disk) or brings them back.
  void dropImage();
  bool installImage(const QImage& image);

  // Drawing state read by the painter.
  bool scaleBadgeShown() const;
  QString scaleBadgeDisplayText() const;
  QString copyFeedbackText() const { return copyFeedbackText_; }
  double glowSweepProgress() const { return glowSweep_; }
  bool glowSweeping() const;
  bool compositorBlends() const { return compositor_; }
  // False while the last paint drew a large image with the fast transform and
  // its smooth copy is still being made.
  bool smoothImageShown() const { return !fastDrawingShown_; }

  // The context menu (built on demand, deleted when it closes) and its save command.
  QMenu* contextMenu();
  void savePinnedImage();
  // Pinned files: open, show in the file manager, open with an application
  // (a desktop entry's identifier), open every parent folder (at most 16).
  void openPinnedFiles();
  void revealPinnedFiles();
  void openPinnedFileWithApplication(const QString& applicationId);
  void openAllContainingFolders();

  // Text recognition of the pin's image (pin_window_ocr.cpp): with or
  // without the result panel; the automatic run after creation skips a pin
  // that is recognising or already has a result.
  ocr::PinTextRecognition& textRecognition();
  void beginPinOcrRecognition(bool showPanel);
  void recognizePinnedImage() { beginPinOcrRecognition(true); }
  void startAutoPinOcr();
  void cancelPinOcrAndClosePanel();
  QString selectedOcrText() const;
  QString ocrSourceText() const;
  // A drag over recognised text, in widget points.
  bool beginOcrTextSelection(const QPointF& widgetPoint);
  void updateOcrTextSelection(const QPointF& widgetPoint);
  void endOcrTextSelection();
  void clearOcrTextSelection();
  bool pointOverRecognisedText(const QPointF& widgetPoint) const;

  // Editing the pinned capture in place (pin_window_edit.cpp).
  bool isEditableStaticImagePin() const;
  void editPinnedImage();
  bool attachEditingView(PinEditingSession session, const PinSize& logicalSize);
  bool isEditing() const { return editing_.has_value(); }
  QWidget* editingView() const { return editing_ ? editing_->view.data() : nullptr; }
  void layoutEditingView();
  // While editing: the resize cursor of the pin's edge or corner under a
  // window point (widget coordinates) and true; false over neither (the editor
  // keeps its own cursor).
  bool updateResizeCursorAtWindowPoint(const QPointF& windowPoint);
  bool beginEditingGeometry();
  void restoreEditingGeometry();
  // Takes the edited result; false (nothing changed) without pixels or over the budget.
  bool applyEditedArtifact(const ArtifactPointer& artifact);
  void endPinnedImageEditing();
  // Ends an in-place edit (the pin gets its own geometry back) and closes the
  // editor that hosted it.
  void closeEditingController();
  // Puts the editor's toolbar directly above the pin (after every raise of the pin).
  void restackEditingToolbar();
  // Caret text selection on a rendered text card (pin_window_text_selection.cpp),
  // points in widget coordinates.
  bool textLayoutIsValid() const;
  std::optional<std::size_t> textCaretAtViewPoint(const QPointF& widgetPoint, bool clamp) const;
  bool beginTextSelectionAtViewPoint(const QPointF& widgetPoint);
  void updateTextSelectionAtViewPoint(const QPointF& widgetPoint);
  void endTextSelection();
  void clearTextSelection();
  QString selectedText() const;
  void refreshTextSelectionLayer();
  // The highlight: one rectangle per selected piece, in widget points.
  std::vector<QRectF> textSelectionRects() const;
  // Image pixel coordinates (origin at the image's lower-left corner) of a
  // widget point; true when the point lies on the image.
  bool viewPointToImagePoint(const QPointF& widgetPoint, QPointF* imagePoint, bool clamp) const;

  // Closes the pin for good (teardown once, memory relief once).
  void closePin();
  bool isClosed() const { return state_.closed; }

 signals:
  void pinClosed(vex::pins::PinWindow* pin);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  PinWindow(const ArtifactPointer& artifact, std::optional<VexmoraPinContentData> content);
  QRect frameGeometryInQt() const;
  void applyGlowAppearance();
  void updateWindowMask();
  // The width of the key glow drawn opaque where no compositor blends it (0 otherwise).
  double opaqueGlowBand() const;
  void setWidgetGeometryFromFrame();
  void endPointerMove();
  void finishMoveTheWindowManagerMissed(const QPointF& releaseGlobal);
  // A move handed to the manager ends with the button's release, wherever
  // that reached.
  void endWindowManagerMove(const platform::PrimaryButtonRelease& release);
  // The frame the pin had when its move started, moved as far as the pointer
  // has gone since the press.
  PinRect moveStartFrameFollowing(const QPointF& global) const;
  void teardownResources();
  void followExternalMove();
  void followExternalMove(const QPoint& qtOrigin);
  QScreen* screenForFrame(const PinRect& frame) const;
  void paintOcrSelection(QPainter& painter) const;
  void paintTextSelection(QPainter& painter) const;
  // Everything the pin shows, at full opacity.
  void paintPin(QPainter& painter);

  // Without a compositor the display cannot blend a window: a pin below full
  // opacity draws itself blended over a still picture of the screen behind it
  // (pin_window_backdrop.cpp), taken with the pin cut out of the screen once
  // its place and size have been still for a moment, and kept for that
  // geometry. Until it comes (and while the pin moves) the pin shows opaque.
  bool blendsOverBackdrop() const;
  bool backdropFresh() const;
  void refreshBackdropLater();
  void takeBackdrop();
  void dropBackdrop();
  void paintOverBackdrop(QPainter& painter);

  PinWindowState state_;
  ArtifactPointer artifact_;
  std::optional<VexmoraPinContentData> content_;
  QImage image_;
  PinRect frame_;
  bool compositor_ = false;
  bool windowManager_ = false;
  bool nativeWindowMade_ = false;
  bool applyingFrame_ = false;
  // Zoom animation.
  QTimer* zoomTimer_ = nullptr;
  QElapsedTimer zoomClock_;
  // While animating, the window keeps one geometry (Qt global) that holds every
  // frame of the animation, so the window system and the toolkit do not make a
  // new window buffer for each frame; the pin is drawn at its frame inside it,
  // and the window's shape keeps the rest out of sight and out of reach.
  std::optional<QRect> zoomStage_;
  // A large image shown smaller than its pixels: a smooth copy at the drawn
  // size (device pixels), scaled on a worker; until it arrives the image is
  // drawn with the fast transform. Keyed by the image it was made from.
  QImage scaledImage_;
  PinOutline outline_;
  qint64 scaledImageSourceKey_ = 0;
  QSize scaledImageRequested_;
  qint64 scaledImageRequestedKey_ = 0;
  bool fastDrawingShown_ = false;
  void drawPinnedImage(QPainter& painter, const QRectF& imageRect, bool moving);
  void requestScaledImage(const QSize& deviceSize);
  // Glow sweep when the pin becomes key (0..1 while it runs).
  QVariantAnimation* glowAnimation_ = nullptr;
  double glowSweep_ = 1;
  // The still picture behind a translucent pin without a compositor, and the
  // window geometry (Qt global) it was taken at.
  QImage backdrop_;
  QRect backdropGeometry_;
  QTimer* backdropTimer_ = nullptr;
  bool backdropGrabPending_ = false;
  // Copy badge.
  QTimer* copyFeedbackTimer_ = nullptr;
  QString copyFeedbackText_;
  // Thumbnail name panel.
  QPointer<QLineEdit> thumbnailNameField_;
  // The editor while the pin's capture is edited in place, and the scroller
  // that holds its view (the document is shown at its own size).
  std::optional<PinEditingSession> editing_;
  // Since the in-place editor last ended: an Esc that quickly follows the one
  // that ended it is the same press repeated, not a request to close.
  QElapsedTimer editingEndedClock_;
  QPointer<QScrollArea> editingHost_;
  // Recognised text, created on the first recognition.
  std::unique_ptr<PinWindowOcr> ocr_;
  // Pointer gestures.
  enum class Gesture { None, Resize, ProgramMove, SystemMove, GroupMove, OcrSelect, TextSelect };
  Gesture gesture_ = Gesture::None;
  uint32_t resizeHandle_ = 0;
  // The menu a right-click asked for, opened once the click's own events are through.
  QPointer<QMenu> openMenu_;
  bool menuPending_ = false;
  PinLayout resizeContentStart_;
  PinSize resizeLogicalContentStart_;
  QPointF pointerStartGlobal_;
  PinRect moveStartFrame_;
  QTimer* moveSettleTimer_ = nullptr;
  // Follows the button during a move handed to the manager, until it is let go.
  std::unique_ptr<platform::PrimaryButtonHold> systemMoveHold_;
  // A Command-click waits to become a selection toggle or a drag.
  bool commandClickPending_ = false;
  // The members of a layout group moved together and their frames at the start.
  std::vector<std::pair<QPointer<PinWindow>, PinRect>> groupMoveStart_;
  // The members of a layout group resized together: content rectangles and sizes at the start.
  struct GroupResizeMember {
    QPointer<PinWindow> pin;
    PinRect content;
    PinSize logicalContentSize;
  };
  std::vector<GroupResizeMember> groupResizeStart_;
  void resizeLayoutGroup(const PinLayout& bounds, bool keepAspect);
  void startMove(const QPointF& globalPosition);
  void toggleLayoutSelectionUnit();
  bool zoomLayoutGroup(double factor);
};

// The cursor of a resize handle (1 left, 2 top, 4 right, 8 bottom); none for 0.
std::optional<Qt::CursorShape> resizeCursorShape(uint32_t handle);
// The parent folders of the files, first seen first, without repeats.
QStringList containingFolders(const QList<QUrl>& files);
// Writes the image as PNG, atomically; false on failure, with the system's
// reason in `reason` when one is given.
bool writePinImagePng(const QImage& image, const QString& path, QString* reason = nullptr);
// The same, but never over an existing file (false when one exists).
bool writePinImagePngNoReplace(const QImage& image, const QString& path);
// The label the history records for a pin's content.
QString historyTypeLabelForPinContent(const std::optional<VexmoraPinContentData>& content);
// The first screen whose frame holds the rectangle's centre, else the primary screen.
QScreen* screenContainingRectCentre(const PinRect& frame);
// A screen's visible frame in global screen points.
PinRect visibleFrameOfScreen(QScreen* screen);

}  // namespace vex::pins
