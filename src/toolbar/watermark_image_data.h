#pragma once
// The bytes of the built-in watermark pictures in watermark_images/, compiled
// in by the build (watermark.cmake).

#include <string_view>

namespace vex::toolbar {

std::string_view builtInWatermark_logo();
std::string_view builtInWatermark_code();

}  // namespace vex::toolbar
