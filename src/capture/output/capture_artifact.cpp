/*
 * Builds capture artifacts and manages the two parts one can carry: the finished picture, and an
 * editable document made of a source image, state bytes, a viewport size and a mode. The factories
 * return nullptr instead of an object with an invalid record; new captures get theirs in makeNew,
 * stored ones bring their own. The pixels can be released and given back later while the record
 * and the editable state stay in memory. That remaining data decides what restoreImage accepts.
 */
#include "capture/output/capture_artifact.h"

#include <limits>

namespace vex::capture {

VexmoraCaptureArtifact::Pointer VexmoraCaptureArtifact::makeNew(
    const QImage& image, int64_t pixelWidth, int64_t pixelHeight, uint8_t sourceKind,
    int8_t captureMode, const QRectF& sourceRect, uint32_t flags) {
  // The constructor is private, so std::make_shared could not call it; the pointer takes over a
  // plain new instead.
  Pointer artifact(new VexmoraCaptureArtifact());
  ArtifactMetadata& m = artifact->metadata_;
  m.identifier = makeArtifactIdentifier();
  m.createdUnixMilliseconds = currentUnixMilliseconds();
  m.source = sourceKind;
  m.captureMode = captureMode;
  // Narrowing loses nothing here: a QImage reports its size as int, and the dormant factory has
  // already bounded its numbers.
  m.pixelWidth = static_cast<int32_t>(pixelWidth);
  m.pixelHeight = static_cast<int32_t>(pixelHeight);
  m.sourceRect = SourceRect{sourceRect.x(), sourceRect.y(), sourceRect.width(),
                            sourceRect.height(), kSourceRectScreenPoints};
  m.flags = flags;
  if (!artifactMetadataIsValid(m)) return nullptr;
  artifact->image_ = image;
  return artifact;
}

VexmoraCaptureArtifact::Pointer VexmoraCaptureArtifact::initWithImage(
    const QImage& image, uint8_t sourceKind, int8_t captureMode, const QRectF& sourceRect,
    uint32_t flags) {
  // "!(x > 0)" also refuses NaN sizes.
  if (image.isNull() || !(sourceRect.width() > 0) || !(sourceRect.height() > 0)) return nullptr;
  return makeNew(image, image.width(), image.height(), sourceKind, captureMode, sourceRect,
                 flags);
}

VexmoraCaptureArtifact::Pointer VexmoraCaptureArtifact::initDormantWithPixelWidth(
    uint64_t pixelWidth, uint64_t pixelHeight, uint8_t sourceKind, int8_t captureMode,
    const QRectF& sourceRect, uint32_t flags) {
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  // This must come before the casts: a width of 4294967297 narrowed to int32_t would become 1 and
  // pass the record's validation.
  if (pixelWidth < 1 || pixelWidth > kMax || pixelHeight < 1 || pixelHeight > kMax) return nullptr;
  if (!(sourceRect.width() > 0) || !(sourceRect.height() > 0)) return nullptr;
  return makeNew(QImage(), static_cast<int64_t>(pixelWidth), static_cast<int64_t>(pixelHeight),
                 sourceKind, captureMode, sourceRect, flags);
}

VexmoraCaptureArtifact::Pointer VexmoraCaptureArtifact::initWithImage(
    const QImage& image, const ArtifactMetadata& metadata) {
  if (image.isNull() || !artifactMetadataIsValid(metadata)) return nullptr;
  // The recorded size must match the picture, because restoreImage later compares returning pixels
  // with the record.
  if (image.width() != metadata.pixelWidth || image.height() != metadata.pixelHeight) return nullptr;
  Pointer artifact(new VexmoraCaptureArtifact());
  artifact->metadata_ = metadata;
  artifact->image_ = image;
  return artifact;
}

bool VexmoraCaptureArtifact::configureEditableSourceImage(const QImage& sourceImage,
                                                          const std::optional<QByteArray>& state,
                                                          const QSizeF& viewportSize,
                                                          int8_t captureMode,
                                                          bool horizontalLongCapture) {
  // Every check stands before the first assignment, so a refused call leaves the document already
  // held unchanged.
  if (captureMode < 0 || captureMode > 4 || captureMode == 3) return false;
  if (!(viewportSize.width() >= 1) || !(viewportSize.height() >= 1)) return false;
  if (sourceImage.isNull() && !state) return false;
  if (!sourceImage.isNull()) editableSourceImage_ = sourceImage;
  // QByteArray is copy-on-write: the caller's later changes never reach us.
  editableState_ = state ? *state : QByteArray("");
  editorViewportSize_ = viewportSize;
  editableCaptureMode_ = captureMode;
  horizontalLongCapture_ = horizontalLongCapture;
  return true;
}

// Needs the source pixels, so it turns false after releaseImageResources, while
// hasEditableDocumentState can stay true and tell that a document is waiting for them.
bool VexmoraCaptureArtifact::hasEditableDocument() const {
  return !editableSourceImage_.isNull() && editorViewportSize_.width() >= 1 &&
         editorViewportSize_.height() >= 1;
}

void VexmoraCaptureArtifact::dropEditableDocument() {
  editableSourceImage_ = QImage();
  editableState_.reset();
  editorViewportSize_ = QSizeF(0, 0);
  editableCaptureMode_ = 0;
  horizontalLongCapture_ = false;
}

bool VexmoraCaptureArtifact::hasEditableDocumentState() const {
  return editableState_.has_value() && editorViewportSize_.width() >= 1 &&
         editorViewportSize_.height() >= 1;
}

void VexmoraCaptureArtifact::releaseImageResources() {
  image_ = QImage();
  editableSourceImage_ = QImage();
}

bool VexmoraCaptureArtifact::restoreImage(const QImage& image, const QImage& editableSourceImage) {
  if (image.isNull() || image.width() != metadata_.pixelWidth ||
      image.height() != metadata_.pixelHeight) {
    return false;
  }
  // While editable state is held, the source image has to come back with the picture. After
  // dropEditableDocument there is no state, and the picture alone is enough.
  if (editableSourceImage.isNull() && hasEditableDocumentState()) return false;
  image_ = image;
  editableSourceImage_ = editableSourceImage;
  return true;
}

}  // namespace vex::capture
