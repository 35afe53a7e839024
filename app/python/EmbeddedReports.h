/*
 * Holds the fixed messages the embedded interpreter's bridge shows from more than one place. Three
 * of them tell the user that scripts fall back to separate python3 processes while the interpreter
 * stays held. One asks for the Python directory to be set. The library text is built at run time
 * because it names the linked version.
 */
#pragma once

// The texts the embedded interpreter's bridge reports from more than one of its files.

#include <string>

namespace EmbeddedReports {

// inline constexpr gives every including file one shared definition.
inline constexpr const char* StillHeldByScript =
    "The embedded Python interpreter is still held by a script that did not stop when it was aborted. Scripts run "
    "as separate python3 processes until that script ends or the program is restarted.";

inline constexpr const char* HeldByThread =
    "The embedded Python interpreter is held by a thread that a script left running, which keeps it busy. Scripts "
    "run as separate python3 processes until that thread lets it go or the program is restarted.";

inline constexpr const char* LeftRunning =
    "The embedded Python interpreter has not stopped yet: a thread that a script left running holds it. Scripts run "
    "as separate python3 processes until that thread ends or the program is restarted.";

inline constexpr const char* NoHome =
    "You have configured the program to use an embedded version of Python.\r\n\r\nHowever, the Python directory was "
    "either not configured or could not be found.\r\n\r\n Please adjust your python scripting settings from the "
    "program options dialog.";

// Names the linked library, libpython3.N.
std::string LibraryNotLoaded();

} // namespace EmbeddedReports
