#pragma once

// Processes that the program's scripts start must not outlive the program. A script
// that runs as a child is ended with its process group, but one that runs inside the
// embedded interpreter starts its own children straight from the program, in the
// program's group; and a script's background process whose parent has ended would
// otherwise be taken over by init and found by nobody.
//
// So the program keeps its orphaned descendants (they become its children, not
// init's), and when it ends it ends every process below it that still shares its
// session. Programs it opens for the user on purpose (documents and links through
// xdg-open, the updater) start in sessions of their own and are left alone.

#include <sys/types.h>

#include <vector>

// From now on a descendant whose parent ends becomes this process's child. False when
// the system refused.
bool AdoptOrphanedDescendants();

// The live processes below this one that share its session, children first.
std::vector<pid_t> DescendantsInOwnSession();

// Ends every live process below this one in its session: SIGTERM, then SIGKILL for
// those still there after graceMilliseconds, and reaps the ones that are its children.
// Returns how many processes it signalled.
int EndDescendantProcesses(int graceMilliseconds);
