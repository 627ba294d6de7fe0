/*
 * Tests the JSON reader by which texts it accepts, which values the tree gives back, and how it
 * behaves at its limits of depth, size and memory. Most tests hand a literal text to
 * parseJsonDocument, which gives no document on refusal, and then read the tree through root().
 * Generated texts, deeply nested or densely filled, reach the limits that are too long to write
 * out. The out-of-memory test enters one layer higher, through parseExternalOcrResponse, and runs
 * in a forked child so that its memory cap does not bind the other tests.
 */
#include "ocr/json_reader.h"

#include "ocr/external_ocr_answer_reader.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

namespace json_reader_test {

using vex::ocr::JsonValue;
using vex::ocr::jsonPointerLookup;
using vex::ocr::parseJsonDocument;

namespace {

// The opening brackets all come first, so nested(3) is "[[[]]]": the innermost array is empty and
// the depth equals the argument.
std::string nested(int levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonReader, AcceptsAndRefusesDocuments) {
  struct Case { std::string text; bool ok; } cases[] = {
      {R"({"a": [1, -2.5e3, true, false, null, "x"]})", true},
      {" \t\r\n{}\n", true},
      {"0", true},
      {"-0.0e+1", true},
      {"1e308", true},
      {"1e999", false},          // not finite
      {"-1e999", false},
      {"1e-400", true},          // underflows to zero: finite, so read
      {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001", true},
      {"01", false},             // leading zero
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"1e", false},
      {"{} x", false},           // only white space after the value
      {"[1,]", false},
      {"{\"a\" 1}", false},
      {"\"a\x01\"", false},      // raw control character
      {R"("\x")", false},        // unknown escape
      {R"("\ud800")", false},    // lone high surrogate
      {R"("\udc00")", false},    // lone low surrogate
      {R"("\ud800\u0041")", false},
      {"tru", false},
      {"", false},
      {"\f1", false},            // form feed is not white space
      {nested(65), true},        // 64 levels below the top-level value
      {nested(66), false},
  };
  for (const auto& c : cases) {
    // The message is cut to 40 characters because some of the texts run to hundreds.
    EXPECT_EQ(parseJsonDocument(c.text).has_value(), c.ok) << c.text.substr(0, 40);
  }
}

TEST(JsonReader, TinyNumbersReadAsZeroOrTheirSubnormal) {
  // Both values on the second row are subnormal, the last being the smallest positive double, so a
  // reader that flushed such numbers to zero would fail here.
  struct Case { const char* text; double value; } cases[] = {
      {"1e-400", 0.0}, {"-1e-400", -0.0}, {"2.5e-99999999999999999999", 0.0},
      {"1e-310", 1e-310}, {"4.9406564584124654e-324", 4.9406564584124654e-324},
  };
  for (const auto& c : cases) {
    auto doc = parseJsonDocument(c.text);
    ASSERT_TRUE(doc) << c.text;
    EXPECT_EQ(doc->root().kind(), JsonValue::Number) << c.text;
    EXPECT_EQ(doc->root().number(), c.value) << c.text;
    // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; only signbit tells the
    // two zeros apart.
    EXPECT_EQ(std::signbit(doc->root().number()), std::signbit(c.value)) << c.text;
  }
}

// Many small values: the worst case for the size of the tree.
std::string denseArrays(size_t bytes) {
  // One array may hold at most 100000 values, so a bigger text has to be an outer array of full
  // inner ones, each 200001 bytes long.
  std::string inner = "[";
  for (int i = 0; i < 100000; ++i) inner += (i ? ",0" : "0");
  inner += "]";
  std::string text = "[";
  // The 2 leaves room for a comma and the closing bracket, so the result is always shorter than
  // `bytes`. For 4 << 20 the loop adds 20 inner arrays and the text ends at 4000041 bytes.
  while (text.size() + inner.size() + 2 < bytes) {
    if (text.size() > 1) text += ',';
    text += inner;
  }
  return text + "]";
}

// Large blocks, such as long vectors, are mapped by malloc on their own and counted in hblkhd, not
// uordblks, so both are needed.
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST(JsonReader, TreeStaysWithinAFewTimesTheAnswerSize) {
  const std::string text = denseArrays(4 << 20);
  // The baseline is taken after the text is built, so the difference counts the tree and not its
  // input.
  const size_t before = heapInUse();
  auto doc = parseJsonDocument(text);
  ASSERT_TRUE(doc);
  const size_t held = heapInUse() - before;
  ASSERT_GT(doc->root().size(), 15u);
  EXPECT_EQ(doc->root().element(3).size(), 100000u);
  // About 20 bytes per value plus vector slack; heap nodes took about 120.
  EXPECT_LT(held, 16 * text.size()) << held << " bytes for " << text.size();
}

// Reads the VmSize line of Linux's process status, which is given in kB. stoull skips the blanks
// after the seven-character label and stops at the unit; 0 means the line was not found.
size_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

TEST(JsonReader, AnswerTooLargeForTheMemoryLeftIsInvalidNotACrash) {
  if (vex::test::kBuiltWithAddressSanitizer) {
    // Its `new` ends the process when memory runs out (allocator_may_return_null
    // only makes malloc return null), so no allocation fails part way there.
    GTEST_SKIP() << "the address sanitizer ends the process where an allocation would throw";
  }
  // Just under the size limit, so the length alone is no ground for refusing it.
  const std::string text = denseArrays(vex::ocr::kJsonMaximumBytes - 64);
  const size_t inUse = addressSpaceInUse();
  // A reading of 0 would put the cap below what the process already uses.
  ASSERT_GT(inUse, 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for about a quarter of the tree: the allocation fails part way.
    const rlim_t limit = inUse + 96u * 1024 * 1024;
    const struct rlimit bound {limit, limit};
    // Exit code 3 marks a cap that could not be set, apart from 1 for a wrong answer. _exit skips
    // the exit handlers the child inherited from the test program.
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(3);
    const auto answer = vex::ocr::parseExternalOcrResponse(text, vex::ocr::Configuration{}, 100, 100);
    _exit(!answer.ok && answer.errorKey == vex::ocr::kExternalOcrInvalidJson ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the reader ended the process (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(JsonReader, DecodesStringsToUtf8) {
  auto doc = parseJsonDocument(R"(["\u00e9\u4E2D\ud83d\ude00\/\"\\\b\f\n\r\t", "中文"])");
  ASSERT_TRUE(doc);
  // The surrogate pair joins into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four
  // bytes in UTF-8.
  EXPECT_EQ(doc->root().element(0).string(), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80/\"\\\b\f\n\r\t");
  EXPECT_EQ(doc->root().element(1).string(), "中文");  // other bytes are copied as they are
}

TEST(JsonReader, RepeatedMemberReplacesEarlierOne) {
  auto doc = parseJsonDocument(R"({"a": 1, "a": "two"})");
  ASSERT_TRUE(doc);
  // The later member takes the place of the earlier one even though its type differs, and the
  // object does not count both.
  ASSERT_EQ(doc->root().size(), 1u);
  EXPECT_EQ(doc->root().member("a")->string(), "two");
}

TEST(JsonReader, ContainerLimits) {
  // The closing bracket is left off so that the same text can end at exactly 100000 values or take
  // one more.
  std::string many = "[";
  for (int i = 0; i < 100000; ++i) many += (i ? ",0" : "0");
  EXPECT_TRUE(parseJsonDocument(many + "]"));
  EXPECT_FALSE(parseJsonDocument(many + ",0]"));
  EXPECT_FALSE(parseJsonDocument(std::string(vex::ocr::kJsonMaximumBytes + 1, ' ')));
}

TEST(JsonPointer, Lookup) {
  auto doc = parseJsonDocument(R"({"a/b": 1, "m~n": 2, "list": [10, 11, 12], "": 5, "s": "t"})");
  ASSERT_TRUE(doc);
  // In a name ~1 stands for a slash and ~0 for a tilde. An index may have leading zeros but no
  // sign, "/" finds nothing even with a member named "", and a pointer without a leading slash
  // finds nothing.
  struct Case { const char* pointer; std::optional<double> number; } cases[] = {
      {"/a~1b", 1}, {"/m~0n", 2}, {"/list/0", 10}, {"/list/01", 11}, {"/list/2", 12},
      {"/list/3", std::nullopt}, {"/list/-", std::nullopt}, {"/list/+1", std::nullopt},
      {"/missing", std::nullopt}, {"/s/0", std::nullopt}, {"/", std::nullopt}, {"a", std::nullopt},
  };
  for (const auto& c : cases) {
    auto node = jsonPointerLookup(doc->root(), c.pointer);
    if (!c.number) {
      EXPECT_FALSE(node) << c.pointer;
    } else {
      ASSERT_TRUE(node) << c.pointer;
      EXPECT_EQ(node->number(), *c.number) << c.pointer;
    }
  }
  EXPECT_EQ(jsonPointerLookup(doc->root(), ""), doc->root());
}

}  // namespace

}  // namespace json_reader_test
