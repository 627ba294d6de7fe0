// The paths vexmora-pin-files hands to the resident.
#include "tools/pin_files_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace pin_files_test {

using vex::tools::pinFilesPaths;

TEST(PinFilesArguments, LocalPathsAndFileUrlsBecomeAbsoluteCleanPaths) {
  struct Case {
    const char* name;
    QStringList arguments;
    std::optional<QStringList> expected;
  };
  // Relative paths are joined to the working directory and then cleaned, so "../b.png" from
  // /work/here becomes /work/b.png. One bad argument refuses the whole list, even after a good
  // one, whereas no arguments at all give an empty list and not a refusal.
  const Case cases[] = {
      {"absolute", {"/home/u/a.png", "/tmp/b c.txt"}, QStringList{"/home/u/a.png", "/tmp/b c.txt"}},
      {"relative", {"pics/a.png", "../b.png"}, QStringList{"/work/here/pics/a.png", "/work/b.png"}},
      {"dots cleaned", {"/a/./b/../c"}, QStringList{"/a/c"}},
      // Left for the path check to refuse, never turned into a local path.
      {"network form", {"//server/share/a.png"}, QStringList{"//server/share/a.png"}},
      {"file url", {"file:///tmp/a%20b.png"}, QStringList{"/tmp/a b.png"}},
      {"file url of this host", {"file://localhost/tmp/x"}, QStringList{"/tmp/x"}},
      {"file url of another host", {"file://elsewhere/tmp/x"}, std::nullopt},
      {"other scheme", {"https://example.com/a.png"}, std::nullopt},
      {"empty argument", {"/tmp/a", ""}, std::nullopt},
      {"NUL byte", {QString("/tmp/a") + QChar(0) + "b"}, std::nullopt},
      {"nothing", {}, QStringList{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pinFilesPaths(c.arguments, "/work/here"), c.expected);
  }
}

TEST(PinFilesArguments, ANameThatIsNotUtf8IsRefusedForWhatItIs) {
  struct Case {
    std::vector<const char*> argv;
    std::optional<QString> refusal;
  };
  // The check takes the raw argv, where the original bytes are still intact. Arguments count from
  // 1 because index 0 is the program name. Non-ASCII text passes when it is proper UTF-8. The
  // bytes C0 AF look like a two-byte sequence, but they are an overlong form that UTF-8 forbids.
  const Case cases[] = {
      {{"vexmora-pin-files", "/tmp/a.png", "/tmp/截图.png"}, std::nullopt},
      {{"vexmora-pin-files", "/tmp/a.png", "/tmp/\xff.png"}, QStringLiteral("argument 2 is not valid UTF-8; nothing was done")},
      {{"vexmora-pin-files", "/tmp/Latin-1 caf\xe9.png"}, QStringLiteral("argument 1 is not valid UTF-8; nothing was done")},
      {{"vexmora-pin-files", "/tmp/\xC0\xAF"}, QStringLiteral("argument 1 is not valid UTF-8; nothing was done")},
      {{"vexmora-pin-files"}, std::nullopt},
  };
  // The program name is always present in these rows, so back() is valid even for the one without
  // arguments.
  for (const Case& c : cases)
    EXPECT_EQ(vex::tools::pinFilesArgumentsRefusal(int(c.argv.size()), c.argv.data()), c.refusal) << c.argv.back();
}

}  // namespace pin_files_test
