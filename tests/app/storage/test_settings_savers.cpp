#include <gtest/gtest.h>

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

// Right and bottom at the ends of the integer range neither wrap round nor leave the
// window outside the screens.
TEST(WindowPlacement, ExtremeValuesGiveAWindowOnTheScreen)
{
    const TFormPlacement extreme{{0, 1, -1, -1, -1, -1, -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}};
    const std::vector<TPlacementRect> screens{{0, 0, 1280, 800}};
    const TPlacementRect placed = PlacementOnScreens(extreme, screens);
    EXPECT_EQ(placed, (TPlacementRect{0, 0, 1280, 800}));
}

} // namespace
