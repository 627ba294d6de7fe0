#pragma once
// The two built-in watermark pictures: a Vexmora logo (PNG) and a QR-style
// code card (JPEG), shipped inside the program. Their bytes are the files'
// as they are: nothing is drawn or encoded at run time, where encoding would
// load every image format plugin of the toolkit on a capture's first start.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vex::toolbar {

// "watermark-logo"/"png" and "wechat-qr"/"jpg"; nothing for other names.
std::optional<QByteArray> builtInWatermarkResource(const QString& name, const QString& type);

}  // namespace vex::toolbar
