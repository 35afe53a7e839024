// The program's end: the time from SIGTERM, or from a close request over the
// single-instance socket, until the process has exited, and whether its operations log
// got its end banner. The real program starts offscreen in a home and a program folder
// of its own, and is ended once it is busy with one of these:
//
//   nothing               the input page, nothing running
//   preview               the preview page, its web engine loaded
//   leftovers             the embedder module left processes running as it started:
//                         a python3 child that ignores SIGTERM, and sleeps in
//                         sessions of their own
//   interpreter held      the embedder module left a thread running that is not a
//                         daemon, which the interpreter's stop waits for
//   interpreter's lock    the embedder module left a thread in one long C call (a
//                         huge sum) that keeps the interpreter's lock, begun once the
//                         start has ended
//   update check held     the start-up update check waits in a download that no abort
//                         reaches (the test suites' held network module; only when
//                         the tests are built)
//   forking loop          the embedder module left six shells that ignore SIGTERM and
//                         start background sleeps without a pause, three of them in
//                         sessions of their own
//
// "left" counts what the scenario started and was still alive 2 s after the exit.
// Busy loops beside (the second argument) load the machine as a CI machine is.
// A close during a run needs the window driven (a click on Run, by hand or with xdotool
// under a virtual screen): nothing outside the window starts a run, so it is not
// measured here.
//
//   bench_program_end [rounds] [busy loops] [scenario]

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "BenchSupport.h"
#include "OneInstance.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct TScenario {
    const char* name;
    const char* startPage;
    std::string embedderAddition; // Python lines added at the end of the embedder module
    bool heldCheck = false;
};

struct TEnding {
    const char* name;
    bool signal; // SIGTERM, else the close request
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The program file (a hard link, or a copy), its Tools and ProjectData, the embedder
// module with the scenario's addition and, for the held check, the held network module.
std::string MakeProgramFolder(const std::string& folder, const TScenario& scenario)
{
    const fs::path built = fs::path(MV_BENCH_PROGRAM).parent_path();
    const std::string program = folder + "morvanta";
    std::error_code error;
    fs::create_hard_link(MV_BENCH_PROGRAM, program, error);
    if (error)
        fs::copy_file(MV_BENCH_PROGRAM, program);
    // The supervising parent's own program, as beside the built one.
    fs::copy_file(built / "morvanta-supervisor", folder + "morvanta-supervisor");
    fs::permissions(folder + "morvanta-supervisor", fs::perms::owner_all);
    for (const char* name : {"Tools", "ProjectData"})
        fs::copy(built / name, folder + name, fs::copy_options::recursive);
    fs::copy_file(built / "morvanta_preview.so", folder + "morvanta_preview.so");
    const std::string module = folder + "Tools/scripts/mvqembedder.py";
    const std::string shipped = ReadFile(module);
    WriteFile(module, shipped + scenario.embedderAddition);
#ifdef MV_BENCH_HELD_NETWORK_MODULE
    if (scenario.heldCheck)
        fs::copy_file(MV_BENCH_HELD_NETWORK_MODULE, folder + "morvanta_network.so");
#endif
    return program;
}

QProcessEnvironment StartEnvironment(const std::string& home, const std::string& busyFile,
                                     const std::string& updateInfoFolder)
{
    const QString root = QString::fromStdString(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("runtime"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral(".config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral(".local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral(".cache"));
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    if (::geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MV_BENCH_BUSY_FILE"), QString::fromStdString(busyFile));
    environment.insert(QStringLiteral("MV_BENCH_LOG_FILE"),
                       root + QStringLiteral("Documents/Corvandel/Morvanta/OperationsLog.txt"));
    environment.insert(QStringLiteral("MV_HELD_DOWNLOAD_ENTERED"), QString::fromStdString(busyFile));
    environment.insert(QStringLiteral("MORVANTA_UPDATE_INFO_FOLDER"), QString::fromStdString(updateInfoFolder));
    environment.insert(QStringLiteral("MV_BENCH_TOKEN"), QString::fromStdString(home));
    return environment;
}

void WriteSettings(const std::string& configFolder, const TScenario& scenario)
{
    std::string settings = "[MainForm.rsPropSaver]\r\nMainPageControl.ActivePage=\"" + std::string(scenario.startPage) +
                           "\"\r\n\r\n[OptionsForm.rsPropSaver]\r\nCheckBox_FirstUse.Checked=\"False\"\r\n";
    if (!scenario.heldCheck)
        settings += "CheckBoxCheckUpdatesStartup.Checked=\"False\"\r\n";
    WriteFile(configFolder + "morvanta.ini", settings);
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct TEndResult {
    double milliseconds = -1; // -1: it did not start or did not end
    bool banner = false;
    int left = 0;
};

// The live processes whose environment holds entry.
int ProcessesCarrying(const std::string& entry)
{
    int count = 0;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string status = ReadFile(process.path().string() + "/stat");
        const size_t close = status.rfind(')');
        if (close == std::string::npos || close + 2 >= status.size() || status[close + 2] == 'Z')
            continue;
        const std::string environment = ReadFile(process.path().string() + "/environ");
        if (("\0" + environment).find(std::string("\0", 1) + entry + std::string("\0", 1)) != std::string::npos)
            ++count;
    }
    return count;
}

// Busy loops at the bench's own priority, ended with the bench.
class TBusyLoops
{
public:
    explicit TBusyLoops(int count)
    {
        const char* argv[] = {"/bin/sh", "-c", "while :; do :; done", nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = -1;
            if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
                m_pids.push_back(pid);
        }
    }
    ~TBusyLoops()
    {
        for (const pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    TBusyLoops(const TBusyLoops&) = delete;
    TBusyLoops& operator=(const TBusyLoops&) = delete;

private:
    std::vector<pid_t> m_pids;
};

TEndResult EndOnce(const TScenario& scenario, const TEnding& ending)
{
    BenchFolder folder;
    BenchFolder home;
    BenchFolder updateInfo;
    const std::string program = MakeProgramFolder(folder.path(), scenario);
    ::mkdir((home.path() + "runtime").c_str(), 0700);
    const std::string configFolder = home.path() + "Documents/Corvandel/Morvanta/";
    WriteSettings(configFolder, scenario);
    WriteFile(updateInfo.path() + "Morvanta.qzupdate",
              "<WebPage>https://morvanta.example.org/</WebPage>\r\n<Version>1.11.01</Version>\r\n"
              "<VersionFileRemote>http://127.0.0.1:9/v.txt</VersionFileRemote>\r\n");
    const std::string busyFile = home.path() + "busy";
    if (scenario.embedderAddition.empty() && !scenario.heldCheck)
        WriteFile(busyFile, "");

    QProcess morvanta;
    morvanta.setProcessEnvironment(StartEnvironment(home.path(), busyFile, updateInfo.path()));
    morvanta.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    morvanta.setStandardOutputFile(QProcess::nullDevice());
    morvanta.start(QString::fromStdString(program), {});
    const std::string log = configFolder + "OperationsLog.txt";
    TEndResult result;
    const bool ready = morvanta.waitForStarted() && WaitFor([&] {
        return ReadFile(log).find("Embedded python info: ") != std::string::npos && fs::exists(busyFile);
    }, std::chrono::seconds(60));
    if (!ready)
        return result;
    // The start-up's last steps (the window, the preview) settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    const auto start = Clock::now();
    if (ending.signal)
        ::kill(static_cast<pid_t>(morvanta.processId()), SIGTERM);
    else
        TOneInstance::SendCloseRequest(QString::fromStdString(home.path() + "runtime/morvanta-instance.socket"), 1024,
                                       98, 99);
    if (!morvanta.waitForFinished(60000))
        return result;
    result.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    result.banner = ReadFile(log).find("::: [ Program ends on ") != std::string::npos;
    const std::string token = "MV_BENCH_TOKEN=" + home.path();
    WaitFor([&] { return ProcessesCarrying(token) == 0; }, std::chrono::seconds(2));
    result.left = ProcessesCarrying(token);
    return result;
}

std::vector<TScenario> Scenarios()
{
    std::vector<TScenario> scenarios = {
        {"nothing", "TabSheetInput", "", false},
        {"preview", "TabSheetOutputView", "", false},
        {"leftovers", "TabSheetInput",
         "\nimport subprocess as _subprocess\n"
         "_subprocess.Popen([\"python3\", \"-c\", \"import signal, time\\n"
         "signal.signal(signal.SIGTERM, signal.SIG_IGN)\\ntime.sleep(100000)\"])\n"
         "_subprocess.Popen([\"setsid\", \"sleep\", \"100001\"])\n"
         "_subprocess.Popen([\"sleep\", \"100002\"], start_new_session=True)\n"
         "open(os.environ[\"MV_BENCH_BUSY_FILE\"], \"w\").close()\n",
         false},
        {"interpreter held", "TabSheetInput",
         "\nimport threading as _threading, time as _time\n"
         "_threading.Thread(target=_time.sleep, args=(100000,), daemon=False).start()\n"
         "open(os.environ[\"MV_BENCH_BUSY_FILE\"], \"w\").close()\n",
         false},
        {"interpreter's lock", "TabSheetInput",
         "\n_mv_communicate = MvqGlobalCi_Communicate\n"
         "def MvqGlobalCi_Communicate(command, argument):\n"
         "    if command == 'GetInfo':\n"
         "        import threading as _threading, time as _time\n"
         "        def _compute():\n"
         "            log = os.environ['MV_BENCH_LOG_FILE']\n"
         "            while not (os.path.exists(log) and 'Embedded python info: ' in\n"
         "                       open(log, encoding='utf-8', errors='replace').read()):\n"
         "                _time.sleep(0.05)\n"
         "            open(os.environ['MV_BENCH_BUSY_FILE'], 'w').close()\n"
         "            sum(range(10 ** 12))\n"
         "        _threading.Thread(target=_compute, daemon=True).start()\n"
         "    return _mv_communicate(command, argument)\n",
         false},
    };
    scenarios.push_back({"forking loop", "TabSheetInput",
                         "\nimport subprocess as _subprocess\n"
                         "for _i in range(6):\n"
                         "    _subprocess.Popen(([] if _i % 2 else ['setsid']) +\n"
                         "                      ['sh', '-c', \"trap '' TERM; while :; do sleep 1003 & done\"],\n"
                         "                      stdout=_subprocess.DEVNULL, stderr=_subprocess.DEVNULL)\n"
                         "open(os.environ['MV_BENCH_BUSY_FILE'], 'w').close()\n",
                         false});
#ifdef MV_BENCH_HELD_NETWORK_MODULE
    scenarios.push_back({"update check held", "TabSheetInput", "", true});
#endif
    return scenarios;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const TBusyLoops busyLoops(argc > 2 ? std::max(0, std::atoi(argv[2])) : 0);
    const TEnding endings[] = {{"SIGTERM", true}, {"close request", false}};
    std::printf("%-20s %-14s %10s %10s %6s  %s\n", "busy with", "ended by", "best ms", "worst ms", "left",
                "end banner");
    const std::string only = argc > 3 ? argv[3] : "";
    for (const TScenario& scenario : Scenarios()) {
        if (!only.empty() && only != scenario.name)
            continue;
        for (const TEnding& ending : endings) {
            double best = 1e300;
            double worst = 0;
            int banners = 0;
            int failed = 0;
            int left = 0;
            for (int round = 0; round < rounds; ++round) {
                const TEndResult result = EndOnce(scenario, ending);
                if (result.milliseconds < 0) {
                    ++failed;
                    continue;
                }
                best = std::min(best, result.milliseconds);
                worst = std::max(worst, result.milliseconds);
                banners += result.banner ? 1 : 0;
                left = std::max(left, result.left);
            }
            if (failed == rounds)
                std::printf("%-20s %-14s %10s %10s %6s  did not start or end\n", scenario.name, ending.name, "-", "-",
                            "-");
            else
                std::printf("%-20s %-14s %10.0f %10.0f %6d  %d of %d%s\n", scenario.name, ending.name, best, worst, left,
                            banners, rounds - failed, failed > 0 ? " (some did not start or end)" : "");
            std::fflush(stdout);
        }
    }
    return 0;
}
