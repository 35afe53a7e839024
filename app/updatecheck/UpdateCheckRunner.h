#pragma once

// Runs update checks on worker threads, so neither the start-up nor the menu
// command waits for the web: the window answers while a check runs, and what the
// check shows reaches the owner window through its event loop. Closing the program
// ends every running check; one whose thread does not end at once (it waits where no
// abort reaches) is left behind, shows nothing, and keeps what it uses alive itself.

#include <memory>
#include <string>
#include <vector>

#include <QObject>

class QThread;
class QWidget;
class TUpdateDownloader;

class TUpdateCheckRunner : public QObject
{
    Q_OBJECT

public:
    // owner: the main window, which owns the message box and the notices.
    explicit TUpdateCheckRunner(QWidget* owner);
    ~TUpdateCheckRunner() override;

    // Starts the update entry for the program name and scan folder with the flags and
    // the default title; returns at once.
    void Start(const std::string& name, const std::string& scanFolder, const std::string& flags);
    bool IsRunning() const { return !m_running.empty(); }
    // Ends the running checks' downloads and waits for their threads, at most
    // ProgramEnd::UpdateChecksMilliseconds for all of them; a check still running
    // then is left behind.
    void AbortAll();

    // What one check shares with its thread, which may outlive the runner.
    struct TCheckState;

private:
    struct TRunningCheck {
        QThread* thread = nullptr;
        std::shared_ptr<TCheckState> state;
    };
    void Finish(QThread* thread);
    void LeaveBehind(const TRunningCheck& check);

    QWidget* m_owner;
    std::vector<TRunningCheck> m_running;
};
