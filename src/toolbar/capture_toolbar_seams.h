#pragma once
// What the toolbar dispatch calls in subsystems that are built elsewhere: text
// recognition and translation, and the live captures (GIF, scrolling, timed).
// Each is one small interface whose default does nothing and never reports
// success; the subsystem that builds it installs its own implementation in
// CaptureToolbarServices. The annotation editor is not among them: the toolbar
// sits above it and calls the capture view's editor directly.

#include <QPointF>
#include <QString>

#include <cstdint>

#include "annotation/model/toolbar_action.h"

namespace vex::capture {
class OverlayView;
class OverlayWindow;
}  // namespace vex::capture

namespace vex::toolbar {

using annotation::ToolbarActionId;
using annotation::ToolbarCommand;

// Text recognition and translation over the selection.
class ToolbarRecognitionTools {
 public:
  virtual ~ToolbarRecognitionTools() = default;
  virtual void activateOcrToolWithTranslationMode(capture::OverlayView&, bool translation) { (void)translation; }
  virtual void closeOcrResultPanel(capture::OverlayView&) {}
};

// The live captures started from the capture panel.
class ToolbarLiveCaptures {
 public:
  virtual ~ToolbarLiveCaptures() = default;
  virtual bool hasCapturePanel(const capture::OverlayWindow&) const { return false; }
  virtual double capturePanelDelaySeconds(const capture::OverlayWindow&) const { return 0; }
  virtual void updateCapturePanelTexts(capture::OverlayView&) {}
  virtual void startGIFRecording(capture::OverlayView&) {}
  virtual void startLongCapture(capture::OverlayView&) {}
  virtual void finishLongCapture(capture::OverlayView&) {}
  virtual void startDelayedCapture(capture::OverlayView&) {}
  virtual void cancelDelayedCapture(capture::OverlayView&) {}
};

}  // namespace vex::toolbar
