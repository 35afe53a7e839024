// The main window's update check: the Help menu's "&Check for updates" and the check
// at start-up, both run by the update checker on a worker thread.

#include "MainFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

#include "Kvutils_qzu.h"
#include "OptionsFormUnit.h"
#include "UpdateCheckRunner.h"

namespace {

const char* const MenuCheckFlags = "-show";
const char* const StartUpCheckFlags = "-shownew -nothingexit -dontofferqzupdaterpage -silenterror";

} // namespace

QString TMainForm::UpdateScanFolder() const
{
    // Tests stand the update-info file of their own local server in place of the
    // one that ships beside the program.
    const QString testFolder = qEnvironmentVariable("MORVANTA_UPDATE_INFO_FOLDER");
    return testFolder.isEmpty() ? ProgramFolder : testFolder;
}

void TMainForm::UpdateCheckItemClick()
{
    CheckForUpdates();
}

void TMainForm::CheckForUpdates()
{
    RunUpdateCheck(QString::fromLatin1(MenuCheckFlags));
}

void TMainForm::RunUpdateCheck(const QString& flags)
{
    if (UpdateChecks == nullptr)
        UpdateChecks = new TUpdateCheckRunner(this);
    UpdateChecks->Start("Morvanta", UpdateScanFolder().toStdString(), flags.toStdString());
}

void TMainForm::ScheduleStartUpUpdateCheck()
{
    if (OptionsForm == nullptr || !OptionsForm->CheckBoxCheckUpdatesStartup->isChecked())
        return;
    // Once the main loop runs, so the window is up before the check begins.
    QTimer::singleShot(0, this, [this]() { RunUpdateCheck(QString::fromLatin1(StartUpCheckFlags)); });
}

void TMainForm::WriteRedirectFileUnlessPortable()
{
    if (!PortableFlag)
        WriteUpdaterRedirectFile(ProductNameStd, ProgramFolder.toStdString());
}
