/*
 * Derives the temporary file names, the argument text and the path-variable table a script run
 * receives, and reads a script's output for its fatal-error marker. The two file names come only
 * from the entry's label, and the %INFILE% and %OUTFILE% values in the variable table are what
 * fill the placeholders written by FileArgumentsTail. FindToolError is the only reader of script
 * output here and looks at nothing past the first content line.
 */
#include "ScriptContract.h"

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "ResultLines.h"

namespace {

std::string TempFileName(const std::string& prefix, const std::string& label)
{
    return MakeSafeFileName(prefix + label, true, true) + ".txt";
}

// The text after "$$$TOOLERROR=" when one of the '='-separated pieces of the line is
// exactly the marker; false otherwise.
bool ToolErrorOnLine(std::string_view line, std::string& errorText)
{
    std::string_view piece;
    // Each pass takes the next piece before an "=" and leaves the remainder in line, so for
    // "$$$TOOLERROR=disk full" the piece matches and line holds "disk full".
    while (TakeFirstPart(line, piece, "=", true)) {
        if (piece == "$$$TOOLERROR") {
            errorText = line;
            return true;
        }
    }
    return false;
}

} // namespace

std::string ScriptInputFileName(const std::string& label)
{
    return TempFileName("mvq_input_", label);
}

std::string ScriptOutputFileName(const std::string& label)
{
    return TempFileName("mvq_output_", label);
}

std::string ForwardSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool ToolFieldIsTrue(const std::string& value)
{
    return LowerCaseAscii(value) != "false";
}

bool IsPythonScriptProgram(const std::string& program)
{
    return program.size() > 3 && program.compare(program.size() - 3, 3, ".py") == 0;
}

std::string EntryArguments(const std::string& startingArgs, const std::string& options)
{
    if (startingArgs.empty())
        return options;
    return startingArgs + " " + options;
}

std::string FileArgumentsTail()
{
    return " --infile \"%INFILE%\" --outfile \"%OUTFILE%\"";
}

std::string ItemArguments(const std::string& label, const std::string& search, const std::string& pythonExe)
{
    std::string arguments = "--label " + QuoteForArgument(label) + " --search " + QuoteForArgument(search);
    // The interpreter path is turned to forward slashes before quoting, matching how the variable
    // table gives %PYTHONPATH%.
    if (!pythonExe.empty())
        arguments += " --pythonexe " + QuoteForArgument(ForwardSlashes(pythonExe));
    return arguments;
}

Tstrstrmap ScriptVariableTable(const ScriptVariableValues& values)
{
    return {
        {"%TOOLSDIR%", ForwardSlashes(values.toolsFolder)},
        {"%SCRIPTDIR%", ForwardSlashes(values.toolsFolder + "/scripts")},
        {"%CONFIGDIR%", ForwardSlashes(values.configFolder)},
        {"%CACHEDIR%", ForwardSlashes(values.cacheFolder)},
        {"%PYTHONPATH%", ForwardSlashes(values.pythonExe)},
        {"%CACHEAGE%", values.cacheAge},
        {"%THISDIR%", ForwardSlashes(values.toolFolder)},
        {"%INFILE%", ForwardSlashes(values.inputFile)},
        {"%OUTFILE%", ForwardSlashes(values.outputFile)},
    };
}

std::string FindToolError(const std::string& output)
{
    std::string_view rest = output;
    std::string_view line;
    while (TakeFirstPart(rest, line, "\n", false)) {
        const std::string_view trimmed = FrameworkTrimmedView(line);
        // Lines that IsContentLine rejects are skipped and do not count as the first line.
        if (!IsContentLine(trimmed))
            continue;
        std::string errorText;
        // Only the first content line is checked; a marker on a later line is never reported.
        if (!ToolErrorOnLine(trimmed, errorText))
            return "";
        // rest already starts after the marker line, so the result is the error text, CR LF, then
        // every following line.
        return errorText.append("\r\n").append(rest);
    }
    return "";
}
