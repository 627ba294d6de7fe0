/*
 * Recognises the text in a capture's selection, shows it in a result panel, and translates it when
 * asked. Activating the tool starts a recognition; its completion stores the text regions and, in
 * translation mode, goes on to the translation. The panel, the coordinator and the regions live in
 * a session attached to the capture, while flags, texts and drag points live in the view's ocr
 * state. Both stages answer later through callbacks, so each carries a generation number, and an
 * answer whose number is no longer current is dropped.
 */
#include "ocr/capture/capture_text_recognition.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "annotation/model/tool_state.h"
#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "capture/output/final_image.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "ocr/external_ocr_settings.h"
#include "ocr/panel/ocr_result_panel.h"
#include "toolbar/toolbar_view.h"
#include "translation/translation_coordinator.h"
#include "translation/translation_settings.h"

namespace vex::ocr {

using capture::OverlayView;

// What text recognition keeps for one capture, a part of it.
struct CaptureTextRecognitionTools::Session final : capture::CapturePart {
  static constexpr capture::CapturePartSlot kSlot = capture::CapturePartSlot::TextRecognition;
  ~Session() override {
    // The capture may end inside the panel's own handler.
    if (panel) panel.release()->deleteLater();
  }
  std::unique_ptr<VexmoraOcrResultPanel> panel;
  // Made by the first translation that needs it, so it is null in a capture that only recognises.
  std::unique_ptr<translation::VexmoraTranslationCoordinator> coordinator;
  std::vector<OcrTextItem> regions;       // view points, y up
  std::vector<QRectF> highlightViewRects;  // the items the drag covers
};

// Turns boxes in image pixels, relative to the selection, into view points. With 2 pixels per
// point and a selection at x 100, an item at pixel x 40 and 60 wide lands at x 120, 30 wide. A
// scale of zero or less counts as 1, which also avoids a division by zero.
std::vector<OcrTextItem> placeRunnerItemsInView(const std::vector<OcrTextItem>& pixelItems, const OcrBox& selectionRect,
                                                double pixelsPerPoint) {
  const double s = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0;
  std::vector<OcrTextItem> placed;
  placed.reserve(pixelItems.size());
  for (const OcrTextItem& item : pixelItems) {
    OcrTextItem p = item;
    p.line = item.line.value_or(0);
    p.box = {selectionRect.x + item.box.x / s, selectionRect.y + item.box.y / s, item.box.width / s,
             item.box.height / s};
    placed.push_back(std::move(p));
  }
  return placed;
}

namespace {

// Gathers what the final image is made from; the answer is a null image when the view has no
// window.
QImage selectionImageOf(OverlayView& view) {
  capture::OverlayWindow* window = view.parentWindow();
  if (!window) return {};
  capture::FinalImageInputs inputs;
  inputs.shape = view.shapeState();
  if (view.state().whiteboard.configured)
    inputs.selectionImage = view.copyWhiteboardImageForViewRect(window->state().selectedRect());
  inputs.desktopSnapshot = window->desktopSnapshot();
  // Snapshot pixels per view point: a snapshot 3840 pixels wide in a view 1920 wide gives 2. An
  // empty view or a missing snapshot falls back to 1.
  inputs.snapshotScale =
      view.width() > 0 && !inputs.desktopSnapshot.isNull() ? double(inputs.desktopSnapshot.width()) / view.width() : 1.0;
  return capture::captureCurrentSelectionImage(inputs);
}

}  // namespace

CaptureTextRecognitionTools::CaptureTextRecognitionTools() = default;
CaptureTextRecognitionTools::~CaptureTextRecognitionTools() = default;

// Null only when the view has no capture. Paths that store something use this one; those that
// merely look, such as painting and key handling, use existingSession() and accept finding none.
CaptureTextRecognitionTools::Session* CaptureTextRecognitionTools::session(OverlayView& view) {
  capture::Capture* capture = view.capture();
  return capture ? &capture->part<Session>() : nullptr;
}

CaptureTextRecognitionTools::Session* CaptureTextRecognitionTools::existingSession(const OverlayView& view) const {
  const capture::Capture* capture = view.capture();
  return capture ? capture->findPart<Session>() : nullptr;
}

VexmoraOcrResultPanel* CaptureTextRecognitionTools::panelOf(const OverlayView& view) const {
  Session* s = existingSession(view);
  return s ? s->panel.get() : nullptr;
}

const std::vector<OcrTextItem>* CaptureTextRecognitionTools::regionsOf(const OverlayView& view) const {
  Session* s = existingSession(view);
  return s ? &s->regions : nullptr;
}

// Recognition is a flag beside activeTool, which stays at kToolNone. Pressing Translate while
// plain recognition is on therefore passes both checks below and recognises again in the other
// mode.
void CaptureTextRecognitionTools::activateOcrToolWithTranslationMode(OverlayView& view, bool translationMode) {
  const capture::OverlayCollaborators seams = captureSeams(view);
  auto& ocr = view.state().ocr;
  seams.colorPicker->hideColorPickerHud(view);
  // A second press of the same button turns the tool off.
  if (ocr.ocrToolActive && ocr.translationToolRequested == translationMode) {
    seams.toolbar->deactivateActiveTool(view);
    return;
  }
  if (view.state().tools.activeTool != annotation::kToolNone) seams.toolbar->deactivateActiveTool(view);
  seams.textEditor->commitTextEditor(view);
  view.state().tools.activeTool = annotation::kToolNone;
  ocr.ocrToolActive = true;
  // Must be set before recognition starts: the panel's mode and the step on to translation are
  // both read from it.
  ocr.translationToolRequested = translationMode;
  seams.toolbar->setActiveAction(view, translationMode ? annotation::ToolbarActionId::Translate : annotation::ToolbarActionId::Ocr);
  seams.toolbar->setColorPaletteVisible(view, false);
  if (capture::OverlayWindow* window = view.parentWindow()) window->orderFront(true);
  recognizeCurrentSelection(view);
}

void CaptureTextRecognitionTools::recognizeCurrentSelection(OverlayView& view) {
  capture::OverlayWindow* window = view.parentWindow();
  if (!window) return;
  const QRectF selection = window->state().selectedRect();
  // A selection under 2 points in either direction changes nothing: the generation is not raised
  // yet, so an earlier recognition still running may deliver its result.
  if (selection.width() < 2 || selection.height() < 2) return;
  auto& ocr = view.state().ocr;
  // Makes an earlier run stale: if run 4 is still working when this one becomes 5, the completion
  // sees 4 against 5 and drops the answer.
  const uint64_t g = ++ocr.ocrGeneration;
  Session* found = session(view);
  if (!found) return;
  Session& s = *found;
  if (s.coordinator) s.coordinator->cancel();
  // A drag's highlight belongs to the text recognised before: it goes with it.
  if (!s.highlightViewRects.empty()) {
    s.highlightViewRects.clear();
    view.refreshSelectionOverlay();
  }
  // A translation of the previous text that still answers no longer matches its number and is
  // ignored.
  ocr.translationGeneration = 0;
  ocr.ocrSourceText.clear();
  ocr.translationInputText.clear();

  const QImage image = selectionImageOf(view);
  // Comes before the null check, so that it also runs when no image could be read.
  capture::reshowOverlayWindowsAfterCapture();
  if (image.isNull()) {
    showOcrResultText(view, app::localizedText("文字识别失败：无法读取截图。"));
    return;
  }
  // Shown before the recogniser is started, so that the result replaces this text and not the
  // other way round.
  showOcrResultText(view, app::localizedText("正在识别…"));

  const OcrBox selectionBox{selection.x(), selection.y(), selection.width(), selection.height()};
  // A selection 400 points wide that gave an image 800 pixels wide has 2 pixels per point.
  const double pixelsPerPoint = selection.width() > 0 ? image.width() / selection.width() : 1.0;
  QPointer<OverlayView> weakView(&view);
  // Read once and kept by the completion: the answer's boxes must be interpreted for the
  // recogniser that was started, even if the setting changes meanwhile.
  const bool external = VexmoraExternalOcrRunner::isEnabled();
  auto completion = [this, weakView, external, selectionBox, pixelsPerPoint](
                        uint64_t generation, std::optional<OcrResult> result, std::optional<RecognitionError> error) {
    // The view may be gone by the time the answer comes, and a newer run or a closed panel has
    // raised the generation.
    if (!weakView || weakView->state().ocr.ocrGeneration != generation) return;
    finishRecognition(*weakView, generation, std::move(result), std::move(error), external, selectionBox,
                      pixelsPerPoint);
  };
  // The external recogniser gets only the image, so its boxes are placed in the view afterwards.
  // The system one is given the selection box, and its items are taken as they come.
  if (external)
    recognizeWithExternalRecognizer(image, g, completion);
  else
    recognizeWithSystemRecognizer(image, selectionBox, g, true, completion);
}

// Stores the outcome of the current run. A failure drops the regions, so no old text can be
// selected; a result with text also moves on to the translation if that mode is on.
void CaptureTextRecognitionTools::finishRecognition(OverlayView& view, uint64_t, std::optional<OcrResult> result,
                                                    std::optional<RecognitionError> error, bool external,
                                                    const OcrBox& selection, double pixelsPerPoint) {
  Session* found = session(view);
  if (!found) return;
  Session& s = *found;
  auto& ocr = view.state().ocr;
  if (error || !result) {
    s.regions.clear();
    ocr.hasOcrRegions = false;
    // With neither a result nor an error, the reason in the message stays empty.
    QString message = error ? app::localizedText(QString::fromStdString(error->message)) : QString();
    showOcrResultText(view, app::formatText(app::localizedText("文字识别失败：%@"), {message}));
    return;
  }
  s.regions = external ? placeRunnerItemsInView(result->items, selection, pixelsPerPoint) : result->items;
  ocr.hasOcrRegions = !s.regions.empty();
  const QString text = QString::fromStdString(result->fullText);
  showOcrResultText(view, text.isEmpty() ? app::localizedText("未识别到文字。") : text);
  // ocrSourceText was emptied when the run started and stays so here, which leaves the translation
  // no recognised text to work on.
  if (text.isEmpty()) return;
  ocr.ocrSourceText = text;
  const auto settings = translation::VexmoraTranslationSettings::load();
  const QString source = QString::fromStdString(settings.sourceLanguage);
  const QString target = QString::fromStdString(settings.targetLanguage);
  // showOcrResultText() above made the panel if there was none, so the languages have somewhere to
  // go.
  if (s.panel) s.panel->setSourceLanguage(source, target);
  if (ocr.translationToolRequested) beginTranslation(view, source, target);
}

// Makes the panel and its handlers on first use and reuses them for later texts of the same
// session. Progress, failures and results all come through here.
void CaptureTextRecognitionTools::showOcrResultText(OverlayView& view, const QString& text) {
  Session* found = session(view);
  if (!found) return;
  Session& s = *found;
  capture::OverlayWindow* window = view.parentWindow();
  if (!s.panel) {
    s.panel = std::make_unique<VexmoraOcrResultPanel>();
    // The handlers hold the view weakly because the panel is deleted later, through the event
    // loop, and can outlast it.
    QPointer<OverlayView> weakView(&view);
    VexmoraOcrResultPanel* panel = s.panel.get();
    panel->mouseEnteredHandler = [weakView] {
      if (weakView) captureSeams(*weakView).colorPicker->hideColorPickerHud(*weakView);
    };
    panel->closeHandler = [this, weakView] {
      if (weakView) closeOcrResultPanel(*weakView);
    };
    // Saves the chosen pair for later translations, then translates again with the pair as passed,
    // so a failed save does not affect this one. Outside translation mode beginTranslation()
    // returns at once, and only the settings change.
    panel->languageChangedHandler = [this, weakView](const QString& source, const QString& target) {
      if (!weakView) return;
      auto settings = translation::VexmoraTranslationSettings::load();
      settings.sourceLanguage = source.toStdString();
      settings.targetLanguage = target.toStdString();
      (void)settings.save();
      beginTranslation(*weakView, source, target);
    };
    panel->translateRequestedHandler = [this, weakView](const QString& text) {
      if (!weakView || text.isEmpty()) return;
      auto& ocr = weakView->state().ocr;
      ocr.translationToolRequested = true;
      captureSeams(*weakView).toolbar->setActiveAction(*weakView, annotation::ToolbarActionId::Translate);
      // Takes precedence over the recognised text in beginTranslation() until the next recognition
      // clears it.
      ocr.translationInputText = text;
      Session* s = existingSession(*weakView);
      if (!s || !s->panel) return;
      s->panel->setTranslationMode(true);
      const auto settings = translation::VexmoraTranslationSettings::load();
      const QString source = QString::fromStdString(settings.sourceLanguage);
      const QString target = QString::fromStdString(settings.targetLanguage);
      s->panel->setSourceLanguage(source, target);
      beginTranslation(*weakView, source, target);
    };
    // The capture holds the keyboard; a language list took it while it was open.
    panel->languageMenuClosedHandler = [weakView] {
      if (weakView && weakView->isVisible()) weakView->grabKeyboard();
    };
  }
  // Set on each call, because a reused panel may have been made in the other mode.
  s.panel->setTranslationMode(view.state().ocr.translationToolRequested);
  s.panel->showText(text, view.selectedRectInScreenCoordinates(), window ? window->screen() : nullptr, window,
                    PanelLevel::AboveCapture);
}

// Translates the user's own text if there is one, else the recognised text. It does nothing
// outside translation mode, without text or without a panel, so callers need not check first.
void CaptureTextRecognitionTools::beginTranslation(OverlayView& view, const QString& source, const QString& target) {
  auto& ocr = view.state().ocr;
  if (!ocr.translationToolRequested) return;
  Session* found = session(view);
  if (!found) return;
  Session& s = *found;
  const QString input = ocr.translationInputText.isEmpty() ? ocr.ocrSourceText : ocr.translationInputText;
  if (input.isEmpty() || !s.panel) return;
  // From "en" to "en" the input is its own translation and no request is made. "auto" is let
  // through, as the real source language is not known yet.
  if (source != QLatin1String("auto") && source == target) {
    s.panel->updateTranslationText(input);
    return;
  }
  if (!s.coordinator) s.coordinator = std::make_unique<translation::VexmoraTranslationCoordinator>();
  s.panel->updateTranslationText(app::localizedText("正在翻译…"));
  QPointer<OverlayView> weakView(&view);
  const uint64_t generation = s.coordinator->translateText(
      input.toStdString(), source.toStdString(), target.toStdString(),
      [this, weakView](uint64_t g, const translation::VexmoraTranslationResult& result) {
        // Closing the panel or recognising again sets the stored number to 0, so an answer still
        // under way fails this check.
        if (!weakView || weakView->state().ocr.translationGeneration != g) return;
        Session* s = existingSession(*weakView);
        if (!s || !s->panel) return;
        auto& ocr = weakView->state().ocr;
        // Only the translation part shows the failure; the recognised text stays readable.
        if (result.status != translation::kTranslationComplete) {
          s->panel->updateTranslationText(app::localizedText(translation::translationFailureMessage(result)));
          return;
        }
        // The source text that comes back with the translation replaces the recognised one, but
        // never a text the user asked to have translated.
        if (ocr.translationInputText.isEmpty() && !result.sourceText.empty()) {
          ocr.ocrSourceText = QString::fromStdString(result.sourceText);
          s->panel->updateText(ocr.ocrSourceText);
        }
        s->panel->updateTranslationText(QString::fromStdString(result.translatedText));
        // Asked with "auto" and answered with "en", the panel shows "en". An answer that is empty
        // or still "auto" leaves the panel's choice alone.
        if (!result.sourceLanguage.empty() && result.sourceLanguage != "auto")
          s->panel->setSourceLanguage(QString::fromStdString(result.sourceLanguage),
                                      QString::fromStdString(result.targetLanguage));
      });
  // The callback compares its number with this one, so an answer counts only once it is stored. A
  // 0 means that the translation did not start.
  ocr.translationGeneration = generation;
  if (generation == 0) s.panel->updateTranslationText(app::localizedText("无法启动翻译。"));
}

// Rebuilds the highlight from the drag's two points on each call. A drag that has not left its
// start covers nothing.
void CaptureTextRecognitionTools::updateOcrTextHighlight(OverlayView& view) {
  Session* found = session(view);
  if (!found) return;
  Session& s = *found;
  const auto& ocr = view.state().ocr;
  s.highlightViewRects.clear();
  if (!s.regions.empty() && ocr.ocrTextStartPoint != ocr.ocrTextCurrentPoint) {
    // Drag points and regions share the view's coordinates, which is why pixel boxes are converted
    // before they are stored.
    for (size_t i : ocrItemRangeBetweenPoints(s.regions, ocr.ocrTextStartPoint.x(), ocr.ocrTextStartPoint.y(),
                                              ocr.ocrTextCurrentPoint.x(), ocr.ocrTextCurrentPoint.y())) {
      const OcrBox& b = s.regions[i].box;
      s.highlightViewRects.emplace_back(b.x, b.y, b.width, b.height);
    }
  }
  // Needed for an empty list too, or the previous highlight would stay on the screen.
  view.refreshSelectionOverlay();
}

// Ends the drag and copies the text of the items between its two points, joined by
// ocrJoinedText().
void CaptureTextRecognitionTools::finishOcrTextSelection(OverlayView& view) {
  auto& ocr = view.state().ocr;
  Session* found = session(view);
  if (!found) {
    ocr.ocrTextSelecting = false;
    return;
  }
  Session& s = *found;
  const auto range = ocrItemRangeBetweenPoints(s.regions, ocr.ocrTextStartPoint.x(), ocr.ocrTextStartPoint.y(),
                                               ocr.ocrTextCurrentPoint.x(), ocr.ocrTextCurrentPoint.y());
  const QString text = QString::fromStdString(ocrJoinedText(s.regions, range));
  // Cleared before the check for empty text, so a drag over nothing ends as well.
  ocr.ocrTextSelecting = false;
  updateOcrTextHighlight(view);
  // Without text the clipboard keeps what it held and no notice appears.
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  if (capture::OverlayWindow* window = view.parentWindow())
    window->modeIndicator()->showText(app::localizedText("已复制识别文字"));
}

void CaptureTextRecognitionTools::paintOcrTextHighlight(OverlayView& view, QPainter& painter) {
  Session* s = existingSession(view);
  if (!s || s->highlightViewRects.empty()) return;
  painter.save();
  painter.setPen(Qt::NoPen);
  // An alpha of 90 out of 255 keeps the text under the highlight readable.
  painter.setBrush(QColor(30, 122, 255, 90));
  // The boxes are kept in view points with y up, so each is converted to widget coordinates only
  // as it is drawn.
  for (const QRectF& r : s->highlightViewRects) painter.drawRect(view.widgetRectForViewRect(r));
  painter.restore();
}

// False when there is no panel or the panel does not want the key, which leaves it to the caller.
bool CaptureTextRecognitionTools::handlePanelKey(OverlayView& view, const QKeyEvent& event) {
  Session* s = existingSession(view);
  return s && s->panel && s->panel->handleOwnerKey(event);
}

void CaptureTextRecognitionTools::viewPressed(OverlayView& view) {
  if (Session* s = existingSession(view); s && s->panel) s->panel->resignKeyFocus();
}

bool CaptureTextRecognitionTools::panelContainsScreenPoint(const OverlayView& view, QPointF screenPoint) const {
  Session* s = existingSession(view);
  return s && s->panel && s->panel->containsScreenPoint(screenPoint);
}

// Discards the panel and the results, and makes any answer still under way stale. The ocr state is
// reset even when there is no session.
void CaptureTextRecognitionTools::closeOcrResultPanel(OverlayView& view) {
  auto& ocr = view.state().ocr;
  // Without this, a recognition still running would finish and bring up a new panel through
  // showOcrResultText().
  ++ocr.ocrGeneration;
  ocr.translationGeneration = 0;
  ocr.ocrSourceText.clear();
  ocr.hasOcrRegions = false;
  Session* s = existingSession(view);
  if (!s) return;
  if (s->coordinator) s->coordinator->cancel();
  if (s->panel) {
    s->panel->hide();
    // This may run inside the panel's own close handler.
    s->panel.release()->deleteLater();
  }
  s->regions.clear();
  if (!s->highlightViewRects.empty()) {
    s->highlightViewRects.clear();
    view.refreshSelectionOverlay();
  }
}

namespace {

// The pointer over a capture's recognition or translation button is the moment to
// start the recogniser's engines, so that the click does not wait for all of
// them. (Not every selection: most captures recognise nothing, and the engines
// cost seconds of processor time and about 60 MB each until a quiet period
// frees them.)
class RecognizerPreparation final : public QObject {
 public:
  // Sees the events of the whole application, so the cheap test of the type comes first; it also
  // makes the cast to QMouseEvent valid. The answer is false on each path, so no event is withheld
  // from its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // A press counts too, for a button reached without a move having been seen.
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
    auto* view = dynamic_cast<toolbar::ToolbarView*>(watched);
    if (!view) return false;
    const int index = view->itemIndexAtPoint(static_cast<QMouseEvent*>(event)->position());
    // A point outside the items must not index into the actions.
    if (index < 0 || index >= static_cast<int>(view->actions().size())) return false;
    const toolbar::ToolbarActionId action = view->actions()[static_cast<size_t>(index)].action;
    // Runs again for each move over the button, so prepareSystemRecognizer() has to bear repeated
    // calls.
    if (action == toolbar::ToolbarActionId::Ocr || action == toolbar::ToolbarActionId::Translate)
      prepareSystemRecognizer();
    return false;
  }
};

}  // namespace

// Makes the tools and puts them in the seams, which share ownership with the caller. The event
// filter is installed on the first call with an application object and not again, however many
// tools are made; without an application the tools are still made.
std::shared_ptr<CaptureTextRecognitionTools> makeCaptureTextRecognitionTools(capture::OverlayCollaborators& seams) {
  if (qApp) {
    static RecognizerPreparation* preparation = nullptr;
    if (!preparation) {
      preparation = new RecognizerPreparation;
      // The application object owns the filter and deletes it as it goes.
      preparation->setParent(qApp);
      qApp->installEventFilter(preparation);
    }
  }
  auto tools = std::make_shared<CaptureTextRecognitionTools>();
  seams.textRecognition = tools;
  return tools;
}

}  // namespace vex::ocr
