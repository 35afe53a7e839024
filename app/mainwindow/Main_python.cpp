// The main window's side of the Python options: the two options read from the options
// dialog, the readiness check before a run and the embedded interpreter's switch.

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>

#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"

PythonSettings TMainForm::CurrentPythonSettings() const
{
    PythonSettings settings;
    settings.mode = InterpreterMode();
    settings.pathText = OptionsForm ? OptionsForm->acEditPythonExePath->text().toStdString() : std::string();
    settings.programFolder = ProgramFolder.toStdString();
    settings.linkedPrefix = LinkedPythonPrefix();
    return settings;
}

int TMainForm::InterpreterMode() const
{
    return OptionsForm ? OptionsForm->ComboBoxWhichPythonMode->currentIndex() : PythonModeEmbedded;
}

namespace {

// Runs one of the location functions on the current options and shows a path text it
// rewrote (the default folder) in the options dialog.
template <typename Function>
auto WithPythonSettings(TMainForm& form, Function function)
{
    PythonSettings settings = form.CurrentPythonSettings();
    const std::string before = settings.pathText;
    auto result = function(settings);
    if (settings.pathText != before && form.OptionsForm)
        form.OptionsForm->acEditPythonExePath->setText(QString::fromStdString(settings.pathText));
    return result;
}

} // namespace

QString TMainForm::PythonHome()
{
    return QString::fromStdString(WithPythonSettings(*this, [](PythonSettings& s) { return ::PythonHome(s); }));
}

QString TMainForm::PythonExePath()
{
    return QString::fromStdString(WithPythonSettings(*this, [](PythonSettings& s) { return ::PythonExePath(s); }));
}

QString TMainForm::PythonZipPath()
{
    return QString::fromStdString(WithPythonSettings(*this, [](PythonSettings& s) { return ::PythonZipPath(s); }));
}

bool TMainForm::PythonHomeFound()
{
    return WithPythonSettings(*this, [](PythonSettings& s) { return ::PythonHomeFound(s); });
}

bool TMainForm::PythonExeFound()
{
    return WithPythonSettings(*this, [](PythonSettings& s) { return ::PythonExeFound(s); });
}

bool TMainForm::EnsurePythonReady()
{
    bool ready = true;
    switch (InterpreterMode()) {
    case PythonModeChildProcess:
        ready = PythonExeFound();
        break;
    case PythonModeEmbedded:
        ready = PythonHomeFound();
        // While a script that ignored its abort, or a thread a script left running,
        // holds the interpreter, or a run comes from an event during its stop (an
        // Options change, a reload), the runner starts scripts as python3 children, so
        // a run needs what mode 0 needs.
        if (ready && (EmbeddedPython().HeldByStuckScript() || EmbeddedPython().HeldByLeftInterpreter() ||
                      EmbeddedPython().Stopping()))
            ready = PythonExeFound();
        else if (ready && EmbeddedPython().StartPending())
            return WaitForInterpreterStart();
        else if (ready)
            return SetEmbeddedPythonEnabled(true);
        break;
    default:
        break;
    }
    if (!ready) {
        QMessageBox::information(this, ProductName, QString::fromStdString(PythonMissingMessage()));
        if (OptionsForm && !OptionsForm->isVisible())
            ShowOptionsPage(OptionsForm->TabSheet_Scripting);
    }
    return ready;
}

TEmbeddedPython& TMainForm::EmbeddedPython()
{
    return Scripting->Embedded();
}

bool TMainForm::SetEmbeddedPythonEnabled(bool on)
{
    return Scripting->Embedded().SetEmbeddedPythonEnabled(on);
}

void TMainForm::ReloadEmbeddedPython()
{
    Scripting->Embedded().ReloadEmbeddedPython();
}

void TMainForm::ItemReloadPythonClick()
{
    ReloadEmbeddedPython();
}

void TMainForm::ApplyPythonOptions()
{
    const int mode = InterpreterMode();
    // Looking for the home shows the program's own Python folder in an empty path box
    // (never in mode 2), as every later look would.
    PythonHome();
    if (!m_holdInterpreterStart)
        StartInterpreterForMode(mode);
    ItemReloadPython->setEnabled(mode == PythonModeEmbedded);
}

void TMainForm::StartInterpreterForMode(int mode)
{
    SetEmbeddedPythonEnabled(false);
    if (mode == PythonModeEmbedded)
        SetEmbeddedPythonEnabled(true);
}

void TMainForm::BeginInterpreterStartForMode(int mode)
{
    SetEmbeddedPythonEnabled(false);
    if (mode == PythonModeEmbedded)
        EmbeddedPython().BeginStart();
}

// A run that needs the interpreter while it still starts waits in the progress dialog,
// whose Abort gives up the wait (the start goes on, for the next run). The start that
// was under way is the run's attempt: a failed one, reported already, is not repeated.
bool TMainForm::WaitForInterpreterStart()
{
    const QString phase = QStringLiteral("Waiting for the embedded Python interpreter to start.");
    BeginPhase(phase, false, QString());
    QEventLoop loop;
    const QMetaObject::Connection abort =
        connect(ProgressForm, &TProgressForm::abortRequested, &loop, &QEventLoop::quit);
    m_interpreterStartWait = &loop;
    bool quitting = false;
    while (EmbeddedPython().StartPending() && !AbortFlag && !quitting)
        quitting = loop.exec() < 0; // the application is ending
    m_interpreterStartWait = nullptr;
    disconnect(abort);
    const bool started = !EmbeddedPython().StartPending() && EmbeddedPython().IsEnabled();
    EndPhase(started, phase, !started);
    return started;
}
