#include <QApplication>

#include "MainFormUnit.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvanta"));
    TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
