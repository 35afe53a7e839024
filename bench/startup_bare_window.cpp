// The yardstick of the start-up benchmark: a bare window of the same Qt, one label.

#include <QApplication>
#include <QLabel>

#include "FirstExposure.h"
#include "ResponsivenessProbe.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("bare window"));
    window.resize(800, 600);
    CallOnFirstExposure(&window, [] {
        ReportWindowShownWhenAsked();
        ProbeResponsivenessWhenAsked();
    });
    window.show();
    return QApplication::exec();
}
