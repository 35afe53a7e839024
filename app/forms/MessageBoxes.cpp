/*
 * Sends every box through RunBox, which first looks at a test queue of answers held in
 * function-local statics. A queued button other than NoButton is returned at once and the box's
 * text recorded; a queued NoButton is used up and the box really shows. A real box shows plain
 * text and turns a close without one of its buttons into Cancel.
 */
#include "MessageBoxes.h"

#include <QQueue>

namespace {

QQueue<QMessageBox::StandardButton>& QueuedAnswers()
{
    static QQueue<QMessageBox::StandardButton> answers;
    return answers;
}

QStringList& AnsweredMessages()
{
    static QStringList texts;
    return texts;
}

QMessageBox::StandardButton RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    if (!QueuedAnswers().isEmpty()) {
        const QMessageBox::StandardButton answer = QueuedAnswers().dequeue();
        // The queued answer is not checked against the box's buttons: e.g. Yes is returned even
        // for an OK-only message.
        if (answer != QMessageBox::NoButton) {
            AnsweredMessages() << text;
            return answer;
        }
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // A box closed without a button (its window closed, its loop ended) counts as Cancel.
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    // A result outside the offered buttons, or NoButton, becomes Cancel even when Cancel was not
    // among the buttons.
    return buttons.testFlag(pressed) && pressed != QMessageBox::NoButton ? pressed : QMessageBox::Cancel;
}

} // namespace

void ShowPlainMessage(QWidget* parent, const QString& caption, const QString& text)
{
    RunBox(parent, QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return RunBox(parent, QMessageBox::Question, caption, text, buttons, defaultButton);
}

void SetNextAnswerForTesting(QMessageBox::StandardButton answer)
{
    QueuedAnswers().enqueue(answer);
}

QStringList TakeAnsweredMessagesForTesting()
{
    QStringList texts;
    // The swap hands back the whole record and leaves it empty in one step.
    texts.swap(AnsweredMessages());
    return texts;
}
