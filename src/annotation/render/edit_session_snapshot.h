#pragma once
// A capture's edit session as one immutable snapshot, the one builder of every
// drawing of it: the screen, the final image, the GIF frames, and a picture
// made again later from the saved edit (history entries, pins). The caller
// says whom the drawing is for and adds what only it knows (previews and
// caches).

#include <QImage>
#include <QRectF>
#include <functional>

#include "annotation/model/edit_session.h"
#include "annotation/model/tool_state.h"
#include "annotation/model/watermark_preset.h"
#include "annotation/render/render_snapshot.h"

namespace vex::annotation {

// The screen shows the picked items' chrome, the item being drawn and the
// corner-radius read-out; the final image and the GIF frames show none of them.
enum class SnapshotTarget { Screen, Output };

struct SnapshotOptions {
  SnapshotTarget target = SnapshotTarget::Screen;
  // The selection in view points: the watermark's area and what a spotlight darkens.
  QRectF selectedRect;
  int captureMode = 0;
  // Device pixels per point: of the screen, or of the output image.
  double backingScale = 1.0;
  // The decoded picture of an image preset, asked only for the preset the watermark draws.
  std::function<QImage(const VexmoraWatermarkPreset&)> watermarkImage;
};

RenderSnapshot editSessionSnapshot(const QList<AnnotationItem>& items, const ToolState& tools,
                                   const EditSession& session, const SnapshotOptions& options);

// The document alone (its items and watermark), as the output draws it: what
// an edit read back from its saved state holds, with no session around it.
// editSessionSnapshot is this plus the screen's chrome.
RenderSnapshot documentSnapshot(const QList<AnnotationItem>& items, const ToolState& tools,
                                const WatermarkSettingsState& watermark, const SnapshotOptions& options);

}  // namespace vex::annotation
