#pragma once
// The application in front: the owner of the window the window manager marks
// active (_NET_ACTIVE_WINDOW), by its _NET_WM_PID and WM_CLASS. Without a
// window manager that names one, the client window holding the keyboard focus.
// Asked of the display backend (`DisplayBackend::activeApplication`).

#include <QString>

#include <cstdint>
#include <optional>

namespace vex::platform {

struct ActiveApplication {
  int64_t pid = 0;            // 0 when the window does not say
  QString windowClassName;    // WM_CLASS instance name ("gedit", "nautilus")
  QString windowClass;        // WM_CLASS class name ("Gedit", "org.gnome.Nautilus")
};

}  // namespace vex::platform
