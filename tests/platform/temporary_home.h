#pragma once
// Points HOME and every XDG folder at a fresh temporary folder for one test,
// so no test ever touches the real user's files. Restores the old values.

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace vex::test {

class TemporaryHome {
 public:
  TemporaryHome() {
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    for (const char* name : names) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    root_ = dir_.path().toStdString();
    set("HOME", root_ + "/home");
    set("XDG_CONFIG_HOME", root_ + "/config");
    set("XDG_DATA_HOME", root_ + "/data");
    set("XDG_CACHE_HOME", root_ + "/cache");
    unset("XDG_RUNTIME_DIR");
    set("TMPDIR", root_);
  }
  ~TemporaryHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  const std::string& root() const { return root_; }
  QString path(const std::string& relative = {}) const {
    return QString::fromStdString(relative.empty() ? root_ : root_ + "/" + relative);
  }
  static void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  static void unset(const char* name) { unsetenv(name); }

 private:
  QTemporaryDir dir_;
  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vex::test
