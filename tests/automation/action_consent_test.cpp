/*
 * Checks what happens to an action request from outside before it runs: it gets a consent key,
 * ConsentState decides whether to ask, and preparePaths resolves and judges its paths first. The
 * small builders at the top make requests for the table-driven tests, and visibleText is checked
 * as the renderer that keeps text on one line. The file helpers run against a real temporary
 * folder holding a plain file, a folder, links and a FIFO. That fixture is rebuilt for each test,
 * so a test may add files without affecting the next.
 */
#include "automation/action_consent.h"
#include "automation/result_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace action_consent_test {

using namespace vex::automation;

namespace {

// The request stores its action as a raw byte, so the enum is cast here; the other fields keep
// their defaults, and an empty targetPath matters because naming a path changes the consent
// answer.
ActionRequest request(AutomationAction action) {
  ActionRequest r;
  r.action = static_cast<uint8_t>(action);
  return r;
}

ActionRequest capture(AutomationOutput output) {
  ActionRequest r = request(AutomationAction::Capture);
  r.capture.output = static_cast<uint8_t>(output);
  return r;
}

ActionRequest pins(PinControlCommand command) {
  ActionRequest r = request(AutomationAction::Pins);
  r.pinCommand = static_cast<uint8_t>(command);
  r.itemId = "all";
  return r;
}

// The key carries the action number from bit 16 up. A capture adds its output in the low bits, so
// Pin gives 65536 + 3 = 65539; a pin command sits at bit 8, so Rotate180 gives 22 * 65536 + 5 *
// 256 = 1443072. Requests that differ in output or command therefore get separate keys and can be
// granted separately.
TEST(ActionConsent, KindsAndWhichRequestsAsk) {
  const struct {
    ActionRequest r;
    uint32_t key;
    bool asks;
  } cases[] = {
      {capture(AutomationOutput::Interactive), (1u << 16), false},
      {capture(AutomationOutput::Clipboard), (1u << 16) + 1, true},
      {capture(AutomationOutput::Pin), (1u << 16) + 3, true},
      {pins(PinControlCommand::Close), (22u << 16) + (1u << 8), true},
      {pins(PinControlCommand::Rotate180), (22u << 16) + (5u << 8), false},
      {pins(PinControlCommand::Save), (22u << 16) + (11u << 8), true},
      {request(AutomationAction::Capabilities), 23u << 16, false},
      {request(AutomationAction::PinsList), 21u << 16, false},
      {request(AutomationAction::HistoryClear), 14u << 16, true},
      {request(AutomationAction::LaunchAtLogin), 6u << 16, true},
      {request(AutomationAction::Tool), 30u << 16, false},
      {request(AutomationAction::Quit), 31u << 16, true},
      {request(AutomationAction::Ocr), 32u << 16, true},
  };
  for (const auto& c : cases) {
    // The int cast makes a failure print the action as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(consentKey(c.r), c.key) << int(c.r.action);
    EXPECT_EQ(externalRequestNeedsConsent(c.r), c.asks) << int(c.r.action);
  }
  // Capabilities asks for nothing in the table above, but naming an output file makes the same
  // action need consent.
  ActionRequest withPath = request(AutomationAction::Capabilities);
  withPath.targetPath = "/tmp/c.json";
  EXPECT_TRUE(externalRequestNeedsConsent(withPath));
}

TEST(ActionConsent, AKindIsAskedOnceButAPathEveryTime) {
  // Grants live in this object, so the order of calls matters: the first decide must run before
  // grant to see the ungranted state.
  ConsentState state;
  ActionRequest clipboard = capture(AutomationOutput::Clipboard);
  EXPECT_EQ(state.decide(clipboard), ConsentState::Decision::AskKind);
  state.grant(clipboard);
  EXPECT_EQ(state.decide(clipboard), ConsentState::Decision::AlreadyGranted);
  // Granting the clipboard stored key 65537; capture to a pin has key 65539, so it is still asked
  // about.
  EXPECT_EQ(state.decide(capture(AutomationOutput::Pin)), ConsentState::Decision::AskKind);
  EXPECT_EQ(state.decide(capture(AutomationOutput::Interactive)), ConsentState::Decision::NotNeeded);

  ActionRequest save = capture(AutomationOutput::Save);
  save.targetPath = "/tmp/a.png";
  state.grant(save);  // even a stored kind never covers a named path
  EXPECT_EQ(state.decide(save), ConsentState::Decision::AskPath);
}

TEST(ActionConsent, EveryCharacterThatWouldNotShowAsItselfIsShownAsAnEscape) {
  const struct {
    const char* name;
    // This is a std::string because one row contains a NUL byte: that row passes the length 10
    // explicitly, as a plain C string would end before the final "\0y".
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "/home/u/out.json", "/home/u/out.json"},
      {"Chinese and emoji stay", "/home/u/截图 😀.png", "/home/u/截图 😀.png"},
      {"line feed", "/w/out\nnl.json", "/w/out\\nnl.json"},
      {"carriage return and tab", "/w/a\rb\tc", "/w/a\\rb\\tc"},
      {"escape and NUL", std::string("/w/\x1b[2Jx\0y", 10), "/w/\\x1b[2Jx\\x00y"},
      {"delete", "/w/a\x7f", "/w/a\\x7f"},
      {"C1 next line", "/w/a\u0085b", "/w/a\\u0085b"},
      {"right-to-left override", "/w/\u202Enosj.exe", "/w/\\u202enosj.exe"},
      {"bidi isolates and marks", "/w/\u2066a\u2069\u200F\u061C", "/w/\\u2066a\\u2069\\u200f\\u061c"},
      {"line and paragraph separators", "/w/a\u2028b\u2029c", "/w/a\\u2028b\\u2029c"},
      {"zero width and byte order mark", "/w/a\u200Bb\uFEFFc\u00ADd", "/w/a\\u200bb\\ufeffc\\u00add"},
      {"tag characters beyond the first plane", "/w/a\U000E0041", "/w/a\\U000e0041"},
      {"a backslash itself", "/w/out\\nnl.json", "/w/out\\\\nnl.json"},
      {"bytes that are not UTF-8", "/w/\xff\xc3(\xed\xa0\x80", "/w/\\xff\\xc3(\\xed\\xa0\\x80"},
      {"a sequence cut at the end", "/w/\xe6\x88", "/w/\\xe6\\x88"},
  };
  for (const auto& c : cases) {
    // Names the row in the output of either check below if it fails.
    SCOPED_TRACE(c.name);
    const std::string shown = visibleText(c.text);
    EXPECT_EQ(shown, c.shown);
    // One line, whatever was asked.
    EXPECT_EQ(shown.find('\n'), std::string::npos);
  }
}

// Both functions are given plain text, and none of these paths needs to exist. Two leading
// separators are refused in any mix of slash and backslash, while "/a//b" passes because its
// double slash is not at the start.
TEST(ActionConsent, DeviceAndNetworkPathsByTheirRawForm) {
  const struct {
    const char* path;
    bool refused;
  } cases[] = {{"//server/share/a.png", true}, {"\\\\server\\a", true}, {"/\\x", true}, {"\\/x", true},
               {"/dev/null", true},            {"/dev", true},         {"/devices/a", false}, {"/tmp/a", false},
               {"/a//b", false}};
  for (const auto& c : cases) EXPECT_EQ(isDeviceOrNetworkPath(c.path), c.refused) << c.path;
  for (const char* path : {"/dev", "/dev/zero", "/proc/self/mem", "/sys/kernel", "/proc"})
    EXPECT_TRUE(isSystemFolderPath(path)) << path;
  // Folder names must match as a whole component at the root: "/device" merely begins like "/dev",
  // and "/tmp/dev" has the name in the wrong place.
  for (const char* path : {"/device", "/process/a", "/system", "/tmp/dev"}) EXPECT_FALSE(isSystemFolderPath(path)) << path;
}

class PreparedPathsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a half-built
  // folder.
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vex-consent-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The temporary stream closes at the end of this statement, so the single byte is in the file
    // before any test reads it.
    std::ofstream(root_ + "/image.png") << "x";
    ASSERT_EQ(::mkdir((root_ + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root_ + "/image.png").c_str(), (root_ + "/link.png").c_str()), 0);
    // This link and the next have harmless spellings below root_; their real destination shows
    // only once the links are resolved.
    ASSERT_EQ(::symlink("/dev", (root_ + "/devices").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self", (root_ + "/me").c_str()), 0);
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
  }
  // The error_code overload reports a filesystem error through its argument instead of throwing
  // out of the test.
  void TearDown() override {
    std::error_code ignored;  // links to /dev and /proc go, never what they name
    std::filesystem::remove_all(root_, ignored);
  }
  // Expected canonical paths are built from this string, so /tmp must itself resolve to /tmp for
  // them to match.
  std::string root_;
};

TEST_F(PreparedPathsTest, InputsAndTargetsAreMadeCanonicalBeforeTheyAreJudged) {
  ActionRequest ocr = request(AutomationAction::Ocr);
  // Selects the path source, so that the OCR request's paths entry is what gets judged.
  ocr.ocrSource = static_cast<uint8_t>(OcrSource::Path);
  ActionRequest pinPaths = request(AutomationAction::PinPaths);
  ActionRequest status = request(AutomationAction::Status);
  // Inputs must exist and are resolved completely: "folder/../link.png" becomes "image.png", while
  // "missing/../image.png" is not found because ".." is not simply cancelled as text. For a target
  // the folder must exist and the final name must not; an existing link or FIFO counts as taken.
  const struct {
    ActionRequest base;
    std::string input;
    std::string target;
    // Uses the numbering of automationResultMessage: 0 is success, 2 invalid parameters, 4 not
    // found, 5 refused and 8 failed.
    int result;
    std::string canonical;  // input or target after preparation; the reason's start when refused
  } cases[] = {
      {ocr, root_ + "/folder/../link.png", "", 0, root_ + "/image.png"},
      {ocr, root_ + "/devices/zero", "", 5, "system paths are refused"},
      {ocr, root_ + "/me/environ", "", 5, "system paths are refused"},
      {ocr, root_ + "/fifo", "", 5, "not a regular file"},
      {ocr, root_ + "/folder", "", 5, "not a regular file"},
      {pinPaths, root_ + "/folder/.", "", 0, root_ + "/folder"},
      {pinPaths, root_ + "/fifo", "", 5, "not a regular file or folder"},
      // What the paths alone decide is decided here, before anyone is asked.
      {ocr, root_ + "/missing.png", "", 4, "not found"},
      {pinPaths, root_ + "/missing/../image.png", "", 4, "not found"},
      {ocr, "/dev/zero", "", 5, "device and network paths are refused"},
      {status, "", root_ + "/folder/../new.json", 0, root_ + "/new.json"},
      {status, "", root_ + "/devices/new.json", 5, "system paths are refused"},
      {status, "", root_ + "/folder/..", 2, "Output paths must name a file"},
      {status, "", "//server/x.json", 5, "device and network paths are refused"},
      {status, "", root_ + "/nowhere/x.json", 8, "output folder not found"},
      {status, "", root_ + "/image.png", 8, "output target already exists"},
      {status, "", root_ + "/link.png", 8, "output target already exists"},
      {status, "", root_ + "/fifo", 8, "output target already exists"},
  };
  for (const auto& c : cases) {
    ActionRequest r = c.base;
    if (!c.input.empty()) r.paths = {c.input};
    r.targetPath = c.target;
    const PreparedPaths prepared = preparePaths(r);
    EXPECT_EQ(prepared.result, c.result) << c.input << c.target;
    if (c.result != 0) {
      // The reason names the path as the request gave it.
      EXPECT_EQ(prepared.reason, c.canonical + ": " + (c.input.empty() ? c.target : c.input));
      continue;
    }
    EXPECT_EQ(c.input.empty() ? prepared.request.targetPath : prepared.request.paths[0], c.canonical);
    // Each row supplies a single path, so one entry is expected; ASSERT stops the test before the
    // index below could read an empty list.
    ASSERT_EQ(prepared.shownPaths.size(), 1u);
    EXPECT_EQ(prepared.shownPaths[0], c.canonical);
  }
}

TEST_F(PreparedPathsTest, ResultFilesNeverReplaceAnythingAndInputsNeverBlock) {
  const std::string existing = root_ + "/image.png";
  EXPECT_FALSE(writeFileWithoutOverwriting(existing, "new"));
  std::ifstream in(existing);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "x");
  EXPECT_FALSE(writeFileWithoutOverwriting(root_ + "/link.png", "new"));
  EXPECT_FALSE(writeFileWithoutOverwriting(root_ + "/nowhere/a.json", "{}"));
  EXPECT_FALSE(writeAutomationJSON("", "{}\n"));

  // With this umask a file created as 0644 would end up as 0600, so the 0644 expected below shows
  // that the writer does not let the umask decide. The result is kept in a variable so that the
  // old umask is back before an ASSERT can leave the test.
  const mode_t previous = ::umask(077);
  const bool written = writeFileWithoutOverwriting(root_ + "/result.json", "{}\n");
  ::umask(previous);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(::stat((root_ + "/result.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(info.st_size, 3);

  // The first call creates the copy, and that copy is what makes the identical second call fail.
  EXPECT_TRUE(copyFileWithoutOverwriting(existing, root_ + "/copy.png"));
  EXPECT_FALSE(copyFileWithoutOverwriting(existing, root_ + "/copy.png"));

  // A FIFO without a writer and a character device answer at once.
  const auto start = std::chrono::steady_clock::now();
  std::string bytes;
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never reaches an end, so
  // both must be turned down by file type and not by trying to read them.
  EXPECT_EQ(readInputFile(root_ + "/fifo", 1024, &bytes), InputOpenStatus::NotAllowed);
  EXPECT_EQ(readInputFile("/dev/zero", 1024, &bytes), InputOpenStatus::NotAllowed);
  EXPECT_EQ(checkInputPath(root_ + "/fifo", true), InputOpenStatus::NotAllowed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(readInputFile(root_ + "/missing", 1024, &bytes), InputOpenStatus::Missing);
  // The limit is a byte count: the one-byte file exceeds 0 but fits in 1024.
  EXPECT_EQ(readInputFile(existing, 0, &bytes), InputOpenStatus::TooLarge);
  EXPECT_EQ(readInputFile(existing, 1024, &bytes), InputOpenStatus::Ok);
  EXPECT_EQ(bytes, "x");
  // The second argument admits folders as well as regular files; it does not admit other types, as
  // the FIFO above shows.
  EXPECT_EQ(checkInputPath(root_ + "/folder", true), InputOpenStatus::Ok);
  EXPECT_EQ(checkInputPath(root_ + "/folder", false), InputOpenStatus::NotAllowed);
}

}  // namespace

}  // namespace action_consent_test
