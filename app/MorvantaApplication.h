#pragma once

// The application object. An exception that a handler lets escape while an event is
// delivered is shown to the user, and the event loop goes on: no exception ever
// crosses the Qt event loop.

#include <functional>

#include <QApplication>

class TMorvantaApplication : public QApplication
{
    Q_OBJECT

public:
    TMorvantaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's message; an exception of unknown type has an empty one.
    // A message box by default; tests put a recorder here.
    std::function<void(const QString& message)> ShowException;
};

// The default display: a plain message box. While one is open, a further exception
// (for instance one that a repaint behind the box throws again) goes to standard
// error instead, so the boxes cannot pile up without end.
void ShowExceptionMessageBox(const QString& message);
