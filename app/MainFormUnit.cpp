/*
 * Gives the main window its object name and its plain title.
 */
#include "MainFormUnit.h"

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Morvanta"));
}
