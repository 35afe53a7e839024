/*
 * Disables the program's other top-level windows while one stays usable, and later enables exactly
 * those it disabled.
 */
#include "TaskWindows.h"

#include <QApplication>

TDisabledWindowList DisableTaskWindows(QWidget* keep)
{
    TDisabledWindowList disabled;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Windows already disabled are skipped, so enabling the list later leaves them disabled.
        if (window == keep || !window->isVisible() || !window->isEnabled())
            continue;
        window->setEnabled(false);
        disabled.append(window);
    }
    if (keep)
        keep->setEnabled(true);
    return disabled;
}

void EnableTaskWindows(TDisabledWindowList& windows)
{
    // A window deleted meanwhile is a null QPointer.
    for (const QPointer<QWidget>& window : windows) {
        if (window)
            window->setEnabled(true);
    }
    windows.clear();
}
