// Device-frame identifiers and names as the toolbar uses them.
#include "capture/output/device_shell.h"

#include <QString>

namespace vex::toolbar {

int64_t shellStyleForActionName(const QString& action) {
  const auto style = capture::shellStyleForIdentifier(action.toStdString());
  return style ? *style : -1;
}

QString shellStyleDisplayName(int64_t style) {
  if (style < 0 || style >= capture::kShellStyleCount) return {};
  const std::string_view name = capture::shellStyleName(style);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

}  // namespace vex::toolbar
