// A network module for tests whose downloads hold the update check's thread where no
// abort reaches them, as a download stuck somewhere below the network library would.
// Files named by the environment steer it:
//   MV_HELD_DOWNLOAD_ENTERED  made when a download begins;
//   MV_HELD_DOWNLOAD_RELEASE  the download fails once this file exists (never, if unset);
//   MV_HELD_DOWNLOAD_ENDED    made when the downloader is destroyed, the last thing the
//                             check's thread does.

#include <chrono>
#include <fstream>
#include <thread>

#include <QByteArray>
#include <QFile>
#include <QObject>

#include "UpdateDownloader.h"

namespace {

QString FileNamed(const char* variable)
{
    return qEnvironmentVariable(variable);
}

void Touch(const QString& path)
{
    if (!path.isEmpty())
        std::ofstream(QFile::encodeName(path).toStdString()) << "x";
}

class THeldDownloader : public TUpdateDownloader
{
public:
    ~THeldDownloader() override { Touch(FileNamed("MV_HELD_DOWNLOAD_ENDED")); }

    TQzuDownload Download(const std::string&, const TQzuDownloadLimits&) override
    {
        Touch(FileNamed("MV_HELD_DOWNLOAD_ENTERED"));
        const QString release = FileNamed("MV_HELD_DOWNLOAD_RELEASE");
        while (release.isEmpty() || !QFile::exists(release))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TQzuDownload failed;
        failed.error = "released";
        return failed;
    }

    // Reaches nothing: the download waits on.
    void Abort() override {}
};

} // namespace

class THeldDownloaderFactory : public QObject, public TUpdateDownloaderFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MorvantaUpdateDownloaderFactory_iid)
    Q_INTERFACES(TUpdateDownloaderFactory)

public:
    std::unique_ptr<TUpdateDownloader> CreateUpdateDownloader(int) override
    {
        return std::make_unique<THeldDownloader>();
    }
};

#include "HeldNetworkModule.moc"
