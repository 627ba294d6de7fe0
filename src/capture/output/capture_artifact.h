#pragma once
// One finished capture: the image, its metadata record and an optional
// editable document that lets the editor open it again. Made by the capture
// output, by pins and by the clipboard recorder; kept by pins; written and
// read back by the capture history. Handed around by shared pointer so that a
// queued history write keeps it alive until the entry is on disk.

#include "capture/output/capture_artifact_metadata.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vex::capture {

class VexmoraCaptureArtifact {
 public:
  using Pointer = std::shared_ptr<VexmoraCaptureArtifact>;

  // A new capture. sourceRect is in global screen points; the record gets a
  // fresh identifier and the current time. nullptr when the image is null, the
  // rectangle has no positive size or the record fails validation.
  static Pointer initWithImage(const QImage& image, uint8_t sourceKind, int8_t captureMode,
                               const QRectF& sourceRect, uint32_t flags);
  // An artifact without pixels (a pin restored before its image is loaded).
  static Pointer initDormantWithPixelWidth(uint64_t pixelWidth, uint64_t pixelHeight,
                                           uint8_t sourceKind, int8_t captureMode,
                                           const QRectF& sourceRect, uint32_t flags);
  // Rebuilds a stored artifact: every field of the record is kept as given.
  static Pointer initWithImage(const QImage& image, const ArtifactMetadata& metadata);

  // Attaches or updates the editable document; the last call wins. A null
  // source image keeps the one held; an absent state stores empty data.
  bool configureEditableSourceImage(const QImage& sourceImage,
                                    const std::optional<QByteArray>& state,
                                    const QSizeF& viewportSize, int8_t captureMode,
                                    bool horizontalLongCapture);

  bool hasEditableDocument() const;
  bool hasEditableDocumentState() const;
  // Forgets the editable document (a state that turned out not to read): the
  // artifact is a plain picture from now on.
  void dropEditableDocument();

  // Drops the pixels; identity, metadata and editable state stay.
  void releaseImageResources();
  // Gives the pixels back (a null source image installs none).
  bool restoreImage(const QImage& image, const QImage& editableSourceImage);

  // Null when absent (dormant form).
  QImage image() const { return image_; }
  QString identifier() const { return QString::fromLatin1(metadata_.identifier); }
  QImage editableSourceImage() const { return editableSourceImage_; }
  const std::optional<QByteArray>& editableState() const { return editableState_; }
  QSizeF editorViewportSize() const { return editorViewportSize_; }
  int8_t editableCaptureMode() const { return editableCaptureMode_; }
  bool horizontalLongCapture() const { return horizontalLongCapture_; }
  const ArtifactMetadata& captureMetadata() const { return metadata_; }

 private:
  VexmoraCaptureArtifact() = default;
  static Pointer makeNew(const QImage& image, int64_t pixelWidth, int64_t pixelHeight,
                         uint8_t sourceKind, int8_t captureMode, const QRectF& sourceRect,
                         uint32_t flags);

  QImage image_;
  QImage editableSourceImage_;
  std::optional<QByteArray> editableState_;
  QSizeF editorViewportSize_{0, 0};
  int8_t editableCaptureMode_ = 0;
  bool horizontalLongCapture_ = false;
  ArtifactMetadata metadata_;
};

}  // namespace vex::capture
