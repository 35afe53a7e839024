#pragma once

// Loads the module that makes the output preview's browser view. It lies beside the
// program file; a module found elsewhere is never loaded.

#include <QString>

class TOutputBrowserFactory;

// The module's file name in the program folder.
QString OutputBrowserModuleFileName();

// The factory of the loaded module, loaded on the first call; null with the reason
// in error when the module is missing or cannot be loaded, or when its web engine
// would refuse to start (WebEngineSandbox.h) and end the program. A failure is remembered:
// later calls give the same reason without trying again.
TOutputBrowserFactory* LoadOutputBrowserModule(QString& error);

// Test programs do not lie in the program folder; they name it. A folder named
// later is tried afresh.
void OverrideOutputBrowserModuleFolderForTesting(const QString& folder);
