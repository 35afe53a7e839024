/*
 * Tests the free functions behind a script grid and the script picker tree. The script grid is a
 * QTreeWidget whose rows carry an id, a label, options, a description and an enabled check; the
 * picker tree is built from a tool catalogue. Each test makes a fresh widget, prepares it with
 * SetUpScriptGrid or FillScriptTree, then compares what the anonymous-namespace helpers collect:
 * row ids, check states, or "path=data" node texts. Grid text is rows of "key=value" fields joined
 * by "#&#". ScriptGridToText must return exactly the text ScriptGridFromText was given.
 */
#include <QtTest>

#include <QMimeData>
#include <QTreeWidget>

#include "ScriptGrids.h"
#include "ScriptKinds.h"
#include "ScriptTree.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

// Collects the id cell of each top-level row in order. Rows never get children (rowsNeverTakeADrop
// checks this), so the top level is the whole list.
QStringList Ids(const QTreeWidget& grid)
{
    QStringList ids;
    for (int row = 0; row < grid.topLevelItemCount(); ++row)
        ids << grid.topLevelItem(row)->text(ScriptColumnId);
    return ids;
}

QList<bool> Checks(const QTreeWidget& grid)
{
    QList<bool> checks;
    for (int row = 0; row < grid.topLevelItemCount(); ++row)
        checks << ScriptGridRowChecked(&grid, row);
    return checks;
}

// Walks every node in pre-order, parents before their children, and records "path=data". The
// const_cast is there because QTreeWidgetItemIterator only takes a non-const tree.
QStringList TreeTexts(const QTreeWidget& picker)
{
    QStringList texts;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&picker));
    for (; *it; ++it)
        texts << QString::fromStdString(ScriptTreePathText(*it)) + "=" + QString::number(NodeData(*it));
    return texts;
}

} // namespace

class TestScriptGrids : public QObject
{
    Q_OBJECT

private slots:
    void listTextRoundTripsThroughTheGrid()
    {
        QTreeWidget grid;
        SetUpScriptGrid(&grid);
        const QString text = "id=websearch#&#label=Web.Plain search#&#opt=-n 5#&#desc=Web.Plain search (-n 5)#&#enab=True"
                             "\r\nid=b#&#label=B#&#opt=#&#desc=B#&#enab=False";
        // Rows here are split by "\r\n", and ScriptGridToText below must reproduce that split and
        // each field exactly.
        ScriptGridFromText(&grid, text);
        QCOMPARE(grid.topLevelItemCount(), 2);
        QCOMPARE(grid.topLevelItem(0)->text(ScriptColumnDescription), QString("Web.Plain search (-n 5)"));
        QVERIFY(grid.isColumnHidden(ScriptColumnLabel));
        QVERIFY(grid.isColumnHidden(ScriptColumnOptions));
        QVERIFY(grid.isColumnHidden(ScriptColumnId));
        QVERIFY(!grid.isColumnHidden(ScriptColumnDescription));
        QCOMPARE(grid.headerItem()->text(0), QString("?"));
        QCOMPARE(grid.headerItem()->text(1), QString("Description"));
        QCOMPARE(ScriptGridToText(&grid), text);
        // Empty text clears every row, and an empty grid gives back a null QString rather than a
        // blank line.
        ScriptGridFromText(&grid, "");
        QCOMPARE(grid.topLevelItemCount(), 0);
        QCOMPARE(ScriptGridToText(&grid), QString());
    }

    void addingInsertsACheckedRowAfterTheSelectedOne()
    {
        QTreeWidget grid;
        SetUpScriptGrid(&grid);
        // Bare "\n" separators and rows holding only an id are accepted too.
        ScriptGridFromText(&grid, "id=a\nid=b\nid=c\nid=d");
        // The new row goes just after the given one and its index is returned: after row 2 comes
        // row 3. Both -1 and 99 append at the end, giving 5 and then 6.
        QCOMPARE(InsertScriptGridRow(&grid, 2), 3);
        SetScriptGridRowCells(&grid, 3, "new", "Web.New", "-x");
        QCOMPARE(Ids(grid), QStringList({"a", "b", "c", "new", "d"}));
        QVERIFY(ScriptGridRowChecked(&grid, 3));
        // The description joins label and options as "label (options)". With empty options it is
        // the label alone, as row "B" showed earlier.
        QCOMPARE(grid.topLevelItem(3)->text(ScriptColumnDescription), QString("Web.New (-x)"));
        QCOMPARE(InsertScriptGridRow(&grid, -1), 5);
        QCOMPARE(InsertScriptGridRow(&grid, 99), 6);
    }

    void onlyOneOutputScriptStaysChecked()
    {
        QTreeWidget grid;
        SetUpScriptGrid(&grid);
        ScriptGridFromText(&grid, "id=a#&#enab=True\nid=b#&#enab=True\nid=c#&#enab=False");
        // Row 2 is unchecked, so nothing changes; row 7 is out of range, so nothing changes
        // either. Only once row 2 is checked are rows 0 and 1 turned off.
        EnforceSingleOutputScript(&grid, 2);
        QCOMPARE(Checks(grid), QList<bool>({true, true, false}));
        EnforceSingleOutputScript(&grid, 7);
        QCOMPARE(Checks(grid), QList<bool>({true, true, false}));
        grid.topLevelItem(2)->setCheckState(ScriptColumnEnabled, Qt::Checked);
        EnforceSingleOutputScript(&grid, 2);
        QCOMPARE(Checks(grid), QList<bool>({false, false, true}));
    }

    void rowsNeverTakeADrop()
    {
        QTreeWidget grid;
        SetUpScriptGrid(&grid);
        ScriptGridFromText(&grid, "id=a\nid=b\nid=c");
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        for (int row = 0; row < 3; ++row)
            QVERIFY(!(grid.topLevelItem(row)->flags() & Qt::ItemIsDropEnabled));
        QVERIFY(grid.topLevelItem(0)->flags() & Qt::ItemIsDragEnabled);
        QCOMPARE(grid.dragDropMode(), QAbstractItemView::InternalMove);

        // A drop right onto the middle of row "c" lands beside it, never in it. Qt only
        // takes its own drags in InternalMove mode, so the synthetic drop uses the
        // general mode, which decides the drop position by the same row flags.
        grid.setDragDropMode(QAbstractItemView::DragDrop);
        // Row "a" is packed as if dragged. Because the action is a copy, the drop adds a fourth
        // row instead of moving one.
        std::unique_ptr<QMimeData> data(grid.model()->mimeData({grid.model()->index(0, 0)}));
        const QPoint onRowC = grid.visualItemRect(grid.topLevelItem(2)).center();
        QDragEnterEvent enter(onRowC, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &enter);
        QDragMoveEvent move(onRowC, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &move);
        QDropEvent drop(onRowC, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(grid.topLevelItemCount(), 4);
        for (int row = 0; row < grid.topLevelItemCount(); ++row)
            QCOMPARE(grid.topLevelItem(row)->childCount(), 0);
    }

    void scriptTreeFromTheCatalogue()
    {
        TempFolder temp;
        // Catalogue order gives each tool its data: Plain 0, news 1, Alpha 2, z 3, off 4, Dup 5.
        // Folder nodes get -1. Alpha has no id and two types, "off" is disabled, and z's path has
        // spaces around its parts.
        temp.write("t.tool", "@id=Plain\n@label=Plain\n@type=search\n@path=Web\n"
                             "@\n@id=news\n@label=News\n@type=search\n@path=Web.News\n"
                             "@\n@label=Alpha\n@type=preprocess,search\n"
                             "@\n@id=z\n@label=Zed\n@type=search\n@path= Web . Deep \n"
                             "@\n@id=off\n@label=Off\n@type=search\n@enabled=FALSE\n"
                             "@\n@id=plain\n@label=Dup\n@type=search\n");
        TKvFileToolManager catalogue;
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.path());
        catalogue.ReloadTools();

        QTreeWidget picker;
        // The "stale" entry shows that FillScriptTree empties the map before filling it. The map
        // keys come out in lower case, and Alpha's key is taken from its label.
        Tstrvpmap idMap = {{"stale", 9}};
        FillScriptTree(catalogue, ScriptKindSearch, &picker, idMap);
        // "Dup" comes later with the id of "Plain" and takes it over.
        QCOMPARE(TreeTexts(picker), QStringList({"Alpha=2", "Dup=5", "Web=-1", "Web.Deep=-1", "Web.Deep.Zed=3",
                                                 "Web.News=-1", "Web.News.News=1"}));
        QCOMPARE(idMap, Tstrvpmap({{"alpha", 2}, {"news", 1}, {"plain", 5}, {"z", 3}}));

        QCOMPARE(FindScriptTreeNode("news", idMap, &picker)->text(0), QString("News"));
        // The lookup ignores case: "PLAIN" finds the node stored under "plain".
        QCOMPARE(FindScriptTreeNode("PLAIN", idMap, &picker)->text(0), QString("Dup"));
        QVERIFY(FindScriptTreeNode("off", idMap, &picker) == nullptr);
        QCOMPARE(ScriptIdOfTool(idMap, 3), std::string("z"));
        // Tool 4 is the disabled "off", which never enters the map, so no id comes back.
        QCOMPARE(ScriptIdOfTool(idMap, 4), std::string());
        QVERIFY(FindOrAddFolderNode("", &picker) == nullptr);
        // The empty segment in "Web..News" is skipped, and the existing Web.News folder is
        // returned instead of a new one.
        QCOMPARE(FindOrAddFolderNode("Web..News", &picker), FindNodeByData(&picker, 1)->parent());

        // Refilling for another kind first drops every earlier node. Only Alpha's type list names
        // preprocess.
        FillScriptTree(catalogue, ScriptKindPreprocess, &picker, idMap);
        QCOMPARE(TreeTexts(picker), QStringList({"Alpha=2"}));
    }
};

QTEST_MAIN(TestScriptGrids)
#include "tst_scriptgrids.moc"
