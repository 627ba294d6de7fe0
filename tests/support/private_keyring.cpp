#include "support/private_keyring.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vex::testing {

namespace {
std::string gRoot;
}  // namespace

std::string startPrivateKeyring() {
  if (!getenv("DBUS_SESSION_BUS_ADDRESS")) return "no private D-Bus session";
  char pattern[] = "/tmp/vex-keyring-XXXXXX";
  if (!mkdtemp(pattern)) return "mkdtemp failed";
  gRoot = pattern;
  const std::string runtime = gRoot + "/run";
  mkdir(runtime.c_str(), 0700);
  setenv("HOME", gRoot.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("XDG_DATA_HOME", (gRoot + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (gRoot + "/config").c_str(), 1);
  // --unlock with an empty password creates and unlocks the login keyring,
  // which becomes the default collection.
  FILE* daemon = popen("gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null", "w");
  if (!daemon) return "cannot start gnome-keyring-daemon";
  fputs("\n", daemon);
  if (pclose(daemon) != 0) return "gnome-keyring-daemon failed";
  return {};
}

void stopPrivateKeyring() {
  // The daemon leaves by itself when the private session bus ends.
  if (!gRoot.empty()) std::filesystem::remove_all(gRoot);
  gRoot.clear();
}

}  // namespace vex::testing
