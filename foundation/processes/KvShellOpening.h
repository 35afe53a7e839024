#pragma once

// One start of the desktop's opener (xdg-open) for a document, folder or address,
// which the caller may ask afterwards how it went. Nothing here waits: the opener's
// end makes a descriptor readable, which an event loop can watch, and only then are
// its exit and what it printed collected. The opener may start a program that keeps
// running (a browser): that program inherits the opener's output, which is kept in
// memory up to OutputLimit bytes; beyond them its writes fail, so it never blocks on a
// full pipe nor dies of a closed one.

#include "KvOwnedChild.h"

#include <cstddef>
#include <string>

class TShellOpening
{
public:
    static constexpr std::size_t OutputLimit = 65536;

    // Starts xdg-open with the target as its one argument, from an argument list and
    // in a session of its own, without the mark of the processes that end with this
    // program (KvDescendantProcesses.h): what it opens stays. keepOutput: collect what
    // it prints; otherwise it writes to this program's output and errors.
    explicit TShellOpening(const std::string& target, bool keepOutput = true);
    // An opener whose end was not collected is reaped in the background.
    ~TShellOpening();
    TShellOpening(const TShellOpening&) = delete;
    TShellOpening& operator=(const TShellOpening&) = delete;

    // False when xdg-open could not be started; StartError then says why.
    bool Started() const { return m_started; }
    const std::string& StartError() const { return m_startError; }

    // Readable once the opener has ended; -1 when it was not started or the system
    // cannot tell (the opener then goes unwatched).
    int EndedDescriptor() const { return m_opener.EndedDescriptor(); }

    // After EndedDescriptor became readable: collects the opener's exit and output.
    // False while it still runs.
    bool Collect();
    // After Collect: whether the opener reported success (exit code 0).
    bool Succeeded() const;
    // After Collect, or when it was not started: why it failed in one line, the last
    // one the opener printed (where it says why it gave up), else from its exit;
    // empty when it succeeded.
    std::string FailureReason() const;

private:
    TOwnedChild m_opener;
    bool m_started = false;
    int m_outputFd = -1;
    bool m_collected = false;
    int m_status = 0;
    std::string m_output;
    std::string m_startError;
};

// The last line of what the opener printed that holds more than blanks, with control
// characters and runs of blanks made one blank and the ends trimmed; a NUL (the
// unused rest of the kept output) ends the output.
std::string OpenerOutputLine(const std::string& output);
