#pragma once

// What passes between the program and a script: the temporary file names, the
// argument text, the path variables and the fatal-error marker in the output.

#include <string>

#include "Tfieldfile.h"

// "mvq_input_" / "mvq_output_" + the entry's label made safe for a file name (blanks and
// full stops too) + ".txt". Runs with one label reuse the same two files.
std::string ScriptInputFileName(const std::string& label);
std::string ScriptOutputFileName(const std::string& label);

// Every "\" turned into "/".
std::string ForwardSlashes(std::string path);

// False only for "false" in any ASCII letter case; an empty value is true.
bool ToolFieldIsTrue(const std::string& value);

// A program that ends in ".py" exactly (and is longer than three characters).
bool IsPythonScriptProgram(const std::string& program);

// The part of a script's arguments that the program writes: startingargs, a blank when
// there are any, then the entry's options. Path variables apply to this part only.
std::string EntryArguments(const std::string& startingArgs, const std::string& options);

// The fixed tail that names the two temporary files (leading blank included).
std::string FileArgumentsTail();

// The arguments that carry one parsed item to a search script, each value quoted as
// its own argument: --label "..." --search "..." [--pythonexe "..."].
std::string ItemArguments(const std::string& label, const std::string& search, const std::string& pythonExe);

// The values of the path variables for one run.
struct ScriptVariableValues {
    std::string toolsFolder;   // no trailing separator
    std::string configFolder;  // with its trailing separator
    std::string cacheFolder;
    std::string pythonExe;     // empty when none is known
    std::string cacheAge;      // minutes, as text, unchanged
    std::string toolFolder;    // folder of the tool file
    std::string inputFile;
    std::string outputFile;
};

// "%TOOLSDIR%", "%SCRIPTDIR%", ... with every path in forward slashes.
Tstrstrmap ScriptVariableTable(const ScriptVariableValues& values);

// The fatal error a script reports on its first content line ("$$$TOOLERROR=..."):
// the text after the marker, CR LF, and the rest of the output; empty when the first
// content line carries no marker.
std::string FindToolError(const std::string& output);
