#pragma once
// Pieces the benchmarks that drive the real program share: busy loops beside
// a measurement, a new user's environment, and a look at whether another
// client holds a key grab.
#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <xcb/xcb.h>

#include "../tests/support/busy_loops.h"

#include <cstdint>
#include <cstdlib>

namespace vex::bench {

// One spinning thread for each core of the machine, whatever cores the
// benchmark is pinned to, as a parallel build keeps every core busy (pinned to
// four cores of eight, eight loops share those four).
class EveryCoreBusy : public test::BusyLoops {
 public:
  EveryCoreBusy() : BusyLoops(test::machineCores()) {}
};

// The environment of a new user whose home is `home`: the program's first
// launch, no network (HTTP through a closed local port), the X11 platform.
inline QProcessEnvironment newUserEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
    const QString path = home + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    env.insert(QLatin1String(name), path);
  }
  env.remove(QStringLiteral("VEXMORA_SELF_TEST"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env.insert(QLatin1String(name), QStringLiteral("http://127.0.0.1:9"));
  return env;
}

// Another client holds a grab of the key with these modifiers on the root.
// The grab and its release go out together and run one after the other: a
// probe that held the key until its answer came back would refuse the
// program's own grab made meanwhile.
inline bool keyGrabbedByAnotherClient(xcb_connection_t* c, xcb_window_t root, uint8_t keycode, uint16_t modifiers) {
  const auto grab = xcb_grab_key_checked(c, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_key(c, keycode, root, modifiers);
  xcb_generic_error_t* error = xcb_request_check(c, grab);
  if (!error) return false;
  std::free(error);
  return true;
}

}  // namespace vex::bench
