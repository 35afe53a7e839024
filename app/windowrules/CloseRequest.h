#pragma once

// How a close request is decided. Another program asks the running Morvanta to end
// by sending a message number with two values over the single-instance socket; the
// window manager's close arrives as message 16 with wParam 0.

#include <QtGlobal>

namespace CloseMessages {
constexpr int Close = 16;             // WM_CLOSE
constexpr int QueryEndSession = 17;   // WM_QUERYENDSESSION
constexpr int EndSession = 22;        // WM_ENDSESSION
constexpr int User = 1024;            // WM_USER
constexpr qint64 RequestWParam = 98;  // the program's own close request: 98, 99
constexpr qint64 RequestLParam = 99;
} // namespace CloseMessages

enum class TCloseRequestAction {
    Ignore,         // consumed; the program keeps running unchanged
    Close,          // close the main window through the normal close sequence
    SessionEnding,  // note that the session ends; nothing closes yet
};

TCloseRequestAction DecideCloseRequest(int message, qint64 wParam, qint64 lParam);
