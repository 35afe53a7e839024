#pragma once

// Processes that the program's scripts start must not outlive the program. A script
// that runs as a child is ended with its process group, but one that runs inside the
// embedded interpreter starts its own children straight from the program, in the
// program's group; a script's background process whose parent has ended would
// otherwise be taken over by init and found by nobody; and a script may start a
// process in a session of its own (setsid) that no group or session reaches.
//
// So the program keeps its orphaned descendants (they become its children, not
// init's), and marks its own environment with a token of this start, which every
// process it starts inherits, and their children after them. When it ends, it ends
// every process below it that shares its session or carries the mark. Programs it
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

// This process's environment without the mark, null-terminated, for a program that is
// to stay after this one ends. The entries point into the environment itself: use the
// list at once, before anything changes the environment.
std::vector<char*> EnvironmentWithoutMark();

// The live processes below this one that share its session or carry its mark,
// children first.
std::vector<pid_t> DescendantsToEnd();

// How long the SIGKILL listings go on at most when a caller gives no time.
inline constexpr int DefaultSweepMilliseconds = 400;

// Ends every process DescendantsToEnd names: SIGTERM, then SIGKILL for those still
// there after graceMilliseconds. A process started meanwhile (by a thread of this
// process that is still running, or by a descendant not yet ended) is found by the
// next listing: the listings go on, each giving SIGKILL to what is new since the last,
// until one finds nothing new or sweepMilliseconds have passed since the first
// SIGKILL. Reaps the ones that are its children. Returns how many processes it
// signalled.
int EndDescendantProcesses(int graceMilliseconds, int sweepMilliseconds = DefaultSweepMilliseconds);
