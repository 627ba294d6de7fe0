#pragma once
// The annotation half of a capture view: the model, the tool state, the
// interaction state the gestures set, the previews and the operations that
// change them. The capture overlay owns one per capture window and routes its
// pointer, wheel and toolbar events here; all of it runs on the main thread.

#include <QImage>
#include <QTimer>
#include <memory>
#include <optional>

#include "annotation/editor/annotation_host.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/edit_session.h"
#include "annotation/model/editable_state.h"
#include "annotation/render/render_snapshot.h"
#include "annotation/render/text_fonts.h"
#include "annotation/model/tool_state.h"
#include "annotation/model/toolbar_preferences_codec.h"

namespace vex::annotation {

// Wheel event phase bits.
inline constexpr int kScrollPhaseBegan = 1;
inline constexpr int kScrollPhaseEnded = 8;
inline constexpr int kScrollPhaseCancelled = 16;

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

class AnnotationEditor {
  // The items and tools of an editor that keeps its own (declared first so
  // the references below can bind to them); empty when they are shared.
  std::unique_ptr<AnnotationModel> ownModel_;
  std::unique_ptr<ToolState> ownTools_;
  std::unique_ptr<EditSession> ownSession_;

 public:
  explicit AnnotationEditor(AnnotationHost& host);
  // An editor working on the items, tools and edit session of a capture
  // view, which keeps them in its state where its drawing, its output and the
  // toolbar read them: there is one copy of each. All must outlive the editor.
  AnnotationEditor(AnnotationHost& host, AnnotationModel& sharedModel, ToolState& sharedTools,
                   EditSession& sharedSession);
  AnnotationEditor(const AnnotationEditor&) = delete;
  AnnotationEditor& operator=(const AnnotationEditor&) = delete;

  AnnotationModel& model;
  ToolState& tools;

 private:
  // The edit session the editor works on in place, and its parts: others read
  // them through session() and change them through the session's operations.
  friend struct EditSessionTestAccess;
  EditSession& session_;
  InteractionState& interaction;
  LivePreview& live;
  WatermarkSettingsState& watermark;
  CornerReadoutState& cornerReadout;

 public:
  const EditSession& session() const { return session_; }
  PreviewImages previews;
  QHash<QString, QImage> watermarkImages;  // main-thread cache of image presets, by identifier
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
  // Before a copy, save or pin: what is still being made and already shows
  // (the text being typed, a polyline being clicked out) is finished into the
  // items, so the picture handed on is the one on the screen.
  void finishEditsForOutput();

  // --- drawing gestures and the eraser ---
  bool isAnnotating() const { return live.isAnnotating; }
  bool shouldCopyOnDoubleClickAtPoint(QPointF point) const;
  void beginAnnotationAtPoint(QPointF point);
  // A press on an item: texts, badges and stickers first, then arrows,
  // polylines and the frame family; true when one of them took it.
  bool handleItemMouseDownAtPoint(QPointF point);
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
  // The item is taken by value: opening the editor shows the board's controls
  // and repaints, which may free the list block a reference would point into.
  void openTextEditorForAnnotation(AnnotationItem item, qint64 index);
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
  ToolbarActionId activeAnnotationWheelAction() const;
  void resetAnnotationScrollAccumulators();
  void adjustStrokeSizeForAction(ToolbarActionId action, double delta, bool precise, int phase);
  void adjustOpacityForAction(ToolbarActionId action, double delta, bool precise, int phase);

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
  // The capture moved its selection by delta: the items, their records and
  // the stroke in progress follow it.
  void offsetAnnotationsByDelta(QPointF delta);

  // --- editable state ---
  // The items and watermark settings around the capture it describes.
  std::optional<QByteArray> serializeEditableState(const EditableCapture& capture);
  // Reads a state into the items and the watermark settings over the capture
  // as it is now; what the state says of the capture is left in toApply. The
  // capture applies that and then asks for ensureMosaicPreviewIfNeeded, whose
  // previews are made from the selection it has by then.
  bool restoreEditableState(const QByteArray& data, const EditableCapture& capture,
                            std::optional<RestoredCapture>& toApply);


 private:
  void configureTimers();
  void recordModify(qint64 index, const AnnotationItem& before, const AnnotationItem& after);
  void setCurrentMosaicSeed(QPointF start);
  void showMessage(const QString& chinese);
  bool validIndexOfKind(qint64 index, AnnotationKind kind) const;
  void clearOtherSelectionsForText();
  void takeOverBadgeToolState(const AnnotationItem& badge);
  void takeOverColor(const AnnotationItem& item);
  void duplicateTextLikeItem(qint64 index);
  void removeIndicesAndRecord(QList<qint64> indices, qint64 replacedIndex,
                              const std::optional<AnnotationItem>& replacement);
  void closeInlineEditorWidget();
  void resizeTextItemToFontSize(qint64 index, double fontSize);
  // The measured box of a text item at a font size, its lines wrapped where
  // they would pass the selection's edge (textBoxWidthLimit).
  QSizeF measureTextInItsRoom(const AnnotationValue& text, const TextBox& box, double fontSize) const;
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
