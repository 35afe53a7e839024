#pragma once

// Runs update checks on worker threads, so neither the start-up nor the menu
// command waits for the web: the window answers while a check runs, and what the
// check shows reaches the owner window through its event loop. Closing the program
// ends every running check.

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
    // Ends the running checks' downloads and waits for their threads.
    void AbortAll();

private:
    struct TRunningCheck {
        QThread* thread = nullptr;
        std::unique_ptr<TUpdateDownloader> downloader;
    };
    void Finish(QThread* thread);

    QWidget* m_owner;
    std::vector<std::unique_ptr<TRunningCheck>> m_running;
};
