#pragma once
// A PNG encoder for large images that must be ready fast (the clipboard's
// copy of a 4K capture): the rows are filtered with the "up" filter and
// deflated in horizontal strips on several threads, and the strips are joined
// into one zlib stream. The file is an ordinary 8-bit RGB (opaque images) or
// RGBA PNG that every decoder reads.

#include <QByteArray>
#include <QImage>

namespace vex::capture {

// PNG bytes of the image; empty for a null image. `zlibLevel` 0 to 9;
// `threads` 0 picks up to 4 from the machine, and small images use one.
QByteArray encodePngInStrips(const QImage& image, int zlibLevel, int threads = 0);

}  // namespace vex::capture
