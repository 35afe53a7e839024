// Timed program for the process runner.
//
//   bench_process_runner [--runs N] [--megabytes M]
//
// 1. Start, run and collect a child that prints nothing (true), N times (default 1000),
//    through the runner component, beside posix_spawn + waitpid of the same child alone.
//    Goal: the component within 1.5 times the bare spawn.
// 2. A child (cat) printing M megabytes (default 100) in 80-byte lines through
//    OnProcessLineV2, beside cat of the same file to /dev/null.

#include "BenchSupport.h"
#include "Kvutils_commandparse.h"
#include "TTovAppRunner.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Times the runner component against bare posix_spawnp. The first part runs the silent child true
// N times on each side, after 20 unmeasured warm-up runs, and reports microseconds per run and
// their ratio against the 1.5 goal. The second part generates a lines file, times cat of it to
// /dev/null and then times one runner run whose OnProcessLineV2 counts lines and bytes. A failed
// empty-child run exits at once, while the throughput part returns false so that its temporary
// folder is still removed; main turns that false into exit status 1.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    // duration<double> with the default period gives fractional seconds.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// posix_spawnp + waitpid, standard output optionally sent to /dev/null.
bool SpawnAndWait(const char* program, const char* argument, bool quiet)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without this open, the child would write to the bench's own standard output.
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    if (!argument)
        argv[1] = nullptr;
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    int status = 0;
    // Counts as success only when the reaped pid matches and the child exited normally with status
    // 0, so a child ended by a signal fails.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double TimeBareSpawns(int runs)
{
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (!SpawnAndWait("true", nullptr, true)) {
            std::fprintf(stderr, "bare spawn of true failed\n");
            std::exit(1);
        }
    }
    return SecondsSince(start);
}

double TimeRunnerRuns(TTovAppRunner& runner, int runs)
{
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (!runner.RunProcess() || runner.roAnyErrors() || runner.roExitCode() != 0) {
            std::fprintf(stderr, "runner failed: %s\n", runner.roErrorStrings().toUtf8().constData());
            std::exit(1);
        }
    }
    return SecondsSince(start);
}

void BenchmarkEmptyChild(int runs)
{
    TTovAppRunner runner;
    runner.SetAppName("true");
    // The 20-run warm-ups are discarded, so first-run costs such as loading the program fall
    // outside both measurements.
    TimeBareSpawns(20);
    TimeRunnerRuns(runner, 20);
    const double bare = TimeBareSpawns(runs);
    const double component = TimeRunnerRuns(runner, runs);
    // Example: 1000 runs taking 0.5 s bare and 0.6 s through the runner give 500 and 600 us per
    // run, ratio 1.20, reported as ok.
    const double ratio = component / bare;
    std::printf("empty child x%d\n", runs);
    std::printf("  posix_spawn + waitpid : %8.1f us per run\n", bare * 1e6 / runs);
    std::printf("  TTovAppRunner         : %8.1f us per run\n", component * 1e6 / runs);
    std::printf("  ratio                 : %8.2f (goal <= 1.50) %s\n", ratio, ratio <= 1.5 ? "ok" : "MISSED");
}

// The file's path, or an empty text when it could not be written.
std::string WriteLinesFile(const std::string& folder, long megabytes)
{
    const std::string path = folder + "lines.txt";
    std::ofstream out(path, std::ios::binary);
    // Each line is 79 bytes plus a newline, 80 in all; a block of 1000 lines is 80,000 bytes.
    std::string line(79, 'x');
    line += '\n';
    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += line;
    // Megabytes are decimal. Whole blocks are written, so the size rounds up to a multiple of
    // 80,000; the default 100 MB is exactly 1250 blocks. Writing stops early once the stream
    // fails.
    const long long total = megabytes * 1000LL * 1000LL;
    for (long long written = 0; written < total && out; written += static_cast<long long>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.close();
    // The stream state is checked after close, so a failed final flush also yields the empty
    // result.
    return out ? path : std::string();
}

// Returns (rather than exits) on failure, so that the folder is removed.
bool BenchmarkLineThroughput(long megabytes)
{
    BenchFolder folder;
    const std::string file = WriteLinesFile(folder.path(), megabytes);
    if (file.empty()) {
        std::fprintf(stderr, "cannot write the lines file\n");
        return false;
    }
    SpawnAndWait("cat", file.c_str(), true); // warm the page cache

    auto start = Clock::now();
    SpawnAndWait("cat", file.c_str(), true);
    const double catSeconds = SecondsSince(start);

    TTovAppRunner runner;
    // The counters use relaxed atomic adds and are read only after RunProcess has returned.
    std::atomic<long long> lines{0};
    std::atomic<long long> bytes{0};
    runner.OnProcessLineV2 = [&](const QByteArray& line) {
        lines.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(line.size(), std::memory_order_relaxed);
    };
    runner.SetAppName("cat");
    runner.SetComlineArgs(QString::fromStdString(QuoteForArgument(file)));
    start = Clock::now();
    const bool ran = runner.RunProcess();
    const double runnerSeconds = SecondsSince(start);
    if (!ran || runner.roExitCode() != 0) {
        std::fprintf(stderr, "runner failed: %s\n", runner.roErrorStrings().toUtf8().constData());
        return false;
    }
    // Throughput uses the requested decimal megabytes, not the bytes the callback counted.
    const double megabytesRead = static_cast<double>(megabytes);
    std::printf("%ld MB in 80-byte lines\n", megabytes);
    std::printf("  cat > /dev/null       : %8.3f s  %8.1f MB/s\n", catSeconds, megabytesRead / catSeconds);
    std::printf("  OnProcessLineV2       : %8.3f s  %8.1f MB/s  %10.0f lines/s  (%lld lines, %lld bytes)\n",
                runnerSeconds, megabytesRead / runnerSeconds, static_cast<double>(lines) / runnerSeconds,
                lines.load(), bytes.load());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int runs = 1000;
    long megabytes = 100;
    // Arguments are read as flag and value pairs. A trailing flag without a value is ignored, and
    // an unknown flag also skips the word after it.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::atol(argv[i + 1]);
    }
    // A zero, negative or non-numeric value, which atoi reads as 0, is clamped to 1.
    BenchmarkEmptyChild(runs > 0 ? runs : 1);
    return BenchmarkLineThroughput(megabytes > 0 ? megabytes : 1) ? 0 : 1;
}
