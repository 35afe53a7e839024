/*
 * Loads a plugin from a folder on first need and caches the outcome for that folder under a mutex.
 * Instance takes the lock, works out the folder (a test's override, else the application's
 * directory) and calls LoadFrom only when no attempt was made yet or the folder has changed.
 * LoadFrom resets the outcome, requires the file to exist, loads it, requires its object to offer
 * the interface, and hands an object made on a worker thread over to the main thread.
 */
#include "ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

TProgramModule::TProgramModule(QString fileName, const char* interfaceId, QString role)
    : m_fileName(std::move(fileName))
    , m_interfaceId(interfaceId)
    , m_role(std::move(role))
{
}

QObject* TProgramModule::Instance(QString& error)
{
    // The lock covers the whole load, so two threads asking at once load the module only once and
    // both get its outcome.
    std::lock_guard lock(m_mutex);
    const QString folder = Folder();
    // A success or a failure in the same folder is answered from the stored members; only a
    // different folder tries again.
    if (!m_tried || m_triedFolder != folder)
        LoadFrom(folder);
    error = m_error;
    return m_instance;
}

void TProgramModule::OverrideFolderForTesting(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    m_folderOverride = folder;
}

QString TProgramModule::Folder() const
{
    if (!m_folderOverride.isEmpty())
        return m_folderOverride;
    return QCoreApplication::applicationDirPath();
}

void TProgramModule::LoadFrom(const QString& folder)
{
    m_tried = true;
    m_triedFolder = folder;
    m_instance = nullptr;
    m_error.clear();
    const QString path = QDir(folder).absoluteFilePath(m_fileName);
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("%1 is missing").arg(path);
        return;
    }
    // Going out of scope, the loader leaves the module loaded: what its object makes
    // may live until the program ends.
    QPluginLoader loader(path);
    QObject* instance = loader.instance();
    if (instance == nullptr) {
        m_error = loader.errorString();
        return;
    }
    // qt_metacast answers non-null only for a class or interface the object declares, so a plugin
    // of another kind is refused here.
    if (instance->qt_metacast(m_interfaceId) == nullptr) {
        m_error = QStringLiteral("%1 is not the %2 of this program").arg(path, m_role);
        return;
    }
    // First made on a worker, it would stay with a thread that ends.
    QThread* mainThread = QCoreApplication::instance() != nullptr ? QCoreApplication::instance()->thread() : nullptr;
    // Only an object living on the calling thread can be pushed from here, and only when an
    // application, and so a main thread, exists.
    if (mainThread != nullptr && instance->thread() == QThread::currentThread() && instance->thread() != mainThread)
        instance->moveToThread(mainThread);
    m_instance = instance;
}
