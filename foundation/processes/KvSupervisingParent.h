#pragma once

// The program runs below a small parent of its own, as a container's first process
// runs below its init. What the program's scripts start may outlive the threads and
// processes that started it, and a program in trouble at its end cannot be trusted to
// end it; the parent can, because it is tiny, single-threaded and runs none of the
// program's code:
// - It is the subreaper of everything below it: a background process whose parent has
//   ended becomes the parent's child, and the parent reaps it as soon as it ends, so
//   none stays a zombie. The program itself adopts nothing: each child it or a script
//   starts is waited for only by whoever started it.
// - It passes SIGTERM, SIGINT, SIGHUP and SIGQUIT on to the program. One that the
//   terminal sent to the whole process group has reached the program already and is
//   not passed on again.
// - From the first terminating signal, or from the moment the program says its end has
//   begun, it watches the program's main thread from outside (KvEndWatch.h) and kills
//   a program whose end is wedged.
// - When the program has ended, it ends every descendant that shares the session or
//   carries the program's mark (KvDescendantProcesses.h), and exits with the
//   program's own status; a death by a signal is passed on as one.
// If the parent is killed, the program gets SIGTERM and ends as it would at the end of
// the session.
//
// Right after the fork the parent becomes the small program SupervisorProgramName
// beside the program file, so it keeps none of the program's libraries; where that
// file is missing it does the same work as it is.

#include <sys/types.h>

// The limits of the parent's work at the program's end.
struct TSupervisionLimits {
    // What the program's end may go without its main thread running or waiting for a
    // processor, and the cap on the whole end.
    int stillMilliseconds = 5000;
    int capMilliseconds = 60000;
    // What a descendant is given between SIGTERM and the freeze that ends it.
    int descendantsGraceMilliseconds = 300;
};

// Call it first in main, before any thread exists or any library starts: the mark of
// the program's descendants (MarkDescendantProcesses) must be set already. Forks;
// returns in the program only. The parent supervises it and exits with its status.
// When the system gives no process, the program runs unsupervised and this returns
// false.
bool RunBelowSupervisingParent(const TSupervisionLimits& limits = {});

// The program's end has begun: from now on the parent watches it. Safe to call from a
// signal handler; does nothing in a program without a parent.
void TellSupervisingParentTheEndBegins();

// The supervisor's own program, beside the program file.
inline constexpr const char* SupervisorProgramName = "morvanta-supervisor";

// The supervisor program's main: its arguments are the program's process id, the
// descriptor of the pipe that tells of the end, and the limits in milliseconds (still,
// cap, grace). Returns 2 on arguments it cannot use; otherwise it never returns.
int SupervisorMain(int argc, char* argv[]);
