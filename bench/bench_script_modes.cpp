// Timed program for the interpreter modes.
//
//   bench_script_modes [--runs N] [--scripts FOLDER]
//
// Runs the same trivial script N times (default 200) as a python3 child (mode 0) and
// N times in the embedded interpreter (mode 1), both through the script runner the
// main window uses, and prints the time per script of each and their ratio.
// Goal: the embedded run costs at least 20 times less per script than the child.
// FOLDER holds mvqembedder.py (default: the build's Tools/scripts).

#include "Kvutils_win_mini.h"
#include "Main_scripting.h"
#include "TTovAppRunner.h"
#include "Ttoolfilemanager.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"

namespace {

const char* const kTrivialScript = "import sys\n"
                                   "args = sys.argv[1:]\n"
                                   "with open(args[args.index('--outfile') + 1], 'w') as out:\n"
                                   "    out.write('label=a|||url=b\\n')\n";

// Reports go nowhere but are counted, so a failed run is noticed.
class QuietHost : public TScriptRunHost, public TEmbeddedPythonHost
{
public:
    int mode = PythonModeChildProcess;
    TScriptFolders folders;
    std::string scriptsFolder;
    int failures = 0;

    int InterpreterMode() override { return mode; }
    std::string PythonExePath() override { return LinkedPythonPrefix() + "/bin/python3"; }
    std::string CacheAgeText() override { return "0"; }
    TScriptFolders ScriptFolders() override { return folders; }
    void LogMessage(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void Beep() override {}
    void ProgressError(const std::string& text) override
    {
        if (failures++ == 0)
            std::fprintf(stderr, "run failed: %s\n", text.c_str());
    }
    void ProgressWarning(const std::string&) override {}
    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
    std::string EmbeddedPythonHome() override { return LinkedPythonPrefix(); }
    std::string EmbeddedScriptsFolder() override { return scriptsFolder; }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

double SecondsPerScript(TScriptRunner& runner, int runs)
{
    std::string output;
    runner.RunScriptEntry(1, "", output, "trivial", "trivial", ""); // warm-up: caches, interpreter start
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        runner.RunScriptEntry(1, "", output, "trivial", "trivial", "");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / runs;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 200;
    std::string scriptsFolder = ProgramFolder() + "../Tools/scripts";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--scripts") == 0)
            scriptsFolder = argv[i + 1];
    }

    BenchFolder folder;
    std::filesystem::create_directories(folder.path() + "Temp");
    WriteFile(folder.path() + "trivial.py", kTrivialScript);
    WriteFile(folder.path() + "trivial.tool",
              "@id=trivial\n@label=trivial\n@type=search\n@commandlineapp=" + folder.path() + "trivial.py\n");

    TKvFileToolManager catalogue;
    catalogue.ToolFiles.SetFilePatterns("*.tool", false, false);
    catalogue.ToolFiles.SetSearchFolders(folder.path());
    catalogue.ReloadTools();

    QuietHost host;
    host.folders = {folder.path() + "Temp", folder.path() + "Tools", folder.path(), folder.path() + "Temp/Cache"};
    host.scriptsFolder = scriptsFolder;
    TTovAppRunner processRunner;
    TTovAppRunnerScriptPort port(processRunner);
    TEmbeddedPython embedded(host);
    TScriptRunner runner(catalogue, port, embedded, host);
    ConnectRunnerToScriptRunner(processRunner, runner);

    host.mode = PythonModeChildProcess;
    const double child = SecondsPerScript(runner, runs);
    host.mode = PythonModeEmbedded;
    const double inside = SecondsPerScript(runner, runs);
    embedded.SetEmbeddedPythonEnabled(false);

    std::printf("script runs per mode:        %d\n", runs);
    std::printf("python3 child (mode 0):      %.3f ms per script\n", child * 1000.0);
    std::printf("embedded (mode 1):           %.3f ms per script\n", inside * 1000.0);
    std::printf("child / embedded:            %.1f (goal: at least 20)\n", inside > 0 ? child / inside : 0.0);
    if (host.failures > 0) {
        std::printf("FAILED runs: %d\n", host.failures);
        return 1;
    }
    return 0;
}
