#pragma once

// Where Python lives for the current interpreter mode, and how a script program starts.
// A Python home is a folder holding lib/python3.N (N: the minor version the program is
// linked against); its interpreter is home/bin/python3. Plain functions over the two
// options (mode and path text), so they run without the options dialog.

#include <string>

enum PythonMode : int {
    PythonModeChildProcess = 0, // ".py" scripts run as a python3 child
    PythonModeEmbedded = 1,     // embeddable ".py" scripts run in the embedded interpreter
    PythonModeDirect = 2,       // ".py" files are started themselves
};

// The two options and the folder they are relative to. PythonHome may rewrite pathText
// (the default folder is shown to the user as "Tools/Python3"): callers put it back
// into the options dialog's path box.
struct PythonSettings {
    int mode = PythonModeEmbedded;
    std::string pathText;
    std::string programFolder; // ends in "/"
    // Where the linked Python was installed; the home when the path is empty and the
    // program carries no Python of its own.
    std::string linkedPrefix;
};

// "python3.11" for the linked library.
std::string PythonLibFolderName();
// linkedPrefix of a PythonSettings filled by the build.
std::string LinkedPythonPrefix();

std::string PythonHome(PythonSettings& settings);
std::string PythonExePath(PythonSettings& settings);
// The home; without one, a zipped Python library named by the path (or the program's
// "Tools/Python3.zip"); else empty.
std::string PythonZipPath(PythonSettings& settings);
bool PythonHomeFound(PythonSettings& settings);
bool PythonExeFound(PythonSettings& settings);

// How RunScript starts a program.
enum class ScriptStart {
    Embedded,      // inside the embedded interpreter
    PythonChild,   // the python3 in use, with the script's path as first argument
    Direct,        // the program file itself
};

ScriptStart ChooseScriptStart(int mode, const std::string& program, bool embeddable, const std::string& pythonExe);

// An installed python3: the Tools folder's "python" and "python3" homes, the linked
// Python's prefix, then python3 on the search path (pathVariable, ":"-separated).
// Empty when none is found. It only looks at files and starts no interpreter of its
// own, so the embedded interpreter, which a probing start would clash with, can stay on.
std::string DetectPythonExe(const std::string& toolsFolder, const std::string& linkedPrefix,
                            const std::string& pathVariable);

// The message that sends the user to the Python options.
std::string PythonMissingMessage();
