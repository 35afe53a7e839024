#include <cstdio>
#include <exception>

#include <QApplication>
#include <QMessageBox>

#include "AppWindows.h"
#include "MainFormUnit.h"
#include "OneInstance.h"
#include "ScriptRunner.h"
#include "SessionEndSignals.h"

namespace {

void ShowException(const QString& message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Morvanta"), message);
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread exists: scripts started as children inherit these.
    TScriptRunner::PrepareChildEnvironment();
    // The output preview shares its graphics context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvanta"));

    // A second copy hands its parameters to the running one and ends before it
    // touches the configuration folder or the operations log the first copy holds.
    TOneInstance oneInstance(QStringLiteral("Morvanta"));
    if (!oneInstance.Claim()) {
        if (!oneInstance.HandOverParameters(QApplication::arguments().mid(1)))
            std::fprintf(stderr, "Morvanta is already running but does not answer.\n");
        return 0;
    }

    try {
        TAppWindows windows;
        // After the windows: the web view's engine must not take these signals over.
        TSessionEndSignals sessionEnd;
        windows.MainForm->AttachOneInstance(&oneInstance);
        windows.MainForm->AttachSessionEnd(&sessionEnd);
        windows.MainForm->StartUp();
        if (!windows.MainForm->ClosedDuringStartUp()) {
            windows.MainForm->show();
            QApplication::exec();
        }
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}
