/*
 * Looks up a compiled-in picture by its exact name and type.
 */
#include "toolbar/watermark_builtin_images.h"

#include "toolbar/watermark_image_data.h"

namespace vex::toolbar {

std::optional<QByteArray> builtInWatermarkResource(const QString& name, const QString& type) {
  std::string_view bytes;
  if (name == u"watermark-logo" && type == u"png") bytes = builtInWatermark_logo();
  else if (name == u"wechat-qr" && type == u"jpg") bytes = builtInWatermark_code();
  if (bytes.empty()) return std::nullopt;
  // Copies the bytes, so the result does not depend on the view.
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace vex::toolbar
