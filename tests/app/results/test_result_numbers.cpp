// Numbers in result lines and rules, and the threshold as the window reads it, beyond
// the 32-bit range of scores: each keeps its direction, so a threshold typed too large
// lets nothing through and a score written too large stays the highest.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Kvutils_commandparse.h"
#include "ResultLines.h"
#include "ResultReview.h"

namespace {

TEST(ResultNumbers, ScoresBeyondTheRangeKeepTheirDirection)
{
    const struct {
        const char* line;
        int32_t score;
    } cases[] = {
        {"url=u|||score=2147483648", INT32_MAX},
        {"url=u|||score=99999999999", INT32_MAX},
        {"url=u|||score=+99999999999999999999999", INT32_MAX},
        {"url=u|||score=-2147483649", INT32_MIN},
        {"url=u|||score=-99999999999", INT32_MIN},
        {"url=u|||score=99999999999x", 0},  // no number, as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ResultScore(ParseResultLine(c.line)), c.score);
    }
}

TEST(ResultNumbers, RuleAmountsBeyondTheRangeKeepTheirDirection)
{
    const struct {
        const char* overrides;
        int32_t base;
        int32_t adjusted;
    } cases[] = {
        {"url=u|||score=+99999999999", 100, INT32_MAX},
        {"url=u|||score=-99999999999", 0, INT32_MIN},
        {"url=u|||score=-99999999999", -100, INT32_MIN},
        {"url=u|||score=-99999999999", 100, INT32_MIN + 100},
        {"url=u|||score=-99999999999", INT32_MAX, -1},
        {"url=u|||score=99999999999", INT32_MIN, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrides);
        EXPECT_EQ(ApplyScoreOverrides(c.overrides, "", "", "u", c.base), c.adjusted);
    }
}

// The threshold edit's text as the window reads it, and what reaches the output.
TEST(ResultNumbers, AThresholdBeyondTheRangeKeepsItsDirection)
{
    const std::string results = "label=A|||url=u1|||score=5000000\r\n"
                                "label=A|||url=u2\r\n"
                                "label=B|||url=u3|||score=-99999999999";
    const struct {
        const char* threshold;
        const char* output;
    } cases[] = {
        {"2147483648", ""},
        {"99999999999", ""},
        {"+99999999999999999999999", ""},
        {"0", "label=A|||url=u1|||score=5000000\r\nlabel=A|||url=u2|||score=100"},
        {"-99999999999",
         "label=A|||url=u1|||score=5000000\r\nlabel=A|||url=u2|||score=100\r\nlabel=B|||url=u3|||score=-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        EXPECT_EQ(FilterResultsForOutput(results, "", StrToIntDefault(c.threshold, 0)), c.output);
    }
}

} // namespace
