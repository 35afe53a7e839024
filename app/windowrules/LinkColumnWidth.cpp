/*
 * Works out a column's width from the widths of the other shown columns.
 */
#include "LinkColumnWidth.h"

#include <algorithm>

namespace {

int LastShownColumn(const std::vector<TGridColumnSpan>& columns)
{
    for (int i = static_cast<int>(columns.size()) - 1; i >= 0; --i)
        if (columns[static_cast<std::size_t>(i)].shown)
            return i;
    return -1;
}

} // namespace

int FittedColumnWidth(const std::vector<TGridColumnSpan>& columns, int column, int viewportWidth, int needed,
                      int leastWidth, bool lastStretched, int stretchedShare)
{
    const int last = LastShownColumn(columns);
    int others = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const TGridColumnSpan& span = columns[static_cast<std::size_t>(i)];
        if (i == column || !span.shown)
            continue;
        // A stretched last column counts as at most stretchedShare, for example 500 wide with a
        // share of 100 counts as 100.
        others += lastStretched && i == last ? std::min(span.width, stretchedShare) : span.width;
    }
    // With a viewport of 800, others at 300 and 200, needed 400 and leastWidth 80, the result is
    // max(80, min(400, 300)) = 300.
    return std::max(leastWidth, std::min(needed, viewportWidth - others));
}
