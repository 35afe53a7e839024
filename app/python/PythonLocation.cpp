/*
 * Derives the home, interpreter and zip paths from PythonSettings, and chooses how a script
 * program starts. In direct mode, every path function returns empty. PythonHome accepts
 * CandidateHome's folder only when it holds lib/pythonX.Y for the linked version. The exe and zip
 * lookups build on PythonHome, and each call repeats the whole resolution. DetectPythonExe
 * searches a fixed order of places and only tests files.
 */
#include "PythonLocation.h"

#include <patchlevel.h>
#include <unistd.h>

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "Kvutils_winvsbcb.h"
#include "ScriptContract.h"

namespace {

const char* const kDefaultPythonFolder = "Tools/Python3";

bool HoldsStandardLibrary(const std::string& folder)
{
    // For example, home "/opt/py" linked against 3.11 is tested as "/opt/py/lib/python3.11".
    return DirectoryExistsPath((folder + "/lib/" + PythonLibFolderName()).c_str());
}

bool IsExecutableFile(const std::string& path)
{
    return FileExistsPath(path.c_str()) && access(path.c_str(), X_OK) == 0;
}

std::string LastPathElement(const std::string& folder)
{
    // Text with no slash is returned whole.
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The folder the path text names, before the standard-library test.
std::string CandidateHome(PythonSettings& settings)
{
    std::string folder;
    if (settings.pathText.empty()) {
        folder = settings.programFolder + kDefaultPythonFolder;
        // When the default folder exists, pathText is rewritten to its relative form, which
        // callers show in the dialog. Otherwise the linked prefix is used.
        if (DirectoryExistsPath(folder.c_str()))
            settings.pathText = MakeRelativePath(folder, settings.programFolder);
        else
            folder = settings.linkedPrefix;
    } else {
        folder = MakeAbsolutePath(settings.pathText, settings.programFolder);
        // A path that names a file, such as an interpreter, is taken as its folder.
        if (FileExistsPath(folder.c_str()))
            folder = ParentFolder(folder);
    }
    folder = StripOuterSlashes(folder);
    // A "bin" folder without its own standard library becomes its parent. So "/opt/py/bin/python3"
    // gives "/opt/py/bin", and that gives "/opt/py".
    if (LastPathElement(folder) == "bin" && !HoldsStandardLibrary(folder))
        folder = ParentFolder(folder);
    return folder;
}

std::string HomeInterpreter(const std::string& home)
{
    return home + "/bin/python3";
}

} // namespace

std::string PythonLibFolderName()
{
    return "python" + std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
}

std::string LinkedPythonPrefix()
{
    return MORVANTA_PYTHON_PREFIX;
}

std::string PythonHome(PythonSettings& settings)
{
    if (settings.mode == PythonModeDirect)
        return "";
    const std::string home = CandidateHome(settings);
    // An empty candidate comes from an empty linked prefix, and is rejected.
    if (home.empty() || !HoldsStandardLibrary(home))
        return "";
    return home;
}

std::string PythonExePath(PythonSettings& settings)
{
    if (settings.mode == PythonModeDirect)
        return "";
    const std::string home = PythonHome(settings);
    if (home.empty() || !IsExecutableFile(HomeInterpreter(home)))
        return "";
    return HomeInterpreter(home);
}

std::string PythonZipPath(PythonSettings& settings)
{
    if (settings.mode == PythonModeDirect)
        return "";
    const std::string home = PythonHome(settings);
    // A found home is returned itself, not a zip.
    if (!home.empty())
        return home;
    std::string path = settings.pathText;
    if (path.empty())
        path = settings.programFolder + kDefaultPythonFolder + ".zip";
    path = MakeAbsolutePath(path, settings.programFolder);
    // The suffix test ignores case. The size check needs at least one character before ".zip".
    const bool isZip = path.size() > 4 && LowerCaseAscii(path.substr(path.size() - 4)) == ".zip";
    if (isZip && FileExistsPath(path.c_str()))
        return path;
    return "";
}

bool PythonHomeFound(PythonSettings& settings)
{
    // Direct mode needs no home, so it always counts as found.
    return settings.mode == PythonModeDirect || !PythonHome(settings).empty();
}

bool PythonExeFound(PythonSettings& settings)
{
    return settings.mode == PythonModeDirect || !PythonExePath(settings).empty();
}

ScriptStart ChooseScriptStart(int mode, const std::string& program, bool embeddable, const std::string& pythonExe)
{
    // A program that is not a Python script starts directly, whatever the mode.
    if (!IsPythonScriptProgram(program))
        return ScriptStart::Direct;
    // An embedded start needs both the embedded mode and an embeddable script. Any other script
    // runs as a child when an interpreter is known.
    if (mode == PythonModeEmbedded && embeddable)
        return ScriptStart::Embedded;
    if (!pythonExe.empty())
        return ScriptStart::PythonChild;
    return ScriptStart::Direct;
}

std::string DetectPythonExe(const std::string& toolsFolder, const std::string& linkedPrefix,
                            const std::string& pathVariable)
{
    // The Tools folder's "python" home is tried before its "python3" home.
    for (const char* sub : {"/python", "/python3"}) {
        const std::string candidate = HomeInterpreter(StripOuterSlashes(toolsFolder) + sub);
        if (IsExecutableFile(candidate))
            return candidate;
    }
    if (!linkedPrefix.empty() && IsExecutableFile(HomeInterpreter(StripOuterSlashes(linkedPrefix))))
        return HomeInterpreter(StripOuterSlashes(linkedPrefix));
    std::string_view rest = pathVariable;
    std::string_view folder;
    while (TakeFirstPart(rest, folder, ":", false)) {
        // An empty entry in the search path is skipped rather than read as a folder.
        if (folder.empty())
            continue;
        // Search-path folders hold python3 itself, with no bin subfolder.
        const std::string candidate = StripOuterSlashes(std::string(folder)) + "/python3";
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return "";
}

std::string PythonMissingMessage()
{
    return "ATTENTION: Morvanta makes use of Python to run scripts.\r\n\r\n Please set your python path in options now.";
}
