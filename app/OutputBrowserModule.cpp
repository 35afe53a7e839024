/*
 * Finds the preview plug-in in the program's folder, or in a folder set for tests, loads it and
 * hands out its factory. LoadOutputBrowserModule keeps one result for the whole process and reuses
 * it, failure included, until the folder in effect changes. A missing file or a plug-in of another
 * kind gives a null factory and a message in error.
 */
#include "OutputBrowserModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include "OutputBrowser.h"

namespace {

QString& FolderOverride()
{
    static QString folder;
    return folder;
}

QString ModuleFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return QCoreApplication::applicationDirPath();
}

struct TLoadedModule
{
    bool tried = false;
    QString folder;
    TOutputBrowserFactory* factory = nullptr;
    QString error;
};

TLoadedModule LoadModuleOnce()
{
    TLoadedModule loaded;
    loaded.tried = true;
    loaded.folder = ModuleFolder();
    const QString path = QDir(loaded.folder).absoluteFilePath(OutputBrowserModuleFileName());
    if (!QFileInfo(path).isFile()) {
        loaded.error = QStringLiteral("%1 is missing").arg(path);
        return loaded;
    }
    // Going out of scope, the loader leaves the module loaded: the view it makes lives
    // until the window goes.
    QPluginLoader loader(path);
    QObject* instance = loader.instance();
    loaded.factory = qobject_cast<TOutputBrowserFactory*>(instance);
    if (loaded.factory == nullptr)
        loaded.error = instance == nullptr ? loader.errorString()
                                           : QStringLiteral("%1 is not the preview module of this program").arg(path);
    return loaded;
}

} // namespace

QString OutputBrowserModuleFileName()
{
    return QStringLiteral("morvanta_preview.so");
}

TOutputBrowserFactory* LoadOutputBrowserModule(QString& error)
{
    static TLoadedModule loaded;
    // A failed load is cached too, so a module added later is only tried once the folder changes,
    // as when a test sets a new override.
    if (!loaded.tried || loaded.folder != ModuleFolder())
        loaded = LoadModuleOnce();
    error = loaded.error;
    return loaded.factory;
}

void OverrideOutputBrowserModuleFolderForTesting(const QString& folder)
{
    FolderOverride() = folder;
}
