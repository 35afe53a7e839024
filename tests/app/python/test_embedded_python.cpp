#include <gtest/gtest.h>

#include "EmbeddedPython.h"
#include "ProgramEnd.h"
#include "PythonLiteral.h"
#include "PythonTestHosts.h"
#include "TempFolder.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ScriptArguments(const TempFolder& temp, const std::string& before = "")
{
    temp.write("in.txt", "line one\r\n");
    temp.write("out.txt", "");
    return before + " --infile \"" + temp.file("in.txt") + "\" --outfile \"" + temp.file("out.txt") + "\"";
}

// A scripts folder holding a module of our own making.
std::string ModuleFolder(const TempFolder& temp, const std::string& source)
{
    temp.write("mod/mvqembedder.py", source);
    return temp.file("mod");
}

// A home that holds os.py but not the rest: a start from it would fail half way.
std::string PartialHome(const TempFolder& temp)
{
    temp.write("partial/lib/" + PythonLibFolderName() + "/os.py", "");
    return temp.file("partial");
}

TEST(EmbeddedPython, StartsTalksAndStopsManyTimes)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    TempFolder temp;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(python.SetEmbeddedPythonEnabled(true)) << (host.shown.empty() ? "" : host.shown.back());
        EXPECT_TRUE(python.CommunicateIsOk("Initialize", ""));
        EXPECT_NE(python.Communicate("GetInfo", "").find("Python 3."), std::string::npos);
        std::string output;
        EXPECT_TRUE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", ScriptArguments(temp), output));
        EXPECT_EQ(python.TakeEmbeddedOutput(), "echo printed a line\n");
        EXPECT_EQ(python.TakeEmbeddedOutput(), "");
        EXPECT_FALSE(python.SetEmbeddedPythonEnabled(false));
    }
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(host.beeps, 0);
    EXPECT_EQ(host.CountLogged("Initializing embedded Python (" + LinkedPythonPrefix() + ")."), 3);
    EXPECT_TRUE(host.Logged("Embedded python info: Python 3."));
    EXPECT_TRUE(host.Logged("Pre-init setting python path to: " + host.scriptsFolder + "/lib:" + host.scriptsFolder +
                            ":"));
}

TEST(EmbeddedPython, SearchPathPutsTheScriptsFirst)
{
    EXPECT_EQ(TEmbeddedPython::SearchPathPrefix("/p/Tools/Python3", "/p/Tools/scripts"),
              "/p/Tools/scripts/lib:/p/Tools/scripts:/p/Tools/Python3/lib/" + PythonLibFolderName() +
                  "/site-packages:/p/Tools/Python3/lib/" + PythonLibFolderName() + "/lib-dynload:/p/Tools/Python3/lib/" +
                  PythonLibFolderName() + ":/p/Tools/Python3");
}

TEST(EmbeddedPython, StartFailuresAreReportedAndLeaveItOff)
{
    TempFolder temp;
    const struct {
        const char* name;
        std::string home;
        std::string scripts;
        std::string report;
    } cases[] = {
        {"no home", "", ShippedScriptsFolder(),
         "EMBEDDED PYTHON ERROR: You have configured the program to use an embedded version of Python.\r\n\r\n"
         "However, the Python directory was either not configured"},
        {"home without the standard library", temp.path(), ShippedScriptsFolder(),
         "However, the Python library (lib" + PythonLibFolderName() + ") could not be loaded.\r\n It comes with "
         "the distribution's python3 and lib" + PythonLibFolderName() + " packages"},
        {"home with a partial standard library", PartialHome(temp), ShippedScriptsFolder(),
         "However, the Python library (lib" + PythonLibFolderName() + ") could not be loaded.\r\n It comes with "
         "the distribution's python3 and lib" + PythonLibFolderName() + " packages"},
        {"no module", LinkedPythonPrefix(), temp.file("none"),
         "EMBEDDED PYTHON ERROR: Initialized Embedded Python, but failed to import MvqEmbedderModule."},
        {"missing function", LinkedPythonPrefix(),
         ModuleFolder(temp, "def MvqGlobalCi_RunSimScriptFunc(p, a):\n    return ''\n"),
         "EMBEDDED PYTHON ERROR: Initialized Embedded Python, found embedder module, but failed to find function "
         "MvqGlobalCi_Communicate."},
    };
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.home = c.home;
        host.scriptsFolder = c.scripts;
        host.shown.clear();
        EXPECT_FALSE(python.SetEmbeddedPythonEnabled(true));
        EXPECT_FALSE(python.IsEnabled());
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_NE(host.shown[0].find(c.report), std::string::npos) << host.shown[0];
    }
    // After every kind of failure the interpreter starts again normally.
    host.home = LinkedPythonPrefix();
    host.scriptsFolder = ShippedScriptsFolder();
    EXPECT_TRUE(python.SetEmbeddedPythonEnabled(true));
}

// A home that holds everything the file check looks for, but whose encodings package
// breaks the start: only a real start finds that.
std::string DamagedHome(const TempFolder& temp)
{
    const std::string lib = "damaged/lib/" + PythonLibFolderName();
    temp.write(lib + "/os.py", "");
    temp.write(lib + "/encodings/__init__.py", "raise ImportError('damaged home')\n");
    return temp.file("damaged");
}

TEST(EmbeddedPython, DamagedHomeFailsInASeparateProcessAndTheRightOneThenStarts)
{
    TempFolder temp;
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    host.home = DamagedHome(temp);
    EXPECT_FALSE(python.SetEmbeddedPythonEnabled(true));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "EMBEDDED PYTHON ERROR: Tried to initialized embedded python but failed.");
    EXPECT_TRUE(host.Logged("A separate Python start with the home " + host.home + " failed: Python exit code "));
    EXPECT_FALSE(host.Logged("Initializing embedded Python ("));

    host.home = LinkedPythonPrefix();
    ASSERT_TRUE(python.SetEmbeddedPythonEnabled(true)) << host.shown.back();
    std::string output;
    EXPECT_TRUE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", ScriptArguments(temp), output));
}

// A host as a window is: each of its calls notes the thread that made it.
class ThreadNotingHost : public RecordingEmbeddedHost
{
public:
    std::vector<std::thread::id> callers;
    int startsEnded = 0;

    void LogMessage(const std::string& text) override
    {
        callers.push_back(std::this_thread::get_id());
        RecordingEmbeddedHost::LogMessage(text);
    }
    void ShowMessage(const std::string& text) override
    {
        callers.push_back(std::this_thread::get_id());
        RecordingEmbeddedHost::ShowMessage(text);
    }
    void Beep() override
    {
        callers.push_back(std::this_thread::get_id());
        RecordingEmbeddedHost::Beep();
    }
    void EmbeddedStartEnded() override { ++startsEnded; }
};

// The start runs aside: nothing reaches the host until it has ended, and then every
// report comes on the calling thread, in the order the start made it.
TEST(EmbeddedPython, AStartRunsAsideAndReportsOnTheCallingThreadInOrder)
{
    TempFolder temp;
    ThreadNotingHost host;
    host.scriptsFolder = ModuleFolder(temp, "raise ImportError('a broken module')\n");
    TEmbeddedPython python(host);
    python.BeginStart();
    EXPECT_TRUE(python.StartPending());
    python.BeginStart();  // one start at a time
    EXPECT_TRUE(host.log.empty());
    python.WaitForStart();
    EXPECT_FALSE(python.StartPending());
    EXPECT_FALSE(python.IsEnabled());
    EXPECT_EQ(host.startsEnded, 1);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "EMBEDDED PYTHON ERROR: Initialized Embedded Python, but failed to import MvqEmbedderModule.");
    EXPECT_EQ(host.beeps, 1);
    ASSERT_GE(host.log.size(), 4u);
    EXPECT_EQ(host.log.front(), "Initializing embedded Python (" + LinkedPythonPrefix() + ").");
    EXPECT_EQ(host.log.back(), host.shown[0]);
    for (const std::thread::id caller : host.callers)
        EXPECT_EQ(caller, std::this_thread::get_id());

    // The next start is a start of its own, which works once the module does.
    temp.write("mod/mvqembedder.py", "def MvqGlobalCi_RunSimScriptFunc(p, a):\n    return ''\n"
                                     "def MvqGlobalCi_Communicate(c, a):\n    return 'ok'\n");
    EXPECT_TRUE(python.SetEmbeddedPythonEnabled(true)) << host.shown.back();
    EXPECT_EQ(host.startsEnded, 2);
}

// Switching off while the start's separate Python start hangs stops that start: it
// ends without waiting for the separate start's time limit, and reports nothing.
TEST(EmbeddedPython, SwitchingOffStopsAStartUnderWayWithoutAReport)
{
    TempFolder temp;
    ThreadNotingHost host;
    const std::string lib = "slow/lib/" + PythonLibFolderName();
    temp.write(lib + "/os.py", "");
    temp.write(lib + "/encodings/__init__.py", "import time\ntime.sleep(120)\n");
    host.home = temp.file("slow");
    TEmbeddedPython python(host);
    python.BeginStart();
    EXPECT_FALSE(python.SetEmbeddedPythonEnabled(false));
    EXPECT_FALSE(python.StartPending());
    EXPECT_EQ(host.startsEnded, 1);
    EXPECT_TRUE(host.shown.empty()) << host.shown.front();
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    EXPECT_EQ(host.beeps, 0);
}

TEST(EmbeddedPython, ScriptRunsInTheGivenFolderWhichIsThenRestored)
{
    TempFolder temp;
    temp.write("work/.keep", "");
    temp.write("cwd.py", "import os\nopen('here.txt', 'w').write(os.getcwd())\n");
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("cwd.py"), "", output, temp.file("work")));
    EXPECT_EQ(temp.read("work/here.txt"), temp.file("work"));
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
}

TEST(EmbeddedPython, AScriptRunsAsMainAndARunAfterAnEditRunsTheNewText)
{
    // The interpreter keeps a script's compiled code between runs; an edit of the
    // same length and in the same second must still count.
    TempFolder temp;
    const char* const script = "import sys\nopen('seen.txt', 'w').write('%s %s' % (__name__, __file__ == sys.argv[0]) + ' one')\n";
    const char* const edited = "import sys\nopen('seen.txt', 'w').write('%s %s' % (__name__, __file__ == sys.argv[0]) + ' two')\n";
    temp.write("work/.keep", "");
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    std::string output;
    for (const char* text : {script, script, edited}) {
        temp.write("main.py", text);
        ASSERT_TRUE(python.RunEmbeddedScript(temp.file("main.py"), "", output, temp.file("work")));
        EXPECT_EQ(temp.read("work/seen.txt"), std::string("__main__ True ") + (text == edited ? "two" : "one"));
    }
}

// The streams a script gets may be the last run's; whatever a script does to its own,
// the next one prints as on a console.
TEST(EmbeddedPython, AScriptThatHarmsItsStreamsHarmsNoLaterScript)
{
    TempFolder temp;
    temp.write("prints.py", "import sys\nprint('out caf\\u00e9')\nprint('err', file=sys.stderr)\n"
                            "sys.stdout.buffer.write(b'bytes\\n')\nprint(sys.stdout.encoding, sys.stdout.errors, "
                            "sys.stderr.errors, sys.stdout.line_buffering)\n");
    const std::string expected = "out caf\xc3\xa9\nerr\nbytes\nutf-8 surrogateescape backslashreplace False\n";
    const std::vector<std::string> harms = {
        "sys.stdout.close()",
        "sys.stderr.close()",
        "sys.stdout.buffer.close()",
        "sys.stdout.detach()",
        "sys.stderr.detach()",
        "sys.stdout.reconfigure(errors='strict')",
        "sys.stderr.reconfigure(line_buffering=True)",
        "sys.stdout.reconfigure(write_through=False)",
        "sys.stdout.reconfigure(encoding='latin-1')",
        "sys.stdout.reconfigure(newline='\\r\\n')",
        "sys.stderr.reconfigure(newline='\\r')",
    };
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("prints.py"), "", output));
    EXPECT_EQ(python.TakeEmbeddedOutput(), expected);
    for (const std::string& harm : harms) {
        SCOPED_TRACE(harm);
        temp.write("harms.py", "import sys\n" + harm + "\n");
        ASSERT_TRUE(python.RunEmbeddedScript(temp.file("harms.py"), "", output));
        python.TakeEmbeddedOutput();
        ASSERT_TRUE(python.RunEmbeddedScript(temp.file("prints.py"), "", output));
        EXPECT_EQ(python.TakeEmbeddedOutput(), expected);
    }
}

// Scripts run one after another on one kept thread; what a thread of its own would
// have dropped at its end stays with no later script, and a hook left behind sends no
// later run into a loop.
TEST(EmbeddedPython, AScriptLeavesNoThreadStateToTheNext)
{
    TempFolder temp;
    // A module both scripts import keeps a thread-local value, as asyncio keeps its loop.
    temp.write("shared_box.py", "import threading\nbox = threading.local()\n");
    temp.write("sets.py", "import contextvars, decimal, sys, shared_box\ndecimal.getcontext().prec = 5\n"
                          "contextvars.ContextVar('mv_probe').set('left')\nshared_box.box.value = 'left'\n"
                          "sys.setprofile(lambda *a: None)\nsys.settrace(lambda *a: None)\n");
    temp.write("reads.py", "import contextvars, decimal, sys, shared_box\n"
                           "print(decimal.getcontext().prec, len(contextvars.copy_context()), "
                           "getattr(shared_box.box, 'value', None), sys.getprofile(), sys.gettrace())\n");
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("reads.py"), "", output));
    const std::string fresh = python.TakeEmbeddedOutput();
    EXPECT_EQ(fresh.substr(0, 3), "28 ");
    EXPECT_NE(fresh.find(" None None None\n"), std::string::npos) << fresh;
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("sets.py"), "", output));
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("reads.py"), "", output));
    EXPECT_EQ(python.TakeEmbeddedOutput(), fresh);
}

TEST(EmbeddedPython, ARemovedCurrentFolderDoesNotFailTheScript)
{
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    TempFolder temp;
    temp.write("work/.keep", "");
    temp.write("cwd.py", "import os\nopen('here.txt', 'w').write(os.getcwd())\n");
    {
        TempFolder gone;
        ASSERT_EQ(chdir(gone.path().c_str()), 0);
    }
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    std::string output;
    const bool ran = python.RunEmbeddedScript(temp.file("cwd.py"), "", output, temp.file("work"));
    ASSERT_EQ(chdir(before), 0);
    EXPECT_TRUE(ran) << python.TakeEmbeddedOutput();
    EXPECT_EQ(temp.read("work/here.txt"), temp.file("work"));
}

TEST(EmbeddedPython, InitializeMustAnswerExactlyOk)
{
    TempFolder temp;
    RecordingEmbeddedHost host;
    host.scriptsFolder = ModuleFolder(temp, "def MvqGlobalCi_RunSimScriptFunc(p, a):\n    return ''\n"
                                            "def MvqGlobalCi_Communicate(c, a):\n    return 'OK'\n");
    TEmbeddedPython python(host);
    EXPECT_FALSE(python.SetEmbeddedPythonEnabled(true));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back(), "EMBEDDED PYTHON ERROR: Initialized Embedded Python, found embedder module, but "
                                 "failed to call Python_Run_CommunicateFunc_IsOk(\"Initialize\").");
    EXPECT_TRUE(host.Logged("Failed to call Python_Run_CommunicateFunc_IsOk(\"DeInitialize\")."));
    EXPECT_FALSE(python.IsEnabled());
}

TEST(EmbeddedPython, FailedScriptKeepsItsTracebackAndRestartsBeforeTheNextRun)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    TempFolder temp;
    std::string output;
    EXPECT_FALSE(python.RunEmbeddedScript(TestDataDir() + "scripts/raise_error.py", ScriptArguments(temp), output));
    EXPECT_TRUE(python.NeedsReinitialise());
    EXPECT_TRUE(python.IsEnabled());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.Logged("EMBEDDED PYTHON ERROR: Failed during call PythonEmbed_PyObject_MvqEmbedder_Func_RunSim."));
    const std::string printed = python.TakeEmbeddedOutput();
    EXPECT_NE(printed.find("before raise"), std::string::npos);
    EXPECT_NE(printed.find("ValueError: boom from script"), std::string::npos);
    EXPECT_NE(printed.find("Traceback"), std::string::npos);

    EXPECT_TRUE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", ScriptArguments(temp), output));
    EXPECT_FALSE(python.NeedsReinitialise());
    EXPECT_EQ(host.CountLogged("Initializing embedded Python ("), 2);
}

TEST(EmbeddedPython, NonZeroExitFails)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    TempFolder temp;
    std::string output;
    EXPECT_FALSE(python.RunEmbeddedScript(TestDataDir() + "scripts/fail_exit.py", ScriptArguments(temp), output));
    EXPECT_EQ(python.TakeEmbeddedOutput(), "going to fail\nScript ended with exit code 1.\n");
}

TEST(EmbeddedPython, ScriptFunctionReturningNoneFailsWithoutReport)
{
    TempFolder temp;
    RecordingEmbeddedHost host;
    host.scriptsFolder = ModuleFolder(temp, "def MvqGlobalCi_RunSimScriptFunc(p, a):\n    return None\n"
                                            "def MvqGlobalCi_Communicate(c, a):\n    return 'ok'\n");
    TEmbeddedPython python(host);
    std::string output = "stale";
    EXPECT_FALSE(python.RunEmbeddedScript("x.py", "", output));
    EXPECT_EQ(output, "");
    EXPECT_TRUE(python.NeedsReinitialise());
    EXPECT_EQ(host.beeps, 0);
}

TEST(EmbeddedPython, ArgumentsReachSysArgvUnchanged)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    TempFolder temp;
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py",
                                         ScriptArguments(temp, "--label \"a\\\" --outfile \\\"evil.txt\" -x %CONFIGDIR%"),
                                         output));
    const std::string written = temp.read("out.txt");
    EXPECT_NE(written.find("args=[\"--label\", \"a\\\" --outfile \\\"evil.txt\", \"-x\", \"%CONFIGDIR%\", \"--infile\""),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("input=\"line one\\r\\n\""), std::string::npos) << written;
}

TEST(EmbeddedPython, WhileOffNothingRuns)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    EXPECT_EQ(python.TakeEmbeddedOutput(), "EMBEDDED PYTHON ERROR: INTERNALCERROR:PythonEmbeddingNotEnabled");
    EXPECT_EQ(python.Communicate("GetInfo", ""), "ERROR: EMBEDDED PYTHON NOT ENABLED");
    python.ReloadEmbeddedPython();
    EXPECT_TRUE(host.status.empty());
    EXPECT_FALSE(python.IsEnabled());
}

TEST(EmbeddedPython, ReloadRestartsAndSaysSo)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    ASSERT_TRUE(python.SetEmbeddedPythonEnabled(true));
    python.ReloadEmbeddedPython();
    EXPECT_TRUE(python.IsEnabled());
    ASSERT_EQ(host.status.size(), 1u);
    EXPECT_EQ(host.status[0], "The embedded Python engine/scripts has been reloaded.");
    EXPECT_EQ(host.CountLogged("Initializing embedded Python ("), 2);
}

// A thread that a script leaves running (not a daemon) holds the interpreter's stop for
// as long as it runs. The stop gives up after its limit, no fresh start is made while
// the old interpreter waits, and once the thread ends the old one stops and the next
// start succeeds.
TEST(EmbeddedPython, AStopHeldByAScriptsThreadIsLeftAndAStartFollowsOnceItEnds)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    TempFolder temp;
    const std::string release = temp.file("release");
    temp.write("holder.py", "import os, threading, time\n"
                            "def hold(path):\n"
                            "    while not os.path.exists(path):\n"
                            "        time.sleep(0.05)\n"
                            "threading.Thread(target=hold, args=(" + PythonLiteral(release) + ",), daemon=False).start()\n");
    // Whatever fails below, the thread ends with the test.
    struct Releaser {
        const TempFolder& temp;
        ~Releaser() { temp.write("release", ""); }
    } releaser{temp};
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("holder.py"), ScriptArguments(temp), output));

    EXPECT_FALSE(python.SetEmbeddedPythonEnabled(false));
    EXPECT_TRUE(host.Logged("The embedded Python interpreter did not stop in time"));
    EXPECT_TRUE(python.HeldByLeftInterpreter());
    EXPECT_FALSE(python.SetEmbeddedPythonEnabled(true));
    EXPECT_TRUE(host.Logged("EMBEDDED PYTHON ERROR: The embedded Python interpreter has not stopped yet"));
    python.ReloadEmbeddedPython();
    EXPECT_TRUE(host.status.empty() || host.status.back() != "The embedded Python engine/scripts has been reloaded.");

    temp.write("release", "");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (python.HeldByLeftInterpreter() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(python.HeldByLeftInterpreter());
    EXPECT_TRUE(host.Logged("The embedded Python interpreter that did not stop in time has stopped."));
    ASSERT_TRUE(python.SetEmbeddedPythonEnabled(true)) << (host.shown.empty() ? "" : host.shown.back());
    EXPECT_TRUE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", ScriptArguments(temp), output));
}

// A stop that runs over its limit at the program's end, with no thread of a script
// running (here an exit handler is slow), says that it did not stop in time and no
// more: no thread is named, and no later script will run.
TEST(EmbeddedPython, AStopOverItsLimitAtTheEndSaysOnlyWhatHappened)
{
    RecordingEmbeddedHost host;
    TEmbeddedPython python(host);
    TempFolder temp;
    temp.write("slow_exit.py", "import atexit, time\natexit.register(time.sleep, 1.5)\n");
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(temp.file("slow_exit.py"), ScriptArguments(temp), output));

    python.SwitchOffForProgramEnd(300);
    EXPECT_TRUE(host.Logged("The embedded Python interpreter did not stop in time."));
    EXPECT_FALSE(host.Logged("a thread that a script left running"));
    EXPECT_FALSE(host.Logged("python3 processes"));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (python.HeldByLeftInterpreter() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A thread that a script leaves behind and that, once the test lets it begin, keeps
// the interpreter's lock inside one C call until the test releases it, as a long
// regular expression or a huge sum would: a read from a pipe, called through
// ctypes.PyDLL, which keeps the lock during the call.
class LockHolder
{
public:
    explicit LockHolder(const TempFolder& temp)
    {
        for (int* ends : {m_go, m_ready, m_hold})
            EXPECT_EQ(::pipe(ends), 0);
        temp.write("hold_lock.py",
                   "import ctypes, os, sys, threading\n"
                   "def hold():\n"
                   "    os.read(" + std::to_string(m_go[0]) + ", 1)\n"
                   "    libc = ctypes.PyDLL(None)\n"
                   "    buffer = ctypes.create_string_buffer(1)\n"
                   "    libc.write(" + std::to_string(m_ready[1]) + ", b'x', 1)\n"
                   "    libc.read(" + std::to_string(m_hold[0]) + ", buffer, 1)\n"
                   // A thread that asks for the lock waits this long before the holder
                   // is asked to let go: time enough to pass from the write to the read.
                   "sys.setswitchinterval(2.0)\n"
                   "threading.Thread(target=hold, daemon=True).start()\n");
        m_script = temp.file("hold_lock.py");
    }
    // The ends the thread uses stay open: it may still be in its last call, and the
    // test's process ends soon.
    ~LockHolder()
    {
        Release();
        for (const int end : {m_go[1], m_ready[0], m_hold[1]})
            ::close(end);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    const std::string& Script() const { return m_script; }

    // Lets the thread begin and returns once it is about to make its call.
    bool Begin()
    {
        if (::write(m_go[1], "x", 1) != 1)
            return false;
        pollfd ready{m_ready[0], POLLIN, 0};
        char byte = 0;
        return ::poll(&ready, 1, 60000) == 1 && ::read(m_ready[0], &byte, 1) == 1;
    }
    void Release()
    {
        if (!m_released)
            m_released = ::write(m_hold[1], "x", 1) == 1;
    }

private:
    int m_go[2] = {-1, -1};
    int m_ready[2] = {-1, -1};
    int m_hold[2] = {-1, -1};
    bool m_released = false;
    std::string m_script;
};

bool WaitUntilReleased(TEmbeddedPython& python)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (python.HeldByStuckScript() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !python.HeldByStuckScript();
}

// The program's end asks the module to "DeInitialize" on the interpreter's call thread
// and waits its limit for the answer: the interpreter counts as held, and the end goes
// on around it.
TEST(EmbeddedPython, TheEndGoesOnWhileAThreadKeepsTheInterpretersLock)
{
    RecordingEmbeddedHost host;
    TempFolder temp;
    LockHolder holder(temp);
    TEmbeddedPython python(host);
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(holder.Script(), ScriptArguments(temp), output));
    ASSERT_TRUE(holder.Begin());

    python.SwitchOffForProgramEnd(300);
    EXPECT_FALSE(python.IsEnabled());
    EXPECT_TRUE(python.HeldByStuckScript());
    EXPECT_FALSE(python.StuckCallIsScript());
    EXPECT_TRUE(host.Logged("EMBEDDED PYTHON ERROR: The embedded Python interpreter did not answer \"DeInitialize\" in "
                            "time: a thread that a script left running keeps it busy."));
    EXPECT_TRUE(ProgramEnd::AnyThreadLeftBehind());
    holder.Release();
}

// A command that cannot have the interpreter's lock is given up on after its limit;
// the interpreter then counts as held: no start, and a reload says why, until the
// thread lets go. Then a reload starts it again and says so.
TEST(EmbeddedPython, ACommandThatCannotHaveTheLockLeavesTheInterpreterHeldUntilItIsFree)
{
    RecordingEmbeddedHost host;
    TempFolder temp;
    LockHolder holder(temp);
    TEmbeddedPython python(host);
    std::string output;
    ASSERT_TRUE(python.RunEmbeddedScript(holder.Script(), ScriptArguments(temp), output));
    ASSERT_TRUE(holder.Begin());

    EXPECT_EQ(python.TakeEmbeddedOutput(), "");
    EXPECT_TRUE(host.Logged("did not answer \"GetClearStdOutErr\" in time"));
    EXPECT_TRUE(python.HeldByStuckScript());
    ASSERT_FALSE(host.status.empty());
    const std::string held = "The embedded Python interpreter is held by a thread that a script left running";
    EXPECT_EQ(host.status.back().rfind(held, 0), 0u) << host.status.back();
    EXPECT_FALSE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", ScriptArguments(temp), output));
    EXPECT_EQ(host.CountLogged("Initializing embedded Python ("), 1);

    python.ReloadEmbeddedPython();
    const std::string notReloaded = "The embedded Python engine/scripts could not be reloaded. " + held;
    EXPECT_EQ(host.status.back().rfind(notReloaded, 0), 0u) << host.status.back();
    EXPECT_TRUE(host.Logged(notReloaded));

    holder.Release();
    ASSERT_TRUE(WaitUntilReleased(python));
    python.ReloadEmbeddedPython();
    EXPECT_EQ(host.status.back(), "The embedded Python engine/scripts has been reloaded.");
    EXPECT_TRUE(host.Logged("The embedded Python engine/scripts has been reloaded."));
    EXPECT_TRUE(python.IsEnabled());
    EXPECT_TRUE(python.RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", ScriptArguments(temp), output));
}

} // namespace
