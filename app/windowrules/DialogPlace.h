#pragma once

// Where a dialog opens over its owner window. Needs no window.
//
// The window system places a window's client area and draws the frame around it; a
// place that already holds the frame would get it a second time, a title bar lower.
// So the frame is given here as margins around the client area, counted once, and
// the result is the client area.

#include <QMargins>
#include <QRect>
#include <QSize>

// The client area of a dialog of this size whose frame (the client area with the
// frame's margins) is centred on the owner's frame, then moved no further than it
// takes to lie within the screen's free area; a frame larger than that area keeps
// its top left corner, with the title bar, on it.
QRect DialogPlaceOnOwner(const QRect& ownerFrame, const QSize& dialogSize, const QMargins& dialogFrame,
                         const QRect& screenArea);
