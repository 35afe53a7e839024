/*
 * Tests TScriptRunner: it finds a script entry in a tool catalogue, writes the input file, builds
 * the child's command line, runs it through a process runner and reads back the output file. A
 * fake process runner records what it is given and, in place of a child, runs a callback the test
 * supplies, so each test decides what the script writes, prints or exits with. The fixture loads a
 * .tool file with two entries: one launched through python with starting arguments, and one that
 * is a plain program. A recording host collects status lines, errors, warnings, log lines and
 * beeps for the tests to compare.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include "KvReadLimits.h"
#include "Kvutils_commandparse.h"
#include "PythonLiteral.h"
#include "ScriptTestHosts.h"
#include "ScriptContract.h"
#include "ScriptRunner.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

// Plays a child process: whatever the test's script does happens inside RunProcess.
class ScriptedProcessRunner : public TScriptProcessRunner
{
public:
    // These hold the last values the runner set, so a test can check the program, folders and
    // exact argument string.
    std::string tempDir, currentDir, appName, comlineArgs;
    // Counts RunProcess calls, so a test can prove that no child was started.
    int runs = 0;
    // Counts StopRun calls, which shows that an abort reached the process.
    int stops = 0;
    // Stands for the script's body; it runs synchronously inside RunProcess, so any file it writes
    // exists before the runner reads its output.
    std::function<void()> onRun;
    // When this is non-empty, RunProcess returns false and AnyErrors is true; TakeErrorStrings
    // empties it, so an error set for one run does not leak into the next.
    std::string errorText;
    uint32_t exitCode = 0;

    void SetTempDir(const std::string& folder) override { tempDir = folder; }
    void SetCurrentDir(const std::string& folder) override { currentDir = folder; }
    void SetAppName(const std::string& program) override { appName = program; }
    void SetComlineArgs(const std::string& arguments) override { comlineArgs = arguments; }
    // Success depends only on errorText; the exit code is reported apart through ExitCode, so a
    // nonzero exit that still returns true tests the runner's own exit check.
    bool RunProcess() override
    {
        ++runs;
        if (onRun)
            onRun();
        return errorText.empty();
    }
    void StopRun(int) override { ++stops; }
    bool AnyErrors() override { return !errorText.empty(); }
    uint32_t ExitCode() override { return exitCode; }
    std::string TakeErrorStrings() override { return std::exchange(errorText, std::string()); }
};

class ScriptRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A line holding only "@" separates the two entries: Echo runs %THISDIR%/s.py with --dir
        // set to %SCRIPTDIR%, and bare runs the temp "prog" directly.
        temp.write("tools/s.tool", "@id=Echo\n@label=Echo\n@type=search\n@commandlineapp=%THISDIR%/s.py\n"
                                   "@startingargs=--dir \"%SCRIPTDIR%\"\n"
                                   "@\n@id=bare\n@label=Bare\n@commandlineapp=" + temp.file("prog") + "\n");
        // An empty file; only its path matters, since no real child is started.
        python = temp.write("py/bin/python3", "");
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.file("tools"));
        catalogue.ReloadTools();
        // The runner writes its input and output files here, so the folder must exist before any
        // run.
        std::filesystem::create_directories(temp.file("Temp"));
        host.pythonExe = python;
        host.folders = Folders();
    }

    // Order is temp, tools, config, cache; expectations come from it, for example %SCRIPTDIR%
    // turns into Tools/scripts.
    TScriptFolders Folders() const
    {
        return {temp.file("Temp"), temp.file("Tools"), temp.file("cfg/"), temp.file("Temp/Cache")};
    }

    // The text the script would find in its output file.
    void ScriptWrites(const std::string& text)
    {
        // The output file is named from the label, so label "L" gives mvq_output_L.txt.
        process.onRun = [this, text] { temp.write("Temp/mvq_output_L.txt", text); };
    }

    TempFolder temp;
    std::string python;
    TKvFileToolManager catalogue;
    ScriptedProcessRunner process;
    RecordingEmbeddedHost embeddedHost;
    TEmbeddedPython embedded{embeddedHost};
    RecordingRunHost host;
    // Declared last, so it is built after every member whose reference it takes.
    TScriptRunner runner{catalogue, process, embedded, host};
};

TEST_F(ScriptRunnerTest, UnknownIdStopsBeforeAnyFileIsWritten)
{
    std::string output = "stale";
    EXPECT_FALSE(runner.RunScriptEntry(1, "in", output, "gone", "Web.Gone", ""));
    EXPECT_EQ(output, "");
    const std::string message =
        "Script error. Could not find entry for script 'gone' (Web.Gone).  This could be because of a missing or "
        "renamed script.  Please locate the entry in your script lists with this label and double-click to edit it.  "
        "Scripting aborted.";
    EXPECT_EQ(host.status, std::vector<std::string>{message});
    EXPECT_EQ(host.errors, std::vector<std::string>{message});
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(process.runs, 0);
    // An empty Temp shows that neither the input nor the output file was created.
    EXPECT_TRUE(std::filesystem::is_empty(temp.file("Temp")));
}

TEST_F(ScriptRunnerTest, ChildGetsPythonThenScriptThenArgumentsInOrder)
{
    ScriptWrites("label=x\r\n");
    std::string output;
    // The label holds quotes and a fake --outfile, and the search term holds %CONFIGDIR%; the
    // expected list below shows that each stays a single argument, unexpanded.
    ASSERT_TRUE(runner.RunScriptEntry(1, "typed", output, "echo", "L", "-n 5",
                                      ItemArguments("a\" --outfile \"evil.txt", "%CONFIGDIR%", python)));
    EXPECT_EQ(output, "label=x\r\n");
    EXPECT_EQ(process.appName, python);
    EXPECT_EQ(process.tempDir, temp.file("Temp"));
    EXPECT_EQ(process.currentDir, temp.file("Temp"));
    // Parsing the string back checks the quoting by round trip instead of matching exact quote
    // characters.
    const std::vector<std::string> args = SplitCommandLine(process.comlineArgs);
    // Order: script path, starting arguments with placeholders filled, the caller's "-n 5", item
    // arguments, then --infile and --outfile.
    const std::vector<std::string> expected = {
        temp.file("tools/s.py"), "--dir", temp.file("Tools/scripts"), "-n", "5",
        "--label", "a\" --outfile \"evil.txt", "--search", "%CONFIGDIR%", "--pythonexe", python,
        "--infile", temp.file("Temp/mvq_input_L.txt"), "--outfile", temp.file("Temp/mvq_output_L.txt")};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(temp.read("Temp/mvq_input_L.txt"), "typed");
    EXPECT_EQ(host.log.front(), "Shelling '" + python + "' with args: " + process.comlineArgs);
}

// A search term pasted with a NUL byte would reach the script cut short: the run is
// refused with a clear error and nothing starts.
TEST_F(ScriptRunnerTest, ArgumentHoldingANulByteIsRefused)
{
    std::string output = "stale";
    // The length 8 keeps the NUL and "cut" in the string; the C-string constructor alone would
    // stop at "kept".
    EXPECT_FALSE(runner.RunScriptEntry(1, "typed", output, "echo", "L", "",
                                       ItemArguments(std::string("kept\0cut", 8), "terms", python)));
    EXPECT_EQ(output, "");
    EXPECT_EQ(process.runs, 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors.front().find("A script argument holds a NUL byte"), std::string::npos) << host.errors.front();
}

TEST_F(ScriptRunnerTest, WithoutArgumentsTheTailStartsWithABlank)
{
    std::string output;
    ASSERT_TRUE(runner.RunScriptEntry(0, "", output, "bare", "L", ""));
    // The bare entry runs the program itself, not python, and its argument string starts with a
    // blank.
    EXPECT_EQ(process.appName, temp.file("prog"));
    EXPECT_EQ(process.comlineArgs, " --infile \"" + temp.file("Temp/mvq_input_L.txt") + "\" --outfile \"" +
                                       temp.file("Temp/mvq_output_L.txt") + "\"");
}

TEST_F(ScriptRunnerTest, ScriptThatWritesNothingSucceedsWithAnEmptyOutput)
{
    // A result left over from an earlier run; with no onRun this script writes nothing, so an
    // empty output shows the old file was emptied before the run.
    temp.write("Temp/mvq_output_L.txt", "label=old result\r\n");
    std::string output = "stale";
    EXPECT_TRUE(runner.RunScriptEntry(3, "x", output, "bare", "L", ""));
    EXPECT_EQ(output, "");
}

// An output file larger than any real output is not read: the run fails with a
// message that names the script and the size, and the file goes at once. A sparse
// file stands in for a huge one.
TEST_F(ScriptRunnerTest, OversizedOutputIsRefusedUnreadAndRemoved)
{
    // The dot in the label "Web.Big" turns into an underscore in the file name.
    const std::string outputFile = temp.file("Temp/mvq_output_Web_Big.txt");
    process.onRun = [&] {
        temp.write("Temp/mvq_output_Web_Big.txt", "label=x\r\n");
        // Extends the file to one byte past the limit without writing data: 536870912 + 1 =
        // 536870913, which both sizes in the message show as 512.0mb.
        ASSERT_EQ(::truncate(outputFile.c_str(), MaxScriptOutputBytes + 1), 0);
    };
    std::string output = "stale";
    EXPECT_FALSE(runner.RunScriptEntry(1, "", output, "bare", "Web.Big", ""));
    EXPECT_EQ(output, "");
    const std::string message = "The output of script 'Web.Big' (" + outputFile +
                                ") holds 536870913 bytes (512.0mb), more than the 536870912 bytes (512.0mb) a "
                                "script's output may hold; it was not read";
    EXPECT_EQ(host.errors, std::vector<std::string>{"Script execution error: " + message + ".\r\nStopping.."});
    EXPECT_EQ(host.log.back(), message);
    EXPECT_FALSE(std::filesystem::exists(outputFile));
}

TEST_F(ScriptRunnerTest, FailureReports)
{
    // Lines the child printed are shown between block and rule in the error.
    const std::string block = "\r\nOUTPUT/ERRORS FROM SCRIPT:\r\n----------------------------------------\r\n";
    const std::string rule = "\r\n----------------------------------------\r\n";
    const struct {
        const char* name;
        std::string id;
        std::vector<std::string> lines;
        std::string errorText;
        uint32_t exitCode;
        std::string writes;
        std::string expectedStart;
        std::string expectedEnd;
    } cases[] = {
        {"exit code 1", "echo", {"going to fail"}, "", 1, "", "Script failed to execute (" + python + " \"",
         ").\r\nOUTPUT/ERRORS FROM SCRIPT:\r\n----------------------------------------\r\ngoing to fail\r\n" + rule},
        {"missing program", "bare", {}, "", 127, "",
         "Script failed to execute (" + temp.file("prog") + "  --infile", ").  Script does not exist?"},
        {"runner error", "bare", {"printed"}, "Could not start x", 0, "", "Could not start x",
         "Could not start x" + block + "printed\r\n" + rule},
        {"fatal error", "bare", {"printed before"}, "", 0, "# c\r\n$$$TOOLERROR=Site not reachable\r\nsecond\r\n",
         "Script failed to execute (",
         block + "printed before\r\n\r\nSCRIPT REPORTS FATAL ERROR: Site not reachable\r\nsecond\r\n" + rule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case keeps the error, beep and log counts per case; pythonExe and
        // folders must be set again afterwards.
        host = RecordingRunHost();
        host.pythonExe = python;
        host.folders = Folders();
        // Printed lines go through TovAppRunnerProcessLineV2 as if the child had printed them,
        // before the error text and exit code take effect.
        process.onRun = [&] {
            for (const std::string& line : c.lines)
                runner.TovAppRunnerProcessLineV2(line);
            process.errorText = c.errorText;
            process.exitCode = c.exitCode;
            temp.write("Temp/mvq_output_L.txt", c.writes);
        };
        std::string output = "stale";
        EXPECT_FALSE(runner.RunScriptEntry(1, "", output, c.id, "L", ""));
        EXPECT_EQ(output, "");
        ASSERT_EQ(host.errors.size(), 1u);
        const std::string& shown = host.errors[0];
        // rfind at position 0 returning 0 means the text starts with the expected prefix.
        EXPECT_EQ(shown.rfind("Script execution error: " + c.expectedStart, 0), 0u) << shown;
        const std::string end = c.expectedEnd + ".\r\nStopping..";
        ASSERT_GE(shown.size(), end.size());
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
        EXPECT_EQ(host.beeps, 1);
        // The log holds the message without "Script execution error: " (24 characters) and
        // ".\r\nStopping.." (13 characters).
        EXPECT_EQ(host.log.back(), shown.substr(24, shown.size() - 24 - 13));
    }
}

TEST_F(ScriptRunnerTest, AScriptStoppedByTheAbortFailsWithoutAnError)
{
    // The child ends by the stop, as a killed process does.
    process.onRun = [this] {
        // Aborting while the run is in progress must reach the process as one StopRun.
        runner.AbortRun();
        // The nonzero exit a killed child would give; it is logged with the abort prefix and
        // neither shown as an error nor beeped.
        process.exitCode = 143;
    };
    std::string output = "stale";
    EXPECT_FALSE(runner.RunScriptEntry(1, "", output, "echo", "L", ""));
    EXPECT_EQ(output, "");
    EXPECT_EQ(process.stops, 1);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.beeps, 0);
    EXPECT_EQ(host.log.back().rfind("Script stopped by the abort: Script failed to execute (", 0), 0u) << host.log.back();

    // The next script's failure is an error again.
    process.onRun = [this] { process.exitCode = 1; };
    EXPECT_FALSE(runner.RunScriptEntry(1, "", output, "echo", "L", ""));
    EXPECT_EQ(host.errors.size(), 1u);
}

// A failed script left a thread running (not a daemon), so the restart before the next
// script cannot stop the interpreter and no fresh start follows. That script never
// reached the interpreter: it runs as a python3 child at once instead of failing.
TEST_F(ScriptRunnerTest, AScriptThatFindsTheInterpreterHeldRunsAsAChildAtOnce)
{
    // In embedded mode scripts go to the interpreter first, not to a child.
    host.mode = PythonModeEmbedded;
    const std::string release = temp.file("release");
    // The non-daemon thread waits for the release file, so the interpreter stays held after the
    // script exits with status 1.
    temp.write("leave.py", "import os, threading, time\n"
                           "def hold():\n"
                           "    while not os.path.exists(" + PythonLiteral(release) + "):\n"
                           "        time.sleep(0.05)\n"
                           "threading.Thread(target=hold, daemon=False).start()\n"
                           "raise SystemExit(1)\n");
    // Whatever fails below, the thread ends with the test.
    struct Releaser {
        const TempFolder& temp;
        ~Releaser() { temp.write("release", ""); }
    } releaser{temp};
    std::string output;
    // A non-empty return from RunScript is the failure text; the failure happened inside the
    // interpreter, so no child ran.
    ASSERT_NE(runner.RunScript(temp.file("leave.py"), "Leave", "", "", output, true, temp.path()), "");
    ASSERT_TRUE(embedded.NeedsReinitialise());
    ASSERT_EQ(process.runs, 0);

    ScriptWrites("label=x\r\n");
    const std::string arguments = " --infile \"%INFILE%\" --outfile \"%OUTFILE%\"";
    // With the interpreter still held, the script falls back to a python3 child, with a warning
    // and no error.
    EXPECT_EQ(runner.RunScript(temp.file("tools/s.py"), "L", arguments, "in", output, true, temp.file("tools")), "");
    EXPECT_EQ(output, "label=x\r\n");
    EXPECT_TRUE(embedded.HeldByLeftInterpreter());
    EXPECT_EQ(process.runs, 1);
    EXPECT_EQ(process.appName, python);
    EXPECT_EQ(SplitCommandLine(process.comlineArgs).front(), temp.file("tools/s.py"));
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].rfind("The embedded Python interpreter did not answer before 'L' could run in it", 0),
              0u)
        << host.warnings[0];
    EXPECT_TRUE(host.errors.empty());
    // The script's files were never handed to the interpreter: the next run of the
    // label uses them again.
    EXPECT_EQ(runner.RunScript(temp.file("tools/s.py"), "L", arguments, "in", output, true, temp.file("tools")), "");
    EXPECT_EQ(process.runs, 2);
    EXPECT_NE(process.comlineArgs.find(temp.file("Temp/mvq_output_L.txt")), std::string::npos) << process.comlineArgs;

    // Writing the release file ends the thread; the loop then polls every 20 ms for up to 60 s
    // until the interpreter is free.
    temp.write("release", "");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (embedded.HeldByLeftInterpreter() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(embedded.HeldByLeftInterpreter());
}

TEST_F(ScriptRunnerTest, UnwritableTemporaryFilesFailTheRun)
{
    // The folder does not exist, so writing the input file fails before any child starts.
    host.folders.tempFolder = temp.file("missing/Temp");
    std::string output;
    EXPECT_FALSE(runner.RunScriptEntry(1, "in", output, "echo", "L", ""));
    EXPECT_EQ(process.runs, 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Script execution error: Could not write the temporary file " +
                                  temp.file("missing/Temp/mvq_input_L.txt") + ".\r\nStopping..");

    // An output file that cannot be emptied would hand the last run's results on.
    host = RecordingRunHost();
    host.folders = Folders();
    // A directory in the output file's place cannot be emptied, so the run is refused before it
    // starts.
    std::filesystem::create_directories(temp.file("Temp/mvq_output_L.txt"));
    output = "stale";
    EXPECT_FALSE(runner.RunScriptEntry(1, "in", output, "echo", "L", ""));
    EXPECT_EQ(output, "");
    EXPECT_EQ(process.runs, 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Script execution error: Could not write the temporary file " +
                                  temp.file("Temp/mvq_output_L.txt") + ".\r\nStopping..");
}

TEST_F(ScriptRunnerTest, RunnerErrorIsReportedAsAbort)
{
    // Reports a fixed abort message and one beep, whatever ran before.
    runner.ReportRunnerError();
    EXPECT_EQ(host.errors, std::vector<std::string>{"Script execution error, aborting.."});
    EXPECT_EQ(host.beeps, 1);
}

} // namespace
