#pragma once

// The children this program's own code starts and waits for itself (the process
// engine's run, the desktop's opener). The reaper of adopted orphans (KvOrphanReaper.h)
// takes the exit of any other ended child of the main thread, so every such child
// must be on this list from the moment it exists until its status has been taken.

#include <mutex>
#include <sys/types.h>

// Holds the list while one child starts: the reaper waits, so it cannot see the child
// before it is on the list, even one that ends at once. Start the child (posix_spawn)
// while the object lives, then Add it.
class TOwnChildStart
{
public:
    TOwnChildStart();
    TOwnChildStart(const TOwnChildStart&) = delete;
    TOwnChildStart& operator=(const TOwnChildStart&) = delete;

    void Add(pid_t child);

private:
    std::unique_lock<std::mutex> m_hold;
};

// Takes the child off the list once its status has been taken (or can no longer be).
// Call it once for each Add: a number the system has given again is listed once more.
void ForgetOwnChild(pid_t child);

// Holds the list while it is read: no child starts and none is forgotten meanwhile.
class THeldOwnChildren
{
public:
    THeldOwnChildren();
    THeldOwnChildren(const THeldOwnChildren&) = delete;
    THeldOwnChildren& operator=(const THeldOwnChildren&) = delete;

    bool Contains(pid_t child) const;

private:
    std::unique_lock<std::mutex> m_hold;
};
