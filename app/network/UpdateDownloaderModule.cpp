/*
 * Gives the update check a downloader at once, while the network module is loaded only at the
 * first download, on the thread the downloads run on. NetworkModule holds one TProgramModule for
 * the process, built on first use. TModuleDownloader gets the factory under its mutex, keeps
 * either the downloader it made or the reason it could not, and runs each download outside the
 * lock so Abort from another thread can reach that downloader while it waits.
 */
#include "UpdateDownloaderModule.h"

#include <mutex>

#include <QDeadlineTimer>

#include "ProgramModule.h"
#include "UpdateDownloader.h"

namespace {

TProgramModule& NetworkModule()
{
    // A function-local static is built once, on first call, even with several threads.
    static TProgramModule module(QStringLiteral("morvanta_network.so"), MorvantaUpdateDownloaderFactory_iid,
                                 QStringLiteral("network module"));
    return module;
}

TQzuDownload FailedDownload(std::string error)
{
    TQzuDownload failed;
    failed.error = std::move(error);
    return failed;
}

// Made where the check starts, it loads the module where the downloads run: the
// module's downloader waits in that thread's event loop.
class TModuleDownloader : public TUpdateDownloader
{
public:
    explicit TModuleDownloader(int overallDeadlineMs)
        : m_deadline(overallDeadlineMs)
    {
    }

    TQzuDownload Download(const std::string& url, const TQzuDownloadLimits& limits) override
    {
        TUpdateDownloader* served = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_aborted)
                return FailedDownload("aborted");
            // Tried once per object: after a failure m_unavailable is set and every later download
            // returns it.
            if (m_served == nullptr && m_unavailable.empty())
                MakeServedDownloader();
            if (m_served == nullptr)
                return FailedDownload(m_unavailable);
            served = m_served.get();
        }
        // Called outside the lock, so Abort is not blocked while the request waits.
        return served->Download(url, limits);
    }

    void Abort() override
    {
        std::lock_guard lock(m_mutex);
        // Set first, so a download that has not yet made its downloader fails as aborted.
        m_aborted = true;
        if (m_served != nullptr)
            m_served->Abort();
    }

private:
    void MakeServedDownloader()
    {
        QString error;
        TUpdateDownloaderFactory* factory = LoadUpdateDownloaderModule(error);
        if (factory == nullptr) {
            m_unavailable = "no downloads without the network module: " + error.toStdString();
            return;
        }
        // A deadline already passed stays passed: the made downloader reports it.
        m_served = factory->CreateUpdateDownloader(static_cast<int>(m_deadline.remainingTime()));
    }

    QDeadlineTimer m_deadline;
    std::mutex m_mutex;
    bool m_aborted = false;
    std::unique_ptr<TUpdateDownloader> m_served;
    std::string m_unavailable;
};

} // namespace

QString UpdateDownloaderModuleFileName()
{
    return NetworkModule().FileName();
}

TUpdateDownloaderFactory* LoadUpdateDownloaderModule(QString& error)
{
    // qobject_cast yields null when the module's instance is null or does not implement the
    // factory interface.
    return qobject_cast<TUpdateDownloaderFactory*>(NetworkModule().Instance(error));
}

std::unique_ptr<TUpdateDownloader> CreateUpdateDownloader(int overallDeadlineMs)
{
    return std::make_unique<TModuleDownloader>(overallDeadlineMs);
}

void OverrideUpdateDownloaderModuleFolderForTesting(const QString& folder)
{
    NetworkModule().OverrideFolderForTesting(folder);
}
