#include "capture/live/gif_record_walker.h"

#include <cstring>

namespace vex::capture {

GraphicsControlBlock emptyGifControlBlock() {
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  return gcb;
}

GraphicsControlBlock GifExtensionsSeen::takeControl() {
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
      DGifExtensionToGCB(block[0], block + 1, &seen.control);
    } else if (function == APPLICATION_EXT_FUNC_CODE && first) {
      netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
    } else if (netscape && block[0] >= 3 && block[1] == 1) {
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
        return DGifGetImageDesc(gif) == GIF_OK ? GifRecordStep::Image : GifRecordStep::Failed;
      default:
        break;
    }
  }
}

const ColorMapObject* gifImageColourMap(const GifFileType* gif) {
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || d.Width <= 0 || d.Height <= 0) return nullptr;
  return map;
}

}  // namespace vex::capture
