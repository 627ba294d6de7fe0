#pragma once
// What the clipboard holds as pin content, read in a fixed order (copied
// files, then an image, then text classified as a colour or a text) and
// refused when the clipboard changed while it was read.

#include "history/content/pin_content.h"

#include <optional>

namespace vex::pins {

using history::PinContentRejectReason;
using history::VexmoraPinContentData;

std::optional<VexmoraPinContentData> readClipboardPinContent(PinContentRejectReason* reason = nullptr);

}  // namespace vex::pins
