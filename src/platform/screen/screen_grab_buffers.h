#pragma once
// Pixel memory for screen-sized images. A frozen screen is tens of megabytes,
// and the first write to every page of fresh memory costs a page fault: for a
// 4K screen that is thousands of faults, slower than the grab itself. So the
// buffers of large grabs are mapped in huge pages where the kernel allows it,
// and a buffer whose image is gone is kept, idle, for the next image of the
// same size, but only while a capture asks for spares (the spare limit: one
// per screen of the last capture). Outside that window, and for any other
// grab (the desktop tools), a buffer is unmapped the moment its last image
// goes, so no screen-sized memory is left behind for a later timer to find.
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

// How many idle buffers are kept at most (0 at start: none). Lowering it
// frees the surplus at once.
void setSpareScreenImageLimit(size_t limit);
// Ends the spare window: unmaps every idle buffer now and sets the limit to 0,
// so that a buffer whose image is still alive is unmapped when that image
// goes instead of waiting, idle, for a release that has already happened.
void releaseSpareScreenImages();
size_t spareScreenImageCount();

}  // namespace vex::platform
