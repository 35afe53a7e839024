#include "ScriptFormUnit.h"

TScriptForm::TScriptForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ScriptForm"));
}
