/*
 * Maps a message number and its two values to an action.
 */
#include "CloseRequest.h"

TCloseRequestAction DecideCloseRequest(int message, qint64 wParam, qint64 lParam)
{
    using namespace CloseMessages;
    const bool isRequestPair = wParam == RequestWParam && lParam == RequestLParam;
    switch (message) {
    case Close:
        // A Close whose wParam is 98 but whose lParam is not 99 is ignored. Any other Close, such
        // as the window manager's wParam 0, closes.
        if (wParam == RequestWParam && !isRequestPair)
            return TCloseRequestAction::Ignore;
        return TCloseRequestAction::Close;
    case User:
        return isRequestPair ? TCloseRequestAction::Close : TCloseRequestAction::Ignore;
    case QueryEndSession:
    case EndSession:
        return TCloseRequestAction::SessionEnding;
    default:
        return TCloseRequestAction::Ignore;
    }
}
