// Device-frame identifiers and names as the toolbar uses them.
#include "capture/output/device_shell.h"

#include <QString>

namespace vex::toolbar {

QString shellStyleDisplayName(int64_t style) {
  if (style < 0 || style >= capture::kShellStyleCount) return {};
  const std::string_view name = capture::shellStyleName(style);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

}  // namespace vex::toolbar
