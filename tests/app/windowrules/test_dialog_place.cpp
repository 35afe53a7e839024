#include <gtest/gtest.h>

#include "DialogPlace.h"

namespace {

// A dialog opens centred on its owner wherever the owner went, with its frame
// counted once: the client area stands one title bar below the frame's top, not two.
TEST(DialogPlace, ADialogOpensCentredOnItsOwnerWithItsFrameCountedOnce)
{
    const QMargins frame(1, 24, 1, 1);
    const QSize dialog(400, 320);
    const QRect screen(0, 0, 1920, 1080);
    const struct {
        const char* name;
        QRect owner;
        QRect screen;
        QRect expected;
    } cases[] = {
        {"owner at 421,247", QRect(421, 247, 762, 585), screen, QRect(602, 391, 400, 320)},
        {"owner moved to 61,80", QRect(61, 80, 762, 585), screen, QRect(242, 224, 400, 320)},
        {"owner smaller than the dialog", QRect(500, 500, 200, 100), screen, QRect(400, 402, 400, 320)},
        {"owner at the right edge", QRect(1700, 100, 762, 585), screen, QRect(1519, 244, 400, 320)},
        {"owner above the top left", QRect(-700, -500, 762, 585), screen, QRect(1, 24, 400, 320)},
        {"owner on a second screen", QRect(2000, 100, 762, 585), QRect(1920, 0, 1280, 1024),
         QRect(2181, 244, 400, 320)},
        {"no screen known", QRect(-700, -500, 762, 585), QRect(), QRect(-519, -356, 400, 320)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = DialogPlaceOnOwner(c.owner, dialog, frame, c.screen);
        EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                      << placed.height();
    }
}

// A dialog larger than the screen's free area keeps its title bar on the screen.
TEST(DialogPlace, ADialogLargerThanTheScreenKeepsItsTitleOnIt)
{
    const QRect placed = DialogPlaceOnOwner(QRect(100, 100, 800, 600), QSize(2000, 1500), QMargins(4, 30, 4, 4),
                                            QRect(0, 40, 1280, 984));
    EXPECT_EQ(placed, QRect(4, 70, 2000, 1500));
}

} // namespace
