/*
 * Converts UTF-8 views to QString by explicit length, so no terminator is needed, and passes them
 * to the app's localization lookups.
 */
#include "toolbar/toolbar_guide_text.h"

#include "app/text/localized_text.h"

namespace vex::toolbar {

QString toolbarGuideKeyText(std::string_view key) {
  return app::localizedDisplayText(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

QString toolbarGuideEntryText(std::string_view text) {
  return app::localizedText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

}  // namespace vex::toolbar
