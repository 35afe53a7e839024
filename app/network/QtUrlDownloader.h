#pragma once

// The update check's downloads over Qt Network: each request waits in a local event
// loop of the calling thread, with a timeout per request, an overall deadline for
// every request the object makes, a size cap applied while the body arrives, and
// HTTP redirects followed only to http or https and never from https to http.

#include <atomic>

#include <QDeadlineTimer>
#include <QObject>

#include "UpdateDownloader.h"

class QEventLoop;

class TQtUrlDownloader : public QObject, public TUpdateDownloader
{
    Q_OBJECT

public:
    // overallDeadlineMs bounds all requests together, from construction on.
    explicit TQtUrlDownloader(int overallDeadlineMs = 60000);

    TQzuDownload Download(const std::string& url, const TQzuDownloadLimits& limits) override;

    void Abort() override;

private:
    void EndWaiting();

    QDeadlineTimer m_deadline;
    std::atomic<bool> m_aborted{false};
    QEventLoop* m_loop = nullptr;
};
