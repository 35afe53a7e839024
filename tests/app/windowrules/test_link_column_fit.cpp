#include <gtest/gtest.h>

#include "LinkColumnWidth.h"

// The result grid's columns: #, ?, Label, Link Title (hidden), Score, Link URL,
// Excerpt, Other (hidden); the Link URL column (5) is fitted.
TEST(LinkColumnFit, TakesWhatItsAddressesNeedAsFarAsTheRoomAllows)
{
    const std::vector<TGridColumnSpan> columns = {{40, true},  {24, true},  {180, true}, {500, false},
                                                  {50, true},  {160, true}, {240, true}, {900, false}};
    const struct {
        const char* name;
        int viewport;
        int needed;
        bool lastStretched;
        int expected;
    } cases[] = {
        {"room for the whole address", 1100, 330, false, 330},
        {"room for part of it", 900, 400, false, 900 - 534},
        {"no room: its default width", 580, 330, false, 160},
        {"short addresses: its default width", 1100, 90, false, 160},
        // A stretched Excerpt column wider than its share gives up the rest.
        {"stretched last column", 1100, 330, true, 330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TGridColumnSpan> shown = columns;
        if (c.lastStretched)
            shown[6].width = c.viewport - 454;
        EXPECT_EQ(FittedColumnWidth(shown, 5, c.viewport, c.needed, 160, c.lastStretched, 240), c.expected);
    }
}
