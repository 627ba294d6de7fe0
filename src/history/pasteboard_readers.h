#pragma once
// The one way every part of the program deals with the clipboard: whether it
// holds a file copy (never read as an image), whether it holds an image and
// at which change count, and the image itself decoded within fixed limits.
// A clipboard that changes while it is read gives nothing. Main thread.

#include <QImage>

#include <cstdint>

class QMimeData;

namespace vex::history {

// Files copied in a file manager: file URLs or the desktops' copied-files types.
bool pasteboardHoldsFileCopy(const QMimeData* data);
// True, with the change count, when the clipboard offers an image type, is no
// file copy and did not change during the check.
bool pasteboardImageChangeCount(int64_t* changeCount);
// The first acceptable image of the data: PNG, TIFF, JPEG, HEIC, HEIF first,
// then any other image type; null when none decodes within the limits.
QImage readPasteboardImageData(const QMimeData* data);
// The clipboard's image; null for a clipboard that changed meanwhile. A file
// copy gives none, unless allowSingleImageFile is set and the copy names
// exactly one local picture file, whose image is read (same limits).
QImage readPasteboardImage(bool allowSingleImageFile = false);
// The one local file of a file copy, or empty (no copy, several files, or a
// URL that is no local file).
QString singleCopiedFilePath(const QMimeData* data);
// The change count the clipboard has now; -1 without an X display.
int64_t pasteboardChangeCount();
// Our own write, known by our owning the clipboard now: the clipboard
// recorder leaves that change out.
void noteOwnPasteboardWrite();
bool noteOwnPasteboardWriteIfSucceeded(bool written);
// The change count of the last write noted as our own (-1 when none).
int64_t lastOwnPasteboardChangeCount();

}  // namespace vex::history
