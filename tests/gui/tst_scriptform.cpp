// The script-entry dialog: the picker's tree, the information page that follows the
// pick, which links the page opens, and what Accept and Cancel hand back.

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>

#include "AppWindows.h"
#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "ScriptFormUnit.h"
#include "ScriptInfoPage.h"
#include "TempFolder.h"
#include "TreeComboBox.h"

namespace {

// Tools in a folder whose name holds a blank, "#" and "%": one with capitals in its
// id and a help file, one without an id, one whose info places the help file, and a
// postprocess tool the search tree must leave out. A tool in a sub-folder names a help
// file two folders up, as the shipped tools name the program's help file.
const char* const kTools =
    "@id=WebSearch\n@label=Plain search\n@path=Web\n@type=search\n@helpfile=docs\\help file.htm\n@\n"
    "@label=News\n@path=Web.Daily\n@type=search\n@info=<b>News</b> <img src=\"local.png\">"
    "<a href=\"file:///etc/passwd\">x</a>\n@\n"
    "@id=placed\n@label=Placed\n@type=search\n@helpfile=p.htm\n@info=See %HELPFILE% in %THISDIR%.\n@\n"
    "@id=post\n@label=Post\n@type=postprocess\n";

// Walks every item of the picker's tree in the iterator's pre-order and returns the first whose
// dotted path text, such as "Web.Daily.News", equals path. It returns nullptr when nothing
// matches, which the tests use to show that a node was left out.
QTreeWidgetItem* NodeByPath(TacTreeComboBox* picker, const QString& path)
{
    QTreeWidgetItemIterator it(picker->Tree());
    for (; *it; ++it)
        if (QString::fromStdString(ScriptTreePathText(*it)) == path)
            return *it;
    return nullptr;
}

} // namespace

// The dialog, the windows and the scratch folder outlive each slot, so files written by one slot
// are still there for the slots after it.
class TestScriptForm : public QObject
{
    Q_OBJECT

private:
    // Owns the scratch folder, and every tool and help file is written beneath it.
    TempFolder temp;
    // The tool folder's path as built in initTestCase; expected links and link targets are all
    // built from it.
    std::string toolFolder;
    // Held by pointer so the windows can be created in initTestCase, after the tool files exist,
    // and dropped in cleanupTestCase.
    std::unique_ptr<TAppWindows> windows;

    TMainForm* Form() { return windows->MainForm; }
    TScriptForm* Dialog() { return windows->MainForm->ScriptEntryForm(); }
    // Plain text of the info page, so the markup is stripped and comparisons see only the visible
    // words.
    QString Page() { return Dialog()->HTMLStaticText_ScriptInfo->toPlainText(); }

    // Runs the dialog for a kind on an entry; the action runs once it is up.
    std::optional<TScriptEntryChoice> Open(const QString& id, const QString& options,
                                           const std::function<void()>& action)
    {
        // OpenScriptEntryDialog does not return until the dialog closes, so the action is queued
        // with a zero timer and fires from the event loop that runs while the dialog is open.
        QTimer::singleShot(0, this, [this, action] {
            // Polls for up to 30 seconds while processing events, so the action never touches
            // widgets before the dialog is shown.
            QTRY_VERIFY_WITH_TIMEOUT(Dialog()->isVisible(), 30000);
            // The action must close the dialog with Accept, Cancel or reject; otherwise the call
            // below never returns.
            action();
        });
        // Always opens with the search kind. The tests below expect a choice back on Accept and
        // nullopt on Cancel or reject.
        return Form()->OpenScriptEntryDialog(id, QString(), options, ScriptKindSearch);
    }

private slots:
    void initTestCase()
    {
        // The blank, "#" and "%" in this folder name are characters that a conversion from path to
        // URL must encode.
        toolFolder = temp.path() + "Tools #1 100%";
        temp.write("Tools #1 100%/search.tool", kTools);
        // Its help path climbs out of Sub and out of the tool folder, ending at Morvanta.html in
        // the scratch folder's root.
        temp.write("Tools #1 100%/Sub/helped.tool",
                   "@id=helped\n@label=Helped\n@path=Web\n@type=search\n@helpfile=../../Morvanta.html\n");
        // The windows are built only after the tool files are on disk, and only then pointed at
        // the tool folder.
        windows = std::make_unique<TAppWindows>();
        Form()->ToolsFolder = QString::fromStdString(toolFolder);
    }

    void cleanupTestCase() { windows.reset(); }

    void formLooksAsDescribed()
    {
        QCOMPARE(Dialog()->windowTitle(), QString("Script Entry"));
        QCOMPARE(Dialog()->size(), QSize(634, 455));
        // Masking with both hints and comparing the result to the close hint alone checks that
        // close is present and that minimise and maximise are absent.
        QCOMPARE(Dialog()->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
                 Qt::WindowCloseButtonHint);
        QCOMPARE(Dialog()->LabelScriptToInvoke->text(), QString("Script to Invoke:"));
        QCOMPARE(Dialog()->LabelScriptOptions->text(), QString("Options passed to script:"));
        QVERIFY(Dialog()->ButtonAccept->isDefault());
        QVERIFY(Dialog()->ButtonHelp->isHidden());
        QVERIFY(Dialog()->HTMLStaticText9->text().contains("Be careful to specify your options correctly!"));
    }

    void acceptReturnsTheChoiceAndCancelNothing()
    {
        const auto accepted = Open(QString(), QString(), [this] {
            // With an empty id, nothing is preselected.
            QCOMPARE(Page(), NoScriptSelectedPage());
            TacTreeComboBox* picker = Dialog()->ScriptTreeComboBox;
            // The tree is the search kind's, fully expanded and sorted.
            QVERIFY(NodeByPath(picker, "Post") == nullptr);
            QTreeWidgetItem* folder = NodeByPath(picker, "Web");
            QVERIFY(folder && folder->isExpanded());
            // "Placed" has no path, so it sits at the top level and sorts ahead of the "Web"
            // folder.
            QCOMPARE(picker->Tree()->topLevelItem(0)->text(0), QString("Placed"));
            // A click on a folder picks nothing; a click on a script picks it.
            picker->ShowDropDown();
            QTest::mouseClick(picker->Tree()->viewport(), Qt::LeftButton, {},
                              picker->Tree()->visualItemRect(folder).center());
            QVERIFY(picker->SelectedNode() == nullptr);
            QTreeWidgetItem* news = NodeByPath(picker, "Web.Daily.News");
            QTest::mouseClick(picker->Tree()->viewport(), Qt::LeftButton, {},
                              picker->Tree()->visualItemRect(news).center());
            QCOMPARE(picker->SelectedNode(), news);
            QVERIFY(!picker->DroppedDown());
            QCOMPARE(picker->Text(), QString("Web.Daily.News"));
            // The page starts with the info text of News, whose bold markup is stripped by
            // toPlainText.
            QVERIFY(Page().startsWith("News"));
            Dialog()->acEditScriptOptions->setText("-n 5");
            QTest::mouseClick(Dialog()->ButtonAccept, Qt::LeftButton);
        });
        QVERIFY(accepted.has_value());
        // News has no @id, yet the choice is expected to carry "news".
        QCOMPARE(accepted->id, std::string("news"));
        QCOMPARE(accepted->pickerText, std::string("Web.Daily.News"));
        QCOMPARE(accepted->options, std::string("-n 5"));

        // Options longer than a line edit takes by default come back whole.
        const QString longOptions = QStringLiteral("--terms ") + QString(40000, QLatin1Char('t'));
        const auto unchanged = Open("news", longOptions, [this] {
            QTest::mouseClick(Dialog()->ButtonAccept, Qt::LeftButton);
        });
        QVERIFY(unchanged.has_value());
        QCOMPARE(QString::fromStdString(unchanged->options), longOptions);

        // The id and options given are expected to prefill the picker and the options field.
        // Cancel then hands back nothing.
        const auto cancelled = Open("news", "-x", [this] {
            QCOMPARE(Dialog()->acEditScriptOptions->text(), QString("-x"));
            QCOMPARE(Dialog()->ScriptTreeComboBox->Text(), QString("Web.Daily.News"));
            QTest::mouseClick(Dialog()->ButtonCancel, Qt::LeftButton);
        });
        QVERIFY(!cancelled.has_value());
    }

    void aToolWithCapitalsInItsIdShowsItsPageAndViewLink()
    {
        QString page;
        QString html;
        // The entry names "WEBSEARCH" while the tool's id is "WebSearch", so the lookup is
        // expected to ignore case.
        Open("WEBSEARCH", QString(), [&] {
            page = Page();
            html = Dialog()->HTMLStaticText_ScriptInfo->toHtml();
            Dialog()->reject();
        });
        QVERIFY2(page.startsWith("This tool has no info description in its tool file."), qPrintable(page));
        QVERIFY2(page.contains("View: help file.htm."), qPrintable(page));
        // HelpFileUrl is expected to turn the backslash into a folder separator, so the local file
        // is the tool folder plus "/docs/help file.htm".
        const QUrl link = HelpFileUrl(toolFolder, "docs\\help file.htm");
        QCOMPARE(link.toLocalFile(), QString::fromStdString(toolFolder + "/docs/help file.htm"));
        // toHtml escapes attribute text, so the fully encoded URL is escaped the same way before
        // it is looked for.
        QVERIFY2(html.contains(link.toString(QUrl::FullyEncoded).toHtmlEscaped()), qPrintable(html));
    }

    void helpFileVariablesAreFilledIn()
    {
        QString page;
        Open("placed", QString(), [&] {
            page = Page();
            Dialog()->reject();
        });
        // %HELPFILE% becomes the tool folder plus "/p.htm", and %THISDIR% becomes the tool folder
        // with no trailing separator.
        QCOMPARE(page, QString::fromStdString("See " + toolFolder + "/p.htm in " + toolFolder + "."));
    }

    void aMissingToolAndAnEntryWithoutOne()
    {
        QString page;
        // "gone" names no tool: the page stays on the no-selection text, and Accept returns an
        // empty id and picker text but keeps the options.
        const auto choice = Open("gone", "keep", [&] {
            page = Page();
            QTest::mouseClick(Dialog()->ButtonAccept, Qt::LeftButton);
        });
        QCOMPARE(page, NoScriptSelectedPage());
        QVERIFY(choice.has_value());
        QCOMPARE(choice->id, std::string());
        QCOMPARE(choice->pickerText, std::string());
        QCOMPARE(choice->options, std::string("keep"));
        // A node whose tool left the catalogue since the tree was filled.
        Form()->FillScriptTree(ScriptKindSearch, Dialog()->ScriptTreeComboBox->Tree());
        Dialog()->ScriptTreeComboBox->TreeChanged();
        QTreeWidgetItem* placed = NodeByPath(Dialog()->ScriptTreeComboBox, "Placed");
        Form()->ScriptIdMap.erase("placed");
        // Selecting a node whose tool is gone from the map must still render a page, this time the
        // not-found message.
        Dialog()->ScriptTreeComboBox->SetSelectedNode(placed);
        QCOMPARE(Dialog()->HTMLStaticText_ScriptInfo->toHtml().contains("Selected tool not found."), true);
    }

    void thePageLoadsNothingAndOpensOnlyAllowedLinks()
    {
        // An empty QVariant for a local image shows that the page loads no resources, even for
        // files that exist.
        QCOMPARE(Dialog()->HTMLStaticText_ScriptInfo->loadResource(QTextDocument::ImageResource,
                                                                   QUrl::fromLocalFile("/etc/hostname")),
                 QVariant());
        // The help file must exist for its link to resolve, while outside.htm lies in the scratch
        // root, outside the tool folder.
        temp.write("Tools #1 100%/docs/help file.htm", "<p>help</p>");
        temp.write("outside.htm", "x");
        // Each case pairs a link with the target ScriptInfoLinkTarget must return. An empty target
        // means nothing opens. Only https, mailto and a HelpFileUrl inside the tool folder get
        // through, while escapes through "..", other local files and other schemes are refused.
        const struct {
            QUrl link;
            std::string target;
        } cases[] = {
            {QUrl("https://example.org/a"), "https://example.org/a"},
            {QUrl("mailto:me@example.org"), "mailto:me@example.org"},
            {HelpFileUrl(toolFolder, "docs/help file.htm"), toolFolder + "/docs/help file.htm"},
            // A plain path (an info text's %HELPFILE% as a link) is cut at the "#" of
            // this folder's name: what is left names no file, so nothing opens.
            {QUrl(QString::fromStdString(toolFolder + "/docs/help file.htm")), ""},
            {QUrl(QString::fromStdString(temp.file("outside.htm"))), ""},
            {HelpFileUrl(toolFolder, "../outside.htm"), ""},
            {QUrl::fromLocalFile(QString::fromStdString(temp.file("outside.htm"))), ""},
            {QUrl("file:///etc/passwd"), ""},
            {QUrl("javascript:alert(1)"), ""},
            {QUrl("ftp://example.org/x"), ""},
        };
        for (const auto& c : cases)
            QVERIFY2(ScriptInfoLinkTarget(c.link, toolFolder, "") == c.target, qPrintable(c.link.toString()));

        std::vector<std::string> opened;
        // Clicks are recorded in opened instead of being passed on to whatever OpenLink did
        // before.
        Dialog()->OpenLink = [&](const std::string& target) { opened.push_back(target); };
        Open("websearch", QString(), [&] {
            // Of the two clicks, only the help file's local path is expected to reach OpenLink.
            Dialog()->HTMLStaticText_ScriptInfoAnchorClick(HelpFileUrl(toolFolder, "docs/help file.htm"));
            Dialog()->HTMLStaticText_ScriptInfoAnchorClick(QUrl("file:///etc/passwd"));
            Dialog()->reject();
        });
        QCOMPARE(opened, std::vector<std::string>{toolFolder + "/docs/help file.htm"});
    }

    void aHelpFileOutsideTheToolFolderIsNamedAndOpens()
    {
        temp.write("Morvanta.html", "<p>help</p>");
        temp.write("other.html", "x");
        QString page;
        QString html;
        std::vector<std::string> opened;
        Dialog()->OpenLink = [&](const std::string& target) { opened.push_back(target); };
        // The helped tool lives in Sub, so its help path is resolved from that folder.
        const std::string subFolder = toolFolder + "/Sub";
        Open("helped", QString(), [&] {
            page = Page();
            html = Dialog()->HTMLStaticText_ScriptInfo->toHtml();
            // Both files lie outside the tool folder, but only Morvanta.html is the tool's own
            // help file. Only its click is expected to open.
            Dialog()->HTMLStaticText_ScriptInfoAnchorClick(HelpFileUrl(subFolder, "../../Morvanta.html"));
            Dialog()->HTMLStaticText_ScriptInfoAnchorClick(HelpFileUrl(subFolder, "../../other.html"));
            Dialog()->reject();
        });
        QVERIFY2(page.contains("View: Morvanta.html."), qPrintable(page));
        QVERIFY2(html.contains(HelpFileUrl(subFolder, "../../Morvanta.html").toString(QUrl::FullyEncoded).toHtmlEscaped()),
                 qPrintable(html));
        QCOMPARE(opened.size(), size_t(1));
        // The paths are compared in canonical form, so a target still spelt with ".." segments
        // matches the file it names.
        QCOMPARE(QFileInfo(QString::fromStdString(opened.front())).canonicalFilePath(),
                 QFileInfo(QString::fromStdString(temp.file("Morvanta.html"))).canonicalFilePath());
    }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// which the shared state above relies on.
QTEST_MAIN(TestScriptForm)
#include "tst_scriptform.moc"
