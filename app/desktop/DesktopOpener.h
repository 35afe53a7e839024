#pragma once

// Every window of the program opens documents, folders and addresses through the
// function below, so that a failure always reaches the user: the desktop's opener
// (xdg-open) says why on its error output, where nobody would see it. The window never
// waits for the opener; its end is heard through the event loop.

#include <functional>
#include <string>

#include <QString>

// Opens the target with the desktop's default program. When the opener cannot start,
// or ends reporting a failure, the failure report set below hears of it.
void OpenOnDesktop(const QString& target);
void OpenOnDesktop(const std::string& target);

// Who tells the user: it gets the message (FailedOpenMessage). An empty function
// leaves failures untold.
void SetFailedOpenReport(std::function<void(const QString& message)> report);

// "Could not open " + target + ": " + reason, both cut to a length a status line
// can show.
QString FailedOpenMessage(const QString& target, const QString& reason);
