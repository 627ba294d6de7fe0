#pragma once
// The editable state: a capture's annotations, selection shape, long-image
// scroll position and watermark presets as one binary property list, so that
// a finished capture can be edited again later.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <optional>

#include "annotation/geometry/vector_path.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/edit_session.h"
#include "annotation/model/tool_state.h"
#include "annotation/model/watermark_preset.h"

namespace vex::annotation {

inline constexpr qint64 kMaxEditableStateBytes = 268435456;
inline constexpr qint64 kMaxEditableWatermarkImageBytes = 5242880;
inline constexpr int kMaxSerializedPathElements = 100000;


// The capture around the items, as the state keeps it. The capture fills one
// to write a state and to read one: its selection and the selection's shape,
// the long image's scroll position and document, a configured whiteboard's
// view, and the pictures of image watermarks stored without bytes of their own.
struct EditableCapture {
  QRectF selectedRect;  // view points, y up
  int irregularMode = 0;
  QList<QPointF> irregularAnchors;
  std::optional<VectorPath> irregularPath;  // the window's flipped coordinates
  bool irregularPathClosed = false;
  qint64 fixedPolygonSides = 4;
  QVariantList cornerRadii;
  QPointF longEditingScrollOffset;
  QSizeF longEditingDocumentSize;
  // A configured whiteboard shows its document at view = document x scale + offset.
  struct Whiteboard {
    double scale = 1.0;
    QPointF offset;
  };
  std::optional<Whiteboard> whiteboard;
  // One per watermark preset, in the presets' order: the cached picture of an
  // image preset that has no stored bytes (null for the others).
  QList<QImage> watermarkPictures;
};

// What a read state says of the capture, for the capture to apply in this
// order: scroll position, irregular mode, anchors, closed flag, polygon sides,
// corner radii, then the selection path.
struct RestoredCapture {
  QPointF longEditingScrollOffset;  // already kept inside the document
  std::optional<int> irregularMode;  // only when the state names one
  QList<QPointF> irregularAnchors;   // moved with the selection
  bool irregularPathClosed = false;
  qint64 fixedPolygonSides = 0;
  QVariantList cornerRadii;
  enum class Path {
    Kept,                // no path change (a mode with no path of its own)
    RebuiltFromAnchors,  // pen mode with anchors: the path follows them
    Replaced,            // freehand: irregularPath (none clears it)
  };
  Path path = Path::Kept;
  std::optional<VectorPath> irregularPath;
};

void appendPathElementToList(QVariantList& list, const PathElement& element);
QVariantList serializedPathElements(const VectorPath& path);
std::optional<VectorPath> pathFromSerializedElements(const QVariant& elements);

// Items as the state stores them: a whiteboard capture's geometry in view space.
AnnotationItem annotationForEditableSerialization(const AnnotationItem& item,
                                                 const std::optional<EditableCapture::Whiteboard>& whiteboard);

// None when it cannot be built (a sticker without TIFF data, an image preset
// without usable PNG data or above 5 MiB, a list that does not serialise or
// exceeds 256 MiB); no partial document is ever returned.
std::optional<QByteArray> serializeEditableState(const QList<AnnotationItem>& annotations,
                                                 const WatermarkSettingsState& watermark,
                                                 const EditableCapture& capture);

// Reads a state back over the capture as it is now. Every check runs before
// anything changes, so a refused state leaves the model and the watermark
// settings untouched and gives the capture nothing to apply. An empty state
// clears the items and leaves the capture as it is (toApply stays none).
bool restoreEditableState(const QByteArray& data, AnnotationModel& model, WatermarkSettingsState& watermark,
                          const EditableCapture& capture, std::optional<RestoredCapture>& toApply);

// The items a state holds, read as the state stores them (view space on a
// whiteboard, no offset applied); none when it is not a state with an item list.
std::optional<QList<AnnotationItem>> annotationsInEditableState(const QByteArray& data);

// Embedded images are decoded only when at most 4096 pixels a side.
std::optional<QImage> decodeEmbeddedImage(const QByteArray& data);

}  // namespace vex::annotation
