/*
 * Steps giflib through a GIF's records and keeps what the extensions said in a GifExtensionsSeen
 * that outlives each call. A caller walks to an image, takes the pending control block, then reads
 * or skips that image's data before walking on, since giflib hands out the file strictly in order.
 * Any giflib error on the way ends the step as Failed.
 */
#include "capture/live/gif_record_walker.h"

#include "capture/live/live_capture_rules.h"

#include <cstring>

namespace vex::capture {

GraphicsControlBlock emptyGifControlBlock() {
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  return gcb;
}

GraphicsControlBlock GifExtensionsSeen::takeControl() {
  // Emptied on taking, so a delay or transparent colour meant for one image doesn't carry over to
  // a following image that has no control block of its own.
  const GraphicsControlBlock taken = control;
  control = emptyGifControlBlock();
  return taken;
}

namespace {

// One extension: its first sub-block says what it is, the rest follow.
bool readExtension(GifFileType* gif, GifExtensionsSeen& seen) {
  int function = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &function, &block) != GIF_OK) return false;
  bool netscape = false;
  bool first = true;
  while (block) {
    if (function == GRAPHICS_EXT_FUNC_CODE && first) {
      // Byte 0 of a giflib sub-block is its length and the data starts at byte 1.
      DGifExtensionToGCB(block[0], block + 1, &seen.control);
    } else if (function == APPLICATION_EXT_FUNC_CODE && first) {
      netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
    } else if (netscape && block[0] >= 3 && block[1] == 1) {
      // The count is stored low byte first: data bytes 1, 44, 1 give 44 + 256 = 300.
      seen.loopCount = block[2] | (block[3] << 8);
    }
    first = false;
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

GifRecordStep walkToNextGifImage(GifFileType* gif, GifExtensionsSeen& seen) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return GifRecordStep::Failed;
    switch (type) {
      case TERMINATE_RECORD_TYPE:
        return GifRecordStep::End;
      case EXTENSION_RECORD_TYPE:
        if (!readExtension(gif, seen)) return GifRecordStep::Failed;
        break;
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) != GIF_OK) return GifRecordStep::Failed;
        if (gif->Image.Width > gif->SWidth || gif->Image.Height > gif->SHeight) return GifRecordStep::Failed;
        return GifRecordStep::Image;
      default:
        break;
    }
  }
}

bool gifCanvasWithinRecordingLimits(const GifFileType* gif) {
  // Multiplied in 64 bits: a 65535 x 65535 header would overflow int and could slip under the
  // limit.
  return gif->SWidth > 0 && gif->SHeight > 0 &&
         int64_t(gif->SWidth) * int64_t(gif->SHeight) <= kMaximumGifFramePixels;
}

bool readGifImageData(GifFileType* gif, int& minCodeSize, std::vector<uint8_t>& data) {
  data.clear();
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &minCodeSize, &block) != GIF_OK) return false;
  while (block) {
    // Only the block[0] bytes after the length byte are kept; giflib returns a null block at the
    // terminator, which ends the loop.
    data.insert(data.end(), block + 1, block + 1 + block[0]);
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

const ColorMapObject* gifImageColourMap(const GifFileType* gif) {
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || d.Width <= 0 || d.Height <= 0) return nullptr;
  return map;
}

}  // namespace vex::capture
