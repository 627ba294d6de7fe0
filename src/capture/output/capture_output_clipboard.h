#pragma once
// Putting a finished image on the X11 CLIPBOARD selection. The PNG is encoded
// once, in strips on several threads, before the clipboard changes; those
// bytes answer every paste request at once, so serving a paste never stalls
// the main thread (Qt would otherwise encode there for each request) and an
// encoder failure never reaches Qt's event loop. The previous content stays
// until the new one is complete and handed to the clipboard in one step.

#include <QByteArray>
#include <QImage>

#include <functional>

namespace vex::capture {

// The zlib level of clipboard PNGs (encoded in strips on several threads):
// fast enough for a 4K image well under half a second, still far smaller
// than raw pixels.
inline constexpr int kClipboardPngZlibLevel = 1;

// Offers the image as "image/png" and as an image. True only when Vexmora owns
// the clipboard afterwards. Main thread; needs a QGuiApplication.
bool writeImageToClipboard(const QImage& image);

// The clipboard's PNG bytes; empty (and a log line) when the encoder failed
// or threw, std::bad_alloc included.
QByteArray encodeClipboardPng(const QImage& image);
// Replaces the encoder (tests: an encoder that runs out of memory); an empty
// function restores the built-in one.
using ClipboardPngEncoder = std::function<QByteArray(const QImage&)>;
void setClipboardPngEncoder(ClipboardPngEncoder encoder);

}  // namespace vex::capture
