#pragma once
// One capture, from its start to its end. The capture window makes it with
// the capture's view and destroys it when the capture closes (Esc, copy,
// save, pin, a display change, quit), after the view's teardown. What the
// subsystems keep for this capture alone lives here as its parts, one slot
// each, so that everything a capture held goes with it, exactly once, and a
// closed capture (or the view of one) finds none of it: every accessor
// answers null once the capture is over.
//
// The capture also keeps the seams (overlay_seams.h) installed when it
// started; the view and window reach them through it (captureSeams), so a
// capture that ended answers with the null implementations.
//
// The subsystems sit above the overlay, so a part is known here only by its
// slot; each part type names its slot (`static constexpr CapturePartSlot
// kSlot`) and the slot's one type is what part<T>() hands out.

#include "capture/overlay/overlay_seams.h"

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace vex::capture {

class OverlayView;
class OverlayWindow;

class CapturePart {
 public:
  virtual ~CapturePart() = default;
};

// Freed in reverse order when the capture ends.
enum class CapturePartSlot : size_t {
  LiveModes,        // the live modes' capture timer and GIF recorder (capture/live)
  CapturePanel,     // the panel of the timed, GIF and scrolling captures (capture/live)
  Toolbar,          // the toolbar window and its decoded watermark images (toolbar)
  TextRecognition,  // the OCR result panel, its translation and regions (ocr/capture)
  ColorPickerHud,   // the colour HUD window (capture/recognition)
  Count
};

class Capture {
 public:
  Capture(OverlayWindow& window, OverlayView& view, OverlayCollaborators seams)
      : window_(window), view_(view), seams_(std::move(seams)) {}
  ~Capture() {
    for (size_t i = parts_.size(); i-- > 0;) std::unique_ptr<CapturePart> gone = std::move(parts_[i]);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  OverlayWindow& window() const { return window_; }
  OverlayView& view() const { return view_; }
  const OverlayCollaborators& seams() const { return seams_; }

  // The part, made on first use.
  template <class Part>
  Part& part() {
    auto& slot = parts_[size_t(Part::kSlot)];
    if (!slot) slot = std::make_unique<Part>();
    return static_cast<Part&>(*slot);
  }
  // The part when the capture has it (never makes it).
  template <class Part>
  Part* findPart() const {
    return static_cast<Part*>(parts_[size_t(Part::kSlot)].get());
  }
  // Frees the part now; the next part<Part>() makes a new one. The slot is
  // empty before the part's destructor runs, so what it calls finds no part.
  template <class Part>
  void dropPart() {
    std::unique_ptr<CapturePart> gone = std::move(parts_[size_t(Part::kSlot)]);
  }

 private:
  OverlayWindow& window_;
  OverlayView& view_;
  const OverlayCollaborators seams_;
  std::array<std::unique_ptr<CapturePart>, size_t(CapturePartSlot::Count)> parts_;
};

}  // namespace vex::capture
