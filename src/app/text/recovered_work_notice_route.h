#pragma once
// The way a subsystem tells the user of lost or recovered work (a damaged
// file kept aside, pins brought back from their files): such a notice must
// stay until it can be read, so it does not go through the quick feedback
// message. The application installs the route once at launch; a subsystem
// calls showRecoveredWorkNotice with its Chinese text, and shows it its own
// way only when no route is installed (a test without the application).

#include <QString>

#include <functional>

namespace vex::app {

// Where the recovered work is, when the notice must also say how to reach it.
enum class RecoveredWorkPlace {
  Unspecified,
  HiddenPinGroup,  // pins restored into a pin group that starts hidden
};

// `shown` is called once the notice is on the screen (what it tells of may
// be forgotten then); never when the program ends before.
using RecoveredWorkNoticeRoute =
    std::function<void(const QString& chinese, RecoveredWorkPlace place, std::function<void()> shown)>;

// Installs (or, with an empty function, removes) the route. Main thread only.
void setRecoveredWorkNoticeRoute(RecoveredWorkNoticeRoute route);
// Hands the notice to the route; false when none is installed. `chinese` may
// also be a text already put in the UI language (a counted one, formatted).
bool showRecoveredWorkNotice(const QString& chinese, RecoveredWorkPlace place = RecoveredWorkPlace::Unspecified,
                             std::function<void()> shown = {});

}  // namespace vex::app
