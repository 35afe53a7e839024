#pragma once

// The width the result grid's "Link URL" column takes (LinkColumnFit.h fits the grid's
// column with it). Needs no window.

#include <vector>

struct TGridColumnSpan {
    int width = 0;
    bool shown = true;
};

// The width the column gets: `needed` as far as the room left by the other shown
// columns in `viewportWidth` allows, never below `leastWidth`. A stretched last
// column gives up what it has beyond `stretchedShare`.
int FittedColumnWidth(const std::vector<TGridColumnSpan>& columns, int column, int viewportWidth, int needed,
                      int leastWidth, bool lastStretched, int stretchedShare);
