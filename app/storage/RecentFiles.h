#pragma once

// The recent project files of the File menu: at most nine full paths, newest first.
// Needs no window.

#include <QString>
#include <QStringList>

constexpr int RecentFilesMax = 9;

// The list with path on top: an entry equal to it without regard to case goes, and
// only the newest eight of the others stay.
QStringList WithRecentFile(const QStringList& files, const QString& path);

// "&" + position (1 to 9) + " " + the file's name, its ampersands doubled so the menu
// shows them.
QString RecentFileCaption(int position, const QString& path);

// "Open " + the full path.
QString RecentFileHint(const QString& path);
