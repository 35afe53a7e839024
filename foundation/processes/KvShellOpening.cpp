#include "KvShellOpening.h"

#include "KvDescendantProcesses.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kOpener = "xdg-open";

// A file in memory of exactly `limit` bytes that can neither grow nor shrink: writes
// past its end fail with an error instead of a signal, and it never fills a pipe.
int BoundedOutputFile(std::size_t limit)
{
    const int fd = ::memfd_create("morvanta-opener-output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, static_cast<off_t>(limit)) != 0
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts the program (looked up on PATH) from the argument list in a session of its
// own and without the mark of what ends with this program (it opens something for the
// user, which stays), standard input from /dev/null, output and errors into outputFd
// when it is not -1, nothing else open. 0, or the error number.
int StartOpener(TOwnedChild& opener, const std::vector<std::string>& arguments, int outputFd)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    const std::vector<char*> environment = EnvironmentWithoutMark();
    const int failed = opener.Spawn(argv[0], true, &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

bool IsBlankOrControl(unsigned char c)
{
    return c <= ' ' || c == 0x7F;
}

} // namespace

TShellOpening::TShellOpening(const std::string& target, bool keepOutput)
{
    if (keepOutput)
        m_outputFd = BoundedOutputFile(OutputLimit);
    // xdg-open reads a leading "-" as an option; "./" keeps such a file a file.
    const std::string argument = !target.empty() && target[0] == '-' ? "./" + target : target;
    const int failed = StartOpener(m_opener, {kOpener, argument}, m_outputFd);
    m_started = failed == 0;
    if (!m_started)
        m_startError = std::string(kOpener) + " could not be started: " + std::strerror(failed);
}

TShellOpening::~TShellOpening()
{
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

bool TShellOpening::Collect()
{
    if (m_collected || !m_opener.Held())
        return m_collected;
    int status = 0;
    if (m_opener.TakeStatus(false, status) != TOwnedChild::TTaken::Status)
        return false;
    m_collected = true;
    m_status = status;
    if (m_outputFd >= 0) {
        std::string kept(OutputLimit, '\0');
        const ssize_t read = ::pread(m_outputFd, kept.data(), kept.size(), 0);
        m_output = read > 0 ? kept.substr(0, static_cast<std::size_t>(read)) : std::string();
    }
    return true;
}

bool TShellOpening::Succeeded() const
{
    return m_collected && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

std::string TShellOpening::FailureReason() const
{
    if (!Started())
        return m_startError;
    if (!m_collected || Succeeded())
        return "";
    const std::string printed = OpenerOutputLine(m_output);
    if (!printed.empty())
        return printed;
    if (WIFSIGNALED(m_status))
        return std::string(kOpener) + " was ended by signal " + std::to_string(WTERMSIG(m_status));
    return std::string(kOpener) + " ended with exit code " + std::to_string(WEXITSTATUS(m_status));
}

std::string OpenerOutputLine(const std::string& output)
{
    std::string last;
    std::string line;
    bool blankPending = false;
    for (const char c : output) {
        if (c == '\0')
            break;
        if (c == '\n' || c == '\r') {
            if (!line.empty())
                last = std::move(line);
            line.clear();
            blankPending = false;
            continue;
        }
        if (IsBlankOrControl(static_cast<unsigned char>(c))) {
            blankPending = !line.empty();
            continue;
        }
        if (blankPending)
            line += ' ';
        blankPending = false;
        line += c;
    }
    return line.empty() ? last : line;
}
