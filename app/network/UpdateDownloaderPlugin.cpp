// The module's one entry: a factory of the update check's downloaders.

#include <QObject>

#include "QtUrlDownloader.h"
#include "UpdateDownloader.h"

class TUpdateDownloaderPlugin : public QObject, public TUpdateDownloaderFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MorvantaUpdateDownloaderFactory_iid)
    Q_INTERFACES(TUpdateDownloaderFactory)

public:
    std::unique_ptr<TUpdateDownloader> CreateUpdateDownloader(int overallDeadlineMs) override
    {
        return std::make_unique<TQtUrlDownloader>(overallDeadlineMs);
    }
};

#include "UpdateDownloaderPlugin.moc"
