#pragma once

// Proves a Python home in a separate process before the program's own interpreter
// starts with it. The linked library cannot start a second time once a start has
// failed half way, so a home that only looks right (its os.py and encodings package
// are there, but something the start imports is broken) would end embedded Python
// until the program restarts; a child that fails costs nothing.

#include <atomic>
#include <string>

// How long the separate start may take before it counts as failed.
constexpr int PythonHomeProofTimeoutMs = 5000;

struct PythonHomeProof {
    bool started = false;
    // Stopped because the caller asked; nothing to report.
    bool cancelled = false;
    // What the child printed, or why it could not run; empty on success.
    std::string report;
};

// Starts the linked version's interpreter (the linked prefix's, else the home's own
// bin/python3) with the home as PYTHONHOME and lets it import what a start needs.
// A child that has not ended after timeoutMilliseconds is stopped and fails the proof;
// so is one whose caller sets cancelled (from any thread) meanwhile.
PythonHomeProof ProvePythonHome(const std::string& home, const std::string& linkedPrefix,
                                int timeoutMilliseconds = PythonHomeProofTimeoutMs,
                                const std::atomic<bool>* cancelled = nullptr);
