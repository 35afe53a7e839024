#pragma once

// The last step of a program's end. A worker thread that did not stop in time (a
// script's thread left running) may go on starting processes while the program ends
// what its descendants left running, and whatever it starts after the last listing
// would outlive the program. Once no thread can start a process, a listing that finds
// nothing new stays true until the process exits.

// From now on no thread of this process can start a process: fork, vfork and
// posix_spawn fail with EPERM (threads can still be started). It cannot be undone, so
// call it only when the process is about to end. False when the system refused, or
// on a processor architecture it does not know.
bool ForbidNewProcesses();
