#pragma once

// The main window set up on the test Tools folder (tests/data/pipeline_tools), with its
// files in a temporary folder and scripts run in the given interpreter mode.

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QString>

#include "AppWindows.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "PythonLocation.h"
#include "TempFolder.h"
#include "TestData.h"

inline void ShowOnPipelineTools(TAppWindows& windows, const TempFolder& temp, int mode)
{
    TMainForm* form = windows.MainForm;
    form->ToolsFolder = QString::fromStdString(TestDataDir() + "pipeline_tools");
    form->ScriptsFolder = QString::fromStdString(ShippedScriptsFolder());
    form->ConfigFolder = QString::fromStdString(temp.path());
    form->TempFolder = QString::fromStdString(temp.file("Temp"));
    form->CacheFolder = QString::fromStdString(temp.file("Temp/Cache"));
    QDir().mkpath(form->CacheFolder);
    form->ScanToolFiles();
    windows.OptionsForm->ComboBoxWhichPythonMode->setCurrentIndex(mode);
    windows.OptionsForm->acEditPythonExePath->setText(QString::fromStdString(LinkedPythonPrefix()));
    form->ApplyPythonOptions();
    form->show();
}
