#pragma once

// SIGTERM, SIGHUP and SIGINT (Ctrl+C in the terminal that started Morvanta) end the
// program cleanly. They are caught from the start of main until the program's end, so
// a second signal during the end (a double Ctrl+C) never cuts it short. The handler
// only writes the signal's number into a pipe that the window thread's event loop
// reads (TSessionEndSignals), which closes the program as usual, and tells the
// supervising parent that the end has begun: from then on the parent watches the end
// from outside and ends a program whose window thread is wedged.

class TTerminationSignals
{
public:
    // Installs the handlers.
    TTerminationSignals();
    // Gives the signals their default actions back.
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their defaults.
    bool IsInstalled() const { return m_installed; }

    // True while a TTerminationSignals has its handlers installed.
    static bool AnyInstalled();
    // The descriptor the window thread reads the signal numbers from (one byte each,
    // non-blocking); -1 before the first TTerminationSignals.
    static int EventLoopDescriptor();

private:
    bool m_installed = false;
};
