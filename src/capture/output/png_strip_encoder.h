#pragma once
// A PNG encoder for large images that must be ready fast (the clipboard's
// copy of a 4K capture) or that a quit must be able to stop at once (the
// history's pictures): the rows are filtered with the "up" filter and
// deflated in horizontal strips on several threads, a band of rows at a time,
// and the strips are joined into one zlib stream. The file is an ordinary
// 8-bit RGB (opaque images) or RGBA PNG that every decoder reads; on request
// with the image's colour space (iCCP) and resolution (pHYs) where it has them.

#include <QByteArray>
#include <QImage>

#include <atomic>

namespace vex::capture {

// What the file carries besides the pixels. The clipboard's copy is the
// pixels alone, as it always was; a file kept for later (the history's
// pictures) keeps the colour space and resolution the image had.
enum class PngMetadata { kPixelsOnly, kColourSpaceAndResolution };

// PNG bytes of the image; empty for a null image, when memory runs out, or
// when `stop` is set before the encoder is done (it looks between bands of
// rows, so it ends within a few milliseconds and leaves nothing behind).
// `zlibLevel` 0 to 9; `threads` 0 picks up to 4 from the machine, and small
// images use one.
QByteArray encodePngInStrips(const QImage& image, int zlibLevel, int threads = 0,
                             const std::atomic<bool>* stop = nullptr,
                             PngMetadata metadata = PngMetadata::kPixelsOnly);

}  // namespace vex::capture
