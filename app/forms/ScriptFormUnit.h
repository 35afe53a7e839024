#pragma once

#include <QDialog>

// The dialog in which a script entry is picked and configured. It is created once at
// start-up, beside the other dialogs, and gains its controls with the script lists.
class TScriptForm : public QDialog
{
    Q_OBJECT

public:
    explicit TScriptForm(QWidget* parent = nullptr);
};
