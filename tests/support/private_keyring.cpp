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
  // Wait until the daemon owns the secrets name and its default collection
  // exists: a request that arrived earlier could start a second, locked daemon
  // through bus activation, and its unlock prompt would never be answered.
  auto run = [](const char* command) {
    std::string answer;
    if (FILE* pipe = popen(command, "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) answer += buffer;
      pclose(pipe);
    }
    return answer;
  };
  for (int attempt = 0; attempt < 150; ++attempt) {
    // Asking the bus (never the service itself, which would activate it).
    const std::string owned = run(
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null");
    if (owned.find("true") != std::string::npos) {
      const std::string alias = run(
          "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
          "--method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null");
      if (alias.find("/collection/") != std::string::npos) return {};
    }
    usleep(100000);
  }
  return "the private keyring has no default collection";
}

void stopPrivateKeyring() {
  // The daemon leaves by itself when the private session bus ends.
  if (!gRoot.empty()) std::filesystem::remove_all(gRoot);
  gRoot.clear();
}

}  // namespace vex::testing
