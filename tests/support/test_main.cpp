// The main() of the test programs that several CTest entries share. Each entry
// picks its cases with --gtest_filter; a GTEST_FILTER in the entry's
// environment narrows that choice further (gtest alone would let the command
// line's filter replace it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/cannot_run_here.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // '*' any run of characters, '?' any one character.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool matchesAnyPattern(std::string_view name, std::string_view patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(':', start);
        if (end == std::string_view::npos) end = patterns.size();
        if (matchesPattern(name, patterns.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// gtest's filter: positive patterns, then optionally '-' and negative ones.
bool matchesFilter(std::string_view name, std::string_view filter) {
    const size_t dash = filter.find('-');
    std::string_view positive = filter.substr(0, dash);
    if (positive.empty()) positive = "*";
    if (!matchesAnyPattern(name, positive)) return false;
    return dash == std::string_view::npos || !matchesAnyPattern(name, filter.substr(dash + 1));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const char* environmentFilter = std::getenv("GTEST_FILTER");
    const std::string commandLineFilter = GTEST_FLAG_GET(filter);
    if (environmentFilter && *environmentFilter && commandLineFilter != environmentFilter) {
        std::string chosen;
        const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
                if (matchesFilter(name, commandLineFilter) && matchesFilter(name, environmentFilter)) {
                    chosen += (chosen.empty() ? "" : ":") + name;
                }
            }
        }
        GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
    }
    return vex::test::runAllTestsReportingSkips();
}
