#pragma once
// The shared state of one capture as plain values: what the capture window
// holds (mode, selection geometry, automation and initial-selection settings)
// and what its view holds (selection editing, annotations, tool styles, live
// modes, recognition, whiteboard). The widgets own one of each and turn Qt
// events into changes of them; the rules that only read and write these values
// live here so they can be tested without a display.
//
// Points and rectangles are view points (origin bottom-left, y up) unless the
// name says otherwise. "None" for selection handles, edges, corners and pen
// anchors is -1; indices into the annotation list use annotation::kNoIndex.

#include "capture/overlay/state/capture_start_options.h"
#include "capture/overlay/state/hover_highlight_state.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/edit_session.h"
#include "annotation/model/toolbar_preferences_codec.h"
#include "annotation/model/tool_state.h"
#include "annotation/geometry/vector_path.h"
#include "capture/output/shell_style_count.h"
#include "capture/selection/selection_shape.h"
#include "annotation/hit_testing/annotation_hit_testing.h"
#include "annotation/model/watermark_preset.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vex::capture {

inline constexpr int64_t kModeRect = 0;
inline constexpr int64_t kModeIrregular = 1;
inline constexpr int64_t kModeLong = 2;
inline constexpr int64_t kModeGif = 3;
inline constexpr int64_t kModeFixed = 4;
inline constexpr int64_t kModeDelay = 5;
inline constexpr int64_t kModeWhiteboard = 6;

inline constexpr int64_t kMoveSelectionHandle = 100;
inline constexpr int64_t kNoHandle = -1;
inline constexpr int64_t kAllCornersTarget = -2;
inline constexpr double kMinimumSelectionPoints = 2.0;

// A selection counts only when both sides are at least 2 pt (and finite).
bool selectionIsUsable(const QRectF& rect);
// Modes 0, 1, 4 and 6 run on a frozen snapshot taken before the window shows.
bool modeNeedsFrozenSnapshot(int64_t mode);

// ---------------------------------------------------------------------------
// The capture window's part: the options it was started with, its mode and
// its selection.

struct OverlayWindowState : CaptureStartOptions {
  // The mode, the shape tool and side count in use, the selection (window
  // coordinates: origin at the window's bottom-left, points), its radii, the
  // pen anchors and the irregular path (the view's top-left coordinates). The
  // shape tool and side count start from the start options and live here
  // after that.
  SelectionShape shape;
  QString recordedGIFPath;
  QStringList initialShortcutDescriptions;
  QStringList initialShortcutKeys;

  // The selection rectangle for Qt code. A copy: every change goes through
  // setSelectedRect.
  const QRectF selectedRect() const { return annotation::toQRectF(shape.selectedRect); }
  // Stores the rectangle normalised; one without area becomes the null rectangle.
  void setSelectedRect(const QRectF& rect);

 private:
  // The shape keeps the tool and side count in use; the start options' copies
  // are only what the capture began with.
  using CaptureStartOptions::fixedPolygonSides;
  using CaptureStartOptions::irregularMode;
};

// How many corner radii the current shape has (4 for rect, gif and delay; the
// side count for fixed; one per pen anchor; none otherwise).
size_t cornerCountForShape(const OverlayWindowState& window);
// Fills cornerRadii with one 0 per corner of the current shape.
void resetCornerRadiiForCurrentMode(OverlayWindowState& window);
// The setters reset the radii after storing; out-of-range sides become 4.
void setCurrentMode(OverlayWindowState& window, int64_t mode);
void setIrregularMode(OverlayWindowState& window, int64_t mode);
void setFixedPolygonSides(OverlayWindowState& window, int64_t sides);
// A finished timed capture turns into a rectangle capture and keeps its radii.
void transitionDelayedCaptureToFrozenRectMode(OverlayWindowState& window);

// Pixels of the frozen snapshot that a global rectangle covers: columns x0..x1
// and rows y0..y1 counted from the top. Both rectangles are global screen points
// (y up); none for anything unusable.
struct PixelSpan {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};
std::optional<PixelSpan> frozenPixelSpanForScreenRect(const QRectF& screenRect, const QRectF& windowFrame,
                                                      QSize imageSize);

// The initial selection a trigger asked for, centred in a window of the given
// size; none when no usable size was requested. A size in pixels is laid on
// the screen's pixel grid (`pixelsPerPoint` of the window's screen), so that
// the picture cut from it has exactly that many pixels.
std::optional<QRectF> initialSelectionRect(const OverlayWindowState& window, QSizeF windowSize,
                                           double pixelsPerPoint = 1);

// ---------------------------------------------------------------------------
// The view's part.

struct SelectionEditingState {
  QPointF startPoint, currentPoint;
  bool isDragging = false;
  int64_t activeHandle = 0;
  int64_t selectedEdge = -1;
  int64_t selectedCorner = -1;
  bool selectionSelected = false;
  bool isAdjustingSelection = false;
  QRectF adjustStartRect;
  QPointF adjustStartPoint;
  bool isDraggingPenAnchor = false;
  int64_t activePenAnchorIndex = -1;
  QPointF penAnchorMouseDownPoint;
  int64_t hoveredCornerIndex = -1;
  double cornerScrollAccumulator = 0;
  int64_t cornerScrollTarget = -1;
  int64_t cornerScrollDirection = 0;
};

struct MosaicEraserState {
  // The ring of the mosaic brush or the eraser: the circle's bounds in view
  // points (y up); none hides it.
  std::optional<QRectF> brushIndicatorCircle;
};

struct LiveCaptureState {
  QRectF liveCaptureRect;  // global screen points
  bool delayCaptureActive = false;
  double delaySeconds = 2;
  int64_t delayElapsedTenths = 0;
  bool gifCaptureActive = false;
  QString pendingGIFPath;
  int64_t captureStep = 0;
  int64_t gifFrameIntervalMs = 0, gifMaximumFrames = 0;
  int64_t gifDurationSeconds = 3;
  int64_t gifFrameRate = 10;
  bool longCaptureActive = false;
  bool longScrollHorizontal = false;
  bool longListPager = false, longCaptureManual = false;
  int64_t longCapturePixelWidth = 0;
  int64_t longCaptureStableScrolls = 0, longCaptureFailures = 0;
  bool longScrollPendingComparison = false;
  bool longEditingActive = false;
  QSizeF longEditingDocumentSize;
  QPointF longEditingScrollOffset;
  double longEditingPixelsPerPoint = 0;
};

struct HoverRecognitionState {
  HoverHighlightState highlight;  // what the pointer hovers over; the click takes its rectangle
  bool debugRecognitionActive = false;
};

struct ColorPickerState {
  double lastColorHudTime = 0;
  bool followUpQueued = false;  // an update skipped for the throttle, to be made when due
  QPointF colorPickerScreenPoint;
  bool pinnedColorPickerEnabled = false;
  bool pinnedColorPickerOptionDown = false;
};

struct TextRecognitionState {
  bool ocrToolActive = false, translationToolRequested = false;
  uint64_t ocrGeneration = 0, translationGeneration = 0;
  QString ocrSourceText, translationInputText;
  bool hasOcrRegions = false;
  bool ocrTextSelecting = false;
  QPointF ocrTextStartPoint, ocrTextCurrentPoint;
};

struct PinnedEditingState {
  bool editingPinnedArtifact = false;
  int8_t editableOriginalCaptureMode = 0;
  QSizeF pinnedEditingLogicalSize;
};

struct WhiteboardState {
  bool configured = false;
  QRectF sourceRect;
  double scale = 1;
  uint32_t backgroundColor = 0xFFFFFFFFu;
  bool draggingSource = false;
  QPointF dragStart;
  double wheelAccumulator = 0;
  QPointF viewportOffset, dragStartViewportOffset;
};

struct OverlayViewState {
  SelectionEditingState selection;
  annotation::AnnotationModel model;  // annotations, undo and redo records, identifiers
  annotation::ToolState tools;        // active tool and the styles of new items
  annotation::EditSession edit;       // the item being drawn, picked items, wheel, rings, watermark, readout
  MosaicEraserState mosaic;
  LiveCaptureState live;
  HoverRecognitionState recognition;
  ColorPickerState colorPicker;
  TextRecognitionState ocr;
  PinnedEditingState pinned;
  WhiteboardState whiteboard;
};

// The state of a new view: every default, the watermark settings copied in and
// the persisted styles from the toolbar-preferences record (none: defaults).
OverlayViewState makeInitialOverlayViewState(const std::optional<annotation::ToolbarPreferencesRecord>& preferences,
                                             bool watermarkEnabled,
                                             const QList<annotation::VexmoraWatermarkPreset>& watermarkPresets,
                                             bool darkAppearance);
// Applies the twelve persisted styles: shell style 18 or more becomes 0, the
// preset index is lowered into the preset list (0 without presets).
void applyToolbarPreferences(OverlayViewState& view, const annotation::ToolbarPreferencesRecord& record);

// What a new selection clears: the annotations, their histories and
// everything of the edit session that refers to them (picked items, the text
// being edited, the gesture and the stroke in progress, the wheel's leftovers,
// the brush rings' last points). The active tool goes too unless kept (the
// whiteboard's clear button keeps it); the watermark settings and the
// readout stay.
enum class ActiveToolOnClear { Drop, Keep };
void clearAnnotationsForNewSelection(OverlayViewState& view, ActiveToolOnClear tool = ActiveToolOnClear::Drop);

// The hover highlight as a view rectangle; empty when nothing is highlighted.
QRectF highlightedViewRect(const HoverHighlightState& highlight);
// A view rectangle as the highlight holds it (an empty one as none).
ElementRect elementRect(const QRectF& viewRect);

// ---------------------------------------------------------------------------
// Rules over both.

// The pin shortcut is refused while the capture is busy (selection unfinished,
// a drag, an annotation or a live mode in progress).
bool captureBusyForPinShortcut(const OverlayWindowState& window, const OverlayViewState& view);

// A point in the view's top-left coordinates (x, height - y).
QPointF flipPointToTopLeft(QPointF viewPoint, double viewHeight);
// A rectangle in global display coordinates (top-left origin of the primary
// screen, points) into view coordinates, given the screen's frame in global
// screen points and its display bounds; none for unusable input.
std::optional<QRectF> screenRectToViewRect(const QRectF& displayRect, const QRectF& screenFrame,
                                           const QRectF& displayBounds);

}  // namespace vex::capture
