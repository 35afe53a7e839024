#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>
#include <vector>

#include "SettingsSavers.h"

namespace {

TFormPlacement Normal(int left, int top, int width, int height)
{
    return MakeFormPlacement(TShowState::Normal, left, top, width, height);
}

// A window must open where the user can take hold of it: one that no screen shows
// enough of goes onto the screen nearest to it, one that can be reached stays put.
TEST(WindowPlacement, AWindowOpensWhereItCanBeReached)
{
    const TPlacementRect laptop{0, 0, 1280, 800};
    const TPlacementRect right{1280, 0, 1920, 1080};
    const std::vector<TPlacementRect> one{laptop};
    const std::vector<TPlacementRect> two{laptop, right};
    const struct {
        const char* name;
        TFormPlacement placement;
        const std::vector<TPlacementRect>& screens;
        TPlacementRect expected;
    } cases[] = {
        {"on the screen", Normal(100, 100, 800, 600), one, {100, 100, 800, 600}},
        {"partly off, title in reach", Normal(1000, 100, 800, 600), one, {1000, 100, 800, 600}},
        {"far off to the bottom right", Normal(5000, 4000, 800, 600), one, {480, 200, 800, 600}},
        {"far off to the top left", Normal(-3000, -2000, 800, 600), one, {0, 0, 800, 600}},
        {"title above the screen", Normal(100, -50, 800, 600), one, {100, 0, 800, 600}},
        {"a sliver on the screen", Normal(1270, 100, 800, 600), one, {480, 100, 800, 600}},
        {"on the second screen", Normal(2000, 100, 800, 600), two, {2000, 100, 800, 600}},
        {"right of the second screen", Normal(4000, 100, 800, 600), two, {2400, 100, 800, 600}},
        {"a screen unplugged since", Normal(2000, 100, 800, 600), one, {480, 100, 800, 600}},
        {"larger than the screens", Normal(0, 0, 2000000000, 2000000000), one, {0, 0, 1280, 800}},
        {"no screens known", Normal(5000, 4000, 800, 600), {}, {5000, 4000, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPlacementRect placed = PlacementOnScreens(c.placement, c.screens);
        EXPECT_EQ(placed, c.expected) << placed.left << "," << placed.top << " " << placed.width << "x"
                                      << placed.height;
    }
}

// A place without width or height, edited so, is judged by the size the window will
// have, its smallest: one that no screen then shows enough of comes onto the nearest
// screen as any other would; one that can be reached stays.
TEST(WindowPlacement, APlaceWithoutWidthOrHeightIsJudgedAtTheWindowsSmallestSize)
{
    const std::vector<TPlacementRect> screens{{0, 0, 1920, 1080}};
    const TPlacementSize smallest{680, 480};
    const struct {
        const char* name;
        TFormPlacement placement;
        TPlacementSize smallest;
        TPlacementRect expected;
    } cases[] = {
        {"no size, far right", Normal(5000, 100, 0, 0), smallest, {1240, 100, 680, 480}},
        {"no width, past the right edge", Normal(1900, 100, 0, 600), smallest, {1240, 100, 680, 600}},
        {"no height, below the bottom", Normal(100, 5000, 800, 0), smallest, {100, 600, 800, 480}},
        {"no size, title in reach", Normal(1800, 100, 0, 0), smallest, {1800, 100, 680, 480}},
        {"smaller than the smallest", Normal(100, 100, 300, 200), smallest, {100, 100, 680, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPlacementRect placed = PlacementOnScreens(c.placement, screens, c.smallest);
        EXPECT_EQ(placed, c.expected) << placed.left << "," << placed.top << " " << placed.width << "x"
                                      << placed.height;
    }
}

// Right and bottom at the ends of the integer range neither wrap round nor leave the
// window outside the screens.
TEST(WindowPlacement, ExtremeValuesGiveAWindowOnTheScreen)
{
    const TFormPlacement extreme{{0, 1, -1, -1, -1, -1, -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}};
    const std::vector<TPlacementRect> screens{{0, 0, 1280, 800}};
    const TPlacementRect placed = PlacementOnScreens(extreme, screens);
    EXPECT_EQ(placed, (TPlacementRect{0, 0, 1280, 800}));
}

// A place or size beyond the integer range keeps its direction and its size; the
// screens then decide where the window goes. Anything but ten numbers is no placement.
TEST(WindowPlacement, TextGivesTenNumbersThatKeepTheirDirection)
{
    using Values = std::array<int64_t, 10>;
    const int64_t most = INT64_MAX;
    const int64_t least = INT64_MIN;
    const struct {
        const char* text;
        std::optional<Values> values;
    } cases[] = {
        {"0,1,-1,-1,-1,-1,10,20,110,220", Values{0, 1, -1, -1, -1, -1, 10, 20, 110, 220}},
        {"0,1,-1,-1,-1,-1,99999999999,-99999999999,199999999999,99999999999999999999",
         Values{0, 1, -1, -1, -1, -1, 99999999999, -99999999999, 199999999999, most}},
        {"0,+3,-1,-1,-1,-1,0,0,2147483648,-99999999999999999999", Values{0, 3, -1, -1, -1, -1, 0, 0, 2147483648, least}},
        {"0,1,-1,-1,-1,-1,10,20,110", std::nullopt},
        {"0,1,-1,-1,-1,-1,10,20,110,220,5", std::nullopt},
        {"0,1,-1,-1,-1,-1,10,20,110,", std::nullopt},
        {"0,1,-1,-1,-1,-1,10,20,1x0,220", std::nullopt},
        {"0,1,-1,-1,-1,-1,10,20,110, 220", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TFormPlacement> placement = ParseFormPlacement(c.text);
        ASSERT_EQ(placement.has_value(), c.values.has_value());
        if (placement) {
            EXPECT_EQ(placement->values, *c.values);
        }
    }
    EXPECT_EQ(FormPlacementText(*ParseFormPlacement("0,1,-1,-1,-1,-1,10,20,110,220")), "0,1,-1,-1,-1,-1,10,20,110,220");
}

// Far beyond the screens and the integer range, a window the size of a hundred
// billion pixels still opens on a screen and fills it.
TEST(WindowPlacement, APlacementBeyondTheIntegerRangeOpensOnAScreen)
{
    const std::vector<TPlacementRect> screens{{0, 0, 1280, 800}};
    const struct {
        const char* name;
        const char* text;
        TPlacementRect expected;
    } cases[] = {
        {"far off, huge", "0,1,-1,-1,-1,-1,99999999999,99999999999,199999999999,199999999999", {0, 0, 1280, 800}},
        {"far off to the bottom right, 700 by 500", "0,1,-1,-1,-1,-1,99999999999,99999999999,100000000699,100000000499",
         {580, 300, 700, 500}},
        {"far off to the top left, 700 by 500", "0,1,-1,-1,-1,-1,-99999999999,-99999999999,-99999999299,-99999999499",
         {0, 0, 700, 500}},
        {"ends of 64 bits", "0,1,-1,-1,-1,-1,-9223372036854775808,-9223372036854775808,9223372036854775807,"
                            "99999999999999999999",
         {0, 0, 1280, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TFormPlacement> placement = ParseFormPlacement(c.text);
        ASSERT_TRUE(placement);
        const TPlacementRect placed = PlacementOnScreens(*placement, screens);
        EXPECT_EQ(placed, c.expected) << placed.left << "," << placed.top << " " << placed.width << "x"
                                      << placed.height;
    }
}

} // namespace
