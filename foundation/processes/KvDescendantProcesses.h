#pragma once

// Processes that the program's scripts start must not outlive the program. A script
// that runs as a child is ended with its process group, but one that runs inside the
// embedded interpreter starts its own children straight from the program, in the
// program's group; a script's background process whose parent has ended would
// otherwise be taken over by init and found by nobody; and a script may start a
// process in a session of its own (setsid) that no group or session reaches.
//
// So the program's supervising parent (KvSupervisingParent.h) keeps the orphaned
// descendants (they become its children, not init's), and the program marks its
// environment with a token of this start, which every process it starts inherits, and
// their children after them. When the program has ended, the parent ends every
// process below it that shares its session or carries the mark. Programs the program
// opens for the user on purpose (documents and links through xdg-open, the updater)
// start in sessions of their own with an environment without the mark, and are left
// alone.

#include <sys/types.h>

#include <vector>

// The environment variable that carries the mark.
inline constexpr const char* DescendantMarkVariable = "KV_DESCENDANT_MARK";

// From now on a descendant whose parent ends becomes this process's child. False when
// the system refused.
bool AdoptOrphanedDescendants();

// Sets the mark, a token of this start, in this process's environment, replacing one
// inherited from elsewhere. Call it before any thread exists: changing the
// environment while another thread reads it is unsafe. False when no token could be
// made (then only the session tells what to end).
bool MarkDescendantProcesses();

// Takes the mark that this process's environment carries as its own: a process that
// the marked program started to end its descendants knows them by it. False when the
// environment carries none.
bool AdoptDescendantMarkFromEnvironment();

// This process's environment without the mark, null-terminated, for a program that is
// to stay after this one ends. The entries point into the environment itself: use the
// list at once, before anything changes the environment.
std::vector<char*> EnvironmentWithoutMark();

// The live processes below this one that share its session or carry its mark,
// children first.
std::vector<pid_t> DescendantsToEnd();

// Ends every process DescendantsToEnd names: SIGTERM, then, for those still there
// after graceMilliseconds (or at once when it is 0), a freeze: each gets SIGSTOP, so
// none can start another, and the listings go on until one finds nothing that is not
// stopped yet. Then every one of them gets SIGKILL. A process that ignores SIGTERM and
// starts others as fast as it can is stopped with all it started. Reaps the ones that
// are (or, as their parents end, become) this process's children. Returns how many
// processes it signalled.
int EndDescendantProcesses(int graceMilliseconds);
