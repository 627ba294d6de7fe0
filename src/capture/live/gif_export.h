#pragma once
// GIF export with annotations: every frame of a recording gets the
// selection's shape, the annotations and the active watermark drawn in. The
// drawing reads only an immutable snapshot taken on the main thread, so the
// frames are rendered and quantised on worker threads (several at once) and
// written in order while the capture window stays responsive.

#include "annotation/render/render_snapshot.h"
#include "capture/selection/selection_shape.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace vex::capture {

class OverlayWindow;

struct GifExportSnapshot {
  annotation::RenderSnapshot annotations;  // items, smart-removal results, watermark with its images
  SelectionShapeState shape;               // the selection rectangle (view points), radii, mode
};

// Drawing is needed for annotations, a watermark with presets, or a rounded corner.
bool gifExportNeedsRendering(const GifExportSnapshot& snapshot);

// One frame with the shape (non-zero winding), the annotations and the
// watermark, as an 8-bit premultiplied image of the frame's pixel size; null
// when the frame or the selection is unusable.
QImage renderGifExportFrame(const QImage& frame, const GifExportSnapshot& snapshot);

// The worker: decodes the recording, renders and quantises frames on up to
// `threads` threads, writes them in order with their delays (a delay of 0
// becomes 0.1 s) and reports each written frame (1-based). False on failure
// or cancel, the output then deleted.
bool writeAnnotatedGif(const std::string& recording, const std::string& output, const GifExportSnapshot& snapshot,
                       const std::atomic<bool>& cancel, int threads,
                       const std::function<void(int written, int total)>& progress);

// The main-thread side of an export, without a loop of its own: `done` runs
// later on the main thread with a new temporary "Vexmora_Annotated_…" file
// rendered by the worker, or at once with the recording itself when nothing is
// to be drawn in. Meanwhile the capture stays responsive, the window's mode
// indicator shows the progress, and Esc cancels the export alone (the capture
// stays open): `done` then runs at once with none, as after a failure (which
// shows its alert first). A new export may start as soon as the last one is
// cancelled. Closing the capture ends its export and `done` never runs. False,
// and `done` never runs, when an export is already running: the request is
// dropped and the running export goes on.
using RenderedGifDone = std::function<void(std::optional<QString> file)>;
bool startRenderedGIF(const QString& recording, const GifExportSnapshot& snapshot, OverlayWindow* window,
                      RenderedGifDone done);
// An export runs that has not been cancelled.
bool renderedGIFRunning();

}  // namespace vex::capture
