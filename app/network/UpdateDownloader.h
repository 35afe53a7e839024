#pragma once

// The update check's downloads come from a module of its own that the program loads
// when a check first downloads. The network library and what it brings along (proxy,
// Kerberos and compression libraries) then cost nothing at a start that downloads
// nothing, and are loaded on the check's own thread when one does.

#include <memory>

#include <QtPlugin>

#include "QzuDownloader.h"

// One check's downloads, all on one thread: each request waits in an event loop of
// that thread, within a timeout per request and an overall deadline.
class TUpdateDownloader : public TQzuDownloader
{
public:
    // May be called from any thread: the running request ends at once and no new
    // one starts.
    virtual void Abort() = 0;
};

class TUpdateDownloaderFactory
{
public:
    virtual ~TUpdateDownloaderFactory() = default;
    // overallDeadlineMs bounds all requests of the downloader together, from now on.
    // Its downloads run on the thread that calls this.
    virtual std::unique_ptr<TUpdateDownloader> CreateUpdateDownloader(int overallDeadlineMs) = 0;
};

#define MorvantaUpdateDownloaderFactory_iid "org.morvanta.UpdateDownloaderFactory/1"
Q_DECLARE_INTERFACE(TUpdateDownloaderFactory, MorvantaUpdateDownloaderFactory_iid)
