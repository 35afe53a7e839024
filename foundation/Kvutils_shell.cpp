// What the desktop shell did for the program: opening documents and addresses with
// their default program, and deleting files with or without the trash.

#include "KvChildReaper.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "KvTrash.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts a program from an argument list (looked up on PATH) in a session of its own,
// with nothing open but standard output and error and standard input from /dev/null.
bool StartDetached(const std::vector<std::string>& arguments)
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
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t child = 0;
    const int failed = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    // Reaped on a thread of its own: the caller never waits for the opened program.
    ReapChildInBackground(child);
    return true;
}

} // namespace

void ShellOpen(const std::string& target)
{
    if (target.empty())
        return;
    // xdg-open reads a leading "-" as an option; "./" keeps such a file a file.
    const std::string argument = target[0] == '-' ? "./" + target : target;
    StartDetached({"xdg-open", argument});
}

bool ShellDeleteFile(const std::string& path, bool toRecycleBin)
{
    if (!FileExistsPath(path.c_str()))
        return true;
    if (toRecycleBin)
        return MoveFileToTrash(path);
    return ::unlink(path.c_str()) == 0;
}
