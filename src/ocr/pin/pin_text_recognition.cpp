/*
 * Recognises the text in a pin's image, keeps the resulting items, and serves selection, copying
 * and translation from them. A start clears the old result and hands the image to the external or
 * the system recogniser; the callback passes through finishRecognition, which fills regions_ and
 * sourceText_ and, where a panel was requested, writes to it. Selection is held as two points in
 * image pixels, from which both the painted rectangles and the copied text are worked out on
 * demand. Late callbacks are held off by a shared alive flag and by generation numbers, so a start
 * or a cancel has to change these before anything else can report back.
 */
#include "ocr/pin/pin_text_recognition.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "ocr/external_ocr_settings.h"
#include "ocr/panel/ocr_result_panel.h"
#include "platform/screen/coordinate_spaces.h"
#include "translation/translation_coordinator.h"
#include "translation/translation_settings.h"

namespace vex::ocr {

std::optional<QPointF> pinViewPointToImagePoint(QPointF viewPoint, const QRectF& frame, QSize pixels, bool clamp) {
  // Gives nothing for an empty frame or image even when clamping; the mapping below divides by the
  // frame's sides.
  if (frame.width() <= 0 || frame.height() <= 0 || pixels.isEmpty()) return std::nullopt;
  if (clamp) {
    viewPoint.setX(std::clamp(viewPoint.x(), frame.left(), frame.right()));
    viewPoint.setY(std::clamp(viewPoint.y(), frame.top(), frame.bottom()));
  } else if (viewPoint.x() < frame.left() || viewPoint.x() > frame.right() || viewPoint.y() < frame.top() ||
             viewPoint.y() > frame.bottom()) {
    return std::nullopt;
  }
  // Both spaces run y up, so no flip is needed. With a frame of 200x100 at (10, 20) and an image
  // of 400x200 pixels, the view point (60, 70) maps to (50 * 400 / 200, 50 * 200 / 100) = (100,
  // 100). The frame's edges count as inside, so x can equal the pixel width, 400 here.
  return QPointF((viewPoint.x() - frame.x()) * pixels.width() / frame.width(),
                 (viewPoint.y() - frame.y()) * pixels.height() / frame.height());
}

// The host is held by reference and must outlive the use of this object. alive_ is shared so that
// callbacks can hold a weak pointer to it and test it before touching this.
PinTextRecognition::PinTextRecognition(PinOcrHost& host) : host_(host), alive_(std::make_shared<bool>(true)) {}

// The flag drops first, so a callback that the cancelling below might set off finds it false and
// leaves the half-destroyed object alone.
PinTextRecognition::~PinTextRecognition() {
  *alive_ = false;
  cancelPinOcrAndClosePanel();
}

void PinTextRecognition::beginPinOcrRecognition(bool showPanel) {
  const QImage image = host_.pinImage();
  // Without an image the call stops before the reset below, so the regions, the text and the
  // generation stay as they were.
  if (image.isNull() || image.width() == 0 || image.height() == 0) {
    if (showPanel) showPinOcrResultText(app::localizedText("文字识别失败：无法读取贴图。"));
    return;
  }
  panelRequested_ = showPanel;
  systemRequestPending_ = false;
  if (coordinator_) coordinator_->cancel();
  // Zero stands for no translation running; a late translation result no longer matches it.
  translationGeneration_ = 0;
  sourceText_.clear();
  translationInputText_.clear();
  regions_.clear();
  // Comes after regions_ is emptied, so a host that repaints at once gets no rectangles.
  clearOcrTextSelection();
  const uint64_t g = ++ocrGeneration_;
  if (showPanel) showPinOcrResultText(app::localizedText("正在识别…"));

  std::weak_ptr<bool> alive = alive_;
  if (VexmoraExternalOcrRunner::isEnabled()) {
    recognizeWithExternalRecognizer(image, g, [this, alive](uint64_t generation, std::optional<OcrResult> result,
                                                            std::optional<RecognitionError> error) {
      auto a = alive.lock();
      // The flag is tested first because ocrGeneration_ may be read only while the object lives.
      // The generation then drops a result overtaken by a newer start or a cancel.
      if (!a || !*a || generation != ocrGeneration_) return;
      finishRecognition(generation, std::move(result), std::move(error), false);
    });
    return;
  }
  systemRequestPending_ = true;
  // The target covers the whole image in pixels.
  const OcrBox target{0, 0, double(image.width()), double(image.height())};
  recognizeWithSystemRecognizer(image, target, g, true,
                                [this, alive](uint64_t generation, std::optional<OcrResult> result,
                                              std::optional<RecognitionError> error) {
                                  auto a = alive.lock();
                                  // The pending flag also lets only one answer through per
                                  // request: the first clears it, and a second with the same
                                  // generation is dropped.
                                  if (!a || !*a || generation != ocrGeneration_ || !systemRequestPending_) return;
                                  systemRequestPending_ = false;
                                  finishRecognition(generation, std::move(result), std::move(error), true);
                                });
}

// Both recognisers end here. The callers have already matched the generation, so it is not looked
// at again.
void PinTextRecognition::finishRecognition(uint64_t, std::optional<OcrResult> result,
                                           std::optional<RecognitionError> error, bool) {
  // A missing result without an error counts as a failure too, shown with an empty reason.
  if (error || !result) {
    regions_.clear();
    if (panelRequested_) {
      const QString message = error ? app::localizedText(QString::fromStdString(error->message)) : QString();
      showPinOcrResultText(app::formatText(app::localizedText("文字识别失败：%@"), {message}));
    }
    host_.invalidateCursorRects();
    return;
  }
  regions_ = result->items;
  sourceText_ = QString::fromStdString(result->fullText);
  const QString identifier = host_.artifactIdentifier();
  // Runs for silent recognition as well, but only when there is text and an artifact to attach it
  // to.
  if (!sourceText_.isEmpty() && !identifier.isEmpty()) host_.attachSearchText(sourceText_, identifier);
  // An empty result ends the "recognising" state as well.
  if (panelRequested_) showPinOcrResultText(sourceText_.isEmpty() ? app::localizedText("未识别到文字。") : sourceText_);
  host_.invalidateCursorRects();
}

void PinTextRecognition::showPinOcrResultText(const QString& text) {
  // Also makes a recognition still running report into the panel, even if it was started without
  // one.
  panelRequested_ = true;
  // One panel serves until it is closed; its handlers are set only here, on creation.
  if (!panel_) {
    panel_ = std::make_unique<VexmoraOcrResultPanel>();
    std::weak_ptr<bool> alive = alive_;
    panel_->closeHandler = [this, alive] {
      if (auto a = alive.lock(); a && *a) cancelPinOcrAndClosePanel();
    };
    panel_->languageChangedHandler = [this, alive](const QString& source, const QString& target) {
      auto a = alive.lock();
      if (!a || !*a) return;
      auto settings = translation::VexmoraTranslationSettings::load();
      settings.sourceLanguage = source.toStdString();
      settings.targetLanguage = target.toStdString();
      (void)settings.save();
      // The pick is saved before this, so the next translation loads the same pair.
      beginPinTranslation(source, target);
    };
    panel_->translateRequestedHandler = [this, alive](const QString& text) {
      auto a = alive.lock();
      if (!a || !*a || text.isEmpty() || !panel_) return;
      // Takes precedence over sourceText_ in beginPinTranslation.
      translationInputText_ = text;
      panel_->setTranslationMode(true);
      const auto settings = translation::VexmoraTranslationSettings::load();
      const QString source = QString::fromStdString(settings.sourceLanguage);
      const QString target = QString::fromStdString(settings.targetLanguage);
      panel_->setSourceLanguage(source, target);
      beginPinTranslation(source, target);
    };
  }
  // Each new text starts in plain mode, so a caller that wants translation must switch it on after
  // this call.
  panel_->setTranslationMode(false);
  const QRectF frame = host_.pinFrameInScreenPoints();
  QScreen* screen = QGuiApplication::screenAt(platform::screenPointToQtGlobal(frame.center()).toPoint());
  // The anchor is the pin's frame drawn in by 10 points a side: 400x300 at (100, 100) becomes
  // 380x280 at (110, 110).
  panel_->showText(text, frame.adjusted(10, 10, -10, -10), screen, host_.pinWindow(), PanelLevel::Managed);
}

void PinTextRecognition::beginPinTranslation(const QString& source, const QString& target) {
  // The chosen text if there is one, otherwise the whole recognised text.
  const QString input = translationInputText_.isEmpty() ? sourceText_ : translationInputText_;
  if (input.isEmpty() || !panel_) return;
  // Two equal, explicit languages need no translation, so the input is shown as it is. With "auto"
  // on both sides the request still goes out, as the real source is not known yet.
  if (source != QLatin1String("auto") && source == target) {
    panel_->updateTranslationText(input);
    return;
  }
  if (!coordinator_) coordinator_ = std::make_unique<translation::VexmoraTranslationCoordinator>();
  panel_->updateTranslationText(app::localizedText("正在翻译…"));
  std::weak_ptr<bool> alive = alive_;
  translationGeneration_ = coordinator_->translateText(
      input.toStdString(), source.toStdString(), target.toStdString(),
      [this, alive](uint64_t g, const translation::VexmoraTranslationResult& result) {
        auto a = alive.lock();
        // The panel may have been closed since the request, so it is tested along with the
        // generation.
        if (!a || !*a || g != translationGeneration_ || !panel_) return;
        if (result.status != translation::kTranslationComplete) {
          panel_->updateTranslationText(app::localizedText(translation::translationFailureMessage(result)));
          return;
        }
        panel_->updateTranslationText(QString::fromStdString(result.translatedText));
        // Puts the language the result names into the picker in place of "auto".
        if (!result.sourceLanguage.empty() && result.sourceLanguage != "auto")
          panel_->setSourceLanguage(QString::fromStdString(result.sourceLanguage),
                                    QString::fromStdString(result.targetLanguage));
      });
  if (translationGeneration_ == 0) panel_->updateTranslationText(app::localizedText("无法启动翻译。"));
}

// Stops both kinds of work and drops the panel, but leaves regions_ and sourceText_, so text
// already recognised can still be selected and copied.
void PinTextRecognition::cancelPinOcrAndClosePanel() {
  ++ocrGeneration_;
  systemRequestPending_ = false;
  if (coordinator_) coordinator_->cancel();
  translationGeneration_ = 0;
  // Releasing empties panel_ at once: later calls see no panel, and the next text builds a fresh
  // one.
  if (panel_) {
    panel_->hide();
    // This may run inside the panel's own close handler.
    panel_.release()->deleteLater();
  }
  panelRequested_ = false;
}

// Returns true only when the press lands on a recognised item, so false tells the caller that no
// text drag began.
bool PinTextRecognition::beginOcrTextSelectionAtViewPoint(QPointF viewPoint) {
  if (host_.showsAsThumbnail() || regions_.empty()) return false;
  const QImage image = host_.pinImage();
  const auto point = pinViewPointToImagePoint(viewPoint, host_.imageLayerFrame(), image.size(), false);
  if (!point || ocrItemIndexAtPoint(regions_, point->x(), point->y()) == kOcrItemNotFound) return false;
  host_.stopZoomAnimation();
  host_.clearTextCardSelection();
  // Equal ends mean an empty selection, so a press without movement selects nothing and replaces
  // the earlier selection.
  selectionStart_ = selectionCurrent_ = *point;
  selectionActive_ = true;
  host_.ocrSelectionLayersChanged();
  host_.showTextCursor();
  return true;
}

void PinTextRecognition::updateOcrTextSelectionAtViewPoint(QPointF viewPoint) {
  if (!selectionActive_) return;
  // Clamped, unlike the press, so a drag that leaves the image goes on along its edge.
  const auto point = pinViewPointToImagePoint(viewPoint, host_.imageLayerFrame(), host_.pinImage().size(), true);
  if (!point || *point == selectionCurrent_) return;
  selectionCurrent_ = *point;
  host_.ocrSelectionLayersChanged();
}

// Keeps both end points: the sweep rectangle goes, while the selected boxes and their text remain.
void PinTextRecognition::endOcrTextSelection() {
  selectionActive_ = false;
  host_.ocrSelectionLayersChanged();
}

void PinTextRecognition::clearOcrTextSelection() {
  selectionActive_ = false;
  selectionStart_ = selectionCurrent_ = QPointF();
  host_.ocrSelectionLayersChanged();
}

QString PinTextRecognition::selectedOcrText() const {
  if (regions_.empty() || selectionStart_ == selectionCurrent_) return {};
  // Uses the same range as selectionViewRects, so the copied text matches the painted boxes.
  return QString::fromStdString(ocrJoinedText(
      regions_, ocrItemRangeBetweenPoints(regions_, selectionStart_.x(), selectionStart_.y(), selectionCurrent_.x(),
                                          selectionCurrent_.y())));
}

void PinTextRecognition::copySelectedOcrText() {
  const QString text = selectedOcrText();
  // An empty selection leaves the clipboard untouched.
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  host_.noteOwnClipboardWrite();
  host_.showCopyFeedback(true);
}

void PinTextRecognition::copyAllOcrText() {
  if (sourceText_.isEmpty()) return;
  QGuiApplication::clipboard()->setText(sourceText_);
  host_.noteOwnClipboardWrite();
  host_.showCopyFeedback(true);
}

void PinTextRecognition::translateSelectedOcrText() {
  const QString text = selectedOcrText();
  if (text.isEmpty()) return;
  translationInputText_ = text;
  // Must come before the mode switch: it creates the panel if needed and turns translation mode
  // off.
  showPinOcrResultText(text);
  panel_->setTranslationMode(true);
  const auto settings = translation::VexmoraTranslationSettings::load();
  const QString source = QString::fromStdString(settings.sourceLanguage);
  const QString target = QString::fromStdString(settings.targetLanguage);
  panel_->setSourceLanguage(source, target);
  beginPinTranslation(source, target);
}

QRectF PinTextRecognition::imageRectToView(const OcrBox& box) const {
  const QRectF f = host_.imageLayerFrame();
  const QSize pixels = host_.pinImage().size();
  const double sx = pixels.width() > 0 ? f.width() / pixels.width() : 1;
  const double sy = pixels.height() > 0 ? f.height() / pixels.height() : 1;
  return QRectF(f.x() + box.x * sx, f.y() + box.y * sy, std::max(1.0, box.width * sx), std::max(1.0, box.height * sy));
}

std::optional<QRectF> PinTextRecognition::sweepViewRect() const {
  if (!selectionActive_ || regions_.empty() || selectionStart_ == selectionCurrent_) return std::nullopt;
  // A drag may run in any direction, so the corner is the smaller of each coordinate: from (300,
  // 50) to (100, 200) gives 200x150 at (100, 50).
  const OcrBox swept{std::min(selectionStart_.x(), selectionCurrent_.x()), std::min(selectionStart_.y(), selectionCurrent_.y()),
                     std::abs(selectionCurrent_.x() - selectionStart_.x()),
                     std::abs(selectionCurrent_.y() - selectionStart_.y())};
  return imageRectToView(swept);
}

// Does not ask for a running drag, so the boxes stay after the button is released, until the
// selection is cleared or replaced.
std::vector<QRectF> PinTextRecognition::selectionViewRects() const {
  std::vector<QRectF> rects;
  if (regions_.empty() || selectionStart_ == selectionCurrent_) return rects;
  for (size_t i : ocrItemRangeBetweenPoints(regions_, selectionStart_.x(), selectionStart_.y(), selectionCurrent_.x(),
                                            selectionCurrent_.y()))
    rects.push_back(imageRectToView(regions_[i].box));
  return rects;
}

}  // namespace vex::ocr
