#pragma once
// What another X client reads of a window of ours: its _NET_WM_STATE atoms
// and whether it is override-redirect, on a connection of the test's own.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "support/slowness.h"

namespace {

bool waitFor(const std::function<bool()>& done, int milliseconds = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  return true;
}

// The names of the atoms in a window's _NET_WM_STATE, read by a client of our own.
std::set<std::string> netWmState(xcb_window_t window) {
  std::set<std::string> names;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return names;
  const char prop[] = "_NET_WM_STATE";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(prop), prop), nullptr);
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ATOM, 0, 64), nullptr);
  std::free(atom);
  if (reply) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
      xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
      if (name) {
        names.insert(std::string(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
        std::free(name);
      }
    }
    std::free(reply);
  }
  xcb_disconnect(c);
  return names;
}

// Whether the server has the window as override-redirect (no window manager takes it on).
bool overrideRedirect(xcb_window_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  bool result = false;
  if (!xcb_connection_has_error(c)) {
    if (xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
      result = reply->override_redirect != 0;
      std::free(reply);
    }
  }
  xcb_disconnect(c);
  return result;
}

}  // namespace
