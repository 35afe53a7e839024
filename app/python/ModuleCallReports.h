#pragma once

// What a call into the embedder module reports when it fails, wherever it was made
// (on the start's thread or the call thread).

#include <string>

#include "InterpreterHandles.h"

class TEmbeddedPythonHost;

// The texts reported when a call into the module fails, and which are shown.
struct TModuleCallReports {
    const char* argument1;
    bool showArgument1;
    const char* argument2;
    const char* call;
    bool showCall;
};

namespace ModuleCallReports {

// Of the module's "Communicate" and its script runs.
extern const TModuleCallReports Communicate;
extern const TModuleCallReports RunScript;
// What Communicate answers while the interpreter is off.
inline constexpr const char* NotEnabled = "ERROR: EMBEDDED PYTHON NOT ENABLED";

} // namespace ModuleCallReports

// Reports what went wrong in the call and hands over its text. False when it returned
// no text: the interpreter then needs a restart before the next script.
bool TakeModuleCallResult(const TModuleCallResult& result, const TModuleCallReports& reports,
                          TEmbeddedPythonHost& host, std::string& answer);
