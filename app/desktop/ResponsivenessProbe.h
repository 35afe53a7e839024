#pragma once

// Start-up benchmarks: with MORVANTA_REPORT_WINDOW_SHOWN set, measures from the moment
// the window is shown how long the window's thread takes to answer its first event,
// and the longest gap between two 10 ms ticks of that thread in the first five seconds
// (a stall of the thread), and writes both on standard output. Called on the window's
// thread when the window is first on screen, before anything else runs there.
void ProbeResponsivenessWhenAsked();
