#pragma once
// The two built-in watermark pictures, drawn here rather than shipped as
// files: a Vexmora logo (PNG) and a QR-style code card (JPEG).

#include <QByteArray>
#include <QString>

#include <optional>

namespace vex::toolbar {

// "watermark-logo"/"png" and "wechat-qr"/"jpg"; nothing for other names.
std::optional<QByteArray> builtInWatermarkResource(const QString& name, const QString& type);

}  // namespace vex::toolbar
