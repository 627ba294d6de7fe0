// vexmora:// registration against temporary XDG folders only: the script that
// `make run` calls installs vexmora.desktop, makes it the scheme's default
// handler, and a link opened with xdg-open (or launched through GLib) starts
// the registered executable with the URL as its single argument.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace url_scheme_registration_test {

namespace fs = std::filesystem;

namespace {

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UrlSchemeRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("VEXMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    script_ = fs::path(source) / "scripts" / "register-url-scheme";
    char pattern[] = "/tmp/vexmora-scheme-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Everything the XDG tools read or write lives in the temporary folder.
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    // The generic code path of xdg-utils (no desktop environment), and no
    // browser fallback when the handler is not found.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"}) {
      unsetenv(name);
    }
    setenv("BROWSER", "false", 1);
    fs::create_directories(root_ / "home");
    recorded_ = root_ / "recorded-arguments";
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A stand-in for vexmora that records each argument on its own line.
  fs::path makeRecorder(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " << shellQuote(recorded_.string())
        << "\n";
    out.close();
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  CommandResult registerExecutable(const fs::path& executable) {
    return run(shellQuote(script_.string()) + " " + shellQuote(executable.string()));
  }

  std::string waitForRecordedArguments() {
    for (int i = 0; i < 100 && !fs::exists(recorded_); ++i) usleep(50 * 1000);
    usleep(50 * 1000);
    return readFile(recorded_);
  }

  fs::path script_;
  fs::path root_;
  fs::path recorded_;
};

TEST_F(UrlSchemeRegistration, InstallsTheHandlerAndXdgOpenStartsIt) {
  const fs::path exe = makeRecorder(root_ / "bin" / "vexmora");
  const CommandResult registered = registerExecutable(exe);
  ASSERT_EQ(registered.status, 0) << registered.output;

  const fs::path desktopFile = root_ / "data" / "applications" / "vexmora.desktop";
  const std::string desktop = readFile(desktopFile);
  EXPECT_NE(desktop.find("\nExec=" + exe.string() + " %u\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nMimeType=x-scheme-handler/vexmora;\n"), std::string::npos) << desktop;
  EXPECT_EQ(run("desktop-file-validate " + shellQuote(desktopFile.string())).status, 0);

  const CommandResult query = run("xdg-mime query default x-scheme-handler/vexmora");
  EXPECT_EQ(query.output, "vexmora.desktop\n");
  EXPECT_NE(readFile(root_ / "config" / "mimeapps.list").find("x-scheme-handler/vexmora=vexmora.desktop"),
            std::string::npos);
  EXPECT_NE(readFile(root_ / "data" / "applications" / "mimeinfo.cache")
                .find("x-scheme-handler/vexmora=vexmora.desktop;"),
            std::string::npos);

  const CommandResult opened = run("xdg-open 'vexmora://pins/opacity/all/50?x=1&y=a%20b'");
  EXPECT_EQ(opened.status, 0) << opened.output;
  EXPECT_EQ(waitForRecordedArguments(), "[vexmora://pins/opacity/all/50?x=1&y=a%20b]\n");
}

// The user's applications folder comes before the system's: the helper's
// "Use Vexmora Pin" entry there must not take image types from the viewer
// that opened them, while it stays among the choices for them.
TEST_F(UrlSchemeRegistration, ImagesStayWithTheViewerThatOpenedThem) {
  const fs::path system = root_ / "system";
  fs::create_directories(system / "applications");
  {
    std::ofstream viewer(system / "applications" / "aaa-viewer.desktop");
    viewer << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %F\nMimeType=image/png;image/jpeg;\n";
  }
  ASSERT_EQ(run("update-desktop-database " + shellQuote((system / "applications").string())).status, 0);
  // The system folders are the test's own for this test only.
  struct Restored {
    const char* name;
    std::string before;
    bool was;
    Restored(const char* n, const std::string& value) : name(n), was(std::getenv(n) != nullptr) {
      if (was) before = std::getenv(n);
      setenv(n, value.c_str(), 1);
    }
    ~Restored() { was ? setenv(name, before.c_str(), 1) : unsetenv(name); }
  } dataDirs("XDG_DATA_DIRS", system.string()), configDirs("XDG_CONFIG_DIRS", (root_ / "no-system-config").string());
  ASSERT_EQ(run("xdg-mime query default image/png").output, "aaa-viewer.desktop\n");

  const fs::path exe = makeRecorder(root_ / "bin" / "vexmora");
  const CommandResult registered = registerExecutable(exe);
  ASSERT_EQ(registered.status, 0) << registered.output;
  for (const char* type : {"image/png", "image/jpeg"}) {
    EXPECT_EQ(run(std::string("xdg-mime query default ") + type).output, "aaa-viewer.desktop\n") << type;
    EXPECT_NE(readFile(root_ / "data" / "applications" / "mimeinfo.cache")
                  .find(std::string(type) + "=vexmora-pin-files.desktop;"),
              std::string::npos)
        << type;
  }
  // A type nothing else opens: the helper is the only choice.
  EXPECT_EQ(run("xdg-mime query default image/webp").output, "vexmora-pin-files.desktop\n");
  // Registering again changes nothing.
  ASSERT_EQ(registerExecutable(exe).status, 0);
  EXPECT_EQ(run("xdg-mime query default image/png").output, "aaa-viewer.desktop\n");
}

TEST_F(UrlSchemeRegistration, RegisteringAgainKeepsOneDefault) {
  const fs::path exe = makeRecorder(root_ / "bin" / "vexmora");
  ASSERT_EQ(registerExecutable(exe).status, 0);
  ASSERT_EQ(registerExecutable(exe).status, 0);
  const std::string list = readFile(root_ / "config" / "mimeapps.list");
  const auto first = list.find("x-scheme-handler/vexmora=");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(list.find("x-scheme-handler/vexmora=", first + 1), std::string::npos) << list;
}

TEST_F(UrlSchemeRegistration, QuotesAnExecutablePathWithReservedCharacters) {
  // Spaces, quotes, backquotes, backslashes and dollars must reach the launcher
  // as one program path. GLib's launcher parses Exec= by the desktop-entry rules.
  const fs::path exe = makeRecorder(root_ / "a dir \"q\" `b` \\s $d" / "vex mora");
  const CommandResult registered = registerExecutable(exe);
  ASSERT_EQ(registered.status, 0) << registered.output;
  const fs::path desktopFile = root_ / "data" / "applications" / "vexmora.desktop";
  EXPECT_EQ(run("desktop-file-validate " + shellQuote(desktopFile.string())).status, 0);
  const CommandResult launched = run("gio launch " + shellQuote(desktopFile.string()) + " 'vexmora://status'");
  EXPECT_EQ(launched.status, 0) << launched.output << readFile(desktopFile);
  EXPECT_EQ(waitForRecordedArguments(), "[vexmora://status]\n");
}

TEST_F(UrlSchemeRegistration, RemoveTakesBothEntriesAndTheDefaultAway) {
  // What `make run` left behind, for a clone that is about to go: the entries
  // name executables inside it. The user's other defaults stay.
  const fs::path exe = makeRecorder(root_ / "bin" / "vexmora");
  makeRecorder(root_ / "bin" / "vexmora-pin-files");
  ASSERT_EQ(registerExecutable(exe).status, 0);
  ASSERT_EQ(run("xdg-mime default other.desktop x-scheme-handler/other").status, 0);
  const fs::path apps = root_ / "data" / "applications";
  ASSERT_TRUE(fs::exists(apps / "vexmora-pin-files.desktop"));

  const CommandResult removed = run(shellQuote(script_.string()) + " --remove");
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_FALSE(fs::exists(apps / "vexmora.desktop"));
  EXPECT_FALSE(fs::exists(apps / "vexmora-pin-files.desktop"));
  const std::string list = readFile(root_ / "config" / "mimeapps.list");
  EXPECT_EQ(list.find("x-scheme-handler/vexmora="), std::string::npos) << list;
  EXPECT_NE(list.find("x-scheme-handler/other=other.desktop"), std::string::npos) << list;
  EXPECT_EQ(readFile(apps / "mimeinfo.cache").find("vexmora.desktop"), std::string::npos);
  EXPECT_EQ(run("xdg-mime query default x-scheme-handler/vexmora").output, "");

  // Nothing left: says so and succeeds.
  EXPECT_EQ(run(shellQuote(script_.string()) + " --remove").status, 0);
}

TEST_F(UrlSchemeRegistration, RefusesSomethingThatIsNotAnExecutable) {
  const CommandResult registered = registerExecutable(root_ / "missing" / "vexmora");
  EXPECT_NE(registered.status, 0);
  EXPECT_FALSE(fs::exists(root_ / "data" / "applications" / "vexmora.desktop"));
}

}  // namespace

}  // namespace url_scheme_registration_test
