#pragma once
// The colour HUD of a capture: a small window beside the pointer showing a
// magnified 15 x 15 device-pixel sample of the frozen desktop, the centre
// pixel's colour as "#RRGGBB" and "RGB(r, g, b)" and its position in device
// pixels from the screen's top-left corner. The copy key puts the
// hexadecimal text on the clipboard; a second press within 0.5 s the RGB
// text. Shift with the wheel changes the crosshair's tone.
//
// A frameless, stay-on-top window that never takes the focus and lets the
// mouse through. X servers without a compositor show no transparency, so the
// rounded badge is cut out by a shape mask.
//
// Points passed in are global screen points (y up from the bottom of the
// primary screen), the space the capture view keeps.
//
// The caller (the capture view) decides when the HUD shows and for which
// point; it throttles pointer motion (kColorHudThrottleSeconds) and keeps one
// HUD visible in the process (ColorPickerHudOwner).

#include "capture/recognition/color_picker_hud_logic.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QScreen;
class QWheelEvent;

namespace vex::capture {

class ModeIndicatorWindow;
class VexmoraColorPickerView;

// Un-premultiplies one pixel; a fully transparent pixel reads as black.
HudRgb unpremultipliedRgb(const QImage& image, int x, int y);

// The 15 x 15 device pixels of a frozen screen snapshot centred on the pixel
// under the point (pixel maths of colorPixelPositionForPoint). The snapshot
// covers the whole screen; one of another size than the screen's device
// pixels is scaled to it. Pixels beyond the snapshot are transparent. A null
// image when the snapshot is null.
QImage copySnapshotSample(const QImage& snapshot, QPointF screenPoint, const QRectF& screenFrame,
                          double backingScale);

// The screen's frame in global screen points (y up).
QRectF screenFrameInScreenPoints(const QScreen* screen);

class ColorPickerHudWindow final : public QWidget {
 public:
  // The screen given (the primary screen while it is null). Nothing is shown.
  explicit ColorPickerHudWindow(QScreen* screen = nullptr);
  ~ColorPickerHudWindow() override;

  // The image drawn without smoothing into a 15 x 15 RGBA bitmap (premultiplied);
  // rgb receives the un-premultiplied centre pixel (7, 7). None without an image.
  static std::optional<QImage> copyNormalizedSample(const QImage& image, HudRgb* rgb);

  // Shows the sample beside the anchor on the screen (null: the primary
  // screen). False, with the HUD hidden, when there is no sample or screen.
  bool showWithSampleImage(const QImage& sample, QPointF anchorScreenPoint, QScreen* screen);
  // Samples the frozen snapshot of the screen at the point and shows it.
  bool showForSnapshot(const QImage& snapshot, QPointF anchorScreenPoint, QScreen* screen);
  void updatePositionForAnchor(QPointF anchorScreenPoint, QScreen* screen);

  // Copies the hexadecimal text (or the RGB text on a second press within
  // 0.5 s) to the clipboard; true when the clipboard took it.
  bool handleCopyKey();
  bool handleCopyKey(uint64_t nowMilliseconds);

  // True when the wheel event was taken for the crosshair tone (Shift held).
  bool handleAppearanceScrollEvent(const ToneScrollEvent& event);
  bool handleAppearanceScrollEvent(const QWheelEvent* event);

  void hideImmediately();

  VexmoraColorPickerView* pickerView() const { return view_; }
  bool onScreen() const { return onScreen_; }
  bool hasColor() const { return hasColor_; }
  uint64_t lastCopyKeyTick() const { return lastCopyKeyTick_; }
  uint64_t feedbackGeneration() const { return feedbackGeneration_; }
  double appearanceScrollAccumulator() const { return tone_.accumulator; }
  int64_t toneLevel() const { return tone_.toneLevel; }
  int64_t feedback() const;
  QString hexText() const;
  QString rgbText() const;
  QString positionText() const;
  QScreen* targetScreen() const { return targetScreen_; }

  // System uptime in milliseconds (the copy key's clock).
  static uint64_t uptimeMilliseconds();

 private:
  QScreen* hudScreen(QScreen* preferred) const;

  QPointer<QScreen> targetScreen_;
  QPointF anchor_;  // where the pointer was at the last placement
  VexmoraColorPickerView* view_ = nullptr;
  uint64_t lastCopyKeyTick_ = 0;
  uint64_t feedbackGeneration_ = 0;
  bool hasColor_ = false;
  bool onScreen_ = false;
  ToneScrollState tone_;
};

// The one capture view whose HUD is showing, process-wide, main thread only:
// a view that shows its HUD takes ownership and hides the previous owner's.
class ColorPickerHudOwner {
 public:
  // Makes the HUD the owner; the previous owner's HUD (another one) hides.
  static void takeOwnership(ColorPickerHudWindow* hud);
  // Clears the owner when it is this HUD.
  static void releaseOwnership(ColorPickerHudWindow* hud);
  static ColorPickerHudWindow* owner();
};

// Whether the capture window's usage guide shows at the start of a capture:
// the guide is enabled and there are descriptions, as many as shortcut keys.
bool initialShortcutGuideShows(bool guideEnabled, const QStringList& descriptions, const QStringList& keys);

// Shows the capture window's usage guide in its mode indicator (made through
// makeIndicator when there is none yet), or hides the existing indicator at
// once when the guide does not show. The switch is the user default
// "ToolbarUsageGuideEnabled".
void showInitialShortcutHud(ModeIndicatorWindow* existingIndicator,
                            const std::function<ModeIndicatorWindow*()>& makeIndicator,
                            const QStringList& descriptions, const QStringList& keys);

}  // namespace vex::capture
