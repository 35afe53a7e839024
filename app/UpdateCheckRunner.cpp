#include "UpdateCheckRunner.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include "KvDescendantProcesses.h"
#include "Kvutils_qzu.h"
#include "UpdateDownloader.h"
#include "UpdateDownloaderModule.h"
#include "UpdateNoticeDialog.h"

namespace {

// Every request of one check together gets no longer than this.
constexpr int CheckDeadlineMs = 60000;

// The updater stays when the program ends: it gets the environment without the mark
// of what ends with the program.
QProcessEnvironment UpdaterEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(DescendantMarkVariable));
    return environment;
}

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The check's side of the windows, on the worker thread: downloads run here, and
// whatever is to be shown is posted to the owner's thread.
class TWorkerHost : public TUpdateCheckHost
{
public:
    TWorkerHost(TUpdateDownloader& downloader, QObject* receiver, QPointer<QWidget> owner)
        : m_downloader(downloader)
        , m_receiver(receiver)
        , m_owner(std::move(owner))
    {
    }

    TQzuDownloader& Downloader() override { return m_downloader; }

    bool StartUpdater(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) override
    {
        QStringList list;
        for (const std::string& argument : arguments)
            list << FromStd(argument);
        QProcess updater;
        updater.setProgram(FromStd(program));
        updater.setArguments(list);
        updater.setWorkingDirectory(FromStd(workingFolder));
        updater.setProcessEnvironment(UpdaterEnvironment());
        return updater.startDetached();
    }

    void ShowMessage(const std::string& title, const std::string& text) override
    {
        QMetaObject::invokeMethod(
            m_receiver,
            [owner = m_owner, title = FromStd(title), text = FromStd(text)]() {
                auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, owner.data());
                box->setObjectName(QStringLiteral("UpdateCheckMessage"));
                box->setTextFormat(Qt::PlainText);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            },
            Qt::QueuedConnection);
    }

    void ShowUpdateNotice(const std::string& webPage, const std::string& updaterWebPage, const std::string& title,
                          const std::string& message, const std::string& whatsNew) override
    {
        QMetaObject::invokeMethod(
            m_receiver,
            [owner = m_owner, webPage = FromStd(webPage), updaterWebPage = FromStd(updaterWebPage),
             title = FromStd(title), message = FromStd(message), whatsNew = FromStd(whatsNew)]() {
                ::ShowUpdateNotice(owner.data(), webPage, updaterWebPage, title, message, whatsNew);
            },
            Qt::QueuedConnection);
    }

private:
    TUpdateDownloader& m_downloader;
    QObject* m_receiver;
    QPointer<QWidget> m_owner;
};

} // namespace

TUpdateCheckRunner::TUpdateCheckRunner(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    // The main loop is over: no check may keep the program from ending.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TUpdateCheckRunner::AbortAll);
}

TUpdateCheckRunner::~TUpdateCheckRunner()
{
    AbortAll();
}

void TUpdateCheckRunner::Start(const std::string& name, const std::string& scanFolder, const std::string& flags)
{
    auto check = std::make_unique<TRunningCheck>();
    // Made here, so closing the program can abort it; the network module is loaded on
    // the worker, at the check's first download, and its requests wait there.
    check->downloader = CreateUpdateDownloader(CheckDeadlineMs);
    TUpdateDownloader* downloader = check->downloader.get();
    QPointer<QWidget> owner(m_owner);
    check->thread = QThread::create([downloader, receiver = this, owner, name, scanFolder, flags]() {
        TWorkerHost host(*downloader, receiver, owner);
        LaunchUpdateCheck(name, host, scanFolder, "", flags, "a", false);
    });
    QThread* thread = check->thread;
    connect(thread, &QThread::finished, this, [this, thread]() { Finish(thread); });
    m_running.push_back(std::move(check));
    thread->start();
}

void TUpdateCheckRunner::Finish(QThread* thread)
{
    for (auto it = m_running.begin(); it != m_running.end(); ++it) {
        if ((*it)->thread != thread)
            continue;
        thread->wait();
        delete thread;
        m_running.erase(it);
        return;
    }
}

void TUpdateCheckRunner::AbortAll()
{
    for (const auto& check : m_running)
        check->downloader->Abort();
    for (const auto& check : m_running) {
        check->thread->wait();
        delete check->thread;
    }
    m_running.clear();
}
