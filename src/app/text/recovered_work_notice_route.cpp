/*
 * Keeps one process-wide function that notices are passed to. Installing replaces it; while it is
 * empty, showing returns false and `shown` is not called.
 */
#include "app/text/recovered_work_notice_route.h"

namespace vex::app {

namespace {

RecoveredWorkNoticeRoute& route() {
  static RecoveredWorkNoticeRoute installed;
  return installed;
}

}  // namespace

void setRecoveredWorkNoticeRoute(RecoveredWorkNoticeRoute next) { route() = std::move(next); }

bool showRecoveredWorkNotice(const QString& chinese, RecoveredWorkPlace place, std::function<void()> shown) {
  if (!route()) return false;
  route()(chinese, place, std::move(shown));
  return true;
}

}  // namespace vex::app
