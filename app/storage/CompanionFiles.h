#pragma once

// The files kept beside the settings file and beside each project: the input text and
// the score overrides, and the settings file's own name.

#include <QByteArray>
#include <QString>

#include "SafeFiles.h"

// Companion file names, appended to a base path: the configuration folder +
// "Morvanta" for the settings, the project file's path for a project.
inline const char* const ScoreOverridesFileSuffix = "_scoreoverides.txt";
inline const char* const InputsFileSuffix = "_inputs.txt";

// A pane's text from its file's bytes: the whole file, read as UTF-8, without the
// control characters at its end (the last line's CR LF), line ends as the pane
// keeps them.
QString PaneTextFromFileBytes(const QByteArray& bytes);

// The two companion files as read, before any pane shows them.
struct TCompanionReads {
    TFileRead overrides;
    TFileRead inputs;
    // False when either is there but cannot be read.
    bool Readable() const { return !overrides.Unreadable() && !inputs.Unreadable(); }
};
TCompanionReads ReadCompanions(const QString& base);
// Each companion that is there but could not be read, named with the system's reason
// ("<file>: <reason>"); empty when none.
QString CompanionReadFailure(const QString& base, const TCompanionReads& reads);

// The settings file's name: the folder and extension of the name start-up gives,
// with the base name of the running program file, so a renamed program keeps its
// own settings.
QString SettingsFileName(const QString& givenName, const QString& programFile);
// The settings file's name without its folder ("morvanta.ini").
QString SettingsBaseName(const QString& programFile);
