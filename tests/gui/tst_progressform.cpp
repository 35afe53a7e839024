/*
 * Qt Test cases that drive TProgressForm, the progress dialog, through the calls a run makes:
 * ProgressBegin, header, step and log updates, errors, ProgressEnd and closing. Every test except
 * the data function builds its own form, often owned by a shown QMainWindow so that showing and
 * focus behave as in the application. Results are read from the widgets, from the log's
 * QTextDocument through two static helpers, and from the abortRequested and closeRequested signals
 * through QSignalSpy. The last tests combine the form with DisableTaskWindows and
 * EnableTaskWindows and with DecideProgressClose, acting out what a delayed close does.
 */
#include <QtTest>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>

#include "LongLineTextEdit.h"
#include "ProgressFormUnit.h"
#include "ProgressRules.h"
#include "TaskWindows.h"

// The progress dialog as a run sees it, with a main window as its owner.
class TestProgressForm : public QObject
{
    Q_OBJECT

private:
    // Takes the foreground colour of the first fragment in the document's last block, which is the
    // style of the most recently appended line; a line with mixed styles is judged by its start
    // only.
    static QColor LastLineColour(const TProgressForm& form)
    {
        const QTextBlock last = form.RichView->document()->lastBlock();
        return last.begin().fragment().charFormat().foreground().color();
    }

    // Walks the blocks from first to last while they are valid. An empty document still has one
    // block, so a cleared log reads as a list with one empty string.
    static QStringList Paragraphs(const TProgressForm& form)
    {
        QStringList lines;
        for (QTextBlock block = form.RichView->document()->begin(); block.isValid(); block = block.next())
            lines << block.text();
        return lines;
    }

private slots:
    void controlsCarryTheirNames()
    {
        TProgressForm form;
        // QVERIFY2 reports the missing object name as its message, so a failure says which control
        // could not be found.
        for (const char* name : {"LabelProgressHeader", "RichView", "LabelAboveProgress", "ProgressBar", "ButtonOk", "ButtonAbort"})
            QVERIFY2(form.findChild<QWidget*>(QString::fromLatin1(name)), name);
        QCOMPARE(form.windowTitle(), QStringLiteral("Script Execution Progress.."));
        QCOMPARE(form.ButtonOk->text(), QStringLiteral("&Ok"));
        // No minimise or maximise button; the close box stays, as asking for no button
        // at all gives every one under X11, and refuses to close during a run.
        QCOMPARE(form.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
                 Qt::WindowCloseButtonHint);
    }

    void beginShowsTheDialogWithAbortOnly()
    {
        QMainWindow owner;
        owner.show();
        TProgressForm form(&owner);
        form.AppendLogLine(QStringLiteral("left from before"), TProgressForm::StyleNormal);
        form.ProgressBegin(true);
        QVERIFY(form.isVisible());
        QVERIFY(!form.isModal());
        QVERIFY(form.ButtonOk->isHidden());
        QVERIFY(form.ButtonAbort->isVisible());
        QVERIFY(form.ButtonAbort->isEnabled());
        QCOMPARE(form.ButtonAbort->text(), QStringLiteral("Abort"));
        // ProgressBegin(true) clears the log, and the cleared document reads as one empty
        // paragraph.
        QCOMPARE(Paragraphs(form), QStringList{QString()});

        form.AppendLogLine(QStringLiteral("kept"), TProgressForm::StyleNormal);
        // With false the log is kept: "kept" was written into the empty first block, so it is the
        // only paragraph.
        form.ProgressBegin(false);
        QCOMPARE(Paragraphs(form), QStringList{QStringLiteral("kept")});
    }

    void abortCanBePressedOnce()
    {
        TProgressForm form;
        QSignalSpy abortSpy(&form, &TProgressForm::abortRequested);
        form.ProgressBegin(true);
        // The first click emits abortRequested, disables the button, renames it and appends a red
        // "Aborting.." line.
        QTest::mouseClick(form.ButtonAbort, Qt::LeftButton);
        QCOMPARE(abortSpy.count(), 1);
        QVERIFY(!form.ButtonAbort->isEnabled());
        QCOMPARE(form.ButtonAbort->text(), QStringLiteral("Aborting.."));
        QCOMPARE(Paragraphs(form).constLast(), QStringLiteral("Aborting.."));
        QCOMPARE(LastLineColour(form), QColor(Qt::red));
        // A disabled button takes no click, so the count stays at one.
        QTest::mouseClick(form.ButtonAbort, Qt::LeftButton);
        QCOMPARE(abortSpy.count(), 1);
    }

    void errorIsLoggedInRedAndStopsTheRun()
    {
        TProgressForm form;
        QSignalSpy abortSpy(&form, &TProgressForm::abortRequested);
        form.ProgressBegin(true);
        form.ProgressAddLine(QStringLiteral("Begins: Searching.."), TProgressForm::StyleNormal);
        // The normal style must not already be red, or the red check after the error would prove
        // nothing.
        QVERIFY(LastLineColour(form) != QColor(Qt::red));
        // ProgressError emits abortRequested by itself, puts the message on the abort button and
        // logs it in red.
        form.ProgressError(QStringLiteral("ERROR: script failed"));
        QCOMPARE(abortSpy.count(), 1);
        QCOMPARE(form.ButtonAbort->text(), QStringLiteral("ERROR: script failed"));
        QCOMPARE(LastLineColour(form), QColor(Qt::red));
    }

    void longFailureReportFitsTheScreenAndScrollsInTheLog()
    {
        QMainWindow owner;
        owner.show();
        TProgressForm form(&owner);
        form.ProgressBegin(true);
        // A report as a failing script that printed a lot gives it: many long lines.
        QString report = QStringLiteral("Script execution error: Script failed to execute (/t/loud.py).\r\n"
                                        "OUTPUT/ERRORS FROM SCRIPT:\r\n");
        // Each line is 40 copies of one letter, cycling a to z with i, plus its number: 3000 lines
        // in all.
        for (int i = 0; i < 3000; ++i)
            report += QString(40, QLatin1Char(char('a' + i % 26))) + QStringLiteral(" line %1\r\n").arg(i);
        // The report is followed by a "." line and a final "Stopping.." line, each separated by CR
        // LF.
        form.ProgressError(report + QStringLiteral(".\r\nStopping.."));
        QApplication::processEvents();
        // The caption keeps the first 57 characters of the report's first line and adds three
        // dots, 60 characters in all.
        QCOMPARE(form.ButtonAbort->text(),
                 QStringLiteral("Script execution error: Script failed to execute (/t/loud..."));
        // The dialog must fit a 1920x1080 screen, both as shown and as its size hint says.
        QVERIFY2(form.width() <= 1920 && form.height() <= 1080,
                 qPrintable(QStringLiteral("%1x%2").arg(form.width()).arg(form.height())));
        QVERIFY(form.sizeHint().width() <= 1920 && form.sizeHint().height() <= 1080);
        const QStringList lines = Paragraphs(form);
        QVERIFY(lines.contains(QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz line 2989")));
        QCOMPARE(lines.last(), QStringLiteral("Stopping.."));
        // A scroll range above zero means the report scrolls inside the log rather than stretching
        // the dialog.
        QVERIFY(form.RichView->verticalScrollBar()->maximum() > 0);
    }

    void endOffersOkWhichAsksTheMainWindowToClose()
    {
        QMainWindow owner;
        owner.show();
        TProgressForm form(&owner);
        QSignalSpy closeSpy(&form, &TProgressForm::closeRequested);
        form.ProgressBegin(true);
        // The window must be exposed before focus can move to the Ok button.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ProgressEnd();
        QVERIFY(form.ButtonAbort->isHidden());
        QVERIFY(!form.ButtonAbort->isEnabled());
        QVERIFY(form.ButtonOk->isVisible());
        // Focus may reach Ok only after later events, so it is polled for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(form.ButtonOk), 30000);
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
        QCOMPARE(closeSpy.count(), 1);
    }

    void logParagraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("two lines ended by CR LF") << QStringLiteral("one\r\ntwo\r\n") << QStringList{"one", "two"};
        // Trailing CR LF pairs add no empty paragraphs: "one\r\n\r\n" gives only "one".
        QTest::newRow("trailing pairs dropped") << QStringLiteral("one\r\n\r\n") << QStringList{"one"};
        // Even a null string adds one paragraph, here an empty one.
        QTest::newRow("empty line kept") << QString() << QStringList{QString()};
    }

    void logParagraphs()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, paragraphs);
        TProgressForm form;
        form.AppendLogLine(text, TProgressForm::StyleNormal);
        QCOMPARE(Paragraphs(form), paragraphs);
        // A second append must start a new paragraph after each case, the empty one included.
        form.AppendLogLine(QStringLiteral("next"), TProgressForm::StyleHighlight);
        QCOMPARE(Paragraphs(form), paragraphs + QStringList{QStringLiteral("next")});
    }

    void logTextIsNeverMarkup()
    {
        TProgressForm form;
        const QString tagged = QStringLiteral("<b>not bold</b> &amp; <a href=\"x\">y</a>");
        form.AppendLogLine(tagged, TProgressForm::StyleNormal);
        // Tags and entities appear verbatim in the plain text, so nothing in the line is read as
        // HTML.
        QCOMPARE(form.RichView->toPlainText(), tagged);
    }

    void fastStepsHoldTheirRepaintButKeepTheirValuesAndAbortAnswers()
    {
        TProgressForm form;
        form.ProgressBegin(true);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 100 steps, so each step is worth one percent.
        form.ProgressSetSteps(100);
        for (int step = 1; step <= 50; ++step)
            form.ProgressSetPosition(step, QStringLiteral("item %1").arg(step));
        // The values are taken at once; only their showing waits.
        QCOMPARE(form.PositionText(), QStringLiteral("item 50"));
        // The position and its text are stored at once, while the repaint stays held.
        QCOMPARE(form.Position(), 50.0);
        QVERIFY(form.StepPaintHeld());
        QSignalSpy aborts(&form, &TProgressForm::abortRequested);
        // A held repaint does not keep the dialog from answering the abort button.
        QTest::mouseClick(form.ButtonAbort, Qt::LeftButton);
        QCOMPARE(aborts.count(), 1);
        // The last values are shown within the interval, and nothing stays held.
        QTRY_VERIFY_WITH_TIMEOUT(!form.StepPaintHeld(), 10 * TProgressForm::StepPaintMilliseconds);
        QCOMPARE(form.LabelAboveProgress->text(), QStringLiteral("item 50"));
        QCOMPARE(form.ProgressBar->value(), 50);
        QCOMPARE(form.ProgressBar->text(), QStringLiteral("50%"));
        QVERIFY(form.ProgressBar->updatesEnabled());
        QVERIFY(form.LabelAboveProgress->updatesEnabled());
        // Steps after the held values were shown start a new hold; the empty text at 51 is
        // followed by "item 52".
        form.ProgressSetPosition(51, QString());
        form.ProgressSetPosition(52, QStringLiteral("item 52"));
        QVERIFY(form.StepPaintHeld());
        // A new phase's first line clears what waited.
        form.ProgressHeader(QStringLiteral("next"));
        // ProgressHeader drops the waiting text, so the next phase does not show the old item.
        QCOMPARE(form.PositionText(), QString());
        form.ProgressSetPosition(53, QStringLiteral("item 53"));
        // The end of a run shows the last values at once, and steps after it are not held.
        form.ProgressEnd();
        QVERIFY(!form.StepPaintHeld());
        QCOMPARE(form.LabelAboveProgress->text(), QStringLiteral("item 53"));
        QCOMPARE(form.ProgressBar->value(), 53);
        // After ProgressEnd a step with position -1 changes the label at once.
        form.ProgressSetPosition(-1, QStringLiteral("done"));
        QCOMPARE(form.LabelAboveProgress->text(), QStringLiteral("done"));
        QVERIFY(form.ProgressBar->updatesEnabled());
    }

    void headerAndPosition()
    {
        TProgressForm form;
        const QString longText(200, QLatin1Char('h'));
        // ProgressHeader clears this old label text.
        form.ProgressSetPosition(-1, QStringLiteral("old"));
        form.ProgressHeader(longText);
        QCOMPARE(form.LabelProgressHeader->text(), longText);
        QVERIFY(form.LabelAboveProgress->text().isEmpty());

        form.ProgressSetSteps(4);
        // Four steps make each step worth 100 / 4 = 25.
        QCOMPARE(form.StepSize(), 25.0);
        form.ProgressSetPosition(2, longText);
        // The label keeps at most 160 characters of the text.
        QCOMPARE(form.LabelAboveProgress->text(), longText.left(160));
        QCOMPARE(form.ProgressBar->value(), 50);
        QCOMPARE(form.ProgressBar->text(), QStringLiteral("50%"));

        // A "." text leaves the label as it was, while the bar moves to 3 × 25 = 75.
        form.ProgressSetPosition(3, QStringLiteral("."));
        QCOMPARE(form.LabelAboveProgress->text(), longText.left(160));
        QCOMPARE(form.ProgressBar->value(), 75);

        // Position -1 changes only the text; the bar stays at 75.
        form.ProgressSetPosition(-1, QStringLiteral("Done (1.00 secs)."));
        QCOMPARE(form.ProgressBar->value(), 75);

        // Zero steps empty the bar and the label.
        form.ProgressSetSteps(0);
        QCOMPARE(form.ProgressBar->value(), 0);
        QVERIFY(form.LabelAboveProgress->text().isEmpty());
        // With no step count, the position goes to the bar as it is: 7 gives 7.
        form.ProgressSetPosition(7, QStringLiteral("."));
        QCOMPARE(form.ProgressBar->value(), 7);

        // Three steps give 33.33 each: step 1 shows 33%, step 2 shows 66%, not 67%, and step 3
        // fills the bar to 100.
        form.ProgressSetSteps(3);
        form.ProgressSetPosition(1, QStringLiteral("."));
        QCOMPARE(form.ProgressBar->text(), QStringLiteral("33%"));
        form.ProgressSetPosition(2, QStringLiteral("."));
        QCOMPARE(form.ProgressBar->text(), QStringLiteral("66%"));
        form.ProgressSetPosition(3, QStringLiteral("."));
        QCOMPARE(form.ProgressBar->value(), 100);

        // A run that failed after its last step does not read as complete: the bar
        // stands where it stood before that step.
        form.HideProgressValue();
        QVERIFY(!form.ProgressBar->isTextVisible());
        // The bar falls back from 100 to 66, the value of the step before the last.
        QCOMPARE(form.ProgressBar->value(), 66);
        // The next phase starts empty: one that fails before its first step (Regenerate
        // Output with nothing selected) never shows the last run's full bar.
        form.ProgressSetPosition(3, QStringLiteral("."));
        // ProgressBegin shows the text again and sets the bar to 0 and "0%".
        form.ProgressBegin(true);
        QVERIFY(form.ProgressBar->isTextVisible());
        QCOMPARE(form.ProgressBar->value(), 0);
        QCOMPARE(form.ProgressBar->text(), QStringLiteral("0%"));
        // Hiding the value in a phase with no step leaves the bar at 0.
        form.HideProgressValue();
        QCOMPARE(form.ProgressBar->value(), 0);
    }

    // Return presses Ok once the run has ended, wherever the focus is in the dialog;
    // while the run goes on, with Ok hidden, it presses nothing, Abort included.
    void returnPressesOkOnceTheRunHasEnded()
    {
        QMainWindow owner;
        owner.show();
        TProgressForm form(&owner);
        QSignalSpy closeSpy(&form, &TProgressForm::closeRequested);
        QSignalSpy abortSpy(&form, &TProgressForm::abortRequested);
        form.ProgressBegin(true);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Return in the log view and on the Abort button while the run goes on must emit neither
        // signal.
        QTest::keyClick(form.RichView, Qt::Key_Return);
        QTest::keyClick(form.ButtonAbort, Qt::Key_Return);
        QCOMPARE(closeSpy.count(), 0);
        QCOMPARE(abortSpy.count(), 0);
        form.ProgressEnd();
        // After ProgressEnd, Return in the log view presses Ok even though the focus is not on it.
        QTest::keyClick(form.RichView, Qt::Key_Return);
        QCOMPARE(closeSpy.count(), 1);
        // Return on Ok itself presses it as well, so the count reaches two.
        QTest::keyClick(form.ButtonOk, Qt::Key_Return);
        QCOMPARE(closeSpy.count(), 2);
    }

    void logFollowsItsEndUntilTheUserScrollsUp()
    {
        TProgressForm form;
        form.ProgressBegin(true);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QScrollBar* bar = form.RichView->verticalScrollBar();
        for (int i = 0; i < 200; ++i)
            form.AppendLogLine(QStringLiteral("line %1").arg(i), TProgressForm::StyleNormal);
        // 200 lines overflow the view, and following the end keeps the scroll bar at its maximum.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        // Scrolling to the top turns following off, so a new line leaves the reader's place alone.
        bar->setValue(0);
        QVERIFY(!form.FollowsEnd());
        form.AppendLogLine(QStringLiteral("arrives while reading"), TProgressForm::StyleNormal);
        QCOMPARE(bar->value(), 0);

        // Scrolling back to the maximum turns following on again.
        bar->setValue(bar->maximum());
        QVERIFY(form.FollowsEnd());
        form.AppendLogLine(QStringLiteral("followed again"), TProgressForm::StyleNormal);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void ctrlASelectsTheWholeLog()
    {
        TProgressForm form;
        // CR LF splits the text into two paragraphs.
        form.AppendLogLine(QStringLiteral("first\r\nsecond"), TProgressForm::StyleNormal);
        QTest::keyClick(form.RichView, Qt::Key_A, Qt::ControlModifier);
        // QTextCursor::selectedText separates blocks with U+2029, the paragraph separator.
        QCOMPARE(form.RichView->textCursor().selectedText(), QStringLiteral("first") + QChar(0x2029) + QStringLiteral("second"));
    }

    void escAndWindowCloseDoNotHideItWhileOtherWindowsAreDisabled()
    {
        QMainWindow owner;
        owner.show();
        TProgressForm form(&owner);
        form.ProgressBegin(true);
        // The owner is disabled while the form itself stays enabled, and the returned list records
        // what to restore.
        TDisabledWindowList disabled = DisableTaskWindows(&form);
        QVERIFY(!owner.isEnabled());
        QVERIFY(form.isEnabled());
        QVERIFY(form.OtherWindowsDisabled());

        // Escape and close() are both refused while other windows are disabled; close() returns
        // false.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());

        // CloseProgress: the windows come back first, then the dialog may go.
        EnableTaskWindows(disabled);
        QVERIFY(owner.isEnabled());
        // EnableTaskWindows restores the owner and empties the list it was given.
        QVERIFY(disabled.isEmpty());
        QVERIFY(!form.OtherWindowsDisabled());
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }

    void escClosesItWhenNothingIsHeld()
    {
        TProgressForm form;
        form.ProgressBegin(true);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // With nothing disabled, Escape hides the dialog.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    // The dialog's side of the delayed close: what the timer decides, acted out.
    void delayedCloseEitherWaitsForOkOrCloses()
    {
        QMainWindow owner;
        owner.show();
        TProgressForm form(&owner);
        form.ProgressBegin(true);
        TDisabledWindowList disabled = DisableTaskWindows(&form);

        // WaitForOk maps to ProgressEnd; Close re-enables the windows before closing, in the order
        // the dialog requires; Nothing does nothing.
        const auto act = [&](TProgressCloseAction action) {
            if (action == TProgressCloseAction::WaitForOk) {
                form.ProgressEnd();
            } else if (action == TProgressCloseAction::Close) {
                EnableTaskWindows(disabled);
                form.close();
            }
        };

        // With the last argument false the decision leaves the dialog open with Ok shown and the
        // owner still disabled.
        act(DecideProgressClose(form.isVisible(), AfterScriptDoneAutoClose, false, false));
        QVERIFY(form.isVisible());
        QVERIFY(form.ButtonOk->isVisible());
        QVERIFY(!owner.isEnabled());

        // With the last argument true the windows are restored and the dialog closes.
        act(DecideProgressClose(form.isVisible(), AfterScriptDoneAutoClose, false, true));
        QVERIFY(!form.isVisible());
        QVERIFY(owner.isEnabled());
        // Once the dialog is hidden, the same call decides Nothing.
        QCOMPARE(DecideProgressClose(form.isVisible(), AfterScriptDoneAutoClose, false, true),
                 TProgressCloseAction::Nothing);
    }
};

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestProgressForm)
#include "tst_progressform.moc"
