/*
 * Tests the main form's script pages as TMainForm exposes them. The four script kinds map to their
 * grids and tab pages, and the grids share a context menu. The output grid keeps a single checked
 * row, entries are stored through StoreScriptEntry, and the project is marked modified on edits.
 * The interpreter switches with the Python mode chosen in the options dialog. Each test builds its
 * own form, so no state carries over between tests.
 */
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ScriptTestHosts.h"
#include "TempFolder.h"

namespace {

QList<bool> Checks(const QTreeWidget* grid)
{
    QList<bool> checks;
    for (int row = 0; row < grid->topLevelItemCount(); ++row)
        checks << ScriptGridRowChecked(grid, row);
    return checks;
}

} // namespace

class TestScriptLists : public QObject
{
    Q_OBJECT

private slots:
    void everyKindHasItsPageGridAndText()
    {
        TMainForm form;
        const char* const grids[] = {"NextGrid_Scripting_Preparse", "NextGrid_Scripting_Search",
                                     "NextGrid_Scripting_Postprocess", "NextGrid_Scripting_Output"};
        // Kinds run from 0 to ScriptKindCount - 1 in the order of the grids array. Showing a
        // kind's page makes that kind the active one.
        for (int kind = 0; kind < ScriptKindCount; ++kind) {
            QTreeWidget* grid = form.ScriptGridForKind(kind);
            QVERIFY(grid);
            QCOMPARE(grid->objectName(), QString(grids[kind]));
            QCOMPARE(form.ScriptGridForPage(form.ScriptPageForKind(kind)), grid);
            form.ShowMainPage(form.ScriptPageForKind(kind), false);
            QCOMPARE(form.ActiveScriptKind(), kind);
            const QString text = QString("id=k%1#&#label=L#&#opt=#&#desc=L#&#enab=True").arg(kind);
            form.ScriptGridFromText(kind, text);
            QCOMPARE(form.ScriptGridToText(kind), text);
        }
        // A page without a script grid gives ScriptKindNone, and both lookups return null.
        form.ShowMainPage(form.TabSheetInput, false);
        QCOMPARE(form.ActiveScriptKind(), int(ScriptKindNone));
        QVERIFY(form.ScriptGridForKind(ScriptKindNone) == nullptr);
        QVERIFY(form.ScriptGridForPage(form.TabSheetInput) == nullptr);
    }

    void popupMenuEntries()
    {
        TMainForm form;
        QStringList texts;
        QStringList hidden;
        // Visible and hidden actions go to separate lists, with each separator recorded as "-".
        // The move entries exist but stay hidden.
        for (QAction* action : form.PopupMenu_Script->actions())
            (action->isVisible() ? texts : hidden) << (action->isSeparator() ? QString("-") : action->text());
        QCOMPARE(texts, QStringList({"&Add entry", "&Edit entry", "-", "Delete entry"}));
        QCOMPARE(hidden, QStringList({"Move entry &Up", "Move entry &Down"}));
        QCOMPARE(form.NextGrid_Scripting_Search->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void checkingAnOutputEntryUnchecksTheOthers()
    {
        TMainForm form;
        form.ScriptGridFromText(ScriptKindOutput, "id=a#&#enab=True\nid=b#&#enab=True\nid=c");
        QCOMPARE(Checks(form.NextGrid_Scripting_Output), QList<bool>({true, true, false}));
        // Checking a row directly, with no explicit call, unchecks the other output rows. The
        // search grid below keeps both of its rows checked.
        form.NextGrid_Scripting_Output->topLevelItem(2)->setCheckState(ScriptColumnEnabled, Qt::Checked);
        QCOMPARE(Checks(form.NextGrid_Scripting_Output), QList<bool>({false, false, true}));

        form.ScriptGridFromText(ScriptKindSearch, "id=a#&#enab=True\nid=b");
        form.NextGrid_Scripting_Search->topLevelItem(1)->setCheckState(ScriptColumnEnabled, Qt::Checked);
        QCOMPARE(Checks(form.NextGrid_Scripting_Search), QList<bool>({true, true}));
    }

    void addingInTheOutputListLeavesOnlyTheNewEntryEnabled()
    {
        TMainForm form;
        form.ShowMainPage(form.TabSheetOutputFormat, false);
        form.ScriptGridFromText(ScriptKindOutput, "id=a#&#enab=True\nid=b\nid=c#&#enab=True");
        // Row 0 is the selected row, so the new entry lands at index 1. It ends up the only
        // checked row even though rows "a" and "c" were checked before.
        form.StoreScriptEntry(0, true, {"html", "Output.Html", "--x"});
        QTreeWidget* grid = form.NextGrid_Scripting_Output;
        QCOMPARE(grid->topLevelItemCount(), 4);
        QCOMPARE(grid->topLevelItem(1)->text(ScriptColumnId), QString("html"));
        QCOMPARE(grid->topLevelItem(1)->text(ScriptColumnDescription), QString("Output.Html (--x)"));
        QCOMPARE(Checks(grid), QList<bool>({false, true, false, false}));

        // Passing false edits row 3 in place: its label changes and it stays unchecked.
        form.StoreScriptEntry(3, false, {"plain", "Output.Plain", ""});
        QCOMPARE(grid->topLevelItem(3)->text(ScriptColumnLabel), QString("Output.Plain"));
        QVERIFY(!ScriptGridRowChecked(grid, 3));
    }

    void changesMarkTheProjectButLoadingDoesNot()
    {
        TMainForm form;
        form.SetProjectFile("/tmp/x.mvqproject");
        form.SetModified(false);
        // Loading text leaves the project unmodified. Toggling a check and deleting a row each
        // mark it modified.
        form.ScriptGridFromText(ScriptKindSearch, "id=a\nid=b");
        QVERIFY(!form.ModifiedFlag);
        form.NextGrid_Scripting_Search->topLevelItem(0)->setCheckState(ScriptColumnEnabled, Qt::Checked);
        QVERIFY(form.ModifiedFlag);
        form.SetModified(false);
        delete form.NextGrid_Scripting_Search->takeTopLevelItem(1);
        QVERIFY(form.ModifiedFlag);
    }

    void applyingThePythonOptionsSwitchesTheInterpreter()
    {
        TempFolder temp;
        TMainForm form;
        TOptionsForm options;
        form.AttachDialogs(&options, nullptr);
        form.ProgramFolder = QString::fromStdString(temp.path());
        form.ScriptsFolder = QString::fromStdString(ShippedScriptsFolder());
        options.acEditPythonExePath->clear();
        // With a Tools/Python3 folder under ProgramFolder, the child-process mode fills the empty
        // interpreter path with that relative path. Direct mode leaves the path empty.
        QDir().mkpath(QString::fromStdString(temp.file("Tools/Python3")));

        options.ComboBoxWhichPythonMode->setCurrentIndex(PythonModeDirect);
        form.ApplyPythonOptions();
        QVERIFY(!form.ItemReloadPython->isEnabled());
        QCOMPARE(options.acEditPythonExePath->text(), QString());

        options.ComboBoxWhichPythonMode->setCurrentIndex(PythonModeChildProcess);
        form.ApplyPythonOptions();
        QCOMPARE(options.acEditPythonExePath->text(), QString("Tools/Python3"));
        QVERIFY(!form.EmbeddedPython().IsEnabled());

        // Embedded mode needs the linked Python's prefix. It enables both the engine and the
        // Reload menu item, and a reload then reports success in the status bar.
        options.acEditPythonExePath->setText(QString::fromStdString(LinkedPythonPrefix()));
        options.ComboBoxWhichPythonMode->setCurrentIndex(PythonModeEmbedded);
        form.ApplyPythonOptions();
        QVERIFY(form.ItemReloadPython->isEnabled());
        QVERIFY(form.EmbeddedPython().IsEnabled());
        QVERIFY(form.EnsurePythonReady());
        form.ItemReloadPythonClick();
        QCOMPARE(form.StatusPanelText->text(), QString("The embedded Python engine/scripts has been reloaded."));

        options.ComboBoxWhichPythonMode->setCurrentIndex(PythonModeDirect);
        form.ApplyPythonOptions();
        QVERIFY(!form.EmbeddedPython().IsEnabled());
        QVERIFY(form.EnsurePythonReady());
        // Detaches the options dialog before it is destroyed. It is declared after the form, so it
        // is destroyed first.
        form.AttachDialogs(nullptr, nullptr);
    }

    void reloadWhileOffDoesNothing()
    {
        TMainForm form;
        form.SetStatus(QString());
        // With the embedded engine off, a reload neither starts it nor writes any status text.
        form.ItemReloadPythonClick();
        QVERIFY(!form.EmbeddedPython().IsEnabled());
        QCOMPARE(form.StatusPanelText->text(), QString());
    }
};

QTEST_MAIN(TestScriptLists)
#include "tst_scriptlists.moc"
