#pragma once
// The live device frame drawn around the selection while it is edited: the
// capture view's preview layer and when it shows.

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

namespace vex::capture {

// Whether the frame of `shellStyle` shows around a selection: a known frame
// (1..17), a selection of at least 2 x 2 points and no live capture running.
bool shellPreviewShown(int64_t shellStyle, const QRectF& selection, bool liveCaptureRunning);

// The preview layer of a capture view: a transparent bitmap of the view's
// size at the backing scale holding the frame, with the selection cleared so
// that it shows through. The view paints it over the dimming and under the
// selection border while it is not hidden; `updateShellChromePreview`
// refreshes it with the rest of the selection chrome.
struct ShellPreviewLayer {
  QImage contents;  // device pixels; its device pixel ratio is the contents scale
  double contentsScale = 1;
  bool hidden = true;
  // What the contents show: a refresh that changes none of it keeps them.
  int64_t drawnStyle = 0;
  QRectF drawnSelection;  // widget coordinates, y down
  QSizeF drawnViewSize;
};

}  // namespace vex::capture
