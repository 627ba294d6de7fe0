#pragma once
// Scrolling capture on a capture view: the region is grabbed every 0.18 s and
// stitched into one long image while the window under it scrolls, by itself
// (automatic: wheel notches posted through XTest), by the user (manual: only
// forward notches reach the window) or page by page (list pager). Esc, the
// panel's finish item or a stop rule ends it; the long image then opens in the
// long-image editor, or goes straight to the automation output.
//
// Everything runs on the main thread except the grab of a frame, which waits
// on a worker until the content under the region has come to rest. The view owns the stitcher and the frame
// buffers (OverlayViewResources); the loop's timer, the Esc hot key and the
// wheel guard live in a session object that is a child of the view.

#include "annotation/model/toolbar_action.h"
#include "capture/stitch/long_image_stitcher.h"

#include <QImage>

#include <cstdint>
#include <functional>

namespace vex::capture {

class OverlayView;
struct OverlayCollaborators;

// The keys that end a running scrolling capture wherever the keyboard is: Esc
// finishes it; the in-app copy and save keys finish it and copy or save the
// long image so far, as they would in its editor. Registered through the
// shell's hot-key service under the signature "VXLE" with the key as the id;
// the shell hands their presses to finishLongCaptureFromHotKey.
enum class LongCaptureKey : uint32_t { Finish = 1, Copy = 2, Save = 3 };
struct LongCaptureHotkeys {
  // Registers the key as the user has set it; answers the status (0 success)
  // and the reference. A key the user switched off is never registered.
  std::function<int32_t(LongCaptureKey key, uint64_t* ref)> registerKey;
  std::function<int32_t(uint64_t ref)> unregisterKey;
};
void setLongCaptureHotkeys(LongCaptureHotkeys hotkeys);

// Starts the capture of the view's selection in the view's sub-mode; ignored
// while a scrolling capture or a GIF recording runs.
void startLongCapture(OverlayView& view);
// One frame at once (a single grab, no waiting): stitch, apply the stop rules.
void captureLongFrame(OverlayView& view);
// Appends one frame image to the view's stitcher (transposed when horizontal);
// `expected` is the shift the scroll made since the last frame should give.
StitchStatus appendLongImageFrame(OverlayView& view, const QImage& frame, StitchShiftBounds expected = {});
// Ends the capture by a stop rule and delivers its image, with what the loop
// joined; a call made while it is finishing does nothing.
void finishLongCapture(OverlayView& view);
// Ends the capture as a person does (Esc, the finish item, the copy, save or
// pin key): the view the region shows once it has settled, with every notch
// made before, joins the image first; then the long image so far is copied,
// saved or pinned from its editor (None: only the editor). True when the
// capture was running.
bool finishLongCaptureWith(OverlayView& view, annotation::ToolbarActionId output);
// The shell's hot-key handler (the key's id): the view that owns the keys
// finishes, and copies or saves for the copy and save keys.
void finishLongCaptureFromHotKey(uint32_t hotkeyId);
// The stitched pixels as an image (the stitcher is empty afterwards); null
// when nothing was stitched.
QImage createLongImage(OverlayView& view);

// The wheel over the selection of a manual capture that has not started: a
// forward notch starts it and is handed on to the window below. True when taken.
bool handleManualLongCaptureWheel(OverlayView& view, double deltaX, double deltaY);
// Puts the wheel handling above into the seams of the captures.
void addScrollingCaptureInput(OverlayCollaborators& seams);

}  // namespace vex::capture
