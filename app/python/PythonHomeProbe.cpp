/*
 * A child python3 is run with a fixed environment and a one-line import, to prove a home before it
 * is used. ProbeEngine polls the child until it exits, passes its deadline, or sees the cancel
 * flag. ProvePythonHome then builds the proof from the cancel flag, the timeout, the runner's
 * error text, the exit code and the child's printed lines.
 */
#include "PythonHomeProbe.h"

#include <chrono>
#include <unistd.h>

#include "BoundedText.h"
#include "Kvutils_commandparse.h"
#include "Tovapprunner.h"

namespace {

// The linked version's interpreter: the one the home must match.
std::string ProbeInterpreter(const std::string& home, const std::string& linkedPrefix)
{
    const std::string linked = linkedPrefix + "/bin/python3";
    // The linked prefix's interpreter is used when it is executable; otherwise the home's own
    // interpreter is used.
    if (!linkedPrefix.empty() && access(linked.c_str(), X_OK) == 0)
        return linked;
    return home + "/bin/python3";
}

// Runs one child to its end or its deadline and keeps what it printed.
class ProbeEngine : public TovAppRunner
{
public:
    ProbeEngine(int timeoutMilliseconds, const std::atomic<bool>* cancelled)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds))
        , m_cancelled(cancelled)
    {
    }

    bool TimedOut() const { return m_timedOut; }
    // A null flag means the probe can never be cancelled.
    bool Cancelled() const { return m_cancelled != nullptr && *m_cancelled; }
    std::string Printed() const { return m_printed.Text(); }

protected:
    void ProcessLineCallback(const char* line) override { m_printed.Append(std::string(line) + "\n"); }
    void TickCallback() override
    {
        // Cancellation is tested before the deadline, so a cancelled child is never also counted
        // as timed out.
        if (Cancelled()) {
            RequestStop();
        } else if (std::chrono::steady_clock::now() >= m_deadline) {
            m_timedOut = true;
            RequestStop();
        }
    }

private:
    std::chrono::steady_clock::time_point m_deadline;
    const std::atomic<bool>* m_cancelled;
    bool m_timedOut = false;
    TBoundedText m_printed{4096, 4096};
};

} // namespace

PythonHomeProof ProvePythonHome(const std::string& home, const std::string& linkedPrefix, int timeoutMilliseconds,
                                const std::atomic<bool>* cancelled)
{
    ProbeEngine engine(timeoutMilliseconds, cancelled);
    engine.SetAppName(ProbeInterpreter(home, linkedPrefix));
    // The embedded interpreter starts isolated: no user site folder, no environment of
    // the user's, no bytecode written. The child gets the same through its own
    // environment, and nothing else of the program's.
    engine.SetEnvironmentStrings("PYTHONHOME=" + home +
                                 "\nPYTHONNOUSERSITE=1\nPYTHONDONTWRITEBYTECODE=1\nPYTHONUTF8=1\n");
    // The -s flag keeps the user site folder off the child's path, matching the embedded start.
    engine.SetComlineArgs("-s -c " + QuoteForArgument("import encodings, encodings.utf_8, os, io, site"));
    engine.SetCurrentDir("/");
    engine.SetKillTimeout(0);
    PythonHomeProof proof;
    // If the child cannot be started, the report carries only the runner's error text, and started
    // stays false.
    if (!engine.SpawnProcess()) {
        proof.report = engine.TakeErrorText();
        return proof;
    }
    engine.PollLoop();
    engine.StopProcess(true, 0);
    const std::string errors = engine.TakeErrorText();
    proof.cancelled = engine.Cancelled();
    // The home is proven only when all four conditions hold: not cancelled, no timeout, no runner
    // errors, and exit code 0.
    proof.started = !proof.cancelled && !engine.TimedOut() && errors.empty() && engine.ExitCode() == 0;
    if (!proof.started) {
        // The seconds are found by integer division: 5000 ms reads "5 seconds", and 2500 ms reads
        // "2 seconds".
        proof.report = engine.TimedOut() ? "The Python start did not end within " +
                                               std::to_string(timeoutMilliseconds / 1000) + " seconds.\n"
                                         : "Python exit code " + std::to_string(engine.ExitCode()) + ".\n";
        // Runner errors come first, on their own line, followed by whatever the child printed.
        proof.report += errors.empty() ? engine.Printed() : errors + "\n" + engine.Printed();
    }
    return proof;
}
