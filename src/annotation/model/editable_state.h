#pragma once
// The editable state: a capture's annotations, selection shape, long-image
// scroll position and watermark presets as one binary property list, so that
// a finished capture can be edited again later.

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <optional>

#include "annotation/model/annotation_host.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/edit_session.h"
#include "annotation/model/tool_state.h"
#include "annotation/model/watermark_preset.h"

namespace vex::annotation {

inline constexpr qint64 kMaxEditableStateBytes = 268435456;
inline constexpr qint64 kMaxEditableWatermarkImageBytes = 5242880;
inline constexpr int kMaxSerializedPathElements = 100000;


void appendPathElementToList(QVariantList& list, const PathElement& element);
QVariantList serializedPathElements(const VectorPath& path);
std::optional<VectorPath> pathFromSerializedElements(const QVariant& elements);

// Items as the state stores them: a whiteboard capture's geometry in view space.
AnnotationItem annotationForEditableSerialization(const AnnotationItem& item, const AnnotationHost& host);

// None when it cannot be built (a sticker without TIFF data, an image preset
// without usable PNG data or above 5 MiB, a list that does not serialise or
// exceeds 256 MiB); no partial document is ever returned.
std::optional<QByteArray> serializeEditableState(const QList<AnnotationItem>& annotations,
                                                 const WatermarkSettingsState& watermark, AnnotationHost& host);

// Reads a state back. Every check runs before anything changes, so a refused
// state leaves the model, the watermark settings and the window untouched.
bool restoreEditableState(const QByteArray& data, AnnotationModel& model, WatermarkSettingsState& watermark,
                          AnnotationHost& host);

// The items a state holds, read as the state stores them (view space on a
// whiteboard, no offset applied); none when it is not a state with an item list.
std::optional<QList<AnnotationItem>> annotationsInEditableState(const QByteArray& data);

// Embedded images are decoded only when at most 4096 pixels a side.
std::optional<QImage> decodeEmbeddedImage(const QByteArray& data);

}  // namespace vex::annotation
