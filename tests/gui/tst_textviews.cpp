/*
 * Checks that read-only panes show very long lines as several blocks of at most LongLineChars
 * characters, and still give back the exact original text through SourceText, a full copy and
 * LinesText. It also checks that editable panes keep a long line in one block and switch their
 * wrap mode by the kind of their longest line. The helpers build test text, measure the longest
 * block, copy a whole pane through the system clipboard, and check where laid-out lines break.
 * Each slot builds its own panes or TAppWindows. The clipboard is shared, so every copy is read
 * back at once.
 */
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "DisplayPieces.h"
#include "LongLineTextEdit.h"
#include "MainFormUnit.h"
#include "MemoFindDialogs.h"
#include "OperationsLogView.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "UpdateNoticeDialog.h"

namespace {

// A line with no break point, as an inline image is, with characters that a plain
// copy of Qt's turns into others (a no-break space, a line separator).
QString UnbrokenLine(qsizetype chars)
{
    // Repeats A to Z with no ordinary space, so there is no word break. The character at a third
    // becomes a no-break space and the one at two thirds a line separator. For example, 9 chars
    // give "ABC", no-break space, "EF", line separator, "HI".
    QString line;
    line.reserve(chars);
    for (qsizetype i = 0; i < chars; ++i)
        line += QLatin1Char(static_cast<char>('A' + i % 26));
    line[chars / 3] = QChar(0x00A0);
    line[2 * chars / 3] = QChar(0x2028);
    return line;
}

// Each word is six characters with a trailing space, so the text ends in a blank. For example,
// Words(3) gives "word0 word1 word2 ".
QString Words(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("word%1 ").arg(i % 10);
    return text;
}

// QTextBlock::length counts the block's separator, so one is taken off to get the text length.
qsizetype LongestBlock(const QTextDocument* document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length() - 1);
    return longest;
}

// Selects everything, copies it and reads the clipboard back. The pane's selection is left
// selecting all.
QString CopiedAll(QPlainTextEdit* view)
{
    view->selectAll();
    view->copy();
    return QApplication::clipboard()->text();
}

// Whether every laid-out line of the view's blocks ends at a word's end: after a
// blank or at the end of its block. Lays the view out at its width first.
bool WrapsAtWordBoundaries(QPlainTextEdit* view, int* wrappedLines)
{
    // A fixed 260-pixel width makes the test texts wrap. The window is shown and events are
    // processed so the view lays out at that width.
    view->setFixedWidth(260);
    view->window()->show();
    QApplication::processEvents();
    *wrappedLines = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        // A block lays out when it is shown: ask the view for its geometry.
        view->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            // The last line of a block ends at the block's end and is not counted as wrapped. Any
            // other line must end just after a space, and the first that does not makes the result
            // false.
            if (end < text.size()) {
                ++*wrappedLines;
                if (text.at(end - 1) != QLatin1Char(' '))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

class TestTextViews : public QObject
{
    Q_OBJECT

private slots:
    void readOnlyPaneShowsALongLineInPiecesAndGivesItBackWhole()
    {
        // A read-only pane without word wrap, filled by ShowText, is the case that splits long
        // lines into pieces.
        TAdvMemo pane;
        pane.setReadOnly(true);
        pane.SetWordWrap(false);
        // At 3 * LongLineChars + 50 characters the line splits into three full pieces and one of
        // 50. The two short lines make 6 blocks in all, hence 3 + 3.
        const QString longLine = UnbrokenLine(3 * LongLineChars + 50);
        const QString text = QStringLiteral("first\n") + longLine + QStringLiteral("\nlast  ");
        pane.ShowText(text);

        QVERIFY(LongestBlock(pane.document()) <= LongLineChars);
        QCOMPARE(pane.blockCount(), 3 + 3);
        QCOMPARE(pane.SourceText(), text);
        // The copy gives back the "\n" breaks, the no-break space and the line separator
        // unchanged, with no break where a piece ends.
        QCOMPARE(CopiedAll(&pane), text);
        // LinesText ends every line with CRLF, the last line included, and drops trailing blanks,
        // as "last  " shows.
        QCOMPARE(pane.LinesText(), QStringLiteral("first\r\n") + longLine + QStringLiteral("\r\nlast\r\n"));

        // A stretch across two pieces copies as the line's characters.
        QTextCursor stretch(pane.document());
        // Position 6 is the start of the first piece, after "first" and its break. The stretch
        // runs from 5 characters before that piece ends to 5 into the next, and the + 1 steps over
        // the break between pieces. The copy must be the 10 source characters with no break.
        stretch.setPosition(6 + LongLineChars - 5);
        stretch.setPosition(6 + LongLineChars + 1 + 5, QTextCursor::KeepAnchor);
        pane.setTextCursor(stretch);
        pane.copy();
        QCOMPARE(QApplication::clipboard()->text(), longLine.mid(LongLineChars - 5, 10));

        // The gutter numbers lines: the pieces of line 2 carry its number once.
        QCOMPARE(pane.SourceLineCount(), 3);
        QStringList numbers;
        for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next())
            numbers << (pane.ContinuesLine(block) ? QStringLiteral("-") : QString::number(pane.SourceLineNumber(block) + 1));
        QCOMPARE(numbers.join(QLatin1Char(' ')), QStringLiteral("1 2 - - - 3"));

        // A new text replaces the pieces of the old one.
        pane.ShowText(QStringLiteral("a\u00A0b"));
        // The five blocks of the old text are gone; one short line is one block.
        QCOMPARE(pane.blockCount(), 1);
        QCOMPARE(CopiedAll(&pane), QStringLiteral("a\u00A0b"));
    }

    void appendedLinesKeepTheirPiecesApart()
    {
        // Each AppendLine of the long line (2 * LongLineChars + 7 characters) gives three pieces.
        // Lines appended between BeginLinesUpdate and EndLinesUpdate, an empty one included, must
        // come out as single appends do.
        TOperationsLogView log;
        const std::string longLine(2 * LongLineChars + 7, 'x');
        log.AppendLine("one");
        log.AppendLine(longLine);
        log.BeginLinesUpdate();
        log.AppendLine(longLine);
        log.AppendLine("");
        log.AppendLine("end");
        log.EndLinesUpdate();
        const QString line = QString::fromStdString(longLine);
        // Lines are joined by "\n" with no trailing break, and the empty line shows as "\n\n".
        const QString expected = QStringLiteral("one\n") + line + QLatin1Char('\n') + line + QStringLiteral("\n\nend");
        QVERIFY(LongestBlock(log.document()) <= LongLineChars);
        QCOMPARE(log.SourceText(), expected);
        QCOMPARE(CopiedAll(&log), expected);

        // After ClearLines the next line is the only one, so the count is 1 and not 2.
        log.ClearLines();
        log.AppendLine("after");
        QCOMPARE(log.SourceText(), QStringLiteral("after"));
        QCOMPARE(log.SourceLineCount(), 1);
    }

    // Each view of outside text, filled the way the program fills it.
    void everyViewOfOutsideTextShowsLongLinesInPiecesAndCopiesThemExactly_data()
    {
        // The view name is matched as a string in the test; any name not matched earlier falls to
        // the update notice.
        QTest::addColumn<QString>("view");
        QTest::newRow("output source") << QStringLiteral("output source");
        QTest::newRow("output source (HTML)") << QStringLiteral("output source (HTML)");
        QTest::newRow("progress log") << QStringLiteral("progress log");
        QTest::newRow("operations log") << QStringLiteral("operations log");
        QTest::newRow("update notice") << QStringLiteral("update notice");
    }

    void everyViewOfOutsideTextShowsLongLinesInPiecesAndCopiesThemExactly()
    {
        QFETCH(QString, view);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        const QString longLine = UnbrokenLine(2 * LongLineChars + 10);
        // The text is HTML-like, so the HTML source view gets markup to convert, and the long line
        // splits into three pieces.
        const QString text = QStringLiteral("<p>first</p>\n") + longLine;

        TLongLineTextEdit* shown = nullptr;
        QString expected = text;
        std::unique_ptr<TUpdateNoticeDialog> notice;
        bool success = true;
        if (view == QLatin1String("output source")) {
            form.ShowOutputUtf8(text.toStdString(), "", success);
            shown = form.AdvMemoOutputPlaintext;
        } else if (view == QLatin1String("output source (HTML)")) {
            // This view shows the converted HTML, so that HTML, not the input, is what the pane
            // must give back. Its tail must still be the long line.
            expected = QString::fromStdString(form.ConvertOutputToHtmlUtf8(text.toStdString(), "HTML", success));
            QVERIFY(expected.endsWith(longLine));
            shown = form.AdvMemo_OutputHtmlSource;
        } else if (view == QLatin1String("progress log")) {
            windows.ProgressForm->ProgressAddLine(text, TProgressForm::StyleError);
            shown = windows.ProgressForm->RichView;
        } else if (view == QLatin1String("operations log")) {
            windows.OptionsForm->RichEditLog->AppendLine(text.toStdString());
            shown = windows.OptionsForm->RichEditLog;
        } else {
            // The fifth argument is the what's-new text that MemoWhatsNew shows.
            notice = std::make_unique<TUpdateNoticeDialog>(QString(), QString(), QStringLiteral("T"),
                                                           QStringLiteral("m"), text);
            shown = notice->MemoWhatsNew;
        }
        // Only the output branches set success, so it stays true for the others.
        QVERIFY(success);
        QVERIFY(shown->isReadOnly());
        QVERIFY(LongestBlock(shown->document()) <= LongLineChars);
        QCOMPARE(shown->SourceText(), expected);
        QCOMPARE(CopiedAll(shown), expected);

        // For the two output panes, the copy button is pressed with that pane's page shown. The
        // clipboard must then hold PaneLinesText of the expected text, not the bare text.
        if (shown == form.AdvMemoOutputPlaintext || shown == form.AdvMemo_OutputHtmlSource) {
            form.ShowOutputPage(shown == form.AdvMemoOutputPlaintext ? form.TabSheet_OutputPlaintext
                                                                    : form.TabSheet_OutputSourceHtml);
            form.ButtonCopyToClipboardClick();
            QCOMPARE(QApplication::clipboard()->text(), PaneLinesText(expected));
        }
    }

    // The views that wrap, and the editor that wraps, still break ordinary text at
    // word boundaries, also where a long line of words is shown in pieces.
    void ordinaryTextWrapsAtWordBoundaries_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("words");
        for (const char* view : {"output source (HTML)", "progress log", "update notice", "score-override pane"}) {
            QTest::addRow("%s, a paragraph", view) << QString::fromLatin1(view) << 60;
            // 2000 words make 12000 characters in one line, which is the row meant to exceed a
            // piece.
            QTest::addRow("%s, a line longer than a piece", view) << QString::fromLatin1(view) << 2000;
        }
    }

    void ordinaryTextWrapsAtWordBoundaries()
    {
        QFETCH(QString, view);
        QFETCH(int, words);
        const QString text = Words(words);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        std::unique_ptr<TUpdateNoticeDialog> notice;
        TLongLineTextEdit* shown = nullptr;
        if (view == QLatin1String("output source (HTML)")) {
            form.AdvMemo_OutputHtmlSource->ShowText(text);
            // Both page controls are switched to the pane's pages so the pane is visible when
            // WrapsAtWordBoundaries shows the window.
            form.MainPageControl->setCurrentWidget(form.TabSheetOutputView);
            form.PageControlOutput->setCurrentWidget(form.TabSheet_OutputSourceHtml);
            shown = form.AdvMemo_OutputHtmlSource;
        } else if (view == QLatin1String("progress log")) {
            windows.ProgressForm->ProgressAddLine(text, TProgressForm::StyleNormal);
            shown = windows.ProgressForm->RichView;
        } else if (view == QLatin1String("update notice")) {
            notice = std::make_unique<TUpdateNoticeDialog>(QString(), QString(), QStringLiteral("T"),
                                                           QStringLiteral("m"), text);
            shown = notice->MemoWhatsNew;
        } else {
            // The score-override pane is an editor and is filled as one, with setPlainText.
            form.AdvMemo_ScoreOverides->setPlainText(text);
            form.MainPageControl->setCurrentWidget(form.TabSheetScoreOverides);
            shown = form.AdvMemo_ScoreOverides;
        }
        int wrapped = 0;
        QVERIFY(WrapsAtWordBoundaries(shown, &wrapped));
        // More than three wrapped lines make sure the check saw real wraps. The unchanged
        // SourceText shows that no wrap or piece added a character.
        QVERIFY(wrapped > 3);
        QCOMPARE(shown->SourceText(), text);
    }

    void editorKeepsALongLineWholeAndWrapsItAnywhereWhileItHoldsIt()
    {
        TAdvMemo input;
        // An editable pane holding only short lines does not wrap at all.
        input.SetWordWrap(false);
        input.setPlainText(QStringLiteral("apple\npear"));
        QCOMPARE(input.lineWrapMode(), QPlainTextEdit::NoWrap);

        // 2 * LongLineChars characters with no blank. Pasted into an editor, the line stays one
        // block: four blocks in all.
        const QString longLine = UnbrokenLine(2 * LongLineChars);
        QTextCursor end(input.document());
        end.movePosition(QTextCursor::End);
        input.setTextCursor(end);
        QApplication::clipboard()->setText(QStringLiteral("\n") + longLine + QStringLiteral("\nneedle"));
        input.paste();
        QCOMPARE(input.LongestLine(), TLineLength::Unbroken);
        // An unbroken line makes the pane wrap at its width and anywhere, since the line has no
        // word boundary.
        QCOMPARE(input.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(input.wordWrapMode(), QTextOption::WrapAnywhere);
        QCOMPARE(input.blockCount(), 4);
        const QString pasted = QStringLiteral("apple\npear\n") + longLine + QStringLiteral("\nneedle");
        QCOMPARE(input.SourceText(), pasted);
        QCOMPARE(input.LinesText(), PaneLinesText(pasted));

        // Typing, find and replace work on the whole line.
        QTextCursor inLine(input.document()->findBlockByNumber(2));
        // Moving LongLineChars characters into block 2 and typing "#" must land inside the same
        // block, which shows the line was not split.
        inLine.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, LongLineChars);
        input.setTextCursor(inLine);
        QTest::keyClick(&input, '#');
        QCOMPARE(input.document()->findBlockByNumber(2).text(),
                 longLine.left(LongLineChars) + QLatin1Char('#') + longLine.mid(LongLineChars));
        // The default TMemoSearch finds "needle" for "NEEDLE", so the match ignores case here.
        QVERIFY(FindNextInMemo(&input, TMemoSearch{QStringLiteral("NEEDLE")}));
        QCOMPARE(input.textCursor().selectedText(), QStringLiteral("needle"));
        // Removing the one "#" restores the pasted text exactly.
        QCOMPARE(ReplaceAllInMemo(&input, TMemoSearch{QStringLiteral("#")}, QString()), 1);
        QCOMPARE(input.SourceText(), pasted);

        // Once the long line is gone the pane no longer wraps.
        QTextCursor line(input.document()->findBlockByNumber(2));
        // BlockUnderCursor includes the break before the block, so removing it leaves three lines
        // with no empty one.
        line.select(QTextCursor::BlockUnderCursor);
        line.removeSelectedText();
        QCOMPARE(input.LongestLine(), TLineLength::Short);
        QCOMPARE(input.lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(input.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QCOMPARE(input.SourceText(), QStringLiteral("apple\npear\nneedle"));

        // A long line of words wraps at the width, at word boundaries.
        input.appendPlainText(Words(2000));
        // A long line made of words is "Long", not "Unbroken", so the pane wraps at its width but
        // still at word boundaries.
        QCOMPARE(input.LongestLine(), TLineLength::Long);
        QCOMPARE(input.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(input.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        // Of two long lines, the one left decides.
        input.appendPlainText(longLine);
        QCOMPARE(input.LongestLine(), TLineLength::Unbroken);
        QTextCursor last(input.document()->lastBlock());
        last.select(QTextCursor::BlockUnderCursor);
        last.removeSelectedText();
        // With the unbroken line removed, the remaining line of words sets the mode.
        QCOMPARE(input.LongestLine(), TLineLength::Long);
        QCOMPARE(input.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void editorPanesKeepEveryCharacter()
    {
        // A no-break space and a line separator typed or pasted into a pane reach the
        // pane's lines (what a save writes and a run reads) as they are.
        TAppWindows windows;
        // A no-break space and a line separator are kept as they are in LinesText and in a copy,
        // so they are not turned into spaces or breaks.
        TMainForm& form = *windows.MainForm;
        const QString item = QStringLiteral("Caf\u00E9\u00A0au lait\u2028x");
        form.AdvMemoInput->setPlainText(item);
        QCOMPARE(form.AdvMemoInput->LinesText(), item + QStringLiteral("\r\n"));
        QCOMPARE(CopiedAll(form.AdvMemoInput), item);
        form.AdvMemo_ScoreOverides->setPlainText(QStringLiteral("url=a\u00A0b|||score=+1"));
        // ScoreOverrideText gives the pane's text with no added line end, unlike LinesText.
        QCOMPARE(form.ScoreOverrideText(), QStringLiteral("url=a\u00A0b|||score=+1"));
    }
};

QTEST_MAIN(TestTextViews)
#include "tst_textviews.moc"
