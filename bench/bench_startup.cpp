// Start-up of the real program: the time from starting it until its main window is
// on screen, the memory (resident set) of the program and every process it started,
// at that moment and once the start-up has settled, and how the window's thread
// answers after the window is shown: the time until it takes its first event, and its
// longest stall in the first five seconds. The program starts on
// the input page and on the preview page, beside a bare window and a bare web-view
// window of the same Qt, and, when one is named, an earlier build of the program on
// the input page, in turn with the others. Every start gets a home of its own and the
// offscreen platform. The first process of the program is its supervising parent; its
// own (private) memory is shown apart.
//
//   bench_startup [rounds] [settle-milliseconds] [earlier build's program file]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct TSubject
{
    const char* name;
    std::string program;
    const char* startPage; // the page the settings file names; null for the bare windows
};

struct TStartResult
{
    double shownMilliseconds = 0;
    double shownMegabytes = 0;
    double settledMegabytes = 0;
    int processes = 0;
    double answeredMilliseconds = 0; // from shown until the window's thread took an event
    double longestStallMilliseconds = 0;
    double rootPrivateKilobytes = 0; // the first process's own memory, once settled
};

// ---- Memory of a process tree, from /proc ----

std::map<pid_t, pid_t> ParentsOfAllProcesses()
{
    std::map<pid_t, pid_t> parents;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command name may hold spaces and parentheses: the fields follow the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        parents[std::atoi(name.c_str())] = parent;
    }
    return parents;
}

std::vector<pid_t> ProcessTree(pid_t root)
{
    const std::map<pid_t, pid_t> parents = ParentsOfAllProcesses();
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i])
                tree.push_back(pid);
        }
    }
    return tree;
}

double ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6);
    }
    return 0;
}

// Memory that no other process shares: what the process costs on its own.
double PrivateKilobytes(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    double kilobytes = 0;
    while (std::getline(rollup, line)) {
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            kilobytes += std::atof(line.c_str() + line.find(':') + 1);
    }
    return kilobytes;
}

double TreeMegabytes(pid_t root, int* processes = nullptr)
{
    const std::vector<pid_t> tree = ProcessTree(root);
    double kilobytes = 0;
    for (const pid_t pid : tree)
        kilobytes += ResidentKilobytes(pid);
    if (processes != nullptr)
        *processes = static_cast<int>(tree.size());
    return kilobytes / 1024.0;
}

// ---- One start ----

std::vector<std::string> StartEnvironment(const std::string& home)
{
    const std::string runtime = home + "runtime";
    ::mkdir(runtime.c_str(), 0700);
    const std::map<std::string, std::string> own = {
        {"HOME", home},
        {"XDG_RUNTIME_DIR", runtime},
        {"XDG_CONFIG_HOME", home + ".config"},
        {"XDG_DATA_HOME", home + ".local/share"},
        {"XDG_CACHE_HOME", home + ".cache"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"},
        {"MORVANTA_REPORT_WINDOW_SHOWN", "1"},
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (own.count(name) == 0 && name != "XDG_DOCUMENTS_DIR")
            environment.push_back(text);
    }
    for (const auto& [name, value] : own)
        environment.push_back(name + "=" + value);
    // The web engine's sandbox cannot run as root.
    if (::geteuid() == 0)
        environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    return environment;
}

void WriteStartPage(const std::string& home, const char* page)
{
    const std::string config = home + "Documents/Corvandel/Morvanta/";
    std::filesystem::create_directories(config);
    std::ofstream ini(config + "morvanta.ini", std::ios::binary);
    // No update check: a start-up benchmark reaches no network.
    ini << "[MainForm.rsPropSaver]\r\nMainPageControl.ActivePage=\"" << page << "\"\r\n\r\n"
        << "[OptionsForm.rsPropSaver]\r\nCheckBoxCheckUpdatesStartup.Checked=\"False\"\r\n";
}

// What a started program writes on standard output, gathered as it comes.
class TProgramOutput
{
public:
    explicit TProgramOutput(int fd) : m_fd(fd) {}

    // Waits until a line that begins with prefix has come, and returns the rest of it.
    std::optional<std::string> WaitForLine(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        for (;;) {
            if (const auto rest = FindLine(prefix))
                return rest;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd watched{m_fd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return std::nullopt;
            char buffer[256];
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return std::nullopt;
            m_seen.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    std::optional<std::string> FindLine(const std::string& prefix) const
    {
        for (size_t start = 0; start < m_seen.size();) {
            const size_t end = m_seen.find('\n', start);
            if (end == std::string::npos)
                return std::nullopt;
            if (m_seen.compare(start, prefix.size(), prefix) == 0)
                return m_seen.substr(start + prefix.size(), end - start - prefix.size());
            start = end + 1;
        }
        return std::nullopt;
    }

    int m_fd;
    std::string m_seen; // a few short lines
};

// SIGTERM ends the program as the end of a session does; whatever is left is killed.
void EndProcessGroup(pid_t root)
{
    ::kill(-root, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(root, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(-root, SIGKILL);
            ::waitpid(root, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-root, SIGKILL);
}

std::optional<TStartResult> StartOnce(const TSubject& subject, std::chrono::milliseconds settle)
{
    BenchFolder home;
    if (subject.startPage != nullptr)
        WriteStartPage(home.path(), subject.startPage);
    const std::vector<std::string> environment = StartEnvironment(home.path());
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(subject.program.c_str()), nullptr};

    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, subject.program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", subject.program.c_str(), std::strerror(spawned));
        return std::nullopt;
    }

    std::optional<TStartResult> result;
    TProgramOutput output(pipeEnds[0]);
    if (output.WaitForLine("window shown", std::chrono::seconds(60))) {
        TStartResult measured;
        measured.shownMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        measured.shownMegabytes = TreeMegabytes(pid);
        std::this_thread::sleep_for(settle);
        measured.settledMegabytes = TreeMegabytes(pid, &measured.processes);
        measured.rootPrivateKilobytes = PrivateKilobytes(pid);
        const auto answered = output.WaitForLine("window answered after ", std::chrono::seconds(60));
        const auto stall = output.WaitForLine("longest stall ", std::chrono::seconds(60));
        if (answered && stall) {
            measured.answeredMilliseconds = std::atof(answered->c_str());
            measured.longestStallMilliseconds = std::atof(stall->c_str());
            result = measured;
        } else {
            std::fprintf(stderr, "%s: the window's thread did not report how it answered\n", subject.name);
        }
    } else {
        std::fprintf(stderr, "%s: no window within the time allowed\n", subject.name);
    }
    EndProcessGroup(pid);
    ::close(pipeEnds[0]);
    return result;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TSummary
{
    double milliseconds = 0;
    double fastestMilliseconds = 0;
    double shownMegabytes = 0;
    double settledMegabytes = 0;
    int processes = 0;
    double answeredMilliseconds = 0;
    double longestStallMilliseconds = 0;
    double rootPrivateKilobytes = 0;
};

struct TSamples
{
    std::vector<double> times, shown, settled, answered, stalls, rootPrivate;
    int processes = 0;
};

TSummary Summarise(const TSubject& subject, const TSamples& samples)
{
    TSummary summary;
    summary.milliseconds = Median(samples.times);
    summary.fastestMilliseconds =
        samples.times.empty() ? 0 : *std::min_element(samples.times.begin(), samples.times.end());
    summary.shownMegabytes = Median(samples.shown);
    summary.settledMegabytes = Median(samples.settled);
    summary.processes = samples.processes;
    summary.answeredMilliseconds = Median(samples.answered);
    summary.rootPrivateKilobytes = Median(samples.rootPrivate);
    // The worst start: a stall is what the user meets once.
    summary.longestStallMilliseconds =
        samples.stalls.empty() ? 0 : *std::max_element(samples.stalls.begin(), samples.stalls.end());
    std::printf("%-28s window after %6.0f ms (fastest %6.0f)   memory %6.1f MB when shown, %6.1f MB settled, "
                "%d processes   answers %6.1f ms after shown, longest stall %6.1f ms\n",
                subject.name, summary.milliseconds, summary.fastestMilliseconds, summary.shownMegabytes,
                summary.settledMegabytes, summary.processes, summary.answeredMilliseconds,
                summary.longestStallMilliseconds);
    std::fflush(stdout);
    return summary;
}

// The subjects start in turn, one round after another, so a change in the machine's
// load falls on all of them alike and their ratios hold.
std::vector<TSummary> MeasureInTurn(const std::vector<TSubject>& subjects, int rounds,
                                    std::chrono::milliseconds settle)
{
    std::vector<TSamples> samples(subjects.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t index = 0; index < subjects.size(); ++index) {
            if (const auto result = StartOnce(subjects[index], settle)) {
                samples[index].times.push_back(result->shownMilliseconds);
                samples[index].shown.push_back(result->shownMegabytes);
                samples[index].settled.push_back(result->settledMegabytes);
                samples[index].processes = std::max(samples[index].processes, result->processes);
                samples[index].answered.push_back(result->answeredMilliseconds);
                samples[index].stalls.push_back(result->longestStallMilliseconds);
                samples[index].rootPrivate.push_back(result->rootPrivateKilobytes);
            }
        }
    }
    std::vector<TSummary> summaries;
    for (std::size_t index = 0; index < subjects.size(); ++index)
        summaries.push_back(Summarise(subjects[index], samples[index]));
    return summaries;
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::chrono::milliseconds settle(argc > 2 ? std::max(0, std::atoi(argv[2])) : 2000);
    std::printf("%d starts each, taken in turn (median), memory settled %lld ms after the window was shown; each "
                "start runs at least 5 s to watch its window's thread\n",
                rounds, static_cast<long long>(settle.count()));

    std::vector<TSubject> subjects = {{"bare Qt window", MV_BENCH_BARE_WINDOW, nullptr},
                                      {"bare web-view window", MV_BENCH_BARE_WEBVIEW, nullptr},
                                      {"Morvanta on the input page", MV_BENCH_PROGRAM, "TabSheetInput"},
                                      {"Morvanta on the preview page", MV_BENCH_PROGRAM, "TabSheetOutputView"}};
    if (argc > 3)
        subjects.push_back({"earlier build, input page", argv[3], "TabSheetInput"});
    const std::vector<TSummary> summaries = MeasureInTurn(subjects, rounds, settle);
    const TSummary& bare = summaries[0];
    const TSummary& bareWeb = summaries[1];
    const TSummary& input = summaries[2];
    const TSummary& preview = summaries[3];

    if (bare.milliseconds > 0 && bareWeb.milliseconds > 0) {
        std::printf("input page:   %.2f x the bare window's time (goal 1.5 at most), %.1f MB settled (goal under 80)\n",
                    input.milliseconds / bare.milliseconds, input.settledMegabytes);
        std::printf("preview page: %.2f x the bare web view's time (goal 1.2 at most)\n",
                    preview.milliseconds / bareWeb.milliseconds);
    }
    std::printf("the input page's first process (the supervising parent): %.0f kB of its own memory\n",
                input.rootPrivateKilobytes);
    if (summaries.size() > 4 && summaries[4].milliseconds > 0)
        std::printf("input page against the earlier build: %.2f x its time, %+.1f MB settled\n",
                    input.milliseconds / summaries[4].milliseconds,
                    input.settledMegabytes - summaries[4].settledMegabytes);
    std::printf("window answers after it is shown: input page %.1f ms, preview page %.1f ms, bare window %.1f ms, "
                "bare web view %.1f ms (median)\n",
                input.answeredMilliseconds, preview.answeredMilliseconds, bare.answeredMilliseconds,
                bareWeb.answeredMilliseconds);
    std::printf("longest stall in the first 5 s: input page %.1f ms, preview page %.1f ms, bare window %.1f ms, "
                "bare web view %.1f ms (worst start)\n",
                input.longestStallMilliseconds, preview.longestStallMilliseconds, bare.longestStallMilliseconds,
                bareWeb.longestStallMilliseconds);
    return 0;
}
