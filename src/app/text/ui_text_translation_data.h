#pragma once
// The bytes of ui_text_translations.tsv, compiled in by the build (text.cmake).

#include <string_view>

namespace vex::app {

std::string_view uiTextTranslationData();

}  // namespace vex::app
