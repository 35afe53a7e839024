#pragma once

// Children that this process started and no longer watches (an opened document's
// program, a run that was left running) must still be reaped when they end, or each
// stays a zombie until the program exits.

#include <sys/types.h>

// Waits for the child on a thread of its own; the caller does not wait.
void ReapChildInBackground(pid_t child);
