#pragma once

// Holding the rest of the program still while one window (the progress dialog)
// stays usable.

#include <QList>
#include <QPointer>
#include <QWidget>

using TDisabledWindowList = QList<QPointer<QWidget>>;

// Disables every visible, enabled top-level window of the program except `keep`, and
// returns the windows it disabled. Disabling a window disables the dialogs it owns
// as well, so `keep` is enabled again explicitly afterwards.
TDisabledWindowList DisableTaskWindows(QWidget* keep);

// Enables the windows again (those still alive) and empties the list.
void EnableTaskWindows(TDisabledWindowList& windows);
