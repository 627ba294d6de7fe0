#pragma once
// The finished image and artifact of a capture: the selection cut from the
// frozen snapshot at output resolution, the annotations and the active
// watermark drawn over it at that resolution, masked to the selection's shape
// and framed in the chosen device shell. Plain functions over what the
// capture view holds; the view gathers its state into FinalImageInputs on the
// main thread and calls them when it copies, saves, pins or records.

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

#include "annotation/render/render_snapshot.h"
#include "annotation/hit_testing/whiteboard_viewport.h"
#include "capture/output/capture_artifact.h"
#include "capture/selection/selection_shape.h"

namespace vex::capture {

// Draws an image in a device shell. Unset, the standard shells of
// capture/device_shell.h draw it; a null result keeps the image.
using DeviceShellRenderer = std::function<QImage(const QImage& image, int64_t shellStyle)>;

inline constexpr int64_t kDeviceShellStyleCount = 18;

// Long-image editing: the stitched document and where the view shows it.
struct LongEditingInputs {
  QImage image;                 // the whole document, top row first
  double pixelsPerPoint = 0.0;  // longEditingPixelsPerPoint
  QPointF scrollOffset;         // longEditingScrollOffset (points)
  QSizeF documentSize;          // longEditingDocumentSize (points)
  bool horizontal = false;      // longScrollHorizontal
};

struct FinalImageInputs {
  // The capture window's selection: mode, rectangle (view points, y up),
  // corner radii, irregular path (view top-left coordinates), view size.
  SelectionShapeState shape;
  // The frozen snapshot of the window's screen, top row first, and its device
  // pixels per view point. The selection is cut from it unless selectionImage
  // already holds the selection's pixels (whiteboard, live grab, reuse).
  QImage desktopSnapshot;
  double snapshotScale = 1.0;
  QImage selectionImage;
  // What the output draws over the pixels: the annotation list and the
  // watermark settings (presets, active index, scale, decoded images).
  annotation::RenderSnapshot annotations;
  // A configured whiteboard maps document points to the view.
  std::optional<annotation::WhiteboardViewport> whiteboard;
  std::optional<LongEditingInputs> longEditing;
  // Re-editing a pin: the pin's original capture mode decides the clip.
  bool editingPinnedArtifact = false;
  int8_t editableOriginalCaptureMode = 0;
  int64_t shellStyle = 0;
  DeviceShellRenderer deviceShell;
  // Shows a message of the drawing (a smart removal that failed and left its
  // pixels as they were) in the capture window's mode indicator; unset, or
  // left empty while the window is off the screen, the message goes unseen.
  // The matching log lines are written whatever happens.
  std::function<void(const QString& chineseMessage)> showDrawingMessage;
};

// The artifact record's context beyond the image.
struct FinalArtifactInputs {
  QPointF windowOrigin;          // the capture window's frame origin, global screen points (y up)
  int64_t automationOutput = 0;  // the window's AutomationOutput
  // The serialised editable state; none when it could not be built, in which
  // case the artifact is delivered without an editable document.
  std::optional<QByteArray> editableState;
};

// The selection's pixels cut from a snapshot (view rectangle y up, snapshot
// top row first); null when the rectangle is under 2 × 2 points or misses the
// snapshot.
QImage copySelectionFromSnapshot(const QImage& snapshot, double snapshotScale, const PlaneRect& selectionViewRect,
                                 double viewHeight);

// The unannotated selection image: the long document's part under the
// selection in long-image editing, the given selection image, else the cut
// from the snapshot. Null when the selection is under 2 × 2 points.
QImage captureCurrentSelectionImage(const FinalImageInputs& inputs);

// The part of the long document under a view rectangle at its pixel density.
QImage copyLongEditingImageForViewRect(const LongEditingInputs& longEditing, const PlaneRect& selectionViewRect,
                                       const PlaneRect& viewRect);

// The image in its device shell; the image itself for style 0, styles past
// the last, an empty image or a failed drawing.
QImage applyDeviceShell(const QImage& image, int64_t shellStyle, const DeviceShellRenderer& renderer);

// The finished image; null when the selection cannot be output (an open or
// degenerate freehand path, no pixels, no shape).
QImage createFinalImage(const FinalImageInputs& inputs);
QImage createFinalLongEditingImage(const FinalImageInputs& inputs);

// The artifact flags (ArtifactFlags) and stored capture mode of an output.
uint32_t finalArtifactFlags(const FinalImageInputs& inputs, int64_t automationOutput);
int8_t finalArtifactCaptureMode(const FinalImageInputs& inputs);

// The finished artifact with its editable document; nullptr when there is
// no image or the artifact cannot hold the editable document for its mode.
VexmoraCaptureArtifact::Pointer createFinalArtifact(const FinalImageInputs& inputs,
                                                    const FinalArtifactInputs& artifactInputs);

}  // namespace vex::capture
