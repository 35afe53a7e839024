/*
 * Catches any exception that escapes event delivery and hands its text to ShowException, a message
 * box by default, so the event loop keeps running.
 */
#include "MorvantaApplication.h"

#include <cstdio>
#include <exception>

#include <QMessageBox>

TMorvantaApplication::TMorvantaApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , ShowException(ShowExceptionMessageBox)
{
}

bool TMorvantaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    // Reached only after a caught exception; the event then counts as not handled.
    return false;
}

void ShowExceptionMessageBox(const QString& message)
{
    static bool showing = false;
    if (showing) {
        std::fprintf(stderr, "Morvanta: %s\n", qPrintable(message));
        return;
    }
    showing = true;
    QMessageBox::critical(nullptr, QStringLiteral("Morvanta"), message);
    // Cleared once the box closes, so a later exception gets a box again.
    showing = false;
}
