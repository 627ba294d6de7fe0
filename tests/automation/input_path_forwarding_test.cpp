/*
 * Checks that relative input paths are joined to a given working folder before a request is
 * forwarded, both in command-line arguments and inside URLs. Output targets after "--to" or "to=",
 * other commands and malformed URLs must come back unchanged. The later tests feed a rewritten URL
 * to the real URL parser and check the percent encoding by itself, since a path survives only if
 * encoder and parser agree.
 */
#include "automation/input_path_forwarding.h"

#include <gtest/gtest.h>

#include "automation/action_arguments_parser.h"
#include "automation/action_url_parser.h"

namespace input_path_forwarding_test {

using namespace vex::automation;

namespace {

using Args = std::vector<std::string>;

TEST(InputPathForwarding, RelativeInputPathsBecomeAbsolute) {
  struct Case { Args in; Args out; };
  // Joining is purely textual, so "../c" keeps its dots. In a URL the path is decoded, joined and
  // encoded again, and '+' depends on its place: "a+b.png" in the route keeps the plus as %2B,
  // while in the query it means a space and becomes %20.
  const Case cases[] = {
      {{"pin-paths", "a.png", "/abs/b.png", "../c", "./d e"},
       {"pin-paths", "/home/u/work/a.png", "/abs/b.png", "/home/u/work/../c", "/home/u/work/./d e"}},
      {{"PIN-PATHS", "a"}, {"PIN-PATHS", "/home/u/work/a"}},
      {{"pin-paths", ""}, {"pin-paths", ""}},  // refused later as it is
      {{"ocr", "path", "shot.png", "--to", "out.json"}, {"ocr", "path", "/home/u/work/shot.png", "--to", "out.json"}},
      {{"ocr", "Path", "C:\\shot.png"}, {"ocr", "Path", "/home/u/work/C:\\shot.png"}},
      {{"ocr", "history", "abc"}, {"ocr", "history", "abc"}},
      {{"history", "save", "id", "--to", "rel.png"}, {"history", "save", "id", "--to", "rel.png"}},
      {{"capture", "--to", "rel.png"}, {"capture", "--to", "rel.png"}},
      {{"status"}, {"status"}},
      {{}, {}},
      {{"vexmora://pin-paths?path=a.png&path=%2Fabs"}, {"vexmora://pin-paths?path=%2Fhome%2Fu%2Fwork%2Fa.png&path=%2Fabs"}},
      {{"vexmora://pin-paths/a+b.png"}, {"vexmora://pin-paths/%2Fhome%2Fu%2Fwork%2Fa%2Bb.png"}},
      {{"vexmora://pin-paths?path=a+b.png"}, {"vexmora://pin-paths?path=%2Fhome%2Fu%2Fwork%2Fa%20b.png"}},
      {{"--url", "vexmora://ocr/path?path=x.png&output=json&to=/o.json"},
       {"--url", "vexmora://ocr/path?path=%2Fhome%2Fu%2Fwork%2Fx.png&output=json&to=/o.json"}},
      {{"vexmora://ocr//path//x.png"}, {"vexmora://ocr//path//%2Fhome%2Fu%2Fwork%2Fx.png"}},
      {{"vexmora://status?to=rel"}, {"vexmora://status?to=rel"}},
      {{"vexmora://pin-paths?path=%zz"}, {"vexmora://pin-paths?path=%zz"}},
      {{"vexmora://pin-paths?path=a#frag"}, {"vexmora://pin-paths?path=a#frag"}},
      // Two arguments without "--url" are a command line, not a URL.
      {{"pin-paths", "vexmora://x"}, {"pin-paths", "/home/u/work/vexmora://x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(absolutizeInputPaths(c.in, "/home/u/work"), c.out) << (c.in.empty() ? "" : c.in.back());
  }
}

TEST(InputPathForwarding, WorkingFolderWithReservedCharactersSurvivesTheUrl) {
  // Each reserved character here would end or alter the query if it were copied unencoded; the
  // last folder name is multi-byte UTF-8.
  const std::string folder = "/tmp/a b#c%d&e+f/\xe4\xb8\xad";
  const Args out = absolutizeInputPaths({"vexmora://pin-paths?path=x.png"}, folder);
  const ActionOutcome outcome = parseActionURL(out.at(0));
  ASSERT_EQ(outcome.kind, OutcomeKind::Action) << outcome.errorText;
  EXPECT_EQ(outcome.request.paths, Args{folder + "/x.png"});

  // The root folder already ends in a slash, so no second one may be added.
  EXPECT_EQ(absolutizeInputPaths({"pin-paths", "x"}, "/"), (Args{"pin-paths", "/x"}));
  // Without a usable working folder nothing changes.
  EXPECT_EQ(absolutizeInputPaths({"pin-paths", "x"}, ""), (Args{"pin-paths", "x"}));
  EXPECT_EQ(absolutizeInputPaths({"pin-paths", "x"}, "rel"), (Args{"pin-paths", "x"}));
}

TEST(InputPathForwarding, EncodingRoundTripsEveryByteButControls) {
  std::string all;
  // All printable ASCII from space to '~'; 0x7F is a control character and stays out.
  for (int b = 0x20; b < 0x7F; ++b) all.push_back(static_cast<char>(b));
  all += "\xe4\xb8\xad";
  const std::string encoded = percentEncodeUrlComponent(all);
  EXPECT_EQ(encoded.find_first_of("/+&#?=:@ "), std::string::npos) << encoded;
  // Both decoding modes must agree, which works because the encoded text contains no bare '+' to
  // be read in two ways.
  EXPECT_EQ(percentDecodeUrlComponent(encoded, true), all);
  EXPECT_EQ(percentDecodeUrlComponent(encoded, false), all);
}

}  // namespace

}  // namespace input_path_forwarding_test
