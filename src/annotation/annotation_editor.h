#pragma once
// The annotation half of a capture view: the model, the tool state, the
// interaction state the gestures set, the previews and the operations that
// change them. The capture overlay owns one per capture window and routes its
// pointer, wheel and toolbar events here; all of it runs on the main thread.

#include <QImage>
#include <QTimer>
#include <memory>
#include <optional>

#include "annotation/annotation_host.h"
#include "annotation/annotation_model.h"
#include "annotation/editable_state.h"
#include "annotation/render_snapshot.h"
#include "annotation/text_fonts.h"
#include "annotation/tool_state.h"
#include "annotation/toolbar_preferences_codec.h"

namespace vex::annotation {

// Wheel event phase bits.
inline constexpr int kScrollPhaseBegan = 1;
inline constexpr int kScrollPhaseEnded = 8;
inline constexpr int kScrollPhaseCancelled = 16;

// Fractional wheel steps left over between the events of a precise gesture,
// one per sized action, and one for opacity.
struct WheelAccumulators {
  double badge = 0, arrow = 0, line = 0, brush = 0, mosaic = 0, frame = 0, eraser = 0, text = 0, sticker = 0,
         watermark = 0;
  double opacity = 0;
};

// Whole wheel steps of one event (algorithm shared by the size and opacity
// adjusters): ended or cancelled phases clear the accumulator; a notch is one
// step (and clears the accumulator when `clearOnNotch`); precise deltas add a
// quarter of their value and keep the fraction, starting again on a began
// phase or a change of direction.
int annotationWheelSteps(double& accumulator, double delta, bool precise, int phase, bool clearOnNotch);

// The box of a frame-family item whose corner 0..3 follows a point of its own
// unrotated frame, keeping 2 pt on each axis: the new start (minimum corner)
// and end (maximum corner).
std::pair<QPointF, QPointF> resizedFrameBox(QPointF start, QPointF end, int corner, QPointF point);

struct InteractionState {
  qint64 selectedTextIndex = kNoIndex;
  qint64 selectedArrowIndex = kNoIndex;
  qint64 hoveredArrowIndex = kNoIndex;
  qint64 selectedLineIndex = kNoIndex;
  qint64 selectedFrameIndex = kNoIndex;
  qint64 lineContinuationIndex = kNoIndex;
  int activeFrameCorner = -1;
  int activeArrowHandle = 0;
  int activeTextHandle = 0;
  int hoveredTextHandle = 0;
  int hoveredFrameRotateCorner = -1;
  bool frameMoving = false;
  bool lineDrawing = false;
  std::optional<AnnotationItem> frameInteractionBefore;
  std::optional<AnnotationItem> textInteractionBefore;
  std::optional<AnnotationItem> arrowInteractionBefore;
  std::optional<AnnotationItem> lineInteractionBefore;
  qint64 activeLineAnchorIndex = kNoIndex;
  QPointF lineInteractionStartPoint;
  bool lineAnchorMoved = false;
  bool frameDragActive = false;
  QPointF frameInteractionStartPoint;
  WheelAccumulators wheel;
  std::optional<AnnotationItem> lineContinuationBefore;
  QPointF textInteractionStartPoint;
  double textRotationPointerOffset = 0;
  // Inline text editor (opened and closed by the text-editing code).
  bool textEditorOpen = false;
  qint64 editingTextIndex = kNoIndex;
  std::optional<AnnotationItem> editingTextAnnotation;
  std::optional<AnnotationItem> editingTextBefore;
  // Rotation and wheel editing of frames and polylines.
  bool frameRotating = false;
  int activeFrameRotateCorner = -1;
  double frameRotationPointerOffset = 0;
  double frameCanvasScrollAccumulator = 0;
  qint64 frameCanvasScrollTarget = -1;
  double lineCanvasScrollAccumulator = 0;
  qint64 lineCanvasScrollTarget = kNoIndex;
  // Brush rings.
  bool mosaicPointerInsideSelection = false;
  bool eraserPointerInsideSelection = false;
  std::optional<QPointF> lastMosaicPoint;
  std::optional<QPointF> lastEraserPoint;
  quint64 mosaicIndicatorGeneration = 0;
  bool annotationColorPicking = false;
};

struct CornerReadoutState {
  bool visible = false;
  QString label;
  double radiusPx = 0;
  qint64 corner = -1;
  QPointF origin;
};

class AnnotationEditor {
  // The items and tools of an editor that keeps its own (declared first so
  // the references below can bind to them); empty when they are shared.
  std::unique_ptr<AnnotationModel> ownModel_;
  std::unique_ptr<ToolState> ownTools_;

 public:
  explicit AnnotationEditor(AnnotationHost& host);
  // An editor working on items and tools that live elsewhere: a capture view
  // keeps them in its state, where its drawing, its output and the toolbar
  // read them, so there is one list and one active tool. Both must outlive
  // the editor.
  AnnotationEditor(AnnotationHost& host, AnnotationModel& sharedModel, ToolState& sharedTools);
  AnnotationEditor(const AnnotationEditor&) = delete;
  AnnotationEditor& operator=(const AnnotationEditor&) = delete;

  AnnotationModel& model;
  ToolState& tools;
  InteractionState interaction;
  LivePreview live;
  PreviewImages previews;
  WatermarkSettingsState watermark;
  QHash<QString, QImage> watermarkImages;  // main-thread cache of image presets, by identifier
  CornerReadoutState cornerReadout;
  std::shared_ptr<PatternMosaicCache> patternMosaicCache = std::make_shared<PatternMosaicCache>();
  // Kept across preview rebuilds (undo, redo, new items) for the capture's life.
  std::shared_ptr<SmartRemovalResults> smartRemovalResults = std::make_shared<SmartRemovalResults>();
  std::shared_ptr<SpotlightBorderLayer> spotlightBorderLayer = std::make_shared<SpotlightBorderLayer>();
  bool gifExportActive = false;
  std::optional<QList<AnnotationItem>> gifExportAnnotations;

  // --- items and history ---
  const QList<AnnotationItem>& annotationsForRender() const;
  void undoLastAnnotation();
  void redoLastAnnotation();
  void clearSelections();

  // --- drawing gestures and the eraser ---
  bool isAnnotating() const { return live.isAnnotating; }
  bool shouldCopyOnDoubleClickAtPoint(QPointF point) const;
  void beginAnnotationAtPoint(QPointF point);
  void updateAnnotationAtPoint(QPointF point);
  void finishAnnotationAtPoint(QPointF point);
  bool eraseBrushesFromPoint(QPointF from, QPointF to);
  static void appendPointIfNew(std::vector<QPointF>& points, QPointF point);

  // --- texts, badges and stickers: placing, picking, dragging ---
  void beginTextAnnotationAtPoint(QPointF point);
  void addStepBadgeAtPoint(QPointF point);
  void addStickerAtPoint(QPointF point);
  bool handleTextMouseDownAtPoint(QPointF point);
  void updateTextInteractionAtPoint(QPointF point);
  void finishTextInteraction();

  // --- the inline text editor (the widget itself is the host's) ---
  void openTextEditorForAnnotation(const AnnotationItem& item, qint64 index);
  // The editor's text changed; answers the text the editor must show (cut to
  // the cap when it ran over).
  QString textDidChange(const QString& text);
  void updateTextEditorHeight();
  void commitTextEditor();
  void cancelTextEditor();

  // --- deleting ---
  void deleteTextAnnotationAtIndex(qint64 index, const std::optional<AnnotationItem>& replacement);
  bool deleteSelectedAnnotation();

  // --- arrows ---
  bool handleArrowMouseDownAtPoint(QPointF point);
  void updateArrowInteractionAtPoint(QPointF point);
  void finishArrowInteraction();
  void updateArrowHoverAtPoint(QPointF point);

  // --- polylines ---
  bool handleLineMouseDownAtPoint(QPointF point);
  void beginOrAppendLineAtPoint(QPointF point);
  void updateLineInteractionAtPoint(QPointF point);
  void finishLineInteractionAtPoint(QPointF point);
  void finishLineDrawing();
  // The pointer moving while a polyline is drawn: the segment to come follows it.
  void updateLineDrawingPointer(QPointF point);

  // --- frames, ellipses and spotlights ---
  bool handleFrameMouseDownAtPoint(QPointF point);
  void updateFrameInteractionAtPoint(QPointF point);
  void finishFrameInteraction();

  // --- wheel adjustment of size and opacity ---
  QString activeAnnotationWheelAction() const;
  void resetAnnotationScrollAccumulators();
  void adjustStrokeSizeForAction(const QString& action, double delta, bool precise, int phase);
  void adjustOpacityForAction(const QString& action, double delta, bool precise, int phase);

  // --- style variants ---
  void selectStepBadgeShape(qint64 shape);
  void selectArrowStyle(qint64 style);
  void selectLineStyle(qint64 style);
  void selectFrameStyle(qint64 style);
  void adjustStepBadgeShapeForDirection(int direction);
  void adjustArrowStyleForDirection(int direction);
  void adjustLineStyleForDirection(int direction);
  void adjustFrameStyleForDirection(int direction);
  void adjustStepBadgeSizeBySteps(int steps);

  // --- rotation and corner radius ---
  bool beginFrameRotateAtPoint(QPointF point);
  void updateFrameRotateAtPoint(QPointF point);
  void finishFrameRotate();
  bool adjustSelectedFrameCornerRadiusAtPoint(QPointF point, double delta, bool precise, int phase);
  bool adjustSelectedLineCornerRadiusAtPoint(QPointF point, double delta, bool precise, int phase);
  void showCornerRadiusReadoutAtCorner(qint64 corner, double radiusPx, QPointF start, QPointF end);
  void hideCornerRadiusReadout();
  bool cornerReadoutTimerActive() const { return cornerReadoutTimer_.isActive(); }
  // Keeps the readout up for msec more (its label was just copied); the new
  // hold replaces a running one and ends as the readout's own timer does.
  void restartCornerReadoutTimer(int msec = 3000);

  // --- styles and the toolbar-preferences file ---
  ToolbarPreferencesRecord toolbarPreferencesRecord() const;
  void applyToolbarPreferences(const std::optional<ToolbarPreferencesRecord>& record);
  void persistToolbarPreferences();
  void applyAnnotationColor(uint32_t argb);
  void applyTextFontFamily(const QString& family, bool bold, bool italic);
  bool pickAnnotationColorAtPoint(QPointF viewPoint);

  // --- mosaic and smart-removal previews and modes ---
  void invalidateMosaicPreview();
  bool hasMosaicAnnotations() const;
  bool ensureMosaicPreview();
  bool ensureSmartRemovalPreview();
  void ensureMosaicPreviewIfNeeded();
  void scheduleDebouncedMosaicPreview();
  void showMosaicBrushIndicatorAtDocumentPoint(QPointF point, bool transient);
  void showEraserIndicatorAtPoint(QPointF point);
  void selectMosaicMode(int mode);
  void selectMosaicPattern(int pattern);
  void selectEraserMode(int mode);
  void toggleMosaicMode();

  // --- moving with the selection ---
  void offsetAnnotationsByDelta(QPointF delta);
  void moveCompletedSelectionByDelta(QPointF delta);

  // --- editable state ---
  std::optional<QByteArray> serializeEditableState();
  bool restoreEditableState(const QByteArray& data);

  // The immutable snapshot the screen is drawn from.
  RenderSnapshot screenSnapshot() const;

 private:
  void configureTimers();
  void recordModify(qint64 index, const AnnotationItem& before, const AnnotationItem& after);
  void setCurrentMosaicSeed(QPointF start);
  void showMessage(const QString& chinese);
  bool validIndexOfKind(qint64 index, const QString& kind) const;
  void clearOtherSelectionsForText();
  void takeOverBadgeToolState(const AnnotationItem& badge);
  void takeOverColor(const AnnotationItem& item);
  void duplicateTextLikeItem(qint64 index);
  void removeIndicesAndRecord(QList<qint64> indices, qint64 replacedIndex,
                              const std::optional<AnnotationItem>& replacement);
  void closeInlineEditorWidget();
  void resizeTextItemToFontSize(qint64 index, double fontSize);
  void resetFrameWheel();
  void resetLineWheel();
  static int wheelSteps(double& accumulator, double delta, bool precise);

  struct SmartRemovalCache {
    QImage image;
    QRectF rect;
    QList<AnnotationItem> applied;
  };

  AnnotationHost& host_;
  SmartRemovalCache smartRemovalCache_;
  quint64 transientRingGeneration_ = 0;
  QTimer cornerReadoutTimer_;
  QTimer debounceTimer_;
  QTimer transientRingTimer_;
};

}  // namespace vex::annotation
