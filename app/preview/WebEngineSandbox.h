#pragma once

// Whether the preview's web engine may start in this process. The engine ends the
// whole process, with one line on standard error, when it starts as root with its
// sandbox on: the window, the user's work and the operations log's end would go with
// it. The program asks first and runs on without the preview, saying why. It never
// switches the sandbox off itself; only the user can, as the engine reads it: the
// variable QTWEBENGINE_DISABLE_SANDBOX (set to anything), or the switch --no-sandbox
// among the engine's arguments. Needs no window.

#include <optional>

#include <QString>
#include <QStringList>

// What the engine reads at its start.
struct TWebEngineStart {
    bool runsAsRoot = false;           // the process's real user is root
    bool sandboxVariableSet = false;   // QTWEBENGINE_DISABLE_SANDBOX is set
    std::optional<QString> chromiumFlags;  // QTWEBENGINE_CHROMIUM_FLAGS, when set
    QStringList arguments;             // the program's arguments, its file first
};

// Why the engine would refuse to start; empty when it may start.
QString WebEngineRefusal(const TWebEngineStart& start);

// What this process gives the engine.
TWebEngineStart WebEngineStartHere();

// The engine's own arguments: the words of QTWEBENGINE_CHROMIUM_FLAGS when it is set
// (blanks between words, double quotes around a part that holds blanks), otherwise
// the program's arguments after "--webEngineArgs"; none without either.
QStringList WebEngineArguments(const TWebEngineStart& start);
