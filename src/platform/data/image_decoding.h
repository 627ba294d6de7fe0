#pragma once
// Decoding pictures within a budget. Qt's image allocation limit is one
// setting for the whole process while decodes run on several threads, so it
// is set once at launch, above every budget of the program, and never changed
// again; each decode checks the picture's size in its header against its own
// budget before any pixel is decoded, and refuses a picture whose header
// gives no size.

#include <QImage>
#include <QSize>

#include <cstdint>

class QImageReader;

namespace vex::platform {

// Qt's process-wide limit, in MiB: above the largest budget of any decode (a
// history entry's picture, 1 GiB at 4 bytes a pixel); the budgets themselves
// are checked by each decode.
inline constexpr int kImageAllocationLimitMiB = 1024;

// Sets Qt's limit; called once at launch, before any picture is decoded.
void installImageAllocationLimit();

// Bytes the decoded picture takes at 4 bytes a pixel; 0 for an empty or invalid size.
uint64_t decodedImageBytes(QSize size);

// The size in the reader's header when it is known and its pixels fit in
// `maxBytes`; otherwise an invalid size.
QSize headerSizeWithinBudget(QImageReader& reader, uint64_t maxBytes);

// Reads the picture when its header's size fits in `maxBytes` (a null image
// otherwise, and for a picture that fails to decode or comes out larger).
QImage readImageWithinBudget(QImageReader& reader, uint64_t maxBytes);

}  // namespace vex::platform
