/*
 * Drives the process runner through a subclass that records every callback, plus a helper child
 * program steered by word commands such as out, err, exit, sleep, grandchild and ignore-term. The
 * usual order is to set name and arguments, call SpawnProcess, run PollLoop until the child ends
 * or a stop is requested, then call StopProcess, which ends or detaches the child. The tests cover
 * line splitting, refused starts and their error texts, environment, working folder, descriptors
 * and process group. They also cover priority, ending a whole process group, detaching, the thread
 * wrapper and the fixed-size buffers.
 */
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "TextLists.h"
#include "Tovapprunner.h"

namespace {

// Counts each callback so tests can check that begins and exits fire once per started child.
// onLine lets a test act on a line from inside the poll, for example to request a stop.
class RecordingEngine : public TovAppRunner
{
public:
    std::vector<std::string> lines;
    int begins = 0;
    int exits = 0;
    int errors = 0;
    std::function<void(RecordingEngine&, const std::string&)> onLine;

protected:
    void ProcessLineCallback(const char* line) override
    {
        // The line is stored before onLine runs, so a handler already finds it in lines.
        lines.emplace_back(line);
        if (onLine)
            onLine(*this, line);
    }
    void ProcessBeginsCallback() override { ++begins; }
    void ProcessExitsCallback() override { ++exits; }
    void ErrorCallback() override { ++errors; }
};

// PollLoop with a watchdog: a run that never ends fails the test instead of hanging it.
bool PollWithDeadline(TovAppRunner& engine, std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool timedOut = false;
    // The watchdog waits on the condition rather than sleeping, so a run that ends early releases
    // it at once. On timeout it requests a stop, which makes PollLoop return.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!finished.wait_for(guard, limit, [&] { return done; })) {
            timedOut = true;
            engine.RequestStop();
        }
    });
    engine.PollLoop();
    {
        // done is set under the lock, so the watchdog cannot miss the notification between
        // checking its predicate and waiting.
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    // False means the watchdog had to stop the run.
    return !timedOut;
}

void ConfigureChild(TovAppRunner& engine, const std::vector<std::string>& commands)
{
    // The command words become one argument string for the runner.
    engine.SetAppName(ChildProgramPath());
    engine.SetComlineArgs(QuotedCommandLine(commands));
}

// Starts the child, polls it to the end and runs the stop step, as the worker does.
void RunChild(RecordingEngine& engine, const std::vector<std::string>& commands)
{
    ConfigureChild(engine, commands);
    ASSERT_TRUE(engine.SpawnProcess()) << engine.TakeErrorText();
    EXPECT_TRUE(PollWithDeadline(engine)) << "the run did not end";
    // A stop time of -1 waits up to the kill timeout, as the stop cases show. After a normal end
    // this finishes the run.
    engine.StopProcess(true, -1);
}

pid_t GrandchildPid(const std::vector<std::string>& lines)
{
    // The child reports "grandchild PID"; 11 skips that prefix and its blank, and 0 means no such
    // line.
    for (const std::string& line : lines)
        if (line.rfind("grandchild ", 0) == 0)
            return static_cast<pid_t>(std::atol(line.c_str() + 11));
    return 0;
}

TEST(ProcessEngineLines, CutsChunksIntoLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const std::string x2000(2000, 'x');
    // CR LF and a lone CR end one line. LF LF gives no blank line, but CR CR and CR LF CR LF do,
    // and a leading LF gives an empty first line. A CR at the end of one chunk pairs with an LF at
    // the start of the next, and NUL bytes are dropped. A line longer than 2000 characters is cut
    // into 2000-character pieces, so 4500 gives 2000, 2000 and 500. An LF right after a full piece
    // adds no empty line.
    const Case cases[] = {
        {"CR LF", {"a\r\nb\r\n"}, {"a", "b"}},
        {"LF LF loses the blank line", {"a\n\nb\n"}, {"a", "b"}},
        {"CR CR keeps the blank line", {"a\r\rb\r"}, {"a", "", "b"}},
        {"CR LF CR LF", {"a\r\n\r\nb"}, {"a", "", "b"}},
        {"CR and LF in two chunks", {"a\r", "\nb"}, {"a", "b"}},
        {"line across chunks", {"ab", "c\n", "d"}, {"abc", "d"}},
        {"leading LF", {"\nx\n"}, {"", "x"}},
        {"NUL dropped, rest kept", {std::string("a\0b\nc", 5)}, {"ab", "c"}},
        {"long line cut at the capacity", {std::string(4500, 'x')}, {x2000, x2000, std::string(500, 'x')}},
        {"full line then LF", {x2000 + "\n"}, {x2000}},
        {"full line across chunks", {std::string(1999, 'x'), "xy\n"}, {x2000, "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine engine;
        for (const std::string& chunk : c.chunks)
            engine.SplitOutputLines(chunk.data(), chunk.size());
        // The flush hands on a last line that had no end, such as d.
        engine.FlushOutputLine();
        EXPECT_EQ(BracketedList(engine.lines), BracketedList(c.lines));
    }
}

TEST(ProcessEngineRun, DeliversTheChildsLinesAndExitCode)
{
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        std::vector<std::string> lines;
        uint32_t exitCode;
    };
    const std::string x2000(2000, 'q');
    // The child turns the written \r and \n sequences into control characters, so real pipe output
    // is split by the same rules. The sleeps put the parts into separate writes.
    const Case cases[] = {
        {"CR LF", {"out", "one\\r\\ntwo\\r\\n"}, {"one", "two"}, 0},
        {"LF LF", {"out", "a\\n\\nb\\n"}, {"a", "b"}, 0},
        {"CR CR", {"out", "a\\r\\rb\\r"}, {"a", "", "b"}, 0},
        {"split across writes",
         {"out", "ab", "sleep", "30", "out", "c\\r", "sleep", "30", "out", "\\nd"}, {"abc", "d"}, 0},
        {"standard error merged", {"out", "x\\n", "err", "y\\n", "out", "z"}, {"x", "y", "z"}, 0},
        {"long line", {"repeat", "4500", "q", "out", "\\n"}, {x2000, x2000, std::string(500, 'q')}, 0},
        {"unterminated last line", {"out", "tail"}, {"tail"}, 0},
        {"written just before the exit", {"out", "last words", "exit", "7"}, {"last words"}, 7},
        {"exit code only", {"exit", "3"}, {}, 3},
        {"arguments reach the child untouched",
         {"args", "a b", "$HOME", "`id`", "a;b|c&d", "", "q\"uote", "back\\", "100%", "caf\xC3\xA9"},
         {"[a b]", "[$HOME]", "[`id`]", "[a;b|c&d]", "[]", "[q\"uote]", "[back\\]", "[100%]",
          "[caf\xC3\xA9]"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine engine;
        RunChild(engine, c.commands);
        EXPECT_EQ(BracketedList(engine.lines), BracketedList(c.lines));
        EXPECT_EQ(engine.ExitCode(), c.exitCode);
        // Each run fires begins and exits exactly once and leaves no error text.
        EXPECT_EQ(engine.begins, 1);
        EXPECT_EQ(engine.exits, 1);
        EXPECT_FALSE(engine.HasErrorText());
        EXPECT_FALSE(engine.IsRunning());
    }
}

TEST(ProcessEngineRun, RefusesStartsThatCannotWork)
{
    // One file has an interpreter line but no execute bit, the other is executable without one, so
    // each start fails for its own reason.
    TempFolder folder;
    const std::string notExecutable = folder.write("script.py", "#!/bin/sh\necho hi\n");
    chmod(notExecutable.c_str(), 0644);
    const std::string noInterpreterLine = folder.write("data.txt", "just text\n");
    chmod(noInterpreterLine.c_str(), 0755);

    struct Case {
        const char* name;
        std::string appName;
        std::string comlineArgs;
        std::string currentDir;
        std::string firstEntry;
        std::string detail;
    };
    const std::string start = "Unable to create process:";
    // Every refusal starts with the first entry text and names its detail. The command-line case
    // shows the arguments are limited to 1999 characters.
    const Case cases[] = {
        {"missing file", "/nonexistent/mv-child", "", "", start, "/nonexistent/mv-child: No such file or directory"},
        {"not executable", notExecutable, "x", "", start, notExecutable + ": the file is not executable"},
        {"not a program", noInterpreterLine, "", "", start, "Exec format error"},
        {"a folder", folder.path(), "", "", start, "is a folder"},
        {"bare name not on PATH", "mv-no-such-program-4711", "", "", start, "not found in any folder of PATH"},
        {"no program at all", "", "", "", start, "No program was given."},
        {"missing working folder", ChildProgramPath(), "", "/nonexistent/folder", start,
         "working folder /nonexistent/folder: No such file or directory"},
        {"command line too long", ChildProgramPath(), std::string(2000, 'a'), "",
         "Command line is too long", "at most 1999"},
        // The system would cut each of these at the NUL and start something else.
        {"NUL in an argument", ChildProgramPath(), std::string("out \"kept\0cut\"", 14), "", start,
         "An argument holds a NUL byte"},
        {"NUL in the program name", ChildProgramPath() + std::string("\0x", 2), "", "", start,
         "Program name holds a NUL byte"},
        {"NUL in the working folder", ChildProgramPath(), "", std::string("/tmp\0/x", 7), start,
         "Working folder name holds a NUL byte"},
        {"quoted name that is not one name", std::string("\"") + ChildProgramPath() + "\" x", "", "", start,
         "not one program name in double quotes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine engine;
        engine.SetAppName(c.appName);
        engine.SetComlineArgs(c.comlineArgs);
        engine.SetCurrentDir(c.currentDir);
        EXPECT_FALSE(engine.SpawnProcess());
        EXPECT_FALSE(engine.IsRunning());
        EXPECT_EQ(engine.begins, 0);
        EXPECT_EQ(engine.exits, 0);
        EXPECT_GE(engine.errors, 1);
        const std::string error = engine.TakeErrorText();
        // rfind from position 0 returning 0 means the error text starts with the entry.
        EXPECT_EQ(error.rfind(c.firstEntry, 0), 0u) << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << error;

        // The engine stays usable after a refused start.
        engine.lines.clear();
        // Some cases set a missing working folder, which would refuse this run as well.
        engine.SetCurrentDir("");
        RunChild(engine, {"out", "fine"});
        EXPECT_EQ(BracketedList(engine.lines), "<fine>");
    }
}

TEST(ProcessEngineRun, LongSettingsAreRefusedNotCut)
{
    RecordingEngine engine;
    ConfigureChild(engine, {"out", "never"});
    // A 5002-character environment text and a 1001-character program name are refused with their
    // own messages. No child starts.
    engine.SetEnvironmentStrings("A=" + std::string(5000, 'v'));
    EXPECT_FALSE(engine.SpawnProcess());
    EXPECT_NE(engine.TakeErrorText().find("Environment text is too long"), std::string::npos);
    engine.SetEnvironmentStrings("");
    engine.SetAppName("/" + std::string(1000, 'p'));
    EXPECT_FALSE(engine.SpawnProcess());
    EXPECT_NE(engine.TakeErrorText().find("Program name is too long"), std::string::npos);
    EXPECT_EQ(engine.begins, 0);
    EXPECT_TRUE(engine.lines.empty());
}

TEST(ProcessEngineRun, ChildSeesOnlyItsOwnDescriptorsAndGroup)
{
    // A descriptor this process leaves open across exec must still not reach the child.
    const int leaked = open("/dev/null", O_RDONLY);
    // A descriptor of 3 or more is not one of the three standard streams.
    ASSERT_GE(leaked, 3);
    RecordingEngine engine;
    RunChild(engine, {"fds", "targets", "pgid"});
    close(leaked);
    ASSERT_EQ(engine.lines.size(), 3u) << BracketedList(engine.lines);
    // Only descriptors 0, 1 and 2 are open in the child.
    EXPECT_EQ(engine.lines[0], "fds 0 1 2");
    const std::string& targets = engine.lines[1];
    EXPECT_EQ(targets.rfind("targets /dev/null pipe:[", 0), 0u) << targets;
    const size_t out = targets.find("pipe:[");
    const size_t err = targets.rfind("pipe:[");
    EXPECT_NE(out, err);
    // The targets line reads "targets /dev/null pipe:[..] pipe:[..]". The text from the first pipe
    // up to the blank before the second must equal the second, so stdout and stderr use one pipe.
    EXPECT_EQ(targets.substr(out, err - out - 1), targets.substr(err)) << "stdout and stderr share one pipe";
    EXPECT_EQ(engine.lines[2], "pgid same");
}

TEST(ProcessEngineRun, EnvironmentAndWorkingFolder)
{
    TempFolder folder;
    char canonical[PATH_MAX];
    // The child reports its working folder resolved, so the temporary folder is resolved before
    // comparing.
    ASSERT_NE(realpath(folder.path().c_str(), canonical), nullptr);

    RecordingEngine engine;
    // Entries may end in CR LF or LF. Given an environment text, the child gets only those
    // variables, so PATH is unset.
    engine.SetEnvironmentStrings("MV_A=1\r\nMV_B=two words\nMV_C=x");
    engine.SetCurrentDir(folder.path());
    RunChild(engine, {"env", "MV_A", "env", "MV_B", "env", "MV_C", "env", "PATH", "cwd"});
    EXPECT_EQ(BracketedList(engine.lines),
              BracketedList({"env MV_A=1", "env MV_B=two words", "env MV_C=x", "env PATH unset",
                        std::string("cwd ") + canonical}));

    // Without SetEnvironmentStrings the child inherits this process's environment.
    ScopedEnvironment environment;
    environment.set("MV_INHERITED_MARK", "yes");
    RecordingEngine inheriting;
    RunChild(inheriting, {"env", "MV_INHERITED_MARK"});
    EXPECT_EQ(BracketedList(inheriting.lines), "<env MV_INHERITED_MARK=yes>");
}

// A bare name is looked up on PATH. A name in double quotes (as tool files write names
// with blanks) is the name without its quotes, on PATH as well as in a folder whose
// name has a blank.
TEST(ProcessEngineRun, ProgramNamesBareQuotedOrWithBlanks)
{
    TempFolder folder;
    const std::string blankFolder = folder.path() + "with blank/";
    ASSERT_EQ(mkdir(blankFolder.c_str(), 0700), 0);
    const std::string withBlank = blankFolder + "mv child";
    // A link to the helper in a folder with a blank gives a quoted name with a blank. printenv is
    // found by a bare or quoted name.
    ASSERT_EQ(symlink(ChildProgramPath(), withBlank.c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"printenv", "MV_MARK"},
        {"\"printenv\"", "MV_MARK"},
        {"\"" + withBlank + "\"", "out found"},
    };
    for (const auto& [appName, arguments] : cases) {
        SCOPED_TRACE(appName);
        RecordingEngine engine;
        engine.SetAppName(appName);
        engine.SetComlineArgs(arguments);
        engine.SetEnvironmentStrings("MV_MARK=found");
        ASSERT_TRUE(engine.SpawnProcess()) << engine.TakeErrorText();
        EXPECT_TRUE(PollWithDeadline(engine));
        engine.StopProcess(true, -1);
        EXPECT_EQ(BracketedList(engine.lines), "<found>");
        EXPECT_EQ(engine.ExitCode(), 0u);
    }
}

// The nice value field of /proc/PID/stat, or -100 when unreadable.
int NiceValueOf(pid_t pid)
{
    // Fields from the state (3rd) on; the nice value is the 19th.
    const std::vector<std::string> fields = ProcessStatFields(pid);
    // fields[0] is the third field, so index 16 is the 19th.
    return fields.size() > 16 ? std::atoi(fields[16].c_str()) : -100;
}

TEST(ProcessEngineRun, PriorityClassBecomesTheChildsNiceValue)
{
    RecordingEngine engine;
    // The idle class maps to nice value 19, read while the child sleeps.
    engine.SetChildPriority(TovAppRunner::IdlePriorityClass);
    ConfigureChild(engine, {"sleep", "60000"});
    ASSERT_TRUE(engine.SpawnProcess());
    EXPECT_EQ(NiceValueOf(static_cast<pid_t>(engine.ProcessId())), 19);
    // A stop time of 0 kills at once.
    engine.StopProcess(true, 0);
}

TEST(ProcessEngineRun, SecondStartIsRefusedWithoutDisturbingTheFirst)
{
    RecordingEngine engine;
    ConfigureChild(engine, {"sleep", "60000"});
    ASSERT_TRUE(engine.SpawnProcess());
    const uint32_t pid = engine.ProcessId();
    EXPECT_NE(pid, 0u);
    // The refused second start keeps the first child running with its process id.
    EXPECT_FALSE(engine.SpawnProcess());
    EXPECT_EQ(engine.TakeErrorText(), "Unable to spawn new process because prior process is still running.");
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_EQ(engine.ProcessId(), pid);
    EXPECT_FALSE(ProcessEnded(static_cast<pid_t>(pid)));
    engine.StopProcess(true, 0);
    // A killed child reports 128 plus the signal number.
    EXPECT_EQ(engine.ExitCode(), 128u + SIGKILL);
    EXPECT_EQ(engine.begins, 1);
    EXPECT_EQ(engine.exits, 1);
}

TEST(ProcessEngineStop, EndsTheWholeProcessGroup)
{
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        int killTimeout;
        int stopMilliseconds;
        uint32_t exitCode;
    };
    // Each child starts a grandchild, prints ready and sleeps, and ready requests a stop, so
    // StopProcess does the ending. ignore-term makes the child ignore SIGTERM. The exit code then
    // shows whether SIGKILL came after the 300 ms kill timeout or at once with a 0 stop time.
    const Case cases[] = {
        {"child leaves on SIGTERM", {"grandchild", "60000", "out", "ready\\n", "sleep", "60000"}, 30000, -1,
         128u + SIGTERM},
        {"SIGKILL after the kill timeout",
         {"ignore-term", "grandchild", "60000", "out", "ready\\n", "sleep", "60000"}, 300, -1, 128u + SIGKILL},
        {"kill at once", {"ignore-term", "grandchild", "60000", "out", "ready\\n", "sleep", "60000"}, 30000, 0,
         128u + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine engine;
        engine.SetKillTimeout(c.killTimeout);
        // Requesting the stop from the line handler ends PollLoop while the child still runs.
        engine.onLine = [](RecordingEngine& self, const std::string& line) {
            if (line == "ready")
                self.RequestStop();
        };
        ConfigureChild(engine, c.commands);
        ASSERT_TRUE(engine.SpawnProcess());
        const pid_t child = static_cast<pid_t>(engine.ProcessId());
        EXPECT_TRUE(PollWithDeadline(engine));
        EXPECT_TRUE(engine.IsRunning()) << "the stop request ends the poll, not the child";
        engine.StopProcess(true, c.stopMilliseconds);
        const pid_t grandchild = GrandchildPid(engine.lines);
        ASSERT_NE(grandchild, 0) << BracketedList(engine.lines);
        // The grandchild ending shows the signal reached the whole group. KillLeftover only cleans
        // up if it did not.
        EXPECT_TRUE(WaitForProcessEnd(grandchild)) << "grandchild still runs";
        KillLeftover(grandchild);
        EXPECT_TRUE(ProcessEnded(child));
        EXPECT_EQ(engine.ExitCode(), c.exitCode);
        EXPECT_EQ(engine.exits, 1);
        EXPECT_FALSE(engine.IsRunning());
        // Once the child has ended, the stop leaves no handles open.
        EXPECT_FALSE(engine.HandlesOpen());
    }
}

// The program's end cuts a stop short: a limit set from another thread, before or
// while the stop waits for a child that ignores SIGTERM, ends the wait long before
// the kill timeout; a later, longer limit does not lengthen it again.
TEST(ProcessEngineStop, ALimitCutsTheStopsWaitShort)
{
    RecordingEngine engine;
    engine.SetKillTimeout(600000);
    engine.onLine = [](RecordingEngine& self, const std::string& line) {
        if (line == "ready")
            self.RequestStop();
    };
    ConfigureChild(engine, {"ignore-term", "out", "ready\\n", "sleep", "600000"});
    ASSERT_TRUE(engine.SpawnProcess());
    EXPECT_TRUE(PollWithDeadline(engine));
    // The stop runs on another thread so this one can set limits while it waits. The limit of 0
    // must end the wait, and the later 600000 must not lengthen it again.
    auto stop = std::async(std::launch::async, [&engine] { engine.StopProcess(true, -1); });
    engine.LimitStopGrace(0);
    engine.LimitStopGrace(600000);
    // Sixty seconds is far below the 600000 ms kill timeout, so ready in time means the limit
    // worked.
    const bool ended = stop.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const pid_t child = static_cast<pid_t>(engine.ProcessId());
    if (!ended)
        KillLeftover(child); // only to end the test with the failure
    stop.wait();
    EXPECT_TRUE(ended) << "the stop waited for the kill timeout";
    EXPECT_EQ(engine.ExitCode(), 128u + SIGKILL);
}

TEST(ProcessEngineStop, GrandchildHoldingThePipeDoesNotHoldTheRun)
{
    RecordingEngine engine;
    // The grandchild inherits the output pipe and keeps it open after the child exits with 4. The
    // run still ends with that code and the child's last line.
    RunChild(engine, {"grandchild", "60000", "out", "done\\n", "exit", "4"});
    const pid_t grandchild = GrandchildPid(engine.lines);
    EXPECT_NE(grandchild, 0);
    KillLeftover(grandchild);
    EXPECT_EQ(engine.ExitCode(), 4u);
    EXPECT_EQ(engine.lines.back(), "done");
    EXPECT_EQ(engine.exits, 1);
}

TEST(ProcessEngineStop, DetachLeavesTheChildRunning)
{
    RecordingEngine engine;
    ConfigureChild(engine, {"sleep", "60000"});
    ASSERT_TRUE(engine.SpawnProcess());
    const pid_t child = static_cast<pid_t>(engine.ProcessId());
    // Detaching makes the poll return and the stop leave the child running, with the still-active
    // exit code.
    engine.RequestDetach();
    EXPECT_TRUE(PollWithDeadline(engine));
    engine.StopProcess(true, -1);
    EXPECT_FALSE(ProcessEnded(child));
    EXPECT_EQ(engine.ExitCode(), TovAppRunner::ExitCodeStillActive);
    EXPECT_EQ(engine.exits, 1);
    KillLeftover(child);
}

TEST(ProcessEngineStop, ADetachedChildThatOutlivesTheEngineIsStillReaped)
{
    pid_t child = 0;
    {
        RecordingEngine engine;
        ConfigureChild(engine, {"sleep", "60000"});
        ASSERT_TRUE(engine.SpawnProcess());
        child = static_cast<pid_t>(engine.ProcessId());
        engine.RequestDetach();
        EXPECT_TRUE(PollWithDeadline(engine));
        engine.StopProcess(true, -1);
    }
    // Even after the engine is gone, killing the detached child must lead to it being reaped
    // rather than staying a zombie.
    EXPECT_FALSE(ProcessEnded(child));
    KillLeftover(child);
    EXPECT_TRUE(WaitForProcessReaped(child)) << "the child stays a zombie";
}

TEST(ProcessEngineStop, ExitsFiresOncePerStartedChild)
{
    RecordingEngine engine;
    // Twenty runs give twenty begins and exits; the refused start and its StopProcess add neither.
    for (int run = 0; run < 20; ++run)
        RunChild(engine, {"exit", "0"});
    engine.SetAppName("/nonexistent/program");
    EXPECT_FALSE(engine.SpawnProcess());
    engine.StopProcess(true, -1);
    EXPECT_EQ(engine.begins, 20);
    EXPECT_EQ(engine.exits, 20);
}

// Stands in for the worker the wrapper reports to. terminated lets a test play a worker that is
// shutting down.
struct FakeThread : TovAppRunnerThreadSlots {
    bool terminated = false;
    std::vector<std::string> lines;
    int ticks = 0;
    int errors = 0;
    bool IsTerminated() const override { return terminated; }
    void DoTick() override { ++ticks; }
    void DoProcessLine(const char* line) override { lines.emplace_back(line); }
    void DoProcessBegins() override {}
    void DoProcessExits() override {}
    void DoError() override { ++errors; }
};

TEST(ProcessEngineWrapper, TickHandsErrorsOnAsLinesAndKeepsThem)
{
    FakeThread thread;
    TovAppRunnerWrapper engine(&thread);
    // An error reaches DoError at once and the line handler on the next tick, each entry only
    // once. The error text keeps the entries, joined by CR LF, until taken, and a tick on a
    // terminating worker requests a stop.
    engine.AddRunnerError("first");
    EXPECT_EQ(thread.errors, 1);
    engine.TickCallback();
    engine.TickCallback();
    engine.AddRunnerError("second");
    engine.TickCallback();
    EXPECT_EQ(BracketedList(thread.lines), "<first><second>") << "each entry reaches the line handlers once";
    EXPECT_TRUE(engine.HasErrorText()) << "a failed run must not read as a success";
    EXPECT_EQ(engine.TakeErrorText(), "first\r\nsecond");
    EXPECT_FALSE(engine.HasErrorText());

    EXPECT_FALSE(engine.StopRequested());
    thread.terminated = true;
    engine.TickCallback();
    EXPECT_TRUE(engine.StopRequested()) << "a terminating worker stops the child";
}

TEST(ProcessEngineErrors, ErrorTextKeepsWithinItsCapacity)
{
    RecordingEngine engine;
    const std::string first(600, 'a');
    // With a capacity below the two 600-character entries, the first is kept whole with its CR LF
    // and no part of the second appears. The callback still fires for each entry.
    engine.AddRunnerError(first.c_str());
    engine.AddRunnerError(std::string(600, 'b').c_str());
    engine.AddRunnerError("short");
    EXPECT_EQ(engine.errors, 3);
    const std::string text = engine.TakeErrorText();
    EXPECT_LE(text.size(), TovAppRunner::ErrorTextCapacity);
    EXPECT_EQ(text.rfind(first + "\r\n", 0), 0u);
    EXPECT_EQ(text.find('b'), std::string::npos);
    EXPECT_EQ(engine.TakeErrorText(), "");
}

TEST(ProcessEngineText, EnvironmentBlockAndCommandLine)
{
    // Entries split at CR LF, LF or CR. LF LF counts as one separator, while CR LF CR LF and CR CR
    // keep an empty entry. The block ends with an extra NUL.
    struct BlockCase {
        std::string text;
        std::string block;
    } const blocks[] = {
        {"A=1\r\nB=2", std::string("A=1\0B=2\0\0", 9)},
        {"A=1\n\nB=2", std::string("A=1\0B=2\0\0", 9)},
        {"A=1\r\n\r\nB=2", std::string("A=1\0\0B=2\0\0", 10)},
        {"A=1\r\rB=2", std::string("A=1\0\0B=2\0\0", 10)},
    };
    for (const BlockCase& c : blocks) {
        SCOPED_TRACE(c.text);
        TovAppRunner engine;
        engine.SetEnvironmentStrings(c.text);
        char out[64];
        ASSERT_NE(engine.BuildEnvironmentBlock(out, sizeof out), nullptr);
        EXPECT_EQ(std::string(out, c.block.size()), c.block);
        // A buffer one byte short makes the build return null instead of writing past its end.
        EXPECT_EQ(engine.BuildEnvironmentBlock(out, c.block.size() - 1), nullptr) << "never overruns";
    }

    // The line starts with the program name, quoted when it holds a blank and not quoted twice
    // when already quoted. With no arguments the line is empty, and with no name it is the
    // arguments alone.
    struct LineCase {
        std::string appName;
        std::string args;
        std::string line;
    } const lines[] = {
        {"", "prog -x", "prog -x"},
        {"/bin/prog", "", ""},
        {"/bin/prog", "-x", "/bin/prog -x"},
        {"/my dir/prog", "-x", "\"/my dir/prog\" -x"},
        {"\"/my dir/prog\"", "-x", "\"/my dir/prog\" -x"},
    };
    for (const LineCase& c : lines) {
        SCOPED_TRACE(c.appName + "|" + c.args);
        TovAppRunner engine;
        engine.SetAppName(c.appName);
        engine.SetComlineArgs(c.args);
        EXPECT_EQ(engine.ComposeCommandLine(), c.line);
    }
}

} // namespace
