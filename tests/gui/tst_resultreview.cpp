/*
 * Checks the main form's result grid, parsed-input grid and output pages: column captions and the
 * options that hide columns, how FillResultGrid lays results out under label groups, how
 * unchecking a result writes a score override rule, and that rows, threshold and rules agree with
 * what FilterResultsForOutput passes on. Further tests cover long texts cut in cells and tooltips,
 * what a double-click opens, excerpt HTML that names local files, and the output views with their
 * browser file. Row and Column walk a grid in display order, each group followed by its results,
 * which is how every row number in the tests counts.
 */
#include <QtTest>

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "HtmlCellDelegate.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ReviewGrids.h"
#include "ShownCellText.h"
#include "OutputViews.h"
#include "TempFolder.h"
#include <QWebEngineView>

namespace {

// Three results under two labels, lines split by CRLF and fields by "|||"; only the first has a
// score. Filled in, the grid holds group A (row 0), its results t1 and t2 (rows 1 and 2), group B
// (row 3) and t3 (row 4).
const QString kResults = QStringLiteral("label=A|||url=https://a.example/1|||linktitle=t1|||score=50\r\n"
                                        "label=A|||url=https://a.example/2|||linktitle=t2\r\n"
                                        "label=B|||url=file:///etc/passwd|||linktitle=t3");

// Visits every item, children included, in display order, so row 0 is the first group and row 1
// its first result; a row past the end gives an empty string. The const_cast is there because the
// iterator takes a non-const tree.
QString Column(const QTreeWidget* grid, int row, int column)
{
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(grid));
    for (int i = 0; *it != nullptr; ++it, ++i)
        if (i == row)
            return (*it)->text(column);
    return QString();
}

// The same walk as Column, giving the item itself, or nullptr past the end.
QTreeWidgetItem* Row(QTreeWidget* grid, int row)
{
    QTreeWidgetItemIterator it(grid);
    for (int i = 0; *it != nullptr; ++it, ++i)
        if (i == row)
            return *it;
    return nullptr;
}

void DoubleClick(QTreeWidget* grid, int row, int column)
{
    QTreeWidgetItem* item = Row(grid, row);
    // Scrolling first puts the cell inside the viewport, where the clicks land.
    grid->scrollToItem(item);
    const QRect cell = grid->visualRect(grid->indexFromItem(item, column));
    // The view opens a double-clicked cell only when the press went to it too.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Each result row's address with what it shows: "out at" its score when checked,
// "left out" when not.
QStringList ShownRows(QTreeWidget* grid)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(grid); *it != nullptr; ++it) {
        const QTreeWidgetItem* item = *it;
        // Group rows have children and are skipped; only results are listed.
        if (item->childCount() > 0)
            continue;
        rows << item->text(ResultColumnUrl) + (item->checkState(ResultColumnEnable) == Qt::Checked
                                                   ? QStringLiteral(" out at ") + item->text(ResultColumnScore)
                                                   : QStringLiteral(" left out"));
    }
    return rows;
}

// The same from the output stage's input: for each address of the rows, whether the
// output takes its result, and at which score.
QStringList OutputRows(TMainForm& form)
{
    QMap<QString, QString> taken;
    // The output stage's input at the form's current threshold: one CRLF line per result it takes.
    const QString output = form.FilterResultsForOutput(form.ScoreThreshold());
    for (const QString& line : output.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QString url, score;
        for (const QString& field : line.split(QStringLiteral("|||"))) {
            if (field.startsWith(QStringLiteral("url=")))
                url = field.mid(4);
            else if (field.startsWith(QStringLiteral("score=")))
                score = field.mid(6);
        }
        // Keyed by address, so a later line with the same address replaces an earlier one.
        taken.insert(url, score);
    }
    QStringList rows;
    for (const QString& shown : ShownRows(form.NextGrid_Results)) {
        // A shown row's first blank-separated part is its address; the tests' addresses contain no
        // blanks.
        const QString url = shown.section(QLatin1Char(' '), 0, 0);
        rows << url + (taken.contains(url) ? QStringLiteral(" out at ") + taken.value(url) : QStringLiteral(" left out"));
    }
    return rows;
}

// The widest a cell's text is drawn: the characters a cell shows, all of the widest.
int WidestShownCell(const QTreeWidget* grid)
{
    // ShownCellChars + 2 copies of 'W', a wide glyph, plus 100 pixels: a column whose size hint
    // stays below this cannot be showing more than about ShownCellChars characters.
    return grid->fontMetrics().horizontalAdvance(QString(ShownCellChars + 2, QLatin1Char('W'))) + 100;
}

} // namespace

// Each test builds its own TAppWindows, so no grid, rule or option carries from one test to the
// next.
class TestResultReview : public QObject
{
    Q_OBJECT

private slots:
    void emptyGridsShowTheirColumnCaptions()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QStringList results, parsed;
        // Captions come from the header item, hidden columns included.
        for (int column = 0; column < form.NextGrid_Results->columnCount(); ++column)
            results << form.NextGrid_Results->headerItem()->text(column);
        for (int column = 0; column < form.NextGrid_ParsedInput->columnCount(); ++column)
            parsed << form.NextGrid_ParsedInput->headerItem()->text(column);
        QCOMPARE(results, QStringList({"#", "?", "Label", "Link Title", "Score", "Link URL", "Excerpt", "Other"}));
        QCOMPARE(parsed, QStringList({"#", "Display Label", "Search Terms", "Other"}));
        // The title column exists but is hidden; titles show in the label column of result rows.
        QVERIFY(form.NextGrid_Results->isColumnHidden(ResultColumnTitle));
        // The lookup by column name gives the excerpt column's index.
        QCOMPARE(GridColumnByName(form.NextGrid_Results, "NxHtmlColumn_ResultExcerpt"), int(ResultColumnExcerpt));
    }

    // The "Link URL" column takes the room its addresses need where there is room, and
    // keeps a width the user set until the next fill.
    void theLinkColumnShowsWholeAddressesWhenThereIsRoom()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QTreeWidget* grid = form.NextGrid_Results;
        // Wide enough for the whole address to fit.
        form.resize(1500, 700);
        form.ShowMainPage(form.TabSheetResultGrid, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The width before any fill, to which the column falls back when there is little room.
        const int defaultWidth = grid->columnWidth(ResultColumnUrl);
        const QString address = QStringLiteral("https://www.example.org/search?q=") + QString(40, QLatin1Char('x'));
        form.FillResultGrid(QStringLiteral("label=A|||linktitle=t|||url=") + address);
        QVERIFY(grid->columnWidth(ResultColumnUrl) > defaultWidth);
        // At least the pixel width of the whole address.
        QVERIFY(grid->columnWidth(ResultColumnUrl) >= grid->fontMetrics().horizontalAdvance(address));

        // Little room: the default width; more room again: the whole address.
        form.resize(700, 700);
        // The width follows a resize through later events, so the checks poll for up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(grid->columnWidth(ResultColumnUrl), defaultWidth, 30000);
        form.resize(1500, 700);
        QTRY_VERIFY_WITH_TIMEOUT(grid->columnWidth(ResultColumnUrl) >= grid->fontMetrics().horizontalAdvance(address),
                                 30000);

        // A width set as the user would set it; it must survive the resize below.
        grid->setColumnWidth(ResultColumnUrl, 120);
        const int viewportWidth = grid->viewport()->width();
        form.resize(1300, 700);
        // Waits until the resize has reached the grid, so the check below sees the width after
        // layout.
        QTRY_VERIFY_WITH_TIMEOUT(grid->viewport()->width() != viewportWidth, 30000);
        QCOMPARE(grid->columnWidth(ResultColumnUrl), 120);
    }

    void columnOptionsShowAndHideRealColumns()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        TOptionsForm& options = *windows.OptionsForm;
        options.ComboBoxWhichPythonMode->setCurrentIndex(0);  // no embedded interpreter here
        options.CheckBox_ShowColumn_Excerpt->setChecked(false);
        options.CheckBox_ShowColumn_OtherFields->setChecked(true);
        options.CheckBox_ShowColumnParsed_Index->setChecked(true);
        // The options are set on the options form's widgets; ApplyOptions carries them to both
        // grids' column visibility.
        form.ApplyOptions();
        QVERIFY(form.NextGrid_Results->isColumnHidden(ResultColumnExcerpt));
        QVERIFY(!form.NextGrid_Results->isColumnHidden(ResultColumnOther));
        // The score column shows though no option here asked for it.
        QVERIFY(!form.NextGrid_Results->isColumnHidden(ResultColumnScore));
        QVERIFY(!form.NextGrid_ParsedInput->isColumnHidden(ParsedColumnIndex));
        QVERIFY(form.NextGrid_ParsedInput->isColumnHidden(ParsedColumnOther));
    }

    void aFillShowsEveryRowInOrderAndARefillReplacesThem()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // Set before the fill, so the fill checks boxes against 60.
        form.acEditScoreThreshold->setText(QStringLiteral("60"));
        form.FillResultGrid(QStringLiteral("label=A|||search=a terms|||url=https://a.example/1|||linktitle=t1|||"
                                           "score=50|||excerpthtml=<b>x</b> & y|||note=n1\r\n"
                                           "# between\r\n"
                                           "label=A|||url=https://a.example/2|||linktitle=t<2>\r\n"
                                           "label=B|||search=b|||url=https://b.example|||linktitle=t3"));
        // # | box | label or title | score | address | excerpt | other
        const QList<QStringList> expected = {
            {"1", "1", "A", "100", "", "", "search=a terms"},
            {"2", "0", "t1", "50", "https://a.example/1", "<b>x</b> & y", "note=n1"},
            {"3", "1", "t<2>", "100", "https://a.example/2", "", ""},
            {"4", "1", "B", "100", "", "", "search=b"},
            {"5", "1", "t3", "100", "https://b.example", "", ""},
        };
        // The "# between" line makes no row. A group row shows its label, score 100, a checked box
        // and its results' search field under Other; a result row shows its title, its score (100
        // when none is given), its other fields, and a box checked only when the score reaches the
        // threshold, so t1 at 50 < 60 is unchecked.
        QTreeWidget* grid = form.NextGrid_Results;
        // Only the two groups are top-level; results are their children.
        QCOMPARE(grid->topLevelItemCount(), 2);
        for (int row = 0; row < expected.size(); ++row) {
            const QTreeWidgetItem* item = Row(grid, row);
            const QStringList shown = {item->text(ResultColumnIndex),
                                       item->checkState(ResultColumnEnable) == Qt::Checked ? "1" : "0",
                                       item->text(ResultColumnGroup), item->text(ResultColumnScore),
                                       item->text(ResultColumnUrl), item->text(ResultColumnExcerpt),
                                       item->text(ResultColumnOther)};
            QCOMPARE(shown, expected[row]);
            // The index column numbers rows from 1 across groups and results, while UserRole keeps
            // the 0-based position.
            QCOMPARE(item->data(ResultColumnIndex, Qt::UserRole).toInt(), row);
        }
        // Tips show outside text as plain text; an empty cell has none.
        const QTreeWidgetItem* second = Row(grid, 2);
        // Tips escape outside text, so "t<2>" appears as "t&lt;2&gt;" and reads as typed.
        QVERIFY(second->toolTip(ResultColumnGroup).contains(QStringLiteral("t&lt;2&gt;")));
        QVERIFY(second->toolTip(ResultColumnUrl).contains(QStringLiteral("https://a.example/2")));
        QVERIFY(second->toolTip(ResultColumnExcerpt).isEmpty());
        // A group row has no address and so no address tip.
        QVERIFY(Row(grid, 0)->toolTip(ResultColumnUrl).isEmpty());
        QVERIFY(Row(grid, 1)->toolTip(ResultColumnExcerpt).contains(QStringLiteral("x &amp; y")));

        // A refill shows the new results only; the old rows' texts are gone with them.
        form.FillResultGrid(QStringLiteral("label=C|||url=https://c.example|||linktitle=t9"));
        // The refill leaves only the new group and its one result.
        QCOMPARE(grid->topLevelItemCount(), 1);
        QCOMPARE(Column(grid, 0, ResultColumnGroup), QStringLiteral("C"));
        QCOMPARE(Column(grid, 1, ResultColumnGroup), QStringLiteral("t9"));
        QCOMPARE(Column(grid, 1, ResultColumnUrl), QStringLiteral("https://c.example"));
        // ResultsText returns the text the grid was last filled from.
        QCOMPARE(form.ResultsText(), QStringLiteral("label=C|||url=https://c.example|||linktitle=t9"));
        // Painting still works after the refill.
        QVERIFY(!grid->viewport()->grab().isNull());
    }

    void uncheckWritesTheFirstRuleAndAFillWritesNone()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.FillResultGrid(kResults);
        // A fill by itself writes no override rule.
        QCOMPARE(form.ScoreOverrideText(), QString());
        QCOMPARE(form.NextGrid_Results->topLevelItemCount(), 2);
        QCOMPARE(Column(form.NextGrid_Results, 1, ResultColumnGroup), QStringLiteral("t1"));
        QCOMPARE(Column(form.NextGrid_Results, 1, ResultColumnScore), QStringLiteral("50"));

        form.AdvMemo_ScoreOverides->setPlainText(QStringLiteral("# mine"));
        QTreeWidgetItem* second = Row(form.NextGrid_Results, 2);
        QCOMPARE(second->checkState(ResultColumnEnable), Qt::Checked);
        second->setCheckState(ResultColumnEnable, Qt::Unchecked);  // what the user's click does
        // The rule goes above the text already there, joined by "\n"; its score of -200 takes the
        // default 100 down to -100.
        QCOMPARE(form.ScoreOverrideText(), QStringLiteral("url=https://a.example/2|||score=-200\n# mine"));
        QCOMPARE(second->text(ResultColumnScore), QStringLiteral("-100"));
        QCOMPARE(second->checkState(ResultColumnEnable), Qt::Unchecked);
        // The check change leaves the results marked current.
        QVERIFY(!form.ResultsStale);
        // The unchecked t2 is gone from the output, t1 passes at 50, and t3, which had no score,
        // gets score=100 appended.
        QCOMPARE(form.FilterResultsForOutput(form.ScoreThreshold()),
                 QStringLiteral("label=A|||url=https://a.example/1|||linktitle=t1|||score=50\r\n"
                                "label=B|||url=file:///etc/passwd|||linktitle=t3|||score=100"));

        // Refilling shows the rule's effect and writes nothing more.
        const QString rules = form.ScoreOverrideText();
        // Refilling reapplies the rule, so t2 stays unchecked at -100, and the rule is not written
        // a second time.
        form.FillResultGrid(kResults);
        QCOMPARE(form.ScoreOverrideText(), rules);
        QCOMPARE(Row(form.NextGrid_Results, 2)->checkState(ResultColumnEnable), Qt::Unchecked);

        // A group's box is read-only: no rule can select a group.
        QTreeWidgetItem* group = Row(form.NextGrid_Results, 0);
        // Group rows are not user-checkable.
        QVERIFY(!(group->flags() & Qt::ItemIsUserCheckable));
        // Even a programmatic uncheck of a group writes no rule.
        group->setCheckState(ResultColumnEnable, Qt::Unchecked);
        QCOMPARE(form.ScoreOverrideText(), rules);
    }

    // A url rule matches every address that contains its own: after each check,
    // uncheck, threshold change and rule edit, every row shows what the output takes.
    void everyRowShowsWhatTheOutputTakes()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QTreeWidget* grid = form.NextGrid_Results;
        // p1 has no score and so counts 100, p2 has 80, o 100.
        form.FillResultGrid(QStringLiteral("label=A|||url=https://x.example/page|||linktitle=p1\r\n"
                                           "label=A|||url=https://x.example/page2|||linktitle=p2|||score=80\r\n"
                                           "label=B|||url=https://y.example/other|||linktitle=o"));
        QCOMPARE(ShownRows(grid), OutputRows(form));

        // Unchecking p1 writes a rule for its address; p2's address contains it, so p2 drops too,
        // from 80 to 80 - 200 = -120.
        Row(grid, 1)->setCheckState(ResultColumnEnable, Qt::Unchecked);
        QCOMPARE(form.ScoreOverrideText(), QStringLiteral("url=https://x.example/page|||score=-200"));
        QCOMPARE(ShownRows(grid), QStringList({"https://x.example/page left out", "https://x.example/page2 left out",
                                               "https://y.example/other out at 100"}));
        QCOMPARE(Row(grid, 2)->text(ResultColumnScore), QStringLiteral("-120"));
        QCOMPARE(ShownRows(grid), OutputRows(form));

        Row(grid, 2)->setCheckState(ResultColumnEnable, Qt::Checked);
        QCOMPARE(ShownRows(grid), OutputRows(form));
        Row(grid, 1)->setCheckState(ResultColumnEnable, Qt::Checked);
        // With both checked again, p1 shows 100 and p2 120.
        QCOMPARE(ShownRows(grid), QStringList({"https://x.example/page out at 100", "https://x.example/page2 out at 120",
                                               "https://y.example/other out at 100"}));
        QCOMPARE(ShownRows(grid), OutputRows(form));

        // A new threshold of 110 re-evaluates every box under the same rules.
        form.acEditScoreThreshold->setText(QStringLiteral("110"));
        QCOMPARE(ShownRows(grid), OutputRows(form));
        // The new rule text matches only y.example: 100 + 50 = 150 passes 110, while p1 at 100 and
        // p2, back at 80, fall below it.
        form.AdvMemo_ScoreOverides->setPlainText(QStringLiteral("url=y.example|||score=+50"));
        QCOMPARE(ShownRows(grid), QStringList({"https://x.example/page left out", "https://x.example/page2 left out",
                                               "https://y.example/other out at 150"}));
        QCOMPARE(ShownRows(grid), OutputRows(form));
    }

    // A cell and its tooltip show the beginning of a long text; the item and the
    // handlers keep the whole of it.
    void aLongItemIsShownInPartAndKeptWhole()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.resize(1000, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString item;
        // Words are appended until the text passes 1024 * 1024 characters.
        for (int i = 0; item.size() < 1024 * 1024; ++i)
            item += QStringLiteral("word%1 ").arg(i);
        item += QStringLiteral("end");  // a field's value is trimmed
        // The address carries the whole long text as its query.
        const QString address = QStringLiteral("https://duckduckgo.com/?q=") + item;
        form.FillParsedInputGrid(QStringLiteral("label=") + item + QStringLiteral("|||search=") + item);
        form.FillResultGrid(QStringLiteral("label=") + item + QStringLiteral("|||search=") + item +
                            QStringLiteral("|||url=") + address + QStringLiteral("|||linktitle=") + item +
                            QStringLiteral("|||excerpthtml=<b>") + item + QStringLiteral("</b>|||other=") + item);

        struct Cell {
            QTreeWidget* grid;
            QWidget* page;
            int column;
        };
        // Every long-text column of both grids.
        const Cell cells[] = {
            {form.NextGrid_ParsedInput, form.TabSheetParsedInput, ParsedColumnLabel},
            {form.NextGrid_ParsedInput, form.TabSheetParsedInput, ParsedColumnSearch},
            {form.NextGrid_Results, form.TabSheetResultGrid, ResultColumnGroup},
            {form.NextGrid_Results, form.TabSheetResultGrid, ResultColumnUrl},
            {form.NextGrid_Results, form.TabSheetResultGrid, ResultColumnExcerpt},
            {form.NextGrid_Results, form.TabSheetResultGrid, ResultColumnOther},
        };
        for (const Cell& cell : cells) {
            // Switching pages shows the grid, so grab paints it and the size hint reflects drawn
            // text.
            form.MainPageControl->setCurrentWidget(cell.page);
            QVERIFY(!cell.grid->viewport()->grab().isNull());
            // The cast reaches QAbstractItemView's public sizeHintForColumn, which QTreeView
            // overrides as protected.
            const int needed = static_cast<const QAbstractItemView*>(cell.grid)->sizeHintForColumn(cell.column);
            QVERIFY2(needed < WidestShownCell(cell.grid), qPrintable(GridColumnName(cell.grid, cell.column)));
        }

        QTreeWidgetItem* result = Row(form.NextGrid_Results, 1);
        // The item itself still holds the whole text.
        QCOMPARE(result->text(ResultColumnUrl), address);
        QCOMPARE(Row(form.NextGrid_Results, 0)->text(ResultColumnGroup), item);
        QCOMPARE(form.NextGrid_ParsedInput->topLevelItem(0)->text(ParsedColumnSearch), item);
        // A tooltip of 1 MB would take seconds to open: it shows the text's beginning.
        for (const int column : {int(ResultColumnGroup), int(ResultColumnUrl), int(ResultColumnExcerpt)}) {
            const QString tip = result->toolTip(column);
            // Each tip starts with the text's beginning and stays under ShownTipChars plus 100
            // characters.
            QVERIFY2(tip.contains(QStringLiteral("word0 word1")) && tip.size() < ShownTipChars + 100,
                     qPrintable(GridColumnName(form.NextGrid_Results, column)));
        }
        // The rule written by unchecking uses the whole address, not the part shown.
        result->setCheckState(ResultColumnEnable, Qt::Unchecked);
        QCOMPARE(form.ScoreOverrideText(), QStringLiteral("url=") + address + QStringLiteral("|||score=-200"));
    }

    void thresholdChangeRefillsTheBoxes()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.FillResultGrid(kResults);
        form.acEditScoreThreshold->setText(QStringLiteral("60"));
        // The threshold alone unchecks t1 at 50 < 60, leaves t2 at 100 checked, and writes no
        // rule.
        QCOMPARE(Row(form.NextGrid_Results, 1)->checkState(ResultColumnEnable), Qt::Unchecked);
        QCOMPARE(Row(form.NextGrid_Results, 2)->checkState(ResultColumnEnable), Qt::Checked);
        QCOMPARE(form.ScoreOverrideText(), QString());
        // A bare "-" reads as threshold 0, so t1 at 50 is checked again.
        form.acEditScoreThreshold->setText(QStringLiteral("-"));
        QCOMPARE(form.ScoreThreshold(), 0);
        QCOMPARE(Row(form.NextGrid_Results, 1)->checkState(ResultColumnEnable), Qt::Checked);
    }

    void doubleClickOpensOnlyWebAddresses()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QStringList opened;
        // Addresses are collected instead of opened, so the test opens nothing outside the
        // process.
        form.OpenResultAddress = [&opened](const QString& address) { opened << address; };
        form.MainPageControl->setCurrentWidget(form.TabSheetResultGrid);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FillResultGrid(kResults);
        // Row 2 is t2; the status panel names its address and title.
        DoubleClick(form.NextGrid_Results, 2, ResultColumnUrl);
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("Opening url: https://a.example/2 (t2)"));
        // Row 4 is t3 with a file: address; it is not opened, so the list holds the first address
        // only.
        DoubleClick(form.NextGrid_Results, 4, ResultColumnUrl);
        QCOMPARE(opened, QStringList{QStringLiteral("https://a.example/2")});
        // The status panel uses plain text, so result text with markup shows as written.
        QCOMPARE(form.StatusPanelText->textFormat(), Qt::PlainText);
    }

    void hostileExcerptLoadsNothing()
    {
        TempFolder temp;
        // A FIFO with no writer: any attempt to read an image from it would wait.
        const std::string fifo = temp.file("pipe");
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        // Three image sources, the FIFO by path and by file URL plus /dev/zero, placed in both the
        // title and the excerpt.
        const QString img = QStringLiteral("<img src=\"%1\"><img src=\"file://%1\"><img src=\"/dev/zero\">")
                                .arg(QString::fromStdString(fifo));
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.MainPageControl->setCurrentWidget(form.TabSheetResultGrid);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FillResultGrid(QStringLiteral("label=L|||url=https://x.example|||linktitle=") + img +
                            QStringLiteral("|||excerpthtml=<b>bold</b>") + img);
        // Paint every cell, the excerpt's HTML included.
        QVERIFY(!form.NextGrid_Results->viewport()->grab().isNull());

        QTreeWidgetItem* result = Row(form.NextGrid_Results, 1);
        const QRect cell = form.NextGrid_Results->visualItemRect(result);
        // Clicking the result row puts it in the status panel, where the markup shows literally.
        QTest::mouseClick(form.NextGrid_Results->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(form.StatusPanelText->text().startsWith(QStringLiteral("Result: https://x.example (<img")));

        QVERIFY(result->toolTip(ResultColumnExcerpt).contains(QStringLiteral("bold")));
        // The excerpt tip keeps the formatted text but drops the image tags, and the title tip has
        // none either.
        QVERIFY(!result->toolTip(ResultColumnExcerpt).contains(QStringLiteral("<img")));
        QVERIFY(!result->toolTip(ResultColumnGroup).contains(QStringLiteral("<img")));
        const QRect excerpt = form.NextGrid_Results->visualRect(form.NextGrid_Results->indexFromItem(result, ResultColumnExcerpt));
        // Hovering the excerpt cell must open its tip within the timeout.
        QHelpEvent help(QEvent::ToolTip, excerpt.center(), form.NextGrid_Results->viewport()->mapToGlobal(excerpt.center()));
        QCoreApplication::sendEvent(form.NextGrid_Results->viewport(), &help);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 30000);
        QToolTip::hideText();
    }

    // A tooltip of a long text without blanks (an address of 20,000 characters), of a
    // long text with blanks and of a long path kept on one line stays within the
    // screen: its lines are broken within the words, and what the screen's height has
    // no room for is left out.
    void aTooltipOfALongTextStaysWithinTheScreen()
    {
        const QString address = QStringLiteral("https://a.example/") + QString(20000, QLatin1Char('a'));
        QString words;
        // 3000 numbered words with blanks, for the title.
        for (int i = 0; i < 3000; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.MainPageControl->setCurrentWidget(form.TabSheetResultGrid);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FillResultGrid(QStringLiteral("label=L|||url=") + address + QStringLiteral("|||linktitle=") + words +
                            QStringLiteral("|||excerpthtml=") + address);
        QTreeWidgetItem* result = Row(form.NextGrid_Results, 1);
        const QRect screen = form.screen()->availableGeometry();
        // Finds the shown tooltip window by Qt's internal class name QTipLabel among the top-level
        // widgets.
        const auto tipLabel = [] () -> QWidget* {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->inherits("QTipLabel") && window->isVisible())
                    return window;
            }
            return nullptr;
        };
        for (const int column : {int(ResultColumnGroup), int(ResultColumnUrl), int(ResultColumnExcerpt)}) {
            const QRect cell = form.NextGrid_Results->visualRect(form.NextGrid_Results->indexFromItem(result, column));
            const QPoint at = cell.center();
            QHelpEvent help(QEvent::ToolTip, at, form.NextGrid_Results->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(form.NextGrid_Results->viewport(), &help);
            QTRY_VERIFY_WITH_TIMEOUT(tipLabel() != nullptr, 30000);
            const QRect tip = tipLabel()->frameGeometry();
            // The column and the tip's geometry, printed if the tip leaves the screen.
            const QString where = QStringLiteral("%1: %2,%3 %4x%5")
                                      .arg(GridColumnName(form.NextGrid_Results, column))
                                      .arg(tip.x())
                                      .arg(tip.y())
                                      .arg(tip.width())
                                      .arg(tip.height());
            QVERIFY2(screen.contains(tip), qPrintable(where));
            QToolTip::hideText();
            // Waits until the tip is gone, so the next column cannot find this one.
            QTRY_VERIFY_WITH_TIMEOUT(tipLabel() == nullptr, 30000);
        }

        const QString path = QStringLiteral("/home/user/") + QString(4000, QLatin1Char('p')) + QStringLiteral(".mvq");
        // PlainToolTip with OneLine for the 4000-character path, shown 10 px inside the screen's
        // top-left corner.
        QToolTip::showText(screen.topLeft() + QPoint(10, 10), PlainToolTip(path, TTipLines::OneLine, form.screen()),
                           &form);
        QTRY_VERIFY_WITH_TIMEOUT(tipLabel() != nullptr, 30000);
        QVERIFY(screen.contains(tipLabel()->frameGeometry()));
        QToolTip::hideText();
    }

    void outputViewsAndTheBrowserFile()
    {
        TempFolder temp;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // A configuration folder may hold "#", "%" and blanks.
        form.TempFolder = QString::fromStdString(temp.file("my #1 100% temp"));
        // temp.file gives a path inside the temporary folder; the folder itself is made here.
        QVERIFY(QDir().mkpath(form.TempFolder));
        form.MainPageControl->setCurrentWidget(form.TabSheetOutputView);
        // The source page is made current before any output is shown.
        form.ShowOutputPage(form.TabSheet_OutputPlaintext);

        bool success = true;
        auto* view = qobject_cast<QWebEngineView*>(form.OutputBrowser());
        QVERIFY(view != nullptr);
        // The spy exists before ShowOutput, so the load signal cannot be missed.
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        form.ShowOutput(QString::fromUtf8("<p>\xc3\xa4</p>\n<p>b</p>"), QStringLiteral("HTML"), success);
        QVERIFY(success);
        // The page names no encoding: the view reads it as UTF-8.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
        // loadFinished carries true when the page loaded.
        QVERIFY(loaded.first().first().toBool());
        QString shown;
        // toPlainText answers later through its callback, so the check below polls.
        view->page()->toPlainText([&shown](const QString& text) { shown = text; });
        QTRY_VERIFY_WITH_TIMEOUT(shown.startsWith(QString::fromUtf8("\xc3\xa4")), 60000);
        const int source = form.PageControlOutput->indexOf(form.TabSheet_OutputPlaintext);
        // The source tab names the input format.
        QCOMPARE(form.PageControlOutput->tabText(source), QStringLiteral("Source (HTML)"));
        QVERIFY(form.ButtonCopyToClipboard->isVisibleTo(&form));
        // The source view gets a first line naming the input format; the browser file below has
        // the same with CRLF line ends.
        QCOMPARE(form.AdvMemo_OutputHtmlSource->toPlainText(),
                 QString::fromUtf8("<!--Original code was in format: HTML-->\n<p>\xc3\xa4</p>\n<p>b</p>"));
        const QString path = form.TempFolder + QStringLiteral("/temp_browserhtml.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("<!--Original code was in format: HTML-->\r\n<p>\xc3\xa4</p>\r\n<p>b</p>"));
        // The URL gives back the same local path, and its encoded form has "#" as %23, so it is
        // not read as a fragment.
        QCOMPARE(BrowserFileUrl(path).toLocalFile(), path);
        QVERIFY(BrowserFileUrl(path).toString(QUrl::FullyEncoded).contains(QStringLiteral("%23")));

        // Bytes a script wrote that are no UTF-8 reach the views and the file repaired alike.
        form.ShowOutputUtf8("<p>a\xff</p>", "HTML", success);
        QVERIFY(success);
        // The invalid byte becomes U+FFFD, encoded in UTF-8, in the plain view and in the file
        // alike.
        QCOMPARE(form.AdvMemoOutputPlaintext->toPlainText(), QString::fromUtf8("<p>a\xef\xbf\xbd</p>"));
        // The file stays open; seek(0) rereads what the new call wrote.
        file.seek(0);
        QCOMPARE(file.readAll(), QByteArray("<!--Original code was in format: HTML-->\r\n<p>a\xef\xbf\xbd</p>"));

        // A failed conversion: the plain view filled, the HTML view and the page empty.
        form.ShowOutput(QStringLiteral("x"), QStringLiteral("UNKNOWN"), success);
        // An unknown format fails the conversion and sets success to false.
        QVERIFY(!success);
        QCOMPARE(form.AdvMemoOutputPlaintext->toPlainText(), QStringLiteral("x"));
        QCOMPARE(form.AdvMemo_OutputHtmlSource->toPlainText(), QString());
        QCOMPARE(form.StatusPanelText->text(),
                 QStringLiteral("ERROR: Could not find a format converter from UNKNOWN to HTML."));
        file.seek(0);
        // The browser file is left empty.
        QCOMPARE(file.readAll(), QByteArray());

        // A browser file that cannot be written shows nothing of an earlier run.
        form.TempFolder = QString::fromStdString(temp.file("missing/folder"));
        // success is reset so the next call's outcome is its own.
        success = true;
        form.ShowOutput(QStringLiteral("y"), QStringLiteral("HTML"), success);
        // The write error shows in the status panel.
        QVERIFY(form.StatusPanelText->text().startsWith(QStringLiteral("ERROR: Could not write the preview file ")));
        // The view goes to about:blank instead of keeping the earlier page.
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QStringLiteral("about:blank")), 30000);

        // ClearResults empties the source tab's format name and the plain view.
        form.ClearResults();
        QCOMPARE(form.PageControlOutput->tabText(source), QStringLiteral("Source ()"));
        QCOMPARE(form.AdvMemoOutputPlaintext->toPlainText(), QString());
    }
};

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(TestResultReview)
#include "tst_resultreview.moc"
