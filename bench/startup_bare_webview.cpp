// The yardstick of the start-up benchmark for a start on the preview: a bare window
// of the same Qt that holds one web view showing an empty page.

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include "FirstExposure.h"
#include "ResponsivenessProbe.h"

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView window;
    window.resize(800, 600);
    window.load(QUrl(QStringLiteral("about:blank")));
    CallOnFirstExposure(&window, [] {
        ReportWindowShownWhenAsked();
        ProbeResponsivenessWhenAsked();
    });
    window.show();
    return QApplication::exec();
}
