#include "UpdateCheckRunner.h"

#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include "KvDescendantProcesses.h"
#include "Kvutils_qzu.h"
#include "ProgramEnd.h"
#include "UpdateDownloader.h"
#include "UpdateDownloaderModule.h"
#include "UpdateNoticeDialog.h"

// The downloader lives as long as the check's thread needs it; what the check shows
// goes to the runner until the runner lets go of the check.
struct TUpdateCheckRunner::TCheckState {
    std::unique_ptr<TUpdateDownloader> downloader;
    std::mutex lock;
    QObject* receiver = nullptr; // null once the check is left behind

    // Posts the call to the receiver's thread, unless the check was left behind. Under
    // the lock: the runner, once it has cleared the receiver, may go at once.
    template <typename Call>
    void Post(Call call)
    {
        std::lock_guard hold(lock);
        if (receiver != nullptr)
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }

    void LetGo()
    {
        std::lock_guard hold(lock);
        receiver = nullptr;
    }
};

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
    TWorkerHost(std::shared_ptr<TUpdateCheckRunner::TCheckState> state, QPointer<QWidget> owner)
        : m_state(std::move(state))
        , m_owner(std::move(owner))
    {
    }

    TQzuDownloader& Downloader() override { return *m_state->downloader; }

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
        m_state->Post([owner = m_owner, title = FromStd(title), text = FromStd(text)]() {
            auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, owner.data());
            box->setObjectName(QStringLiteral("UpdateCheckMessage"));
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    }

    void ShowUpdateNotice(const std::string& webPage, const std::string& updaterWebPage, const std::string& title,
                          const std::string& message, const std::string& whatsNew) override
    {
        m_state->Post([owner = m_owner, webPage = FromStd(webPage), updaterWebPage = FromStd(updaterWebPage),
                       title = FromStd(title), message = FromStd(message), whatsNew = FromStd(whatsNew)]() {
            ::ShowUpdateNotice(owner.data(), webPage, updaterWebPage, title, message, whatsNew);
        });
    }

private:
    std::shared_ptr<TUpdateCheckRunner::TCheckState> m_state;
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
    auto state = std::make_shared<TCheckState>();
    // Made here, so closing the program can abort it; the network module is loaded on
    // the worker, at the check's first download, and its requests wait there.
    state->downloader = CreateUpdateDownloader(CheckDeadlineMs);
    state->receiver = this;
    QPointer<QWidget> owner(m_owner);
    QThread* thread = QThread::create([state, owner, name, scanFolder, flags]() {
        TWorkerHost host(state, owner);
        LaunchUpdateCheck(name, host, scanFolder, "", flags, "a", false);
    });
    connect(thread, &QThread::finished, this, [this, thread]() { Finish(thread); });
    m_running.push_back({thread, std::move(state)});
    thread->start();
}

void TUpdateCheckRunner::Finish(QThread* thread)
{
    for (auto it = m_running.begin(); it != m_running.end(); ++it) {
        if (it->thread != thread)
            continue;
        thread->wait();
        delete thread;
        m_running.erase(it);
        return;
    }
}

void TUpdateCheckRunner::AbortAll()
{
    for (const TRunningCheck& check : m_running)
        check.state->downloader->Abort();
    const QDeadlineTimer deadline(ProgramEnd::UpdateChecksMilliseconds);
    for (const TRunningCheck& check : m_running) {
        if (check.thread->wait(deadline)) {
            delete check.thread;
        } else {
            LeaveBehind(check);
        }
    }
    m_running.clear();
}

void TUpdateCheckRunner::LeaveBehind(const TRunningCheck& check)
{
    // Its thread holds the check's state; it shows nothing any more, and its thread
    // object goes once it has ended, if the event loop still runs then.
    check.state->LetGo();
    disconnect(check.thread, &QThread::finished, this, nullptr);
    connect(check.thread, &QThread::finished, check.thread, &QObject::deleteLater);
    ProgramEnd::NoteThreadLeftBehind();
}
