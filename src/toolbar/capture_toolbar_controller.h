#pragma once
// The capture's side of the annotation toolbar: one ToolbarWindow per capture
// window, shown below a finished selection, moved with it and closed with
// the window, and the single dispatch of every toolbar action (tools,
// variants, watermark presets, device frames, undo and redo, copy, save, pin,
// delete). It keeps no capture state of its own: the tool state lives in the
// view's OverlayViewState, which the annotation editor reads as well, and the
// displayed state in the toolbar window.
//
// The capture's outputs (copy, save, pin, history-only) run through
// capture_output.h with hooks built here from the view and the services the
// application installs.

#include "capture/output/capture_output.h"
#include "capture/overlay/capture_parts.h"
#include "capture/overlay/overlay_seams.h"
#include "toolbar/capture_toolbar_seams.h"
#include "toolbar/pickers/picker_command.h"
#include "annotation/model/watermark_preset.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QScreen;

namespace vex::toolbar {

// The toolbar edits the presets that annotation draws.
using annotation::VexmoraWatermarkPreset;
using annotation::kWatermarkKindImage;
using annotation::kWatermarkKindText;
using annotation::kWatermarkPositionsDefault;
using annotation::kWatermarkPositionsTiled;

class ToolbarWindow;

// What the application lends the toolbar and the outputs. Every member has a
// working default (see each), except pins, whose absence makes a pin fail,
// and the history sink, whose absence keeps finished captures out of the
// history.
struct CaptureToolbarServices {
  // The "copied" message on a screen. Default: a process-wide mode indicator.
  std::function<void(const QString& text, QScreen* screen)> showCopiedFeedback;
  // The history sink: where a finished capture's artifact, and later the text
  // recognised in it, are handed to be kept (the program gives the capture
  // history).
  std::function<bool(const capture::ArtifactPointer&, const QString& typeLabel, std::function<void(bool)> completion)>
      submitToHistory;
  std::function<void(const QString& text, const QString& identifier)> attachSearchText;
  std::function<void()> noteOwnClipboardWrite;
  // The save panel; the default hides the capture windows and runs Qt's dialog.
  std::function<std::optional<QString>(const QString& proposedFileName)> chooseSavePath;
  // Default: the real clipboard.
  std::function<bool(const QImage&)> writeClipboardImage;
  std::shared_ptr<capture::PinHandOff> pins;
  // ToolbarUsageGuideEnabled; default: the user defaults.
  std::function<bool()> usageGuideEnabled;
  // Decoding an image preset; default: the shared watermark settings.
  std::function<QImage(const VexmoraWatermarkPreset&)> newImageForPreset;
  // The watermark a capture starts with; default: the shared watermark settings.
  std::function<std::pair<bool, QList<VexmoraWatermarkPreset>>()> watermarkAtCaptureStart;
  std::shared_ptr<ToolbarRecognitionTools> recognition = std::make_shared<ToolbarRecognitionTools>();
  std::shared_ptr<ToolbarLiveCaptures> live = std::make_shared<ToolbarLiveCaptures>();
};

// The Chinese name of a device frame ("无壳" .. "圆角卡片"), empty out of range.
QString shellStyleDisplayName(int64_t style);

class CaptureToolbarController final : public capture::CaptureToolbar {
 public:
  explicit CaptureToolbarController(CaptureToolbarServices services = {});
  ~CaptureToolbarController() override;

  // CaptureToolbar.
  void showToolbar(capture::OverlayView& view) override;
  void dismissToolbar(capture::OverlayView& view) override;
  void repositionToolbar(capture::OverlayView& view) override;
  // Tells the usage guide where the toolbar and its pickers are now.
  void keepUsageGuideClear(capture::OverlayView& view);
  void handleToolbarAction(capture::OverlayView& view, ToolbarCommand command) override;
  bool hasActiveToolbarTool(const capture::OverlayView& view) const override;
  ToolbarActionId activeAction(const capture::OverlayView& view) const override;
  void deactivateActiveTool(capture::OverlayView& view) override;
  void setColorPaletteVisible(capture::OverlayView& view, bool visible) override;
  bool closeOpenList(capture::OverlayView& view) override;
  void closeToolbar(capture::OverlayWindow& window) override;
  bool hasToolbarWindow(const capture::OverlayView& view) const override { return toolbarOf(view) != nullptr; }
  QWidget* toolbarWidget(const capture::OverlayWindow& window) const override;
  void orderToolbarOut(capture::OverlayWindow& window) override;
  void orderToolbarFront(capture::OverlayWindow& window) override;
  void cycleActiveWatermark(capture::OverlayView& view) override;
  void showWhiteboardControls(capture::OverlayView& view) override;
  void toolStateChanged(capture::OverlayView& view) override { showToolState(view); }
  void setActiveAction(capture::OverlayView& view, ToolbarActionId action) override;
  QImage selectedStickerImage(const capture::OverlayView& view) const override;
  void setStickerPickerVisible(capture::OverlayView& view, bool visible) override;

  // Tool activation: the same code again turns the tool off.
  void activateAnnotationTool(capture::OverlayView& view, int tool) override;
  void activateWatermarkTool(capture::OverlayView& view);
  void selectWatermarkPreset(capture::OverlayView& view, int64_t index);
  // The decoded image of an image preset, decoded once per capture window;
  // null for text presets and images that do not decode.
  QImage cachedImageForWatermarkPreset(const capture::OverlayView& view, const VexmoraWatermarkPreset& preset) override;
  std::pair<bool, QList<VexmoraWatermarkPreset>> watermarkAtCaptureStart() const override;
  // The eraser button's variant in the tool state, shown on the toolbar.
  void setEraserMode(capture::OverlayView& view, int mode);
  // The eraser button's variants: the plain eraser (0) or smart removal by
  // smear (1) or box (2), which is the mosaic tool in modes 2 and 3.
  void selectEraserMode(capture::OverlayView& view, int64_t mode);

  ToolbarWindow* toolbarWindow(const capture::OverlayWindow& window) const;

  // The outputs of a view.
  capture::CaptureOutputHooks outputHooks(capture::OverlayView& view);
  capture::CaptureOutputState outputState(const capture::OverlayView& view) const;
  const CaptureToolbarServices& services() const { return services_; }
  // Hides every toolbar for a dialog over the capture, or brings them back.
  void setToolbarsVisible(bool visible);

 private:
  // What the toolbar keeps for one capture, a part of it: freed when the
  // capture ends, with the toolbar window if that is still open.
  struct CaptureRecord final : capture::CapturePart {
    static constexpr capture::CapturePartSlot kSlot = capture::CapturePartSlot::Toolbar;
    ~CaptureRecord() override;
    QPointer<ToolbarWindow> toolbar;
    // Decoded image presets by path (or editable identifier); a preset that
    // does not decode is kept as a null image so it is not read again.
    QHash<QString, QImage> watermarkImages;
    // The sticker the sticker grid marks and its picture, as the grid last
    // reported them (the chosen sticker, or the one it fell back to after a
    // reload); they go with the toolbar.
    int64_t markedStickerIndex = 0;
    QImage selectedStickerImage;
  };
  // The record of the view's capture, made on first use; none once it ended.
  CaptureRecord* record(const capture::OverlayView& view);
  const CaptureRecord* record(const capture::OverlayView& view) const;
  static const CaptureRecord* record(const capture::OverlayWindow& window);
  ToolbarWindow* toolbarOf(const capture::OverlayView& view) const;
  bool usageGuideEnabled() const;
  // What each action does: one handler a row, in capture_toolbar_dispatch.cpp.
  friend struct ToolbarActionHandlers;
  void showUsageGuide(capture::OverlayView& view, ToolbarActionId action);
  void refreshUsageGuideAfter(capture::OverlayView& view, ToolbarActionId action);
  bool dispatch(capture::OverlayView& view, ToolbarCommand command);
  // The gates and the usage guide around one action; `run` does it and
  // answers true when it ends the dispatch (capture_toolbar_dispatch.cpp).
  template <class Run>
  void runToolbarAction(capture::OverlayView& view, ToolbarActionId action, Run&& run);
  // A picker's choice: applied to the view's tool state, then shown on the toolbar.
  void applyPickerCommand(capture::OverlayView& view, const PickerCommand& command);
  void copyFromToolbar(capture::OverlayView& view);
  void saveFromToolbar(capture::OverlayView& view);
  void showVariantStrip(capture::OverlayView& view);
  void makeCaptureWindowKey(capture::OverlayView& view);
  void redrawCanvas(capture::OverlayView& view);
  void showModeIndicatorText(capture::OverlayView& view, const QString& text);
  // Tells the view's toolbar, if it has one, the tool state and the rest of
  // what it shows of the capture as they are now: the one way the toolbar
  // learns what to show.
  void showToolState(capture::OverlayView& view);

  CaptureToolbarServices services_;
};

class CaptureOutputController final : public capture::CaptureOutput {
 public:
  explicit CaptureOutputController(std::shared_ptr<CaptureToolbarController> toolbar);
  void completeAutomationOutput(capture::OverlayView& view) override;
  void deliverLongCapture(capture::OverlayView& view, const QImage& image, int64_t output,
                          std::function<void(bool)> done) override;

 private:
  std::shared_ptr<CaptureToolbarController> toolbar_;
};

// Puts the toolbar and the outputs into the seams every capture is opened
// with; answers the controller (tests and the application keep it to reach
// the services).
std::shared_ptr<CaptureToolbarController> addCaptureToolbar(capture::OverlayCollaborators& seams,
                                                            CaptureToolbarServices services);

}  // namespace vex::toolbar
