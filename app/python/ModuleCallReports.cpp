/*
 * Two report tables, plus the function that turns a module call's result into error reports and an
 * answer.
 */
#include "ModuleCallReports.h"

#include "EmbeddedPythonHost.h"

// The Communicate table shows failures of argument 1 and of the call; the RunScript table only
// logs them.
const TModuleCallReports ModuleCallReports::Communicate = {
    "Failed to create argument 1 for invoking Python_Run_CommunicateFunc.", true,
    "Failed to create argument 2 for invoking Python_Run_CommunicateFunc.",
    "Failed during call PythonEmbed_PyObject_MvqEmbedder_Func_Communicate.", true};

const TModuleCallReports ModuleCallReports::RunScript = {
    "Failed to create argument 1 for invoking Python_Run_MvqEmbedderRunSimFunc.", false,
    "Failed to create argument 2 for invoking Python_Run_MvqEmbedderRunSimFunc.",
    "Failed during call PythonEmbed_PyObject_MvqEmbedder_Func_RunSim.", false};

bool TakeModuleCallResult(const TModuleCallResult& result, const TModuleCallReports& reports,
                          TEmbeddedPythonHost& host, std::string& answer)
{
    // The second argument is only made after the first is, so at most one argument report appears.
    // Argument 2's report is never shown.
    if (!result.firstMade)
        ReportEmbeddedPythonError(host, reports.argument1, reports.showArgument1);
    else if (!result.secondMade)
        ReportEmbeddedPythonError(host, reports.argument2, false);
    if (result.raised)
        ReportEmbeddedPythonError(host, reports.call, reports.showCall); // the traceback is printed already
    // On false, answer keeps whatever it held before.
    if (!result.returnedText)
        return false;
    answer = result.answer;
    return true;
}
