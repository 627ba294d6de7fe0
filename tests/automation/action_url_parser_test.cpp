/*
 * Checks that an action URL and a command line can describe the same request. An accepted URL goes
 * through parseActionURL and is compared with what parseActionArguments makes of an equivalent
 * argument list, so the expected request is derived rather than spelled out field by field. A
 * refused URL is compared by its exact error text, which shows the stage of parsing that stopped
 * it. Both kinds of row pass through one check function, which picks its branch by whether the row
 * carries an argument list. The length limit and the percent decoder have separate tests that call
 * the parser and the decoder directly.
 */
#include "automation/action_url_parser.h"

#include <gtest/gtest.h>

#include "automation/action_arguments_parser.h"

namespace action_url_parser_test {

using namespace vex::automation;

namespace {

// Thirty-two lowercase hexadecimal digits. None of them needs percent encoding, so the ID can be
// joined to a route or a query as it stands.
const std::string kId = "0123456789abcdef0123456789abcdef";

// Either the message, or the command line the URL must stand for (the same
// request, with source 1).
struct Case {
  std::string url;
  std::string error;
  // Doubles as the selector between the two kinds of row: empty means refusal. An accepted row
  // therefore needs at least one argument, or check would look for an error instead.
  std::vector<std::string> sameAs;
};

// Leaves the argument list empty, which sends the row down the error branch of check.
Case refused(std::string url, std::string message) { return {std::move(url), std::move(message), {}}; }
// Leaves the error text empty; check does not read it for a row that has arguments.
Case means(std::string url, std::vector<std::string> args) { return {std::move(url), {}, std::move(args)}; }

// An ASSERT_ macro returns from the function it stands in, so a failed one ends only this row and
// the caller's loop goes on to the next.
void check(const Case& c) {
  const ActionOutcome outcome = parseActionURL(c.url);
  // One refused row is 32768 bytes long, so a failure message shows only the first 120 bytes of
  // such a URL.
  const std::string label = c.url.size() > 120 ? c.url.substr(0, 120) + "..." : c.url;
  if (c.sameAs.empty()) {
    EXPECT_EQ(outcome.kind, OutcomeKind::Error) << label;
    EXPECT_EQ(outcome.errorText, c.error) << label;
    return;
  }
  ActionOutcome expected = parseActionArguments(c.sameAs);
  // Guards the expectation itself. If the argument list were refused too, two errors could compare
  // as equal and the row would prove nothing; Help is allowed because the help URL stands for a
  // command line as well.
  ASSERT_TRUE(expected.kind == OutcomeKind::Action || expected.kind == OutcomeKind::Help) << label;
  // Source is the one field set by hand before the comparison. The remaining fields must come out
  // the same from both parsers.
  expected.request.source = 1;
  // Must hold before the requests are compared; the parser's error text is printed because it
  // tells why a URL expected to work was refused.
  ASSERT_EQ(outcome.kind, expected.kind) << label << " -> " << outcome.errorText;
  EXPECT_EQ(outcome.request, expected.request) << label;
}

TEST(ActionUrl, RequestsFromUrls) {
  // Several rows pin down what may vary without changing the request. Scheme and route ignore
  // case, repeated and trailing slashes are dropped, and query items may come in either order. The
  // route is percent-decoded too, so %63apture is capture. A plus sign in a query value is a
  // space: path=%2Fb+c gives "/b c". A switch that is off equals one left out, so horizontal=off
  // matches a command line without --horizontal. An ID may be a route segment or an id item for
  // history pin.
  const Case cases[] = {
      means("vexmora://capture?mode=rect&output=clipboard", {"capture", "--mode", "rect", "--output", "clipboard"}),
      means("VEXMORA://CAPTURE?mode=rect&output=clipboard", {"capture", "--mode", "rect", "--output", "clipboard"}),
      means("vexmora://capture?horizontal=off&mode=long", {"capture", "--mode", "long"}),
      means("vexmora://capture?horizontal=ON&mode=long", {"capture", "--mode", "long", "--horizontal"}),
      means("vexmora://capture?to=%2Ftmp%2Fa%20b.png", {"capture", "--to", "/tmp/a b.png"}),
      means("vexmora://capture?mode=fixed&sides=5&width=100&height=50",
            {"capture", "--mode", "fixed", "--sides", "5", "--width", "100", "--height", "50"}),
      means("vexmora://capture", {"capture"}),
      means("vexmora://pin-clipboard", {"pin-clipboard"}),
      means("vexmora://pin-paths?path=%2Fa&path=%2Fb+c", {"pin-paths", "/a", "/b c"}),
      means("vexmora://restore-pins", {"restore-pins"}),
      means("vexmora://smart-paste?enabled=on", {"smart-paste", "on"}),
      means("vexmora://launch-at-login?enabled=0", {"launch-at-login", "off"}),
      means("vexmora://history/open", {"history", "open"}),
      means("vexmora://history/list?to=/tmp/h.json", {"history", "list", "--to", "/tmp/h.json"}),
      means("vexmora://history/latest", {"history", "latest"}),
      means("vexmora://history/pin?id=" + kId, {"history", "pin", kId}),
      means("vexmora://history/pin/" + kId, {"history", "pin", kId}),
      means("vexmora://history//pin///" + kId + "/", {"history", "pin", kId}),
      means("vexmora://history/copy?id=" + kId, {"history", "copy", kId}),
      means("vexmora://history/delete/" + kId, {"history", "delete", kId}),
      means("vexmora://history/save?id=" + kId + "&to=%2Ftmp%2Fh.png", {"history", "save", kId, "--to", "/tmp/h.png"}),
      means("vexmora://history/save?to=/tmp/h.png&id=" + kId, {"history", "save", kId, "--to", "/tmp/h.png"}),
      means("vexmora://history/clear", {"history", "clear"}),
      means("vexmora://history/enable", {"history", "enable"}),
      means("vexmora://history/pause", {"history", "pause"}),
      means("vexmora://history/settings?days=7&maxEntries=100",
            {"history", "settings", "--days", "7", "--max-entries", "100"}),
      means("vexmora://history/settings?maxEntries=100&days=7",
            {"history", "settings", "--days", "7", "--max-entries", "100"}),
      means("vexmora://history/dock/toggle", {"history", "dock", "toggle"}),
      means("vexmora://pins/list?to=/tmp/p.json", {"pins", "list", "--to", "/tmp/p.json"}),
      means("vexmora://pins/opacity/all/50", {"pins", "opacity", "all", "50"}),
      means("vexmora://pins/rotate/" + kId + "/180", {"pins", "rotate", kId, "180"}),
      means("vexmora://pins/save/" + kId + "?to=/tmp/p.png", {"pins", "save", kId, "--to", "/tmp/p.png"}),
      means("vexmora://capabilities?to=/tmp/c.json", {"capabilities", "--to", "/tmp/c.json"}),
      means("vexmora://status", {"status"}),
      means("vexmora://settings/open/translation", {"settings", "open", "translation"}),
      means("vexmora://preferences", {"preferences"}),
      means("vexmora://help", {"help"}),
      means("vexmora://about", {"about"}),
      means("vexmora://tool/caliper", {"tool", "caliper"}),
      means("vexmora://quit", {"quit"}),
      means("vexmora://ocr/path?path=%2Ftmp%2Fa.png&output=json&to=%2Ftmp%2Fa.json",
            {"ocr", "path", "/tmp/a.png", "--output", "json", "--to", "/tmp/a.json"}),
      means("vexmora://ocr/history/" + kId + "?to=/tmp/o.txt&output=text",
            {"ocr", "history", kId, "--output", "text", "--to", "/tmp/o.txt"}),
      means("vexmora://%63apture", {"capture"}),
      means("vexmora://pin-paths?path=%E4%B8%AD%E6%96%87.png", {"pin-paths", "\xe4\xb8\xad\xe6\x96\x87.png"}),
  };
  for (const auto& c : cases) check(c);
}

TEST(ActionUrl, RefusedUrls) {
  // The rows run roughly in the order of the parsing stages: whole URL, route, action, query
  // items, encoding, then the action's own rules. The fixed part of the long pin-paths row is 26
  // bytes, so 26 + 32742 makes 32768, one byte over the limit. The number of items can change the
  // message: days alone gives "unexpected URL query", while days with weeks gives "unexpected
  // history settings query". %C0%AF is an overlong form and %ED%A0%80 a surrogate, neither of
  // which is valid UTF-8.
  const Case cases[] = {
      refused("vexmora:/status", "invalid vexmora URL"),
      refused("http://status", "invalid vexmora URL"),
      refused("vexmora://status#top", "invalid vexmora URL"),
      refused("vexmora://status?to=/tmp/a#b", "invalid vexmora URL"),
      refused("vexmora://pin-paths?path=/" + std::string(32767 - 25, 'a'), "invalid vexmora URL"),
      refused("vexmora://", "invalid vexmora URL route"),
      refused("vexmora://?to=/a", "invalid vexmora URL route"),
      refused("vexmora://user@status", "invalid vexmora URL route"),
      refused("vexmora://status:80", "invalid vexmora URL route"),
      refused("vexmora:///", "missing URL action"),
      refused("vexmora:///?x=1", "missing URL action"),
      refused("vexmora://status?", "empty URL query item"),
      refused("vexmora://status?to=/a&", "empty URL query item"),
      refused("vexmora://status?&to=/a", "empty URL query item"),
      refused("vexmora://status?to", "invalid URL query item"),
      refused("vexmora://status?=/a", "invalid URL query item"),
      refused("vexmora://sta%tus", "invalid URL route encoding"),
      refused("vexmora://status%0A", "invalid URL route encoding"),
      refused("vexmora://status%", "invalid URL route encoding"),
      refused("vexmora://stat%C3", "invalid URL route encoding"),
      refused("vexmora://status?to=%2", "invalid URL query encoding"),
      refused("vexmora://status?to=%zz", "invalid URL query encoding"),
      refused("vexmora://status?to=/a%00b", "invalid URL query encoding"),
      refused("vexmora://status?to=/a%7Fb", "invalid URL query encoding"),
      refused("vexmora://status?to=/a\tb", "invalid URL query encoding"),
      refused("vexmora://status?t%0Ao=/a", "invalid URL query encoding"),
      refused("vexmora://pin-paths?path=%FF%FE", "invalid URL query encoding"),
      refused("vexmora://pin-paths?path=%C0%AF", "invalid URL query encoding"),
      refused("vexmora://pin-paths?path=%ED%A0%80", "invalid URL query encoding"),
      refused("vexmora://capture?horizontal=maybe&mode=long", "invalid horizontal value"),
      refused("vexmora://capture?mode=rect&mode=long", "duplicate capture option"),
      refused("vexmora://capture?bogus=1", "unknown capture option"),
      refused("vexmora://capture?mode=gif&output=clipboard", "capture mode only supports interactive output"),
      refused("vexmora://pin-paths?file=/a", "pin-paths only accepts path"),
      refused("vexmora://pin-paths", "pin-paths requires at least one path"),
      refused("vexmora://smart-paste/on", "setting URL requires enabled"),
      refused("vexmora://smart-paste?enabled=on&enabled=off", "setting URL requires enabled"),
      refused("vexmora://smart-paste?on=1", "setting URL requires enabled"),
      refused("vexmora://smart-paste?enabled=maybe", "setting requires on or off"),
      refused("vexmora://history/settings?days=7&days=8", "unexpected history settings query"),
      refused("vexmora://history/settings?days=7&weeks=8", "unexpected history settings query"),
      refused("vexmora://history/settings?days=7", "unexpected URL query"),
      refused("vexmora://history/settings?days=0&maxEntries=5", "invalid action values"),
      refused("vexmora://history/save?id=" + kId + "&from=/a", "unexpected history save query"),
      refused("vexmora://history/save?id=" + kId + "&id=" + kId, "unexpected history save query"),
      refused("vexmora://history/save?id=" + kId + "&to=", "incomplete history save query"),
      // An empty value may be named again; the request then lacks its target.
      refused("vexmora://history/save?id=&id=" + kId, "incomplete history save query"),
      refused("vexmora://history/save?id=" + kId, "unexpected URL query"),
      refused("vexmora://history/pin?item=" + kId, "unexpected URL query"),
      refused("vexmora://history/pin/" + kId + "?id=" + kId, "unexpected URL query"),
      refused("vexmora://status?to=/a&to=/b", "unexpected URL query"),
      refused("vexmora://about?x=1", "unexpected URL query"),
      refused("vexmora://status?to=relative.json", "invalid action values"),
      refused("vexmora://ocr/path", "ocr requires history ID or path source"),
      refused("vexmora://ocr/path?output=json", "OCR path URL requires path"),
      refused("vexmora://ocr/path?path=", "OCR path URL requires path"),
      refused("vexmora://ocr/path?path=/a&path=/b", "unexpected OCR query"),
      refused("vexmora://ocr/path?path=/a&lang=en", "unexpected OCR query"),
      refused("vexmora://ocr/history/" + kId + "?path=/a", "invalid OCR URL source"),
      refused("vexmora://ocr/file?path=/a", "invalid OCR URL source"),
      refused("vexmora://ocr/path?path=/a&output=json", "invalid action values"),
      refused("vexmora://bogus", "unknown command"),
      refused("vexmora://help/now", "help takes no arguments"),
  };
  for (const auto& c : cases) check(c);
}

TEST(ActionUrl, LongestAcceptedUrl) {
  // 32767 bytes is the longest URL; one byte more is refused before parsing.
  const std::string prefix = "vexmora://pin-paths?path=/";
  // The prefix takes 26 bytes, so 32741 letters fill the URL up to the limit. Deriving the count
  // from prefix.size() keeps the total right if the prefix is edited.
  const std::string url = prefix + std::string(32767 - prefix.size(), 'a');
  // Confirms the arithmetic first, so that a wrong test URL is not mistaken for a parser failure.
  ASSERT_EQ(url.size(), 32767u);
  const ActionOutcome longest = parseActionURL(url);
  ASSERT_EQ(longest.kind, OutcomeKind::Action) << longest.errorText;
  // The slash that ends the prefix belongs to the path, hence the + 1: 32767 - 26 + 1 = 32742
  // bytes.
  EXPECT_EQ(longest.request.paths.at(0).size(), 32767u - prefix.size() + 1);
  // The extra letter would be valid in the path, so the length alone causes this refusal.
  EXPECT_EQ(parseActionURL(url + "a").errorText, "invalid vexmora URL");
}

TEST(ActionUrl, PercentDecoding) {
  // Hides the Case of the enclosing namespace inside this test. An empty optional means the text
  // was refused, which is different from an optional holding an empty string.
  struct Case { const char* text; bool plusIsSpace; std::optional<std::string> decoded; };
  // Only a literal plus turns into a space, and only when plusIsSpace is set; %2B stays a plus
  // even then. Control bytes are refused whether they arrive encoded, as %0A, or raw, as a line
  // feed. The decoded bytes must also form whole UTF-8 characters: %E4%B8%AD passes, while %E4%B8
  // lacks its last byte and %80 is a continuation byte without a start.
  const Case cases[] = {
      {"%41", false, "A"},
      {"%4a%4A", false, "JJ"},
      {"a+b", false, "a+b"},
      {"a+b", true, "a b"},
      {"%2B", true, "+"},
      {"%20", false, " "},
      {"%E4%B8%AD", false, "\xe4\xb8\xad"},
      {"\xe4\xb8\xad", false, "\xe4\xb8\xad"},
      {"", false, ""},
      {"%", false, {}},
      {"%4", false, {}},
      {"%G1", false, {}},
      {"%0A", false, {}},
      {"%1f", false, {}},
      {"%7F", false, {}},
      {"\x7f", false, {}},
      {"a\nb", false, {}},
      {"%E4%B8", false, {}},
      {"%80", false, {}},
  };
  // Compares whole optionals, so the empty input has to yield an empty string and not a refusal.
  for (const auto& c : cases) EXPECT_EQ(percentDecodeUrlComponent(c.text, c.plusIsSpace), c.decoded) << c.text;
}

}  // namespace

}  // namespace action_url_parser_test
