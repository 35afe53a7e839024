/*
 * Sends an embedded interpreter error to the host as a beep, a log line and, when asked, a
 * message.
 */
#include "EmbeddedPythonHost.h"

void ReportEmbeddedPythonError(TEmbeddedPythonHost& host, const std::string& text, bool show)
{
    host.Beep();
    const std::string report = "EMBEDDED PYTHON ERROR: " + text;
    host.LogMessage(report);
    if (show)
        host.ShowMessage(report);
}
