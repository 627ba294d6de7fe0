#pragma once
// Walks a GIF file's records in order through giflib's record interface,
// one image at a time: the extensions on the way are read (the graphic
// control block that applies to the next image, the NETSCAPE2.0 loop count)
// and the walk stops at each image descriptor, leaving the image's data to
// the caller, which decodes it line by line or keeps it compressed.
// Shared by the reader that composes frames and the one that keeps their
// stored data. Plain C++.

#include <gif_lib.h>

#include <cstdint>
#include <vector>

namespace vex::capture {

// A control block that says nothing: no transparency, no delay, no disposal.
GraphicsControlBlock emptyGifControlBlock();

// What the extensions read so far said.
struct GifExtensionsSeen {
  // For the next image; taken (and emptied) when the image is read.
  GraphicsControlBlock control = emptyGifControlBlock();
  int loopCount = -1;  // -1: no NETSCAPE2.0 loop count seen yet

  GraphicsControlBlock takeControl();
};

enum class GifRecordStep {
  Image,   // an image descriptor was read: `gif->Image` holds it, its data comes next
  End,     // the trailer
  Failed,  // damaged or cut short
};

// Whether the logical screen of an opened file is one a recording can have
// (at least 1 x 1, at most the largest recorded frame): the readers allocate
// the canvas the header claims, so a damaged header is refused before that.
bool gifCanvasWithinRecordingLimits(const GifFileType* gif);

// Reads records up to the next image descriptor or the end of the file. An
// image larger than the canvas in either direction is damaged: the readers
// allocate a frame's indices as its descriptor claims.
GifRecordStep walkToNextGifImage(GifFileType* gif, GifExtensionsSeen& seen);

// The image's compressed data after its descriptor: the minimum code size and
// the LZW codes with the sub-block lengths removed. False when damaged or cut
// short.
bool readGifImageData(GifFileType* gif, int& minCodeSize, std::vector<uint8_t>& data);

// The colour map that applies to `gif->Image` (its own, else the file's);
// none when there is no map or the image has no area.
const ColorMapObject* gifImageColourMap(const GifFileType* gif);

}  // namespace vex::capture
