#pragma once

// A child of this process is its starter's from its start until its status is taken:
// one object starts it, watches for its end and takes its status, once. A child let go
// before that (a run left running, an opener nobody asks about any more) is reaped on
// a thread of its own when it ends, so none stays a zombie, and no status is ever
// waited for twice or by the wrong owner.

#include <spawn.h>
#include <sys/types.h>

class TOwnedChild
{
public:
    // What taking the status found.
    enum class TTaken { Status, Running, Failed };

    TOwnedChild() = default;
    // A child that has not given its status yet is let go.
    ~TOwnedChild();
    TOwnedChild(TOwnedChild&& other) noexcept;
    TOwnedChild& operator=(TOwnedChild&& other) noexcept;
    TOwnedChild(const TOwnedChild&) = delete;
    TOwnedChild& operator=(const TOwnedChild&) = delete;

    // Starts a program with posix_spawn (searchPath: posix_spawnp, which looks the
    // program up on PATH) and opens the descriptor that reports its end. Returns 0, or
    // the error number when no process was started. A child held before is let go.
    int Spawn(const char* program, bool searchPath, const posix_spawn_file_actions_t* actions,
              const posix_spawnattr_t* attributes, char* const argv[], char* const environment[]);

    // Whether a child is held: started and its status not taken yet.
    bool Held() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Readable once the child has ended; -1 when no child is held or the system cannot
    // give such a descriptor.
    int EndedDescriptor() const { return m_endedFd; }

    // Whether the child has ended. Its status stays to be taken, so its number (and
    // with it its process group) stays reserved. failure, when given, gets the error
    // number of a look that failed (then this is false).
    bool HasEnded(int* failure = nullptr) const;

    // Takes the child's status; wait: until it ends, else only if it has ended.
    // Status and Failed end the ownership (a failed wait will never succeed); while
    // it still runs (Running) the child stays held.
    TTaken TakeStatus(bool wait, int& status);

    // Leaves the child to end on its own; it is reaped in the background.
    void LetGo();

private:
    void Forget();

    pid_t m_pid = -1;
    int m_endedFd = -1;
};
