#include "capture/live/gif_frame_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace vex::capture {

struct GifFrameReader::State {
  GifFileType* gif = nullptr;
  std::vector<uint8_t> canvas;
  std::vector<uint8_t> row;
  GraphicsControlBlock pending{};  // from the extension before the next image
  int loopCount = -1;
  bool failed = false;
  bool ended = false;
};

namespace {

std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF error " + std::to_string(code);
}

void resetControl(GraphicsControlBlock& gcb) {
  gcb = GraphicsControlBlock{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
}

}  // namespace

GifFrameReader::GifFrameReader() : s_(std::make_unique<State>()) { resetControl(s_->pending); }

GifFrameReader::~GifFrameReader() {
  if (s_->gif) {
    int error = 0;
    DGifCloseFile(s_->gif, &error);
  }
}

bool GifFrameReader::open(const std::string& path, std::string* error) {
  if (s_->gif) return false;
  int code = 0;
  s_->gif = DGifOpenFileName(path.c_str(), &code);
  if (!s_->gif) {
    if (error) *error = gifError(code);
    return false;
  }
  if (s_->gif->SWidth <= 0 || s_->gif->SHeight <= 0) {
    if (error) *error = "empty GIF canvas";
    s_->failed = true;
    return false;
  }
  s_->canvas.assign(size_t(s_->gif->SWidth) * size_t(s_->gif->SHeight) * 4, 0);
  return true;
}

int GifFrameReader::width() const { return s_->gif ? s_->gif->SWidth : 0; }
int GifFrameReader::height() const { return s_->gif ? s_->gif->SHeight : 0; }
int GifFrameReader::loopCount() const { return s_->loopCount; }
bool GifFrameReader::failed() const { return s_->failed; }

bool GifFrameReader::next(std::vector<uint8_t>& bgra, int& delay) {
  State& s = *s_;
  if (!s.gif || s.failed || s.ended) return false;
  GifFileType* gif = s.gif;
  const int W = gif->SWidth, H = gif->SHeight;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      s.failed = true;
      return false;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      s.ended = true;
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &function, &block) != GIF_OK) {
        s.failed = true;
        return false;
      }
      bool netscape = false;
      bool first = true;
      while (block) {
        if (function == GRAPHICS_EXT_FUNC_CODE && first) {
          DGifExtensionToGCB(block[0], block + 1, &s.pending);
        } else if (function == APPLICATION_EXT_FUNC_CODE && first) {
          netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
        } else if (netscape && block[0] >= 3 && block[1] == 1) {
          s.loopCount = block[2] | (block[3] << 8);
        }
        first = false;
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
          s.failed = true;
          return false;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) {
      s.failed = true;
      return false;
    }
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0) {
      s.failed = true;
      return false;
    }
    const GraphicsControlBlock gcb = s.pending;
    resetControl(s.pending);
    std::vector<uint8_t> before;
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = s.canvas;
    s.row.resize(size_t(d.Width));
    // Interlaced images come in four passes of rows.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif, s.row.data(), d.Width) != GIF_OK) {
          s.failed = true;
          return false;
        }
        const int cy = d.Top + y;
        if (cy < 0 || cy >= H) continue;
        uint8_t* line = s.canvas.data() + size_t(cy) * size_t(W) * 4;
        for (int x = 0; x < d.Width; ++x) {
          const int cx = d.Left + x;
          const int index = s.row[size_t(x)];
          if (cx < 0 || cx >= W || index == gcb.TransparentColor || index >= map->ColorCount) continue;
          uint8_t* p = line + size_t(cx) * 4;
          p[0] = map->Colors[index].Blue;
          p[1] = map->Colors[index].Green;
          p[2] = map->Colors[index].Red;
          p[3] = 255;
        }
      }
    }
    bgra = s.canvas;
    delay = gcb.DelayTime;
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, d.Top); y < std::min(H, d.Top + d.Height); ++y) {
        const int x0 = std::max(0, d.Left), x1 = std::min(W, d.Left + d.Width);
        if (x1 > x0) std::memset(s.canvas.data() + (size_t(y) * size_t(W) + size_t(x0)) * 4, 0, size_t(x1 - x0) * 4);
      }
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      s.canvas = std::move(before);
    }
    return true;
  }
}

int GifFrameReader::countFrames(const std::string& path) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) return -1;
  int frames = 0;
  bool ok = true;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      ok = false;
      break;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &function, &block) != GIF_OK) {
        ok = false;
        break;
      }
      while (block && DGifGetExtensionNext(gif, &block) == GIF_OK) {
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    // The compressed data is skipped block by block, never decompressed.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetImageDesc(gif) != GIF_OK || DGifGetCode(gif, &codeSize, &block) != GIF_OK) {
      ok = false;
      break;
    }
    while (block && DGifGetCodeNext(gif, &block) == GIF_OK) {
    }
    ++frames;
  }
  int error = 0;
  DGifCloseFile(gif, &error);
  return ok ? frames : -1;
}

}  // namespace vex::capture
