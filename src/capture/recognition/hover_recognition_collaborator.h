#pragma once
// The hover highlight of a capture view: pointer moves look up the window of
// another application under the pointer (highlighted at once), then ask the
// view's element recogniser for the interface element there (highlighted
// after the stability delay, while the pointer is still inside it). The
// decisions are the steps of hover_recognition.h; this class feeds them the
// X window list, the cursor, the user's stability setting and the view's
// coordinates, and writes the result into the view's state, so a click
// without a drag takes exactly the highlighted rectangle.

#include "capture/recognition/hover_recognition.h"
#include "capture/overlay/overlay_seams.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/accessibility_atspi.h"

namespace vex::platform {
class AccessibilityService;
}

namespace vex::capture {

class OverlayHoverRecognition final : public HoverRecognition {
 public:
  struct Sources {
    // The on-screen windows, front to back, in global display coordinates
    // (points); empty optional when the list cannot be had. Default: the X
    // window list.
    std::function<std::optional<std::vector<WindowListItem>>()> windowList;
    // The service the element recogniser reads; made on first use. Default: AT-SPI.
    std::function<std::shared_ptr<platform::AccessibilityService>()> accessibilityService;
    // The pointer in Qt global coordinates. Default: QCursor::pos().
    std::function<QPointF()> cursorPosition;
    // Monotonic seconds. Default: the steady clock.
    std::function<double()> now;
    // The clock the element recogniser's time budgets run on. Default: the steady clock.
    std::function<double()> recognizerClock;
    // This process: its windows are never highlighted.
    int32_t ownProcessIdentifier = 0;
  };

  OverlayHoverRecognition();  // the real sources
  explicit OverlayHoverRecognition(Sources sources);
  ~OverlayHoverRecognition() override;

  void mouseMoved(OverlayView& view, QPointF documentPoint) override;
  void cancelPendingRequest(OverlayView& view) override;
  QRectF windowViewRectUnderPointer(OverlayView& view) override;

  void debugRecognizeUIElementAtScreenLocation(OverlayView& view, QPointF qtGlobalPoint,
                                               DebugRecognitionCompletion completion) override;

  // The window under a point in Qt global coordinates (empty for none).
  WindowTarget windowTargetAtScreenLocation(const OverlayView& view, QPointF qtGlobalPoint);

  // Waits until the view's recogniser has no walk left (tests).
  void waitUntilRecognizerIdle(OverlayView& view);

 private:
  class ViewSession;
  ViewSession& sessionFor(OverlayView& view);
  void requestElement(OverlayView& view, const WindowTarget& target, QPointF qtGlobalPoint, double px,
                      double py, int stability);

  Sources sources_;
  HoverWindowLookup lookup_;
  std::shared_ptr<platform::AccessibilityService> service_;
};

// The highlight stability level of the user's setting (registered default 1).
int storedRecognitionStability();

// The on-screen windows of the X display as the window lookup reads them.
std::optional<std::vector<WindowListItem>> currentWindowListItems();
// The application's screens in root pixels, each with its own pixel ratio.
std::vector<ScreenPixelLayout> screenPixelLayouts();
// The AT-SPI service's options for the application's screens: element
// rectangles mapped to display points with the ratio of their own screen.
platform::AtspiServiceOptions atspiServiceOptions();
// Reads the application's screens again for those options (main thread).
void refreshAtspiScreenMapping();

// Puts the hover highlight and the colour HUD into the seams of the captures.
void addHoverAndColorPicker(OverlayCollaborators& seams);

}  // namespace vex::capture
