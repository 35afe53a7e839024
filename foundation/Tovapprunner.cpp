// Starting, polling and stopping the child of the process engine.

#include "Tovapprunner.h"

#include "KvRegularFile.h"
#include "Kvutils_commandparse.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 34)
#error "The process engine needs posix_spawn_file_actions_addclosefrom_np (glibc 2.34 or later)"
#endif

// The environment the child inherits when no environment text of its own was given.
extern char** environ;

namespace {

// Each start or exit failure is reported as one of these headings, followed by a line with the
// detail.
const char* const kCannotCreateProcess = "Unable to create process:";
const char* const kExitCodeError = "GetExitCodeProcess error:";

// Unknown classes, and the normal class, give 0, which ApplyPriority leaves alone.
int NiceValueForPriorityClass(uint32_t priorityClass)
{
    switch (priorityClass) {
    case TovAppRunner::IdlePriorityClass: return 19;
    case TovAppRunner::BelowNormalPriorityClass: return 10;
    case TovAppRunner::AboveNormalPriorityClass: return -5;
    case TovAppRunner::HighPriorityClass: return -10;
    case TovAppRunner::RealtimePriorityClass: return -15;
    default: return 0;
    }
}

// Exit status as one number: the exit code, or 128 + the signal that ended the child,
// as shells report it, so a killed child never reads as a success.
uint32_t ExitCodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return static_cast<uint32_t>(WEXITSTATUS(status));
    // A child ended by SIGKILL (9) reads 137, and one ended by SIGTERM (15) reads 143.
    if (WIFSIGNALED(status))
        return 128u + static_cast<uint32_t>(WTERMSIG(status));
    // A status that is neither an exit nor a signal end, such as a stop, gives the placeholder.
    return TovAppRunner::ExitCodePlaceholder;
}

// stat follows links, and its errno is kept. A file that exists but is not a regular, executable
// file reports EACCES, so DescribeStartError can tell it from a missing one.
bool IsExecutableFile(const std::string& path, int& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        error = EACCES;
        return false;
    }
    return true;
}

std::string DescribeStartError(const std::string& subject, int error)
{
    // The subject is looked at again to tell a folder from a non-executable file for EACCES. Other
    // errors use the text that the GNU strerror_r returns.
    struct stat info {};
    const bool exists = stat(subject.c_str(), &info) == 0;
    if (error == EACCES && exists && S_ISDIR(info.st_mode))
        return subject + ": is a folder, not a program";
    if (error == EACCES && exists)
        return subject + ": the file is not executable";
    char buffer[256];
    return subject + ": " + strerror_r(error, buffer, sizeof buffer);
}

// Wall-clock seconds, used only for the start and last-output times; the stop waits use
// MonotonicMilliseconds instead.
time_t Now()
{
    return time(nullptr);
}

} // namespace

// argv points into arguments and environment points into environmentBlock, so the plan must live
// until Spawn has returned.
struct TovAppRunner::StartPlan
{
    std::string programPath;
    std::vector<std::string> arguments;
    std::array<char, EnvironmentCapacity + 2> environmentBlock{};
    std::vector<char*> environment;
    bool ownEnvironment = false;
};

TovAppRunner::TovAppRunner()
{
    // The child is not running yet, so this only stores the class for ApplyPriority at spawn.
    SetChildPriority(NormalPriorityClass);
}

TovAppRunner::~TovAppRunner()
{
    // The stop request is set first, so a PollLoop running on another thread leaves its loop.
    m_stopRequest = true;
    if (m_running || m_handlesOpen)
        StopProcess(true, -1);
    // A child left running is let go with m_detachedChild: nobody will start a run
    // here again to reap it.
    ReapDetachedChild();
    ClosePipes();
}

void TovAppRunner::SetAppName(const std::string& value)
{
    m_appName = value;
    UseShortAppPath();
}

void TovAppRunner::SetChildPriority(uint32_t priorityClass)
{
    // While a child runs the new class takes effect at once; otherwise it waits for the next
    // spawn.
    m_priorityClass = priorityClass;
    if (m_running)
        ApplyPriority();
}

void TovAppRunner::ApplyPriority()
{
    const pid_t pid = m_childPid;
    const int nice = NiceValueForPriorityClass(m_priorityClass);
    // Raising the priority needs privileges; without them the child keeps the normal one.
    if (pid > 0 && nice != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice);
}

// ---------------------------------------------------------------- start

bool TovAppRunner::CheckCapacities()
{
    struct Limit {
        size_t length;
        size_t capacity;
        const char* what;
    };
    // The limits are checked in this order; the first one exceeded is reported, for example
    // "Command line is too long (5000 characters, at most 4096); the process was not started.",
    // and the rest are not checked.
    const Limit limits[] = {
        {m_appName.size(), AppNameCapacity, "Program name"},
        {ComposeCommandLine().size(), CommandLineCapacity, "Command line"},
        {m_environmentStrings.size(), EnvironmentCapacity, "Environment text"},
        {m_currentDir.size(), CurrentDirCapacity, "Working folder name"},
    };
    for (const Limit& limit : limits) {
        if (limit.length > limit.capacity) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "%s is too long (%zu characters, at most %zu); the process was not started.",
                          limit.what, limit.length, limit.capacity);
            AddRunnerError(text);
            return false;
        }
    }
    return true;
}

bool TovAppRunner::RefuseNulBytes()
{
    // A std::string can hold a NUL byte that the C strings given to the spawn would end at. The
    // argument text is checked as a whole.
    const std::pair<const std::string*, const char*> values[] = {
        {&m_appName, "Program name"},
        {&m_comlineArgs, "An argument"},
        {&m_environmentStrings, "Environment text"},
        {&m_currentDir, "Working folder name"},
    };
    for (const auto& [value, what] : values) {
        if (HoldsNulByte(*value)) {
            AddRunnerError(kCannotCreateProcess);
            AddRunnerError((std::string(what) + " holds a NUL byte, which would cut it short; "
                                                "the process was not started.").c_str());
            return false;
        }
    }
    return true;
}

// AppName names one program. Written in double quotes (as a name with blanks may
// be), it is unquoted once by the program's one splitter.
bool TovAppRunner::ProgramName(std::string& program)
{
    program = m_appName;
    // A name that does not start with a double quote is used as it stands, blanks and all.
    if (program.empty() || program.front() != '"')
        return true;
    const std::vector<std::string> parts = SplitCommandLine(program);
    // Only a quoted name that the splitter turns into exactly one part is accepted; text after the
    // closing quote gives more parts and is refused.
    if (parts.size() == 1) {
        program = parts.front();
        return true;
    }
    AddRunnerError(kCannotCreateProcess);
    AddRunnerError((m_appName + ": not one program name in double quotes").c_str());
    return false;
}

bool TovAppRunner::ResolveProgram(const std::string& name, std::string& path)
{
    int error = ENOENT;
    // A name with a slash is taken as a path; a relative one is joined to the working folder, or
    // stays relative if getcwd fails.
    if (name.find('/') != std::string::npos) {
        path = name;
        if (name[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd))
                path = std::string(cwd) + "/" + name;
        }
        if (IsExecutableFile(path, error))
            return true;
        AddRunnerError(kCannotCreateProcess);
        AddRunnerError(DescribeStartError(path, error).c_str());
        return false;
    }
    const char* searchPath = getenv("PATH");
    // An unset or empty PATH falls back to these three folders.
    const std::string folders = searchPath && *searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    std::string notExecutable;
    size_t begin = 0;
    // Using <= lets a trailing colon give a last, empty entry: "/bin:" tries "/bin/name", then
    // "./name".
    while (begin <= folders.size()) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry of PATH means the working folder.
        std::string candidate = end > begin ? folders.substr(begin, end - begin) : std::string(".");
        candidate += '/';
        candidate += name;
        int candidateError = 0;
        if (IsExecutableFile(candidate, candidateError)) {
            path = candidate;
            return true;
        }
        // The first candidate that exists but cannot be run is remembered, so that it is reported
        // instead of "not found".
        if (candidateError == EACCES && notExecutable.empty())
            notExecutable = candidate;
        begin = end + 1;
    }
    AddRunnerError(kCannotCreateProcess);
    if (!notExecutable.empty())
        AddRunnerError(DescribeStartError(notExecutable, EACCES).c_str());
    else
        AddRunnerError((name + ": not found in any folder of PATH").c_str());
    return false;
}

bool TovAppRunner::PlanStart(StartPlan& plan)
{
    std::string program;
    if (!ProgramName(program))
        return false;
    // Example: an empty program name with arguments "ls -l" gives {"ls", "-l"}, and "ls" is looked
    // up in PATH. argv[0] stays the name as given, not the resolved path.
    plan.arguments = SplitCommandLine(m_comlineArgs);
    if (!program.empty())
        plan.arguments.insert(plan.arguments.begin(), program);
    if (plan.arguments.empty() || plan.arguments.front().empty()) {
        AddRunnerError(kCannotCreateProcess);
        AddRunnerError("No program was given.");
        return false;
    }
    if (!ResolveProgram(plan.arguments.front(), plan.programPath))
        return false;

    // The working folder is checked here so that an error names the folder rather than the spawn
    // failing.
    if (!m_currentDir.empty()) {
        struct stat info {};
        int error = 0;
        if (stat(m_currentDir.c_str(), &info) != 0)
            error = errno;
        else if (!S_ISDIR(info.st_mode))
            error = ENOTDIR;
        if (error != 0) {
            AddRunnerError(kCannotCreateProcess);
            AddSystemError(error, ("working folder " + m_currentDir).c_str());
            return false;
        }
    }

    if (!m_environmentStrings.empty()) {
        const char* block = BuildEnvironmentBlock(plan.environmentBlock.data(), plan.environmentBlock.size());
        if (!block) {
            AddRunnerError("Environment text is too long; the process was not started.");
            return false;
        }
        // The block holds NUL-ended entries up to an empty one; each entry becomes a pointer, and
        // the list ends with nullptr.
        for (const char* entry = block; *entry; entry += std::strlen(entry) + 1)
            plan.environment.push_back(const_cast<char*>(entry));
        plan.environment.push_back(nullptr);
        plan.ownEnvironment = true;
    }
    return true;
}

bool TovAppRunner::CreatePipes()
{
    int fds[2];
    // Both ends are close-on-exec, so other children never inherit them. The child's descriptors
    // made by dup2 do not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        AddRunnerError("Cannot create stdout pipe.");
        AddSystemError(errno);
        return false;
    }
    // Only the engine's end is non-blocking: the child must be able to block on a full pipe.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    m_outputReadFd = fds[0];
    m_outputWriteFd = fds[1];
    return true;
}

void TovAppRunner::ClosePipes()
{
    // The descriptors are set to -1 afterwards, so a second call closes nothing.
    if (m_outputReadFd >= 0)
        close(m_outputReadFd);
    if (m_outputWriteFd >= 0)
        close(m_outputWriteFd);
    m_outputReadFd = -1;
    m_outputWriteFd = -1;
}

bool TovAppRunner::SpawnProcess(const std::string& argumentOverride)
{
    // Refused before anything is cleared, so the running child's record stays intact.
    if (m_running || m_handlesOpen) {
        AddRunnerError("Unable to spawn new process because prior process is still running.");
        return false;
    }
    // The previous run's results are cleared only once the new run is allowed.
    m_exitCode = 0;
    m_startTime = 0;
    m_lastOutputTime = 0;
    m_processId = 0;
    // A child detached by an earlier run is reaped without waiting.
    ReapDetachedChild();
    m_stopRequest = false;
    m_stopDeadline = 0;
    m_detachRequest = false;
    m_lineEnded = false;
    m_childExited = false;
    m_outputEnded = false;
    m_currentLength = 0;
    m_currentLine[0] = '\0';
    {
        // The error text is reset under the lock because another thread may read it.
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_errorLength = 0;
        m_errorForwarded = 0;
        m_errorText[0] = '\0';
    }
    if (!argumentOverride.empty())
        m_comlineArgs = argumentOverride;
    if (!CheckCapacities() || !RefuseNulBytes())
        return false;
    StartPlan plan;
    if (!PlanStart(plan))
        return false;
    if (m_redirectStdio && !CreatePipes())
        return false;

    std::vector<char*> argv;
    for (std::string& argument : plan.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr share the pipe. stdin reads /dev/null, and every descriptor above stderr
    // is closed in the child.
    if (m_redirectStdio) {
        posix_spawn_file_actions_adddup2(&actions, m_outputWriteFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, m_outputWriteFd, STDERR_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!m_currentDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, m_currentDir.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    // A process group of 0 puts the child in a new group whose id is its pid, which
    // SignalChildGroup relies on. The empty mask and default handlers keep the child from
    // inheriting blocked or ignored signals.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int result = m_child.Spawn(plan.programPath.c_str(), false, &actions, &attributes, argv.data(),
                                     plan.ownEnvironment ? plan.environment.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The spawn result is an error number, which DescribeStartError turns into text.
    if (result != 0) {
        ClosePipes();
        AddRunnerError(kCannotCreateProcess);
        AddRunnerError(DescribeStartError(plan.programPath, result).c_str());
        return false;
    }

    // Only the child may hold the write end, so the pipe reports its end.
    if (m_outputWriteFd >= 0) {
        close(m_outputWriteFd);
        m_outputWriteFd = -1;
    }
    // Without redirection there is no pipe, so the output counts as ended and polling waits on the
    // child only.
    if (!m_redirectStdio)
        m_outputEnded = true;
    const pid_t pid = m_child.Pid();
    m_childPid = pid;
    m_handlesOpen = true;
    m_exitsPending = true;
    m_startTime = Now();
    m_processId = static_cast<uint32_t>(pid);
    ApplyPriority();
    ProcessBeginsCallback();
    // Set last: a polling thread that sees the mark finds everything else in place.
    m_running = true;
    return true;
}

// ---------------------------------------------------------------- poll

bool TovAppRunner::ChildHasExited(int* failure)
{
    if (failure)
        *failure = 0;
    // An end already seen is not asked about again.
    if (m_childExited)
        return true;
    // The status stays to be taken: the child's pid, and so its process group, stay
    // reserved until StopProcess has signalled the group.
    m_childExited = m_child.HasEnded(failure);
    return m_childExited;
}

bool TovAppRunner::PollLoop()
{
    m_readBuffer.fill('\0');
    // PollLoop ends on a stop, a detach or a failed poll step. It clears m_running but leaves
    // collecting the exit code to StopProcess.
    while (m_running && !m_stopRequest && !m_detachRequest) {
        if (!PollOnce()) {
            m_running = false;
            break;
        }
    }
    return true;
}

bool TovAppRunner::PollOnce()
{
    // The placeholder stands while the child runs.
    m_exitCode = ExitCodePlaceholder;
    int failure = 0;
    if (!ChildHasExited(&failure) && failure != 0) {
        AddRunnerError(kExitCodeError);
        AddSystemError(failure);
        return false;
    }
    const size_t available = BytesAvailable();
    // A child that has ended and left nothing to read ends the loop, so all buffered output is
    // read before the end. A process that still holds the pipe does not keep it going.
    if (available == 0 && m_childExited)
        return false;
    if (available == 0) {
        WritePendingInput();
        WaitForActivity(m_sleepTime);
    } else {
        ReadAvailableOutput(available);
    }
    TickCallback();
    return true;
}

size_t TovAppRunner::BytesAvailable()
{
    if (m_outputReadFd < 0 || m_outputEnded)
        return 0;
    int available = 0;
    // A failed query counts as nothing available.
    if (ioctl(m_outputReadFd, FIONREAD, &available) != 0 || available < 0)
        return 0;
    return static_cast<size_t>(available);
}

void TovAppRunner::WaitForActivity(int milliseconds)
{
    // The wait lasts m_sleepTime at most and wakes early on output or on the child's end.
    pollfd watched[2];
    nfds_t count = 0;
    const bool watchPipe = m_outputReadFd >= 0 && !m_outputEnded;
    if (watchPipe)
        watched[count++] = pollfd{m_outputReadFd, POLLIN, 0};
    // The child's end descriptor turns readable when it ends, so waits need no timer.
    if (m_child.EndedDescriptor() >= 0)
        watched[count++] = pollfd{m_child.EndedDescriptor(), POLLIN, 0};
    if (count == 0) {
        // No process descriptor and no pipe to wait on: a plain pause.
        timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
        return;
    }
    // Only when the pipe was watched is watched[0] the pipe.
    if (poll(watched, count, milliseconds) <= 0 || !watchPipe)
        return;
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0 || BytesAvailable() > 0)
        return;
    // Readable with nothing to read: every writer has closed the pipe.
    const ssize_t got = read(m_outputReadFd, m_readBuffer.data(), ReadChunkSize);
    if (got > 0) {
        m_lastOutputTime = Now();
        SplitOutputLines(m_readBuffer.data(), static_cast<size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Zero bytes, or an error other than EAGAIN or EINTR, marks the output as ended, so it is
        // not watched again.
        m_outputEnded = true;
    }
}

void TovAppRunner::ReadAvailableOutput(size_t available)
{
    m_lastOutputTime = Now();
    while (available > 0) {
        // Reads are at most ReadChunkSize bytes: 10000 bytes with a 4096-byte chunk take reads of
        // 4096, 4096 and 1808.
        const size_t wanted = available < ReadChunkSize ? available : ReadChunkSize;
        const ssize_t got = read(m_outputReadFd, m_readBuffer.data(), wanted);
        if (got > 0) {
            m_readBuffer[static_cast<size_t>(got)] = '\0';
            available -= static_cast<size_t>(got);
            SplitOutputLines(m_readBuffer.data(), static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EAGAIN means the pipe has less than FIONREAD reported; the remaining bytes are read on a
        // later step.
        if (got < 0 && errno == EAGAIN)
            return;
        if (got < 0) {
            const int error = errno;
            AddRunnerError("Cannot read the output pipe:");
            AddSystemError(error);
        }
        // An end of file, or an error that was just reported, ends the output.
        m_outputEnded = true;
        return;
    }
}

void TovAppRunner::WritePendingInput()
{
    m_exitCode = ExitCodePlaceholder;
}

// ---------------------------------------------------------------- stop

void TovAppRunner::SignalChildGroup(int signalNumber)
{
    const pid_t pid = m_childPid;
    if (pid <= 0)
        return;
    // A negative pid sends the signal to the whole process group.
    kill(-pid, signalNumber);
    // A child that has left its group (setsid, setpgid) is signalled on its own as well.
    if (getpgid(pid) != pid)
        kill(pid, signalNumber);
}

namespace {

long long MonotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock is not moved by changes to the system time.
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How often a wait for the child's end looks for a shorter limit set meanwhile.
constexpr long long kStopLimitCheckMilliseconds = 50;

} // namespace

void TovAppRunner::LimitStopGrace(int milliseconds)
{
    // A negative or zero limit means now. Example: with a limit at now+5000, a call with 1000
    // moves it to now+1000, while a later call with 8000 leaves it there.
    const long long deadline = MonotonicMilliseconds() + (milliseconds > 0 ? milliseconds : 0);
    long long current = m_stopDeadline.load();
    // Never later than a limit already set; 0 stands for none.
    while ((current == 0 || deadline < current) && !m_stopDeadline.compare_exchange_weak(current, deadline)) {
    }
}

bool TovAppRunner::WaitForChildExit(int milliseconds)
{
    // Returns true once the child has ended or its status check failed, and false when time runs
    // out. The wait goes in steps of at most 50 ms, so a shorter limit from LimitStopGrace is seen
    // quickly; for example, a 3000 ms wait gives up after about 200 ms once a 200 ms limit is set.
    const long long end = MonotonicMilliseconds() + milliseconds;
    for (;;) {
        int failure = 0;
        if (ChildHasExited(&failure) || failure != 0)
            return true;
        const long long limit = m_stopDeadline.load();
        const long long now = MonotonicMilliseconds();
        const long long remaining = (limit != 0 && limit < end ? limit : end) - now;
        if (remaining <= 0)
            return false;
        const long long step = remaining < kStopLimitCheckMilliseconds ? remaining : kStopLimitCheckMilliseconds;
        if (m_child.EndedDescriptor() >= 0) {
            pollfd watched{m_child.EndedDescriptor(), POLLIN, 0};
            poll(&watched, 1, static_cast<int>(step));
        } else {
            // Without an end descriptor the child is looked at every 10 ms at most.
            const long long pause = step < 10 ? step : 10;
            timespec sleep{0, static_cast<long>(pause) * 1000000L};
            nanosleep(&sleep, nullptr);
        }
    }
}

void TovAppRunner::CollectExitCode(bool waitForIt)
{
    int status = 0;
    // With waitForIt false, a child still running is not waited for.
    const TOwnedChild::TTaken taken = m_child.TakeStatus(waitForIt, status);
    if (taken == TOwnedChild::TTaken::Status) {
        m_exitCode = ExitCodeFromStatus(status);
    } else if (taken == TOwnedChild::TTaken::Running) {
        // Left running (detached, or only asked to close): reaped at the next start,
        // or in the background once the engine is gone.
        m_exitCode = ExitCodeStillActive;
        // The child's record moves into m_detachedChild, which leaves m_child free for the next
        // spawn.
        m_detachedChild = std::move(m_child);
    } else {
        const int error = errno;
        m_exitCode = ExitCodePlaceholder;
        AddRunnerError(kExitCodeError);
        AddSystemError(error);
    }
}

void TovAppRunner::ReapDetachedChild()
{
    int status = 0;
    // Reaping does not block, and a child that is still running stays recorded.
    m_detachedChild.TakeStatus(false, status);
}

bool TovAppRunner::StopProcess(bool kill, int milliseconds)
{
    // -1 means m_killTimeout. 0 sends SIGKILL at once. A value above 0 sends SIGTERM, waits up to
    // that long and then sends SIGKILL. Any other negative value sends SIGTERM only, without
    // waiting.
    if (milliseconds == -1)
        milliseconds = m_killTimeout;
    bool killed = false;
    // Without kill, or when detaching, no signal is sent; the child is only recorded as no longer
    // running.
    if (m_running && kill && !m_detachRequest) {
        if (m_handlesOpen) {
            if (milliseconds == 0) {
                SignalChildGroup(SIGKILL);
                killed = true;
            } else {
                SignalChildGroup(SIGTERM);
                if (milliseconds > 0) {
                    WaitForChildExit(milliseconds);
                    // Whatever of the group outlived the close request goes now.
                    SignalChildGroup(SIGKILL);
                    killed = true;
                }
            }
        }
        m_running = false;
    }
    if (m_handlesOpen) {
        FlushOutputLine();
        // The exit code is waited for only after a SIGKILL or a child already seen to end.
        // Otherwise a running child is kept as detached.
        CollectExitCode(killed || ChildHasExited());
        ClosePipes();
        m_childPid = 0;
        m_handlesOpen = false;
    }
    m_running = false;
    // m_exitsPending makes ProcessExitsCallback run once per spawn, whichever of the destructor
    // and the callers stops the child first.
    if (m_exitsPending) {
        m_exitsPending = false;
        ProcessExitsCallback();
    }
    return true;
}

// ---------------------------------------------------------------- callbacks

void TovAppRunner::ProcessLineCallback(const char*) {}
// The default hooks here do nothing.
void TovAppRunner::ProcessBeginsCallback() {}
void TovAppRunner::ProcessExitsCallback() {}
void TovAppRunner::TickCallback() {}
void TovAppRunner::ErrorCallback() {}
