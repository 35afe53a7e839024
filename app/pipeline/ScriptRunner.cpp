#include "ScriptRunner.h"

#include <cstdlib>

#include "EmbeddedPython.h"
#include "KvReadLimits.h"
#include "KvRegularFile.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "Kvutils_win_mini.h"
#include "PythonLocation.h"
#include "ScriptContract.h"
#include "ScriptIds.h"
#include "Tfieldfile.h"
#include "Ttoolfilemanager.h"

namespace {

const char* const kRule = "----------------------------------------";

std::string JoinArguments(const std::string& own, const std::string& item, const std::string& files)
{
    std::string text = own;
    if (!item.empty())
        text += " " + item;
    return text + files;
}

std::string MissingToolMessage(const std::string& id, const std::string& label)
{
    return "Script error. Could not find entry for script '" + id + "' (" + label +
           ").  This could be because of a missing or renamed script.  Please locate the entry in your script lists "
           "with this label and double-click to edit it.  Scripting aborted.";
}

// A script's output is read whole, so one of any size could take the machine's memory.
std::string OversizedOutputMessage(const std::string& label, const std::string& path, long long bytes)
{
    return "The output of script '" + label + "' (" + path + ") " + SizeBeyondLimitText(bytes, MaxScriptOutputBytes) +
           " a script's output may hold; it was not read";
}

std::string HeldBeforeTheScriptWarning(const std::string& label)
{
    return "The embedded Python interpreter did not answer before '" + label +
           "' could run in it: a thread that a script left running holds it. '" + label +
           "' runs as a separate python3 process, and so do the scripts after it until that thread lets the "
           "interpreter go.";
}

} // namespace

TScriptRunner::TScriptRunner(TKvFileToolManager& catalogue, TScriptProcessRunner& process, TEmbeddedPython& embedded,
                             TScriptRunHost& host)
    : m_catalogue(catalogue), m_process(process), m_embedded(embedded), m_host(host)
{
    PrepareChildEnvironment();
}

void TScriptRunner::PrepareChildEnvironment()
{
    // Set in the program's own environment, which every child inherits: the
    // runner's own environment text would replace the user's whole environment.
    // The program does this before any thread starts; here it only fills a gap,
    // since changing the environment while other threads read it is unsafe.
    for (const char* name : {"PYTHONUTF8", "PYTHONUNBUFFERED"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || std::string(value) != "1")
            setenv(name, "1", 1);
    }
}

bool TScriptRunner::RunScriptEntry(int /*kind*/, const std::string& input, std::string& output, const std::string& id,
                                   const std::string& label, const std::string& options,
                                   const std::string& itemArguments)
{
    // A failed run leaves no output, so a stage never takes an earlier script's text
    // for this one's.
    output.clear();
    const TKvFileTool* tool = FindScriptTool(m_catalogue, id);
    if (tool == nullptr) {
        const std::string message = MissingToolMessage(id, label);
        m_host.SetStatus(message);
        m_host.Beep();
        m_host.ProgressError(message);
        return false;
    }
    const std::string program = ForwardSlashes(tool->GetField("commandlineapp", ""));
    const ScriptArguments arguments = {EntryArguments(tool->GetField("startingargs", ""), options), itemArguments,
                                       FileArgumentsTail()};
    const bool embeddable = ToolFieldIsTrue(tool->GetField("embeddable", ""));
    m_stoppedByAbort = false;
    const std::string error =
        RunScript(program, label, arguments, input, output, embeddable, tool->FilenameFolder());
    if (error.empty())
        return true;
    if (m_stoppedByAbort) {
        // The abort is on the progress log already; the stop it caused is no error.
        m_host.LogMessage("Script stopped by the abort: " + error);
        return false;
    }
    m_host.Beep();
    m_host.ProgressError("Script execution error: " + error + ".\r\nStopping..");
    return false;
}

std::string TScriptRunner::RunScript(const std::string& program, const std::string& label,
                                     const std::string& arguments, const std::string& input, std::string& output,
                                     bool embeddable, const std::string& toolFolder)
{
    return RunScript(program, label, ScriptArguments{arguments, "", ""}, input, output, embeddable, toolFolder);
}

std::string TScriptRunner::RunScript(const std::string& program, const std::string& label,
                                     const ScriptArguments& arguments, const std::string& input, std::string& output,
                                     bool embeddable, const std::string& toolFolder)
{
    output.clear();
    const TScriptFolders folders = m_host.ScriptFolders();
    const bool stuckScriptRuns = m_embedded.HeldByStuckScript();
    if (!stuckScriptRuns)
        m_heldTempFiles.clear(); // the script given up on has ended: its files are free
    std::string error;
    const TempFiles files = WriteTempFiles(folders.tempFolder, label, input, error);
    if (!error.empty())
        return error;
    const std::string& inputFile = files.input;
    const std::string& outputFile = files.output;
    // This run's own files go once it is over; the label's usual files stay.
    struct OwnFilesRemover {
        const TempFiles& files;
        ~OwnFilesRemover()
        {
            if (files.own) {
                DeleteFileQuiet(files.input);
                DeleteFileQuiet(files.output);
            }
        }
    } removeOwnFiles{files};

    const std::string pythonExe = m_host.PythonExePath();
    int mode = m_host.InterpreterMode();
    // An interpreter held by a script that ignored its abort cannot run another one.
    if (mode == PythonModeEmbedded && stuckScriptRuns) {
        m_host.LogMessage(std::string("The embedded Python interpreter is held by ") +
                          (m_embedded.StuckCallIsScript() ? "an aborted script" : "a thread that a script left running") +
                          "; running '" + program + "' as a separate process.");
        mode = PythonModeChildProcess;
    } else if (mode == PythonModeEmbedded && m_embedded.HeldByLeftInterpreter()) {
        m_host.LogMessage("The embedded Python interpreter has not stopped yet; running '" + program +
                          "' as a separate process.");
        mode = PythonModeChildProcess;
    } else if (mode == PythonModeEmbedded && m_embedded.Stopping()) {
        // A run started from the window while the interpreter stops (an Options
        // change, a reload) cannot wait for that stop: it waits below this run.
        m_host.LogMessage("The embedded Python interpreter is stopping; running '" + program +
                          "' as a separate process.");
        mode = PythonModeChildProcess;
    }
    ScriptStart start = ChooseScriptStart(mode, program, embeddable, pythonExe);
    ScriptVariableValues values;
    values.toolsFolder = folders.toolsFolder;
    values.configFolder = folders.configFolder;
    values.cacheFolder = folders.cacheFolder;
    values.pythonExe = pythonExe;
    values.cacheAge = m_host.CacheAgeText();
    values.toolFolder = toolFolder;
    values.inputFile = inputFile;
    values.outputFile = outputFile;
    const Tstrstrmap variables = ScriptVariableTable(values);

    std::string runProgram;
    std::string runArguments;
    const auto buildCommand = [&] {
        runProgram = ReplaceFieldsIn(program, variables);
        runArguments = JoinArguments(ReplaceFieldsIn(arguments.own, variables), arguments.item,
                                     ReplaceFieldsIn(arguments.files, variables));
        if (start == ScriptStart::PythonChild) {
            runArguments = QuoteForArgument(ForwardSlashes(runProgram)) + " " + runArguments;
            runProgram = ReplaceFieldsIn("%PYTHONPATH%", variables);
        }
    };
    buildCommand();

    // Typed or pasted text may hold a NUL byte; every mode would cut the value there
    // and run the script with something the user did not write.
    if (HoldsNulByte(runProgram) || HoldsNulByte(runArguments)) {
        error = "A script argument holds a NUL byte, which would cut it short; '" + label + "' was not run.";
        m_host.LogMessage(error);
        return error;
    }

    bool success = false;
    if (start == ScriptStart::Embedded) {
        success = RunEmbedded(runProgram, runArguments, folders.tempFolder);
        if (!success && !m_stoppedByAbort && !m_embedded.ScriptReachedInterpreter() &&
            (m_embedded.HeldByStuckScript() || m_embedded.HeldByLeftInterpreter())) {
            // The restart or the command before the script found the interpreter held,
            // so the script never ran: it runs as a child now, as the next ones will.
            m_host.ProgressWarning(HeldBeforeTheScriptWarning(label));
            m_host.LogMessage("The embedded Python interpreter was held before '" + program +
                              "' could run in it; running it as a separate process.");
            start = ChooseScriptStart(PythonModeChildProcess, program, embeddable, pythonExe);
            buildCommand();
            success = ShellScript(runProgram, runArguments);
        } else if (m_embedded.HeldByStuckScript()) {
            // Given up on: it may write to its files long after this run has ended.
            m_heldTempFiles.insert(inputFile);
            m_heldTempFiles.insert(outputFile);
            const std::string warning =
                m_embedded.StuckCallIsScript()
                    ? "The script '" + label +
                          "' did not stop when it was aborted and is still running inside the embedded Python "
                          "interpreter. Until it ends, scripts run as separate python3 processes."
                    : "The embedded Python interpreter did not answer while '" + label +
                          "' ran: a thread that a script left running keeps it busy. Until that thread lets it go, "
                          "scripts run as separate python3 processes.";
            m_host.ProgressWarning(warning); // the bridge has logged it
        }
    } else {
        success = ShellScript(runProgram, runArguments);
    }

    if (success) {
        long long outputBytes = 0;
        if (ReadTextFileLinesWithin(output, outputFile, MaxScriptOutputBytes, outputBytes) == KvReadOutcome::TooLarge) {
            const std::string error = OversizedOutputMessage(label, outputFile, outputBytes);
            m_host.LogMessage(error);
            // Nothing will ever read it, and a file this size would hold its space in
            // the temporary folder until the label's next run.
            DeleteFileQuiet(outputFile);
            return error;
        }
        const std::string fatal = FindToolError(output);
        if (!fatal.empty()) {
            success = false;
            if (!CapturedOutput().empty())
                AppendCaptured("\r\n");
            AppendCaptured("SCRIPT REPORTS FATAL ERROR: " + fatal);
        }
    }
    if (success)
        return "";

    output.clear();
    error = FailureText(start != ScriptStart::Embedded, runProgram, runArguments);
    m_host.LogMessage(error);
    return error;
}

TScriptRunner::TempFiles TScriptRunner::WriteTempFiles(const std::string& folder, const std::string& label,
                                                       const std::string& input, std::string& error)
{
    std::string inputName = ScriptInputFileName(label);
    std::string outputName = ScriptOutputFileName(label);
    std::string prefix = folder;
    AddTrailingBackslash(prefix);
    TempFiles files;
    files.own = m_heldTempFiles.count(prefix + inputName) > 0 || m_heldTempFiles.count(prefix + outputName) > 0;
    if (files.own) {
        const std::string number = std::to_string(++m_ownTempFileCount) + "_";
        inputName = number + inputName;
        outputName = number + outputName;
    }
    // A script must never read the previous run's input, and the program must never
    // take the previous run's output for this run's: both writes are checked.
    files.input = WriteTempTextFile(folder, inputName, input, false);
    files.output = files.input.empty() ? std::string() : WriteTempTextFile(folder, outputName, "", false);
    if (files.input.empty() || files.output.empty()) {
        error = "Could not write the temporary file " + prefix + (files.input.empty() ? inputName : outputName);
        m_host.LogMessage(error);
        if (files.own && !files.input.empty())
            DeleteFileQuiet(files.input);
        return {};
    }
    return files;
}

std::string TScriptRunner::FailureText(bool shelled, const std::string& program, const std::string& arguments)
{
    std::string error = shelled ? m_process.TakeErrorStrings() : std::string();
    if (error.empty()) {
        error = "Script failed to execute (" + program + " " + arguments + ").";
        if (!FileExistsPath(program.c_str()))
            error += "  Script does not exist?";
    }
    const std::string captured = CapturedOutput();
    if (!captured.empty())
        error += std::string("\r\nOUTPUT/ERRORS FROM SCRIPT:\r\n") + kRule + "\r\n" + captured + "\r\n" + kRule + "\r\n";
    return error;
}

bool TScriptRunner::RunEmbedded(const std::string& program, const std::string& arguments,
                                const std::string& workingFolder)
{
    ClearCaptured();
    LogScriptCall("Embedded execution of '" + program + "' with args: " + arguments);
    std::string returned;
    // The same working folder as a child's, so relative files land in the same place.
    const bool success = m_embedded.RunEmbeddedScript(program, arguments, returned, workingFolder);
    AppendCaptured(returned);
    if (m_embedded.IsEnabled()) {
        const std::string extra = m_embedded.TakeEmbeddedOutput();
        if (!extra.empty())
            AppendCaptured("\r\n" + extra);
    }
    m_host.ProcessPendingEvents();
    return success;
}

void TScriptRunner::AbortRun()
{
    m_stoppedByAbort = true;
    m_process.StopRun(TScriptProcessRunner::StopGraceMilliseconds);
    m_embedded.InterruptScript();
}

void TScriptRunner::AbortRunWithin(int graceMilliseconds)
{
    m_stoppedByAbort = true;
    m_process.StopRun(graceMilliseconds);
    m_embedded.InterruptScript(graceMilliseconds);
}

bool TScriptRunner::ShellScript(const std::string& program, const std::string& arguments)
{
    const TScriptFolders folders = m_host.ScriptFolders();
    m_host.LogMessage("Shelling '" + program + "' with args: " + arguments);
    m_process.SetTempDir(folders.tempFolder);
    m_process.SetCurrentDir(folders.tempFolder);
    m_process.SetAppName(program);
    m_process.SetComlineArgs(arguments);
    ClearCaptured();
    m_process.RunProcess();
    return !m_process.AnyErrors() && m_process.ExitCode() == 0;
}

void TScriptRunner::TovAppRunnerProcessLineV2(const std::string& line)
{
    AppendCaptured(line + "\r\n");
}

void TScriptRunner::ReportRunnerError()
{
    const bool stoppedByAbort = m_stoppedByAbort;
    m_host.Beep();
    m_host.ProgressError("Script execution error, aborting..");
    // The abort this line requests is the runner's failure, not the user's stop: the
    // run still reports what went wrong.
    m_stoppedByAbort = stoppedByAbort;
}

std::string TScriptRunner::CapturedOutput() const
{
    std::lock_guard<std::mutex> hold(m_capturedLock);
    return m_captured.Text();
}

void TScriptRunner::LogScriptCall(const std::string& text)
{
    m_host.LogMessage(text);
}

void TScriptRunner::ClearCaptured()
{
    std::lock_guard<std::mutex> hold(m_capturedLock);
    m_captured.Clear();
}

void TScriptRunner::AppendCaptured(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_capturedLock);
    m_captured.Append(text);
}
