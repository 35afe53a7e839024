#pragma once

// The message boxes of the main window's project commands. Their text is always
// plain, so a path or outside text never turns into markup. Tests queue the answers
// and read what would have been shown, so no box waits for a user that is not there.

#include <QMessageBox>
#include <QStringList>

// A message with an OK button.
void ShowPlainMessage(QWidget* parent, const QString& caption, const QString& text);

// A question; the button the user pressed, or Cancel when the box was closed.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton);

// While answers are queued, each box takes the next one (a message takes any) instead
// of showing itself; NoButton really shows the box.
void SetNextAnswerForTesting(QMessageBox::StandardButton answer);
// The texts of the boxes answered from the queue, oldest first; the record is emptied.
QStringList TakeAnsweredMessagesForTesting();
