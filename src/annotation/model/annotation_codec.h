#pragma once
// Reading an item dictionary into its typed value and writing the value back.
// Writing starts from the dictionary the value was read from and changes only
// the fields whose value changed: an item nobody touched goes out exactly as
// it came in, a key that was absent stays absent unless the field was set, and
// a key of an unexpected type (read as absent) is kept unless the field was set.

#include <QList>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "annotation/model/annotation_value.h"

namespace vex::annotation {

AnnotationKind annotationKindFromName(const QString& name);  // Other for unknown names
QString annotationKindName(AnnotationKind kind);             // empty for Other

// The kind alone, without reading the rest of the item.
AnnotationKind annotationKindOf(const QVariantMap& item);

AnnotationValue decodeAnnotation(const QVariantMap& item);
// Reads the body of `bodyKind`'s family whatever the item's own "tool" says
// (helpers that read a text box from any dictionary).
AnnotationValue decodeAnnotationAs(const QVariantMap& item, AnnotationKind bodyKind);
QVariantMap encodeAnnotation(const AnnotationValue& value);
// The item with a body of `bodyKind`'s family: itself when it has one, else
// that body read from what the item would store.
AnnotationValue withBodyFamily(const AnnotationValue& item, AnnotationKind bodyKind);
// Maps the points an item of a kind this build does not know stores under the
// point keys of the known kinds (moves and changes of space reach it too).
void mapOtherItemPoints(AnnotationValue& item, const std::function<QPointF(QPointF)>& map);
// The item's text box, read as `withBodyFamily` does when the item has none.
BoxBody& textBoxOf(AnnotationValue& item);

QList<AnnotationValue> decodeAnnotations(const QList<QVariantMap>& items);

}  // namespace vex::annotation
