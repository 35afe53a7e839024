#include "DialogPlace.h"

#include <algorithm>

namespace {

// The start of a length centred on the owner's.
long long Centred(int ownerStart, int ownerLength, int length)
{
    return static_cast<long long>(ownerStart) + (static_cast<long long>(ownerLength) - length) / 2;
}

// Moved no further than it takes to lie within the area; a length larger than the
// area starts at the area's start.
int MovedWithin(long long start, int length, int areaStart, int areaLength)
{
    const long long lastStart = static_cast<long long>(areaStart) + areaLength - length;
    return static_cast<int>(std::max<long long>(areaStart, std::min(start, lastStart)));
}

} // namespace

QRect DialogPlaceOnOwner(const QRect& ownerFrame, const QSize& dialogSize, const QMargins& dialogFrame,
                         const QRect& screenArea)
{
    const QSize frameSize = dialogSize.grownBy(dialogFrame);
    long long left = Centred(ownerFrame.left(), ownerFrame.width(), frameSize.width());
    long long top = Centred(ownerFrame.top(), ownerFrame.height(), frameSize.height());
    if (screenArea.isValid()) {
        left = MovedWithin(left, frameSize.width(), screenArea.left(), screenArea.width());
        top = MovedWithin(top, frameSize.height(), screenArea.top(), screenArea.height());
    }
    return QRect(QPoint(static_cast<int>(left) + dialogFrame.left(), static_cast<int>(top) + dialogFrame.top()),
                 dialogSize);
}
