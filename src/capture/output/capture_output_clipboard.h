#pragma once
// Putting a finished image on the X11 CLIPBOARD selection. The PNG is encoded
// once, on a worker thread, and those bytes answer every paste request, so a
// large copy never stalls the capture (Qt would otherwise encode on the main
// thread for each request). The previous content stays until the new one is
// complete and handed to the clipboard in one step.

#include <QImage>

namespace vex::capture {

// The zlib level of clipboard PNGs (encoded in strips on several threads):
// fast enough for a 4K image well under half a second, still far smaller
// than raw pixels.
inline constexpr int kClipboardPngZlibLevel = 1;

// Offers the image as "image/png" and as an image. True only when Vexmora owns
// the clipboard afterwards. Main thread; needs a QGuiApplication.
bool writeImageToClipboard(const QImage& image);

}  // namespace vex::capture
