#pragma once

// The program ends within two seconds of its close, or of SIGTERM, SIGHUP or SIGINT,
// whatever a script or a worker thread does meanwhile. Each wait of the end is bounded
// by one of the limits below; each comes at most once in an end, and together they
// leave room for saving the settings and closing the windows. What does not end in
// time is left behind: the process ends around it.

namespace ProgramEnd {

// A script that the close stops: an embedded script's interruption, or a child's
// SIGTERM before SIGKILL. The user's Abort gives it longer.
constexpr int ScriptStopMilliseconds = 400;
// The embedded interpreter's stop.
constexpr int InterpreterStopMilliseconds = 300;
// The update checks' threads, all together.
constexpr int UpdateChecksMilliseconds = 200;
// What the scripts left running, from SIGTERM until the supervising parent freezes
// and kills what is left, once the program has ended.
constexpr int DescendantsGraceMilliseconds = 300;

// A worker thread that did not end in time runs on. The process then ends without the
// destructors of static objects, which such a thread may still be using.
void NoteThreadLeftBehind();
bool AnyThreadLeftBehind();

} // namespace ProgramEnd
