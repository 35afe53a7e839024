// The main window's side of the Python options: the two options read from the options
// dialog, the readiness check before a run and the embedded interpreter's switch.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"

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
        // While a script that ignored its abort holds the interpreter, the runner
        // starts scripts as python3 children, so a run needs what mode 0 needs.
        if (ready && EmbeddedPython().HeldByStuckScript())
            ready = PythonExeFound();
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
