#pragma once

// Loads the module that makes the update check's downloaders. It lies beside the
// program file; a module found elsewhere is never loaded.

#include <memory>

#include <QString>

class TUpdateDownloader;
class TUpdateDownloaderFactory;

// The module's file name in the program folder.
QString UpdateDownloaderModuleFileName();

// The factory of the loaded module, loaded on the first call; null with the reason
// in error when the module is missing or cannot be loaded. A failure is remembered:
// later calls give the same reason without trying again. Any thread may call it.
TUpdateDownloaderFactory* LoadUpdateDownloaderModule(QString& error);

// A downloader for one check, made at once on any thread; the deadline runs from now.
// Its first download, on the thread where all its downloads run, loads the module
// and has it make the downloader that serves them. Without the module every download
// fails at once with the reason, so the check ends the way it ends on any failed
// download.
std::unique_ptr<TUpdateDownloader> CreateUpdateDownloader(int overallDeadlineMs);

// Test programs do not lie in the program folder; they name it. A folder named
// later is tried afresh.
void OverrideUpdateDownloaderModuleFolderForTesting(const QString& folder);
