#pragma once

// A descriptor of one process (Linux 5.3 and later): it names that process only, never
// a later one that gets its number, and reads as ready once the process has ended, so
// an end can be waited for with poll() or an event loop instead of a timer.

#include <sys/types.h>

// The process's descriptor, opened close-on-exec; -1 when the process is gone or the
// system cannot give one.
int OpenProcessDescriptor(pid_t pid);
