/*
 * Drives the TTovAppRunner process runner against a child test program inside a Qt application
 * that exists for the whole test run. Each test points a runner at the child with quoted commands,
 * calls RunProcess, and checks the delivered lines, exit code and error text. It also checks on
 * which thread each callback ran: lines and exits on the worker, begins and errors on the caller's
 * thread. WaitFor pumps the event loop while polling, and a global message handler captures Qt
 * warnings so the refusal text of a busy runner can be checked.
 */
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <vector>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "TTovAppRunner.h"
#include "TempFolder.h"
#include "TextLists.h"
#include "TovAppRunnerThreadWrapper.h"

namespace {

// Creates the one QCoreApplication before the first test and destroys it after the last, so every
// test can use the event loop and OnMainThread.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // argc and argv are static because QCoreApplication requires them to stay valid for its
        // whole lifetime.
        static int argc = 1;
        static char name[] = "foundation_qt_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_application;
};

// Registered during static initialisation so the environment exists before RUN_ALL_TESTS; gtest
// takes ownership of the pointer.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Warnings the runner writes (its refusal text goes there without a widget program).
std::mutex g_messageLock;
// The handler may be called from the worker thread, so every access goes through g_messageLock.
std::vector<std::string> g_messages;

// Keeps every message whatever its type or context, so a later check only needs the text.
void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> lock(g_messageLock);
    g_messages.push_back(text.toStdString());
}

// Needs an exact whole-message match, not a substring.
bool MessageSeen(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_messageLock);
    for (const std::string& message : g_messages)
        if (message == text)
            return true;
    return false;
}

// Processes events until the condition holds; generous, as a loaded machine is slow.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before any event processing, so one that already holds returns at
    // once; each further pass processes events for up to 20 ms and then sleeps 10 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Relies on the QCoreApplication created by QtEnvironment; without it instance() would be null.
bool OnMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Quotes each command so that it reaches the child as a single argument, even one with spaces or
// shell characters.
QString ChildArgs(const std::vector<std::string>& commands)
{
    return QString::fromStdString(QuotedCommandLine(commands));
}

// Collects what the events deliver; the line list is written on the worker thread and
// read only after RunProcess has returned, as the runner's contract allows.
struct Recorder {
    // Not atomic, so it is written only by the worker and read only after RunProcess returns.
    std::vector<std::string> lines;
    std::atomic<int> begins{0};
    std::atomic<int> exits{0};
    std::atomic<int> errors{0};
    // Each flag starts true and is ANDed on every call, so one call on the wrong thread clears it
    // for good; a callback that never ran leaves its flag true.
    std::atomic<bool> linesOnWorker{true};
    std::atomic<bool> beginsOnMain{true};
    std::atomic<bool> exitsOnWorker{true};
    std::atomic<bool> errorsOnMain{true};

    void Attach(TTovAppRunner& runner)
    {
        // A test that assigns its own OnProcessLineV2 after Attach replaces this recorder's line
        // handler.
        runner.OnProcessLineV2 = [this](const QByteArray& line) {
            linesOnWorker = linesOnWorker && !OnMainThread();
            lines.push_back(line.toStdString());
        };
        runner.OnProcessBegins = [this](QObject*) {
            beginsOnMain = beginsOnMain && OnMainThread();
            ++begins;
        };
        runner.OnProcessExits = [this](QObject*) {
            exitsOnWorker = exitsOnWorker && !OnMainThread();
            ++exits;
        };
        runner.OnError = [this](QObject*) {
            errorsOnMain = errorsOnMain && OnMainThread();
            ++errors;
        };
    }
};

pid_t PidAfter(const std::string& line, const std::string& prefix)
{
    // rfind with position 0 checks that the line starts with the prefix; "grandchild 4321" with
    // prefix "grandchild " gives 4321, and any other line gives 0.
    return line.rfind(prefix, 0) == 0 ? static_cast<pid_t>(std::atol(line.c_str() + prefix.size())) : 0;
}

TEST(ProcessRunner, RunWaitsForEveryLineTheExitCodeAndTheExitEvent)
{
    TTovAppRunner runner;
    Recorder recorder;
    recorder.Attach(runner);
    runner.SetAppName(ChildProgramPath());

    struct Case {
        std::vector<std::string> commands;
        std::vector<std::string> lines;
        uint32_t exitCode;
    } const cases[] = {
        {{"out", "first\\r\\n", "sleep", "50", "out", "last without end", "exit", "5"},
         {"first", "last without end"}, 5},
        {{"exit", "0"}, {}, 0},
        {{"err", "oops\\n", "out", "x"}, {"oops", "x"}, 0},
        {{"exit", "1"}, {}, 1},
    };
    // Counts only runs that started, so exits can be compared as a running total after each case.
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(BracketedList(c.commands));
        // The recorder is reused across cases, so each case's lines are cleared first.
        recorder.lines.clear();
        runner.SetComlineArgs(ChildArgs(c.commands));
        ASSERT_TRUE(runner.RunProcess());
        ++runs;
        EXPECT_FALSE(runner.roIsRunning());
        EXPECT_EQ(BracketedList(recorder.lines), BracketedList(c.lines));
        EXPECT_EQ(runner.roExitCode(), c.exitCode);
        EXPECT_FALSE(runner.roAnyErrors());
        EXPECT_EQ(recorder.exits, runs) << "exactly once per started child";
    }
    EXPECT_EQ(recorder.begins, runs);
    EXPECT_EQ(recorder.errors, 0);
    EXPECT_TRUE(recorder.linesOnWorker);
    EXPECT_TRUE(recorder.beginsOnMain);
    EXPECT_TRUE(recorder.exitsOnWorker);
}

TEST(ProcessRunner, StartFailureLeavesItsTextAndReportsOnTheCallersThread)
{
    TempFolder folder;
    const std::string script = folder.write("script.py", "#!/usr/bin/env python3\nprint('hi')\n");
    // Mode 0644 sets no execute bit, which is the second failure case.
    chmod(script.c_str(), 0644);
    struct Case {
        std::string appName;
        std::string detail;
    } const cases[] = {
        {"/nonexistent/tool", "/nonexistent/tool: No such file or directory"},
        {script, script + ": the file is not executable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appName);
        TTovAppRunner runner;
        Recorder recorder;
        recorder.Attach(runner);
        runner.SetAppName(QString::fromStdString(c.appName));
        runner.SetComlineArgs("--infile \"/tmp/in.txt\"");
        EXPECT_FALSE(runner.RunProcess());
        EXPECT_FALSE(runner.roIsRunning());
        EXPECT_EQ(recorder.begins, 0);
        EXPECT_EQ(recorder.exits, 0);
        // A single start failure is expected to produce exactly two OnError calls.
        EXPECT_EQ(recorder.errors, 2);
        EXPECT_TRUE(recorder.errorsOnMain);
        EXPECT_TRUE(runner.roAnyErrors());
        // roAnyErrors only reports; roErrorStrings returns the text and clears it, so the order of
        // these checks matters.
        EXPECT_TRUE(runner.roAnyErrors()) << "asking does not empty it";
        const QString errors = runner.roErrorStrings();
        EXPECT_EQ(errors.toStdString(), "Unable to create process:\r\n" + c.detail);
        EXPECT_EQ(runner.roErrorStrings(), QString()) << "reading empties it";
        EXPECT_FALSE(runner.roAnyErrors());
    }
}

TEST(ProcessRunner, ErrorWhilePollingReachesOnErrorOnTheCallersThread)
{
    TTovAppRunner runner;
    Recorder recorder;
    recorder.Attach(runner);
    // Reaping the child behind the runner's back makes collecting its exit code fail,
    // an error the worker finds and must hand over to this thread.
    runner.OnProcessLineV2 = [&runner](const QByteArray& line) {
        if (line == "ready")
            waitpid(static_cast<pid_t>(runner.roProcessId()), nullptr, 0);
    };
    runner.SetAppName(ChildProgramPath());
    runner.SetComlineArgs(ChildArgs({"out", "ready\\n"}));
    ASSERT_TRUE(runner.RunProcess());
    EXPECT_GE(recorder.errors, 1) << "OnError ran before RunProcess returned";
    EXPECT_TRUE(recorder.errorsOnMain);
    EXPECT_TRUE(runner.roAnyErrors());
    EXPECT_NE(runner.roExitCode(), 0u);
    EXPECT_TRUE(runner.roErrorStrings().startsWith("GetExitCodeProcess error:"));
}

TEST(ProcessRunner, SecondStartIsRefusedWhileBusy)
{
    // Installed around both blocks so the refusal warning from either attempt is captured.
    qInstallMessageHandler(CollectMessage);
    const std::string refusal = "Not allowed to execute a new thread until current one is stopped.";

    // From a line handler, while the worker is inside the run.
    {
        TTovAppRunner runner;
        std::atomic<int> nestedResult{-1};
        // This runs on the worker while the outer RunProcess is still busy, so the nested start
        // must be refused.
        runner.OnProcessLineV2 = [&](const QByteArray&) { nestedResult = runner.RunProcess() ? 1 : 0; };
        runner.SetAppName(ChildProgramPath());
        runner.SetComlineArgs(ChildArgs({"out", "line\\n"}));
        ASSERT_TRUE(runner.RunProcess());
        EXPECT_EQ(nestedResult, 0);
    }
    // From the owner's thread while a child started without waiting still runs.
    {
        TTovAppRunner runner;
        runner.SetAppName(ChildProgramPath());
        runner.SetComlineArgs(ChildArgs({"sleep", "60000"}));
        // The true second argument starts the child without waiting, so the runner is still busy
        // for the next call.
        ASSERT_TRUE(runner.RunProcess(QString(), true));
        EXPECT_TRUE(runner.roIsRunning());
        EXPECT_FALSE(runner.RunProcess());
        EXPECT_TRUE(runner.roIsRunning());
    }
    // Restored before checking so later tests log normally; the messages already collected remain.
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(MessageSeen(refusal));
}

TEST(ProcessRunner, DestroyingDuringARunEndsOrLeavesTheChild)
{
    for (const bool killOnExit : {true, false}) {
        SCOPED_TRACE(killOnExit ? "KillThreadOnExit" : "detach");
        auto runner = std::make_unique<TTovAppRunner>();
        runner->SetKillThreadOnExit(killOnExit);
        std::atomic<pid_t> grandchild{0};
        std::atomic<bool> ready{false};
        std::atomic<int> exits{0};
        runner->OnProcessLineV2 = [&](const QByteArray& line) {
            if (const pid_t pid = PidAfter(line.toStdString(), "grandchild "))
                grandchild = pid;
            if (line == "ready")
                ready = true;
        };
        runner->OnProcessExits = [&](QObject*) { ++exits; };
        runner->SetAppName(ChildProgramPath());
        // The child starts a long-lived grandchild, reports its pid in a "grandchild" line, then
        // prints "ready" and sleeps.
        runner->SetComlineArgs(ChildArgs({"grandchild", "60000", "out", "ready\\n", "sleep", "60000"}));
        ASSERT_TRUE(runner->RunProcess(QString(), true));
        const pid_t child = static_cast<pid_t>(runner->roProcessId());
        // Both values are atomics because they are set on the worker; the wait also processes
        // events for the runner.
        ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
        ASSERT_NE(grandchild.load(), 0);
        // Destroys the runner while the child is still running.
        runner.reset();
        if (killOnExit) {
            EXPECT_TRUE(WaitForProcessEnd(child));
            EXPECT_TRUE(WaitForProcessEnd(grandchild));
            // The exit callback still runs exactly once when destruction ends the child.
            EXPECT_EQ(exits, 1);
        } else {
            // Without KillThreadOnExit the child outlives the runner, so it is killed below either
            // way.
            EXPECT_FALSE(ProcessEnded(child));
        }
        KillLeftover(child);
        KillLeftover(grandchild);
    }
}

// Processor time of this whole process, both threads included.
double ProcessorSeconds()
{
    timespec now {};
    // CLOCK_PROCESS_CPUTIME_ID counts time on all threads, so the worker's polling is included.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST(ProcessRunner, WaitingAfterTheApplicationWasToldToQuitDoesNotSpin)
{
    // A session that ends during a run quits the application while RunProcess waits;
    // its event loops then return at once, and the wait must still sleep.
    TTovAppRunner runner;
    Recorder recorder;
    recorder.Attach(runner);
    runner.SetAppName(ChildProgramPath());
    runner.SetComlineArgs(ChildArgs({"sleep", "1500", "out", "done"}));
    bool started = false;
    double processor = 0;
    double wall = 0;
    // Runs RunProcess from inside the event loop; the 100 ms timer asks the application to quit
    // while the child still sleeps for 1500 ms.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit);
        const double processorBefore = ProcessorSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        started = runner.RunProcess();
        processor = ProcessorSeconds() - processorBefore;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    });
    // Returns only after the lambda has finished and the pending quit has been handled.
    QCoreApplication::exec();
    ASSERT_TRUE(started);
    EXPECT_EQ(BracketedList(recorder.lines), "<done>");
    EXPECT_EQ(runner.roExitCode(), 0u);
    EXPECT_GE(wall, 1.0);
    // With the child sleeping 1.5 s, wall time is about 1.5 s, so less than about 0.75 s of
    // processor time shows the wait mostly slept.
    EXPECT_LT(processor, wall / 2) << "the wait kept a processor busy";
}

TEST(ProcessRunner, ArgumentsEnvironmentAndFolderReachTheChild)
{
    TempFolder folder;
    char canonical[PATH_MAX];
    // The child reports its canonical working folder, and the temporary path may pass through a
    // symbolic link, so the expected value is canonicalised first.
    ASSERT_NE(realpath(folder.path().c_str(), canonical), nullptr);
    TTovAppRunner runner;
    Recorder recorder;
    recorder.Attach(runner);
    runner.SetAppName(ChildProgramPath());
    runner.SetCurrentDir(QString::fromStdString(folder.path()));
    // The trailing CR LF ends the entry and must not appear in the value the child sees.
    runner.SetEnvironmentStrings(QString::fromUtf8("MV_LABEL=Caf\xC3\xA9 & co\r\n"));
    // Spaces, shell syntax and non-ASCII UTF-8 must each arrive unchanged as one argument, which
    // the child echoes inside brackets.
    runner.SetComlineArgs(ChildArgs({"cwd", "env", "MV_LABEL", "args", "Top sites 2.0", "$(id); rm -rf x",
                                     "\xE6\x97\xA5\xE6\x9C\xAC"}));
    ASSERT_TRUE(runner.RunProcess());
    EXPECT_EQ(BracketedList(recorder.lines),
              BracketedList({std::string("cwd ") + canonical, "env MV_LABEL=Caf\xC3\xA9 & co", "[Top sites 2.0]",
                        "[$(id); rm -rf x]", "[\xE6\x97\xA5\xE6\x9C\xAC]"}));
    EXPECT_EQ(runner.roExitCode(), 0u);
}

TEST(ProcessRunner, OnProcessLineRunsOnTheOwnersThreadWithCurrentLine)
{
    TTovAppRunner runner;
    std::vector<std::string> seen;
    bool allOnMain = true;
    // The older callback receives only the sender and must read the line through CurrentLine while
    // it runs on the owner's thread.
    runner.OnProcessLine = [&](QObject* sender) {
        allOnMain = allOnMain && OnMainThread();
        EXPECT_EQ(sender, runner.Thread());
        seen.push_back(runner.CurrentLine().toStdString());
    };
    runner.SetAppName(ChildProgramPath());
    runner.SetComlineArgs(ChildArgs({"out", "one\\ntwo"}));
    ASSERT_TRUE(runner.RunProcess());
    EXPECT_EQ(BracketedList(seen), "<one><two>");
    EXPECT_TRUE(allOnMain);
}

TEST(ProcessRunner, PropertiesReadBackThroughTheirTables)
{
    TTovAppRunner runner;
    // Defaults of a freshly built runner, checked before any setter runs.
    EXPECT_TRUE(runner.RedirectStdio());
    EXPECT_EQ(runner.WindowShowState(), ShowWindow_Normal);
    EXPECT_EQ(runner.Priority(), ProcessPriority_Normal);
    EXPECT_EQ(runner.SleepTime(), 50);
    EXPECT_TRUE(runner.KillThreadOnExit());
    EXPECT_EQ(runner.roRunningTime(), 0.0);
    EXPECT_EQ(runner.roTimeSinceLastOutput(), 0.0);
    EXPECT_FALSE(runner.roIsRunning());

    struct ShowCase {
        int raw;
        TTAR_WindowState state;
    } const shows[] = {{0, ShowWindow_Hidden}, {1, ShowWindow_Normal}, {3, ShowWindow_Maximized},
                       {7, ShowWindow_Minimized}, {9872, ShowWindow_Paneled}, {5, ShowWindow_Normal}};
    // Raw values not in the table, such as 5, come back as ShowWindow_Normal.
    for (const ShowCase& c : shows) {
        SCOPED_TRACE(c.raw);
        runner.SetRawWindowShowState(c.raw);
        EXPECT_EQ(runner.WindowShowState(), c.state);
    }
    runner.SetWindowShowState(ShowWindow_Hidden);
    EXPECT_EQ(runner.WindowShowState(), ShowWindow_Hidden);

    struct PriorityCase {
        uint32_t raw;
        TTAR_Priority priority;
    } const priorities[] = {{0x20, ProcessPriority_Normal}, {0x40, ProcessPriority_Idle},
                            {0x80, ProcessPriority_High}, {0x100, ProcessPriority_Realtime},
                            {0x4000, ProcessPriority_Normal}};
    // An unlisted raw priority such as 0x4000 comes back as ProcessPriority_Normal.
    for (const PriorityCase& c : priorities) {
        SCOPED_TRACE(c.raw);
        runner.SetRawPriority(c.raw);
        EXPECT_EQ(runner.Priority(), c.priority);
    }
}

} // namespace
