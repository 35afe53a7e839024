#pragma once

// Runs one script: writes its temporary input file, decides how it starts (embedded
// interpreter, python3 child, or the file itself), fills in the path variables, runs
// it, reads its temporary output file back and turns every failure into the error
// text the user sees. Kept apart from the main window so tests drive it directly; the
// window supplies the catalogue, the process runner, the interpreter and a host.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "BoundedText.h"

class TEmbeddedPython;
class TKvFileToolManager;

// The process runner as a script run drives it (the main window's TTovAppRunner).
class TScriptProcessRunner
{
public:
    virtual ~TScriptProcessRunner() = default;
    virtual void SetTempDir(const std::string& folder) = 0;
    virtual void SetCurrentDir(const std::string& folder) = 0;
    virtual void SetAppName(const std::string& program) = 0;
    virtual void SetComlineArgs(const std::string& arguments) = 0;
    // Starts the program and returns when its end has been processed; output lines
    // reach TScriptRunner::TovAppRunnerProcessLineV2 meanwhile.
    virtual bool RunProcess() = 0;
    // A stopped script gets this long to end on SIGTERM before SIGKILL, so an abort
    // always ends the run within two seconds.
    static constexpr int StopGraceMilliseconds = 1000;
    // From an event handler while RunProcess waits: ends the child's process group,
    // which gets graceMilliseconds from now to end on SIGTERM (a stop under way is cut
    // short to that, never lengthened), after which RunProcess returns.
    virtual void StopRun(int graceMilliseconds) = 0;
    virtual bool AnyErrors() = 0;
    virtual uint32_t ExitCode() = 0;
    // The runner's error text; reading empties it.
    virtual std::string TakeErrorStrings() = 0;
};

struct TScriptFolders {
    std::string tempFolder;   // where the temporary files go; children start there
    std::string toolsFolder;  // no trailing separator
    std::string configFolder; // with its trailing separator
    std::string cacheFolder;
};

// What a run needs from the main window: the options of the moment, its folders, and
// the places where reports go.
class TScriptRunHost
{
public:
    virtual ~TScriptRunHost() = default;
    virtual int InterpreterMode() = 0;
    virtual std::string PythonExePath() = 0;
    virtual std::string CacheAgeText() = 0;
    virtual TScriptFolders ScriptFolders() = 0;
    // Operations log, flushed and without a time stamp.
    virtual void LogMessage(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void Beep() = 0;
    // The progress dialog's error line, which also stops the run.
    virtual void ProgressError(const std::string& text) = 0;
    // A line in the progress dialog's error style that does not stop the run.
    virtual void ProgressWarning(const std::string& text) = 0;
    virtual void ProcessPendingEvents() = 0;
};


// A script's arguments in the three parts that are treated differently.
struct ScriptArguments {
    // The tool's startingargs and the entry's options: path variables apply.
    std::string own;
    // One item's quoted values (search stage): passed on byte for byte.
    std::string item;
    // The tail that names the temporary files: path variables apply.
    std::string files;
};

class TScriptRunner
{
public:
    TScriptRunner(TKvFileToolManager& catalogue, TScriptProcessRunner& process, TEmbeddedPython& embedded,
                  TScriptRunHost& host);

    // Runs the entry's tool; false after any failure, which is already reported.
    // itemArguments come from ItemArguments() and are never touched by the variables.
    bool RunScriptEntry(int kind, const std::string& input, std::string& output, const std::string& id,
                        const std::string& label, const std::string& options,
                        const std::string& itemArguments = "");
    // The error text; empty on success.
    std::string RunScript(const std::string& program, const std::string& label, const ScriptArguments& arguments,
                          const std::string& input, std::string& output, bool embeddable,
                          const std::string& toolFolder);
    std::string RunScript(const std::string& program, const std::string& label, const std::string& arguments,
                          const std::string& input, std::string& output, bool embeddable,
                          const std::string& toolFolder);
    bool ShellScript(const std::string& program, const std::string& arguments);
    // Abort, the program's close or the session's end while a script runs: stops the
    // child or interrupts the embedded script, so the run fails soon. Nothing when idle.
    void AbortRun();
    // The same with the script given at most graceMilliseconds from now to end, also
    // when an Abort stopped it already: the program is ending.
    void AbortRunWithin(int graceMilliseconds);

    // The runner's OnProcessLineV2 (worker thread) and OnError (user-interface thread).
    void TovAppRunnerProcessLineV2(const std::string& line);
    void ReportRunnerError();

    // What the script printed, its head and tail only once it grows past a bound.
    std::string CapturedOutput() const;
    void LogScriptCall(const std::string& text);

    // Scripts get UTF-8 and unbuffered output whether they run here or as children.
    static void PrepareChildEnvironment();

private:
    // The two temporary files of one run.
    struct TempFiles {
        std::string input;
        std::string output;
        bool own = false; // names of this run's own, removed after it
    };
    // Writes the input file and empties the output file: under the label's names, or,
    // while a script given up on may still write to those, under names of their own.
    // Empty paths when a write failed.
    TempFiles WriteTempFiles(const std::string& folder, const std::string& label, const std::string& input,
                             std::string& error);
    void ClearCaptured();
    void AppendCaptured(const std::string& text);
    std::string FailureText(bool shelled, const std::string& program, const std::string& arguments);
    bool RunEmbedded(const std::string& program, const std::string& arguments, const std::string& workingFolder);

    TKvFileToolManager& m_catalogue;
    TScriptProcessRunner& m_process;
    TEmbeddedPython& m_embedded;
    TScriptRunHost& m_host;

    mutable std::mutex m_capturedLock;
    TBoundedText m_captured;
    // Set by AbortRun while a script runs: its failure is the user's stop, not an error.
    bool m_stoppedByAbort = false;
    // The temporary files handed to an embedded script that was given up on after its
    // abort, while it may still run and write to them.
    std::set<std::string> m_heldTempFiles;
    unsigned m_ownTempFileCount = 0;
};
