#pragma once
// Pixel memory for screen-sized images. A frozen screen is tens of megabytes,
// and the first write to every page of fresh memory costs a page fault: for a
// 4K screen that is thousands of faults, slower than the grab itself. So the
// buffers of large grabs are mapped in huge pages where the kernel allows it,
// and a buffer whose image is gone is kept, idle, for the next image of the
// same size (at most the spare limit: one per screen of the last capture).
// The capture frees the idle buffers a few seconds after it closes.
//
// Thread-safe: the last copy of an image may go on any thread.

#include <QImage>
#include <QSize>

#include <cstddef>

namespace vex::platform {

// Images below this many bytes are ordinary QImages, outside the pool.
inline constexpr size_t kPooledScreenImageMinimumBytes = size_t(4) << 20;

// A new Format_ARGB32_Premultiplied image of the size (contents undefined), or
// a null image when the memory cannot be had. Large images take an idle buffer
// of the same size when one is kept; their buffer goes back to the pool when
// the last copy of the image is destroyed.
QImage acquireScreenImage(QSize size);

// How many idle buffers are kept at most (1 at start). Lowering it frees the
// surplus at once.
void setSpareScreenImageLimit(size_t limit);
// Frees every idle buffer.
void releaseSpareScreenImages();
size_t spareScreenImageCount();

}  // namespace vex::platform
