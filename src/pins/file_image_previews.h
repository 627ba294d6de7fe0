#pragma once
// Copied picture files become image pins of their own: the local image
// files of a file list (at most 16 files; each at most 64 MiB and 32768
// pixels a side; 128 MiB of pixels in all) are decoded and taken out of the
// list. Runs off the main thread; touches no window.

#include "history/content/pin_content.h"

#include <QImage>

#include <vector>

namespace vex::pins {

using history::VexmoraPinContentData;

struct VexmoraFileImagePreview {
  QImage image;
  VexmoraPinContentData content;  // kind 3, this one file
};

// Fills fileSizes (-1 folder, -2 unknown) for kind-3 content.
void fillFilePinDetails(VexmoraPinContentData& content);
// Splits the picture files off the content, in file order.
std::vector<VexmoraFileImagePreview> extractImageFilePreviews(VexmoraPinContentData& content);

}  // namespace vex::pins
