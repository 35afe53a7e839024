#pragma once

// A module of the program, loaded from the program folder the first time it is
// needed; a module found elsewhere is never loaded. Parts that cost much start-up
// time or memory live in such modules, so a start that does not need them does not
// load them.

#include <mutex>

#include <QString>

class QObject;

class TProgramModule
{
public:
    // fileName: the module's file in the program folder; interfaceId: the interface
    // its object must offer; role: what the module is, for the reason of a failure.
    TProgramModule(QString fileName, const char* interfaceId, QString role);

    const QString& FileName() const { return m_fileName; }

    // The module's object, which offers the interface, loaded on the first call; null
    // with the reason in error when the module is missing or cannot be loaded. A
    // failure is remembered: later calls give the same reason without trying again.
    // Any thread may call it; the object lives in the main thread.
    QObject* Instance(QString& error);

    // Test programs do not lie in the program folder; they name it. A folder named
    // later is tried afresh.
    void OverrideFolderForTesting(const QString& folder);

private:
    QString Folder() const;
    void LoadFrom(const QString& folder);

    std::mutex m_mutex;
    QString m_fileName;
    const char* m_interfaceId;
    QString m_role;
    QString m_folderOverride;
    bool m_tried = false;
    QString m_triedFolder;
    QObject* m_instance = nullptr;
    QString m_error;
};
