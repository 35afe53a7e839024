/*
 * Qt Test suite for the options dialog, driven as a user and its owning window would drive it. It
 * checks the controls' defaults, the tree of page names and how it follows the page control, the
 * order of the apply, store and revert signals, where the dialog opens, the Python path texts, the
 * cache folder status and the operations log view. FakeMainWindow listens to the dialog's signals
 * and notes each one together with whether the dialog was visible. It also keeps a saved copy of
 * two settings and restores them on revert. ShowOptions queues the test's actions so they run
 * inside the modal loop, then ends that loop if it is still running.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include "DialogStacking.h"
#include "Kvutils_win_mini.h"
#include "Main_python.h"
#include "OperationsLogView.h"
#include "OptionsFormUnit.h"
#include "QzOptionsTreeUnit.h"
#include "SavedProperties.h"
#include "TempFolder.h"
#include "Tkvtlog.h"

namespace {

// Stands in for the main window: keeps the options it last applied, saves the
// dialog's options when it opens and reloads them on revert, as the settings do.
struct FakeMainWindow {
    // Connects three lambdas with no context object, so they stay connected for the form's whole
    // life. The fake must therefore not be destroyed while the form can still emit these signals.
    explicit FakeMainWindow(TOptionsForm& form)
        : form(form)
    {
        QObject::connect(&form, &TOptionsForm::applyOptionsRequested, [this] {
            // Noting visibility lets tests check the order of closing and signals. For example, OK
            // must give "apply (open)" followed by "store (closed)".
            events << (this->form.isVisible() ? "apply (open)" : "apply (closed)");
            // The score column's state is read from the check box only when apply is requested, as
            // a main window would read it.
            scoreColumnShown = this->form.CheckBox_ShowColumn_Score->isChecked();
        });
        QObject::connect(&form, &TOptionsForm::storeOptionsRequested, [this] {
            events << (this->form.isVisible() ? "store (open)" : "store (closed)");
            // Store copies the controls' current values into the saved fields, so a later revert
            // goes back to them.
            Save();
        });
        QObject::connect(&form, &TOptionsForm::revertOptionsRequested, [this] {
            events << (this->form.isVisible() ? "revert (open)" : "revert (closed)");
            // Revert writes the saved values back into the controls. Tests can then check that the
            // dialog shows what it held when it opened.
            this->form.CheckBox_ShowColumn_Score->setChecked(savedScore);
            this->form.ComboBoxAfterScriptDoneProgress->setCurrentIndex(savedAfterScriptDone);
            scoreColumnShown = savedScore;
        });
    }

    // Snapshots only the two controls the tests change: the score column check box and the
    // after-script-done combo index.
    void Save()
    {
        savedScore = form.CheckBox_ShowColumn_Score->isChecked();
        savedAfterScriptDone = form.ComboBoxAfterScriptDoneProgress->currentIndex();
    }

    // ShowOptions: save, then the modal dialog; `whileOpen` plays the user's part.
    void ShowOptions(const std::function<void()>& whileOpen)
    {
        // Saving before opening makes a Cancel go back to the values the dialog opened with.
        Save();
        // A zero-delay timer fires once the modal loop is running, so the user's part happens
        // while the dialog is open. Because it uses the form as context, it is dropped if the form
        // is destroyed first.
        QTimer::singleShot(0, &form, [this, whileOpen] {
            whileOpen();
            // If the test's own clicks already closed the dialog, nothing more is done. Otherwise
            // done(Rejected) ends the loop without emitting apply, store or revert, as the event
            // lists in the tests show.
            if (form.isVisible())
                form.done(QDialog::Rejected);  // the test's own way out, no signals
        });
        // Returns only after the modal loop ends, by the test's click or by the timer's done().
        form.RefreshAndShowModal();
    }

    TOptionsForm& form;
    QStringList events;
    // These starting values match the defaults_data rows for the same controls: score shown (true)
    // and after-script-done index 1.
    bool scoreColumnShown = true;
    bool savedScore = true;
    int savedAfterScriptDone = 1;
};

// Joins the top-level node texts with '|' and ignores children. An empty tree gives an empty
// string.
QString TreeTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts.join(QLatin1Char('|'));
}

} // namespace

class TestOptionsForm : public QObject
{
    Q_OBJECT

private slots:
    // One row per control objectName. The expected value's type follows the control kind: bool for
    // check boxes, an int index for combos, a string for line edits.
    void defaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const char* name, const QVariant& value) {
            QTest::newRow(name) << QString::fromLatin1(name) << value;
        };
        row("CheckBox_FirstUse", true);
        row("ComboBox_AfterOutput", 0);
        row("ComboBoxAfterScriptDoneProgress", 1);
        row("CheckBoxShowTestButton", true);
        row("CheckBoxShowMainTabHelpPanels", true);
        row("CheckBoxCheckUpdatesStartup", true);
        row("CheckBox_ShowColumn_Index", true);
        row("CheckBox_ShowColumn_Score", true);
        row("CheckBox_ShowColumn_Excerpt", true);
        row("CheckBox_ShowColumn_OtherFields", false);
        row("CheckBox_ShowColumnParsed_Index", false);
        row("CheckBox_ShowColumnParsed_Other", false);
        row("CheckBoxWordwrapOutputSource", false);
        row("CheckBoxWordwrapOutputHtml", true);
        // The cache age is compared as text because the control is a line edit.
        row("acNumberEdit_WebGrab_CacheAge", QStringLiteral("10080"));
        row("CheckBoxDontCompareDuplicateLabels", true);
        row("ComboBoxWhichPythonMode", 1);
        row("acEditPythonExePath", QString());
    }

    // Finds the control by objectName, so each row's name must equal that objectName. It then
    // compares the state that matters for the control's kind, and fails on any other kind of
    // widget.
    void defaults()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        TOptionsForm form;
        QWidget* control = form.findChild<QWidget*>(name);
        QVERIFY(control);
        if (auto* box = qobject_cast<QCheckBox*>(control))
            QCOMPARE(box->isChecked(), value.toBool());
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            QCOMPARE(combo->currentIndex(), value.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            QCOMPARE(edit->text(), value.toString());
        else
            QFAIL("unexpected control kind");
    }

    // The top-level nodes must name the first tabs in the same order. The Internal tab has no node
    // and is checked only by its caption.
    void treeNodesNameTheVisiblePages()
    {
        TOptionsForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(TreeTexts(form.OptionTreeTreeView),
                 QStringLiteral("User Interface|Web Searching / Cache|Scripting / Python|Operations Log"));
        QTabWidget* pages = form.OptionTreePageControl;
        // Comparing tab i with node i holds only while every named page comes before the Internal
        // tab.
        for (int i = 0; i < form.OptionTreeTreeView->topLevelItemCount(); ++i)
            QCOMPARE(pages->tabText(i), form.OptionTreeTreeView->topLevelItem(i)->text(0));
        QCOMPARE(pages->tabText(pages->indexOf(form.TabSheet_Internal)), QStringLiteral("Internal"));
        QCOMPARE(pages->currentWidget(), form.TabSheet_UserInterface);
        QCOMPARE(form.ButtonHelp->text(), QStringLiteral("&Help"));
        QCOMPARE(form.ItemOperationsLogClear->text(), QStringLiteral("&Clear Contents Now"));
    }

    // Showing the form and waiting for exposure gives real visibility state. The tab bar must be
    // hidden, or its first tab invisible, so the tree is the only way to move between pages.
    void treeAndPagesMoveTogether()
    {
        TOptionsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTreeWidget* tree = form.OptionTreeTreeView;
        QVERIFY(form.OptionTreePageControl->tabBar()->isHidden() || !form.OptionTreePageControl->isTabVisible(0));
        // Selecting the third node ("Scripting / Python") must switch the page with no further
        // call.
        tree->setCurrentItem(tree->topLevelItem(2));
        QCOMPARE(form.OptionTreePageControl->currentWidget(), form.TabSheet_Scripting);

        // ShowOptionsPage: the page is made active from code, then its node is selected.
        form.OptionTreePageControl->setCurrentWidget(form.TabSheet_WebCache);
        // After the page is changed from code, the tree is brought in line only by this explicit
        // call.
        form.QzOptionsTree_Connector->UpdateTreeToMatchActivePage();
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Web Searching / Cache"));
    }

    // The event list holds exactly one entry, so Apply emits no store and leaves the dialog open.
    void applyKeepsTheDialogOpen()
    {
        TOptionsForm form;
        FakeMainWindow main(form);
        main.ShowOptions([&] {
            form.CheckBox_ShowColumn_Score->setChecked(false);
            QTest::mouseClick(form.ButtonApply, Qt::LeftButton);
            QVERIFY(form.isVisible());
            QVERIFY(!main.scoreColumnShown);
        });
        QCOMPARE(main.events, QStringList{"apply (open)"});
    }

    // OK applies while the dialog is visible, then stores after it has closed. The dialog finishes
    // as Accepted.
    void acceptAppliesClosesThenStores()
    {
        TOptionsForm form;
        FakeMainWindow main(form);
        QDialog::DialogCode result = QDialog::Rejected;
        // The result starts as Rejected, so if finished never arrives with Accepted, the
        // comparison fails.
        connect(&form, &QDialog::finished, [&](int code) { result = QDialog::DialogCode(code); });
        main.ShowOptions([&] {
            form.CheckBox_ShowColumn_Score->setChecked(false);
            form.ComboBoxAfterScriptDoneProgress->setCurrentIndex(0);
            QTest::mouseClick(form.ButtonAccept, Qt::LeftButton);
        });
        QCOMPARE(main.events, (QStringList{"apply (open)", "store (closed)"}));
        QCOMPARE(result, QDialog::Accepted);
        QVERIFY(!main.scoreColumnShown);
        // Both saved values come from store reading the controls after the user's changes:
        // unchecked, and index 0.
        QVERIFY(!main.savedScore);
        QCOMPARE(main.savedAfterScriptDone, 0);
    }

    // The Cancel button and the Esc key must behave the same.
    void cancelRevertsBeforeClosing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }

    // Either way of cancelling emits revert while the dialog is still visible. The fake then puts
    // the check box back to true and the combo back to 1, and nothing is applied or stored.
    void cancelRevertsBeforeClosing()
    {
        QFETCH(bool, byEscape);
        TOptionsForm form;
        FakeMainWindow main(form);
        main.ShowOptions([&] {
            form.CheckBox_ShowColumn_Score->setChecked(false);
            form.ComboBoxAfterScriptDoneProgress->setCurrentIndex(0);
            if (byEscape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
        });
        QCOMPARE(main.events, QStringList{"revert (open)"});
        QVERIFY(form.CheckBox_ShowColumn_Score->isChecked());
        QCOMPARE(form.ComboBoxAfterScriptDoneProgress->currentIndex(), 1);
        QVERIFY(main.scoreColumnShown);
    }

    // An older settings file holds the place 0,0 for a dialog that was never shown,
    // and Cancel brings back what the settings held at the opening: such a place is
    // no place, the dialog opens over its owner, and every opening shows the tree's
    // page names whole.
    void opensOverItsOwnerWithWholePageNames()
    {
        // The owner gets a fixed geometry, and the form is its child, so "over its owner" can be
        // measured.
        QWidget owner;
        owner.setGeometry(50, 40, 720, 540);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TOptionsForm form(&owner);
        KeepDialogPlace(&form);
        FakeMainWindow main(form);
        // The 0,0 640x480 placement is the never-shown place described above.
        const TFormPlacement neverShown = MakeFormPlacement(TShowState::Normal, 0, 0, 640, 480);
        // The placement is applied again before each of two openings, so the second opening is
        // checked after a Cancel has reverted the settings.
        for (int opening = 1; opening <= 2; ++opening) {
            ApplyFormPlacement(&form, neverShown, TPlacementKind::PositionSizeState);
            QRect shownAt;
            int treeRoom = 0;
            int namesNeed = 0;
            main.ShowOptions([&] {
                shownAt = form.geometry();
                treeRoom = form.OptionTreeTreeView->viewport()->width();
                // The cast reaches QAbstractItemView's public sizeHintForColumn, which QTreeView
                // declares protected. It gives the width that the widest node text needs.
                namesNeed = static_cast<const QAbstractItemView*>(form.OptionTreeTreeView)->sizeHintForColumn(0);
                QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
            });
            // Allows at most 2 pixels of total offset, for rounding when centring.
            const QPoint offCentre = shownAt.center() - owner.geometry().center();
            QVERIFY2(offCentre.manhattanLength() <= 2,
                     qPrintable(QStringLiteral("opening %1 at %2,%3").arg(opening).arg(shownAt.x()).arg(shownAt.y())));
            // A viewport at least as wide as the widest text's hint means no page name is cut.
            QVERIFY2(treeRoom >= namesNeed,
                     qPrintable(QStringLiteral("opening %1: %2 < %3").arg(opening).arg(treeRoom).arg(namesNeed)));
        }
    }

    // Help only emits helpRequested, once per click, with no owner attached.
    void helpAsksTheMainWindow()
    {
        TOptionsForm form;
        QSignalSpy help(&form, &TOptionsForm::helpRequested);
        QTest::mouseClick(form.ButtonHelp, Qt::LeftButton);
        QCOMPARE(help.count(), 1);
    }

    // Every text a user reads in the dialog sends a Linux user to Linux fixes, and the
    // cache hint counts a day and a week right.
    void textsNameNoWindowsFacilityNorPython2()
    {
        // Collects every text a user can read: label and button texts and tooltips, line edit
        // tooltips and every combo item.
        TOptionsForm form;
        QStringList texts;
        for (const QLabel* label : form.findChildren<QLabel*>())
            texts << label->text() << label->toolTip();
        for (const QAbstractButton* button : form.findChildren<QAbstractButton*>())
            texts << button->text() << button->toolTip();
        for (const QLineEdit* edit : form.findChildren<QLineEdit*>())
            texts << edit->toolTip();
        for (const QComboBox* combo : form.findChildren<QComboBox*>())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        // The path label changes with the Python mode, so each mode's text is added.
        for (int mode = 0; mode < form.ComboBoxWhichPythonMode->count(); ++mode) {
            form.ComboBoxWhichPythonMode->setCurrentIndex(mode);
            texts << form.LabelPythonExePath->text();
        }
        const QString all = texts.join(QLatin1Char('\n'));
        // No Python comes with the program on Linux: the help names the packages that
        // bring the system's.
        for (const char* wrong : {"Python.exe", "python.exe", "Python 2", "Python2", "DLL", "dll", "Windows", ".exe",
                                  "70560", "2.7", "included with the program"})
            QVERIFY2(!all.contains(QLatin1String(wrong)), wrong);
        // The cache age counts minutes: 1440 = 24 × 60 is a day, and 10080 = 7 × 1440 is a week.
        QVERIFY(all.contains(QStringLiteral("1440 (1 day), or 10080 (1 week)")));
        QVERIFY(all.contains(QStringLiteral("Tools/Python3")));
        // The help names the python3 package together with the lib package named by
        // PythonLibFolderName().
        QVERIFY(all.contains(QStringLiteral("python3 and lib") + QString::fromStdString(PythonLibFolderName()) +
                             QStringLiteral(" packages")));
    }

    // Each row maps a mode index to the exact label text and to whether the path controls are
    // enabled.
    void pythonPathLabelFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("pathUsed");
        // Linux users are sent to python3 and the linked version, never to a Windows file.
        const QString version = QString::fromStdString(PythonLibFolderName());
        QTest::newRow("python3 program") << 0 << QStringLiteral("Path to python3; or to directory containing it.") << true;
        QTest::newRow("embedded")
            << 1 << QStringLiteral("Path to -->version %1<-- python3 or to directory containing lib/%2.")
                        .arg(version.mid(6), version) << true;
        QTest::newRow("scripts directly") << 2 << QStringLiteral("Path to python3 not used for this option.") << false;
    }

    void pythonPathLabelFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, label);
        QFETCH(bool, pathUsed);
        TOptionsForm form;
        // First selects a different index, so the next setCurrentIndex is a real change and the
        // label is updated by the change itself. Mode 2 starts from 0; the other modes start from
        // 2.
        form.ComboBoxWhichPythonMode->setCurrentIndex(mode == 2 ? 0 : 2);
        // Choosing the mode changes the box at once, before any Apply.
        form.ComboBoxWhichPythonMode->setCurrentIndex(mode);
        QCOMPARE(form.LabelPythonExePath->text(), label);
        QCOMPARE(form.acEditPythonExePath->isEnabled(), pathUsed);
        QCOMPARE(form.ButtonAutoDetectPythonPath->isEnabled(), pathUsed);
        // The browse button stays enabled in every mode, including the one that ignores the path.
        QVERIFY(form.SpeedButtonBrowseForPython->isEnabled());
    }

    // A chosen path inside the program folder is stored relative to it. A detected path outside it
    // is kept absolute.
    void chosenPythonIsStoredRelativeToTheProgramFolder()
    {
        TempFolder program;
        // The override is set back to an empty string at the end, so later tests see no overridden
        // folder.
        OverrideProgramFolderForTesting(program.path());
        TOptionsForm form;
        // The file name is joined directly to the path, so program.path() has to end with a
        // separator.
        form.ApplyChosenPythonPath(QString::fromStdString(program.path() + "Tools/Python3/bin/python3"));
        QCOMPARE(form.acEditPythonExePath->text(), QStringLiteral("Tools/Python3/bin/python3"));
        form.ApplyDetectedPythonPath(QStringLiteral("/opt/elsewhere/bin/python3"));
        QCOMPARE(form.acEditPythonExePath->text(), QStringLiteral("/opt/elsewhere/bin/python3"));
        OverrideProgramFolderForTesting(std::string());
    }

    // Only *.cachedfetch files are counted: 2 files of 10 + 20 = 30 bytes. other.txt is neither
    // counted nor deleted by clearing.
    void cacheStatusAndClearing()
    {
        TempFolder cache;
        cache.write("one.cachedfetch", std::string(10, 'x'));
        cache.write("two.cachedfetch", std::string(20, 'x'));
        cache.write("other.txt", "kept");
        TOptionsForm form;
        FakeMainWindow main(form);
        // The folder is set before opening, and the title is read only while the dialog is shown.
        form.SetCacheFolder(QString::fromStdString(cache.path()));
        main.ShowOptions([&] {
            QCOMPARE(form.GroupBoxCacheSettings->title(), QStringLiteral(" Cache Settings - Currently 2 files (30 bytes)  "));
            QTest::mouseClick(form.ButtonClearSearchCache, Qt::LeftButton);
            QCOMPARE(form.GroupBoxCacheSettings->title(), QStringLiteral(" Cache Settings - Currently 0 files (0 bytes)  "));
        });
        QVERIFY(std::filesystem::exists(cache.file("other.txt")));
    }

    // An empty box reads as "0". The non-digit in the typed "14x40" is dropped, which leaves
    // "1440".
    void cacheAgeBoxTakesOnlyNumbers()
    {
        TOptionsForm form;
        form.acNumberEdit_WebGrab_CacheAge->clear();
        QCOMPARE(form.CacheAgeText(), QStringLiteral("0"));
        QTest::keyClicks(form.acNumberEdit_WebGrab_CacheAge, QStringLiteral("14x40"));
        QCOMPARE(form.CacheAgeText(), QStringLiteral("1440"));
    }

    // After a batched update of 300 lines, the view must be re-enabled, read-only and unwrapped.
    // Showing its page must clear any selection, put the cursor at the end and scroll the end into
    // view.
    void logViewEchoesAndShowsItsNewestLines()
    {
        TOptionsForm form;
        TOperationsLogView* view = form.RichEditLog;
        view->BeginLinesUpdate();
        for (int i = 0; i < 300; ++i)
            view->AppendLine("line " + std::to_string(i));
        view->EndLinesUpdate();
        QVERIFY(view->updatesEnabled());
        QCOMPARE(view->document()->blockCount(), 300);
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->lineWrapMode(), QPlainTextEdit::NoWrap);

        // Selecting the first line beforehand proves that showing the page removes a selection.
        QTextCursor start = view->textCursor();
        start.movePosition(QTextCursor::Start);
        start.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        view->setTextCursor(start);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OptionTreePageControl->setCurrentWidget(form.TabSheet_OperationsLog);
        QVERIFY(!view->textCursor().hasSelection());
        // characterCount() includes the document's final paragraph separator, so the last cursor
        // position is one less.
        QCOMPARE(view->textCursor().position(), view->document()->characterCount() - 1);
        // Scrolling to the cursor can happen after later events, so this waits up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(view->viewport()->rect().contains(view->cursorRect()), 30000);
        QVERIFY(view->verticalScrollBar()->value() > 0);

        view->ClearLines();
        QVERIFY(view->toPlainText().isEmpty());

        // Empty lines of an update are lines too, before, between and after others.
        view->BeginLinesUpdate();
        // Six lines, four of them empty, give six blocks and "\na\n\n\nb\n". One more line makes 7
        // blocks.
        for (const char* line : {"", "a", "", "", "b", ""})
            view->AppendLine(line);
        view->EndLinesUpdate();
        QCOMPARE(view->toPlainText(), QStringLiteral("\na\n\n\nb\n"));
        view->AppendLine("c");
        QCOMPARE(view->document()->blockCount(), 7);
    }

    // Clearing through the action empties both the log file and the view, and later lines are
    // still written to both.
    void clearingTheLogEmptiesFileAndView()
    {
        TempFolder config;
        TOptionsForm form;
        TKVtlog_Memo log;
        // Lines written to the log are echoed to the form's view. The pointer is cleared at the
        // end so the log no longer refers to it.
        log.EchoRichEdit = form.RichEditLog;
        form.SetOperationsLog(&log);
        QVERIFY(log.Open(config.file("OperationsLog.txt"), true));
        log.WriteStartBanner("Morvanta v.test");
        log.WriteLine("a line of the run", true, false);
        QVERIFY(form.RichEditLog->toPlainText().contains(QStringLiteral("a line of the run")));

        form.ItemOperationsLogClear->trigger();
        QCOMPARE(config.read("OperationsLog.txt"), std::string());
        QVERIFY(form.RichEditLog->toPlainText().isEmpty());

        log.WriteLine("after the clear", true, false);
        // The file line ends in "\r\n", while the view shows the bare text. Nothing from before
        // the clear, the banner included, is written again.
        QCOMPARE(config.read("OperationsLog.txt"), std::string("after the clear\r\n"));
        QCOMPARE(form.RichEditLog->toPlainText(), QStringLiteral("after the clear"));
        log.EchoRichEdit = nullptr;
    }
};

// Creates the application object that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestOptionsForm)
#include "tst_optionsform.moc"
