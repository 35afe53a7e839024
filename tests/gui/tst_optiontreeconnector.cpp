/*
 * Tests TQzOptionsTree_Connector, which links a tree of nodes to a tab widget. Choosing a node
 * shows the page whose caption or objectName equals the node's text; when no page matches,
 * NodeMissingMode decides between an error message, searching the node's children, a special
 * sheet, a blank page or nothing. ConnectorFixture builds the same pages and nodes for each test
 * and records the connector's messages and change-handler calls into lists. It attaches the tree
 * and the page control only after the mode is set. Changing the page from code selects the
 * matching node without calling the change handler.
 */
#include <QtTest>

#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include "QzOptionsTreeUnit.h"

// A tree of nodes and a page control as the forms build them:
//   pages: "Internal" (name TabSheetInternal), "Alpha", "Beta" (name SheetBeta),
//          "Gamma", "Blank" (name SheetBlank)
//   nodes: Alpha, SheetBeta, Folder > [Nothing, Deep > [Gamma]], Lonely
class ConnectorFixture
{
public:
    // The mode and both callbacks are set before attaching. Attaching selects the active page's
    // node (Alpha), and tests show the handler does not hear of that.
    ConnectorFixture(TEnumQzTreeNodeMissingMode mode)
    {
        // Internal sits at index 0, and the Blank page is kept so tests can name it as the
        // missing-node sheet.
        addPage(QStringLiteral("TabSheetInternal"), QStringLiteral("Internal"));
        addPage(QStringLiteral("SheetAlpha"), QStringLiteral("Alpha"));
        addPage(QStringLiteral("SheetBeta"), QStringLiteral("Beta"));
        addPage(QStringLiteral("SheetGamma"), QStringLiteral("Gamma"));
        blank = addPage(QStringLiteral("SheetBlank"), QStringLiteral("Blank"));
        // Index 1 makes Alpha the active page when the connector attaches.
        pages.setCurrentIndex(1);

        alpha = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Alpha")});
        // This node carries the page's objectName, "SheetBeta", not its caption, to test matching
        // by name.
        beta = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("SheetBeta")});
        folder = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Folder")});
        // "Nothing" matches no page and Deep has none either, so the first descendant that names a
        // page is Gamma, two levels down.
        new QTreeWidgetItem(folder, QStringList{QStringLiteral("Nothing")});
        auto* deep = new QTreeWidgetItem(folder, QStringList{QStringLiteral("Deep")});
        gamma = new QTreeWidgetItem(deep, QStringList{QStringLiteral("Gamma")});
        // Lonely matches no page and has no children, so it exercises each missing-page mode.
        lonely = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Lonely")});

        connector.NodeMissingMode = mode;
        connector.SetMessageSink([this](const QString& message) { messages << message; });
        // Records the node the handler was given, so tests can see whether it was the chosen node
        // or one found for it.
        connector.Set_OnChangeEvent([this](QObject*, QTreeWidgetItem* node) { changedNodes << node; });
        connector.Set_ExtTreeView(&tree);
        connector.Set_ExtPageControl(&pages);
    }

    // The tab widget takes ownership of each label page. The page is returned so a test can pass
    // it as the special sheet.
    QWidget* addPage(const QString& name, const QString& caption)
    {
        auto* page = new QLabel(caption);
        page->setObjectName(name);
        pages.addTab(page, caption);
        return page;
    }

    QString activeCaption() const { return pages.tabText(pages.currentIndex()); }

    // Members are destroyed in reverse order, so the connector goes before the tree and pages it
    // watches.
    QTabWidget pages;
    QTreeWidget tree;
    TQzOptionsTree_Connector connector;
    QWidget* blank = nullptr;
    QTreeWidgetItem* alpha = nullptr;
    QTreeWidgetItem* beta = nullptr;
    QTreeWidgetItem* folder = nullptr;
    QTreeWidgetItem* gamma = nullptr;
    QTreeWidgetItem* lonely = nullptr;
    QStringList messages;
    QList<QTreeWidgetItem*> changedNodes;
};

class TestOptionTreeConnector : public QObject
{
    Q_OBJECT

private slots:
    // Every tab is hidden, yet the current page stays visible, and attaching calls no handler.
    void attachingHidesTabsAndSelectsTheActivePagesNode()
    {
        ConnectorFixture f(tnmError);
        QCOMPARE(f.activeCaption(), QStringLiteral("Alpha"));
        QCOMPARE(f.tree.currentItem(), f.alpha);
        for (int i = 0; i < f.pages.count(); ++i)
            QVERIFY(!f.pages.isTabVisible(i));
        // The active page is still shown although its tab is hidden.
        QVERIFY(!f.pages.currentWidget()->isHidden());
        QVERIFY(f.changedNodes.isEmpty());
    }

    // Choosing a node named by objectName shows that page, calls the handler once with it and
    // sends no message.
    void aNodeNamingAPageByComponentNameShowsIt()
    {
        ConnectorFixture f(tnmError);
        f.tree.setCurrentItem(f.beta);
        QCOMPARE(f.activeCaption(), QStringLiteral("Beta"));
        QCOMPARE(f.changedNodes, QList<QTreeWidgetItem*>{f.beta});
        QVERIFY(f.messages.isEmpty());
    }

    // In child-switch mode the search skips Nothing and Deep, shows Gamma and moves the selection
    // to it. The handler is still called once, with Folder.
    void childSwitchSelectsTheFirstDescendantNamingAPage()
    {
        ConnectorFixture f(tnmChildSwitch);
        f.tree.setCurrentItem(f.folder);
        QCOMPARE(f.activeCaption(), QStringLiteral("Gamma"));
        QCOMPARE(f.tree.currentItem(), f.gamma);
        // The handler hears once, and of the node the user chose.
        QCOMPARE(f.changedNodes, QList<QTreeWidgetItem*>{f.folder});
    }

    // In child-show mode Gamma's page is shown, but the selection stays on Folder.
    void childShowKeepsTheSelectionOnTheChosenNode()
    {
        ConnectorFixture f(tnmChildShow);
        f.tree.setCurrentItem(f.folder);
        QCOMPARE(f.activeCaption(), QStringLiteral("Gamma"));
        QCOMPARE(f.tree.currentItem(), f.folder);
    }

    // Expected messages per failing mode. Each embeds "\r\n" line breaks and quotes the node text.
    void missingPageMessages_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error") << int(tnmError)
                               << QStringLiteral("Internal OptionsTree Error: Cannot find and switch to PageControl "
                                                 "TabSheet\r\n with caption of \"Lonely\".");
        QTest::newRow("child") << int(tnmChildSwitch)
                               << QStringLiteral("Internal OptionsTree Error: Cannot find any captioned TabSheet "
                                                 "matching\r\n a child node which was fallback when failure to find "
                                                 "TabSheet with caption of \"Lonely\".");
        QTest::newRow("sheet unset") << int(tnmMissingNodeTabsheet)
                                     << QStringLiteral("Internal OptionsTree Error: The Special MissingNode TabSheet "
                                                       "was not specified\r\nIt was expected because of missing node "
                                                       "property value.\r\n Node caption is \"Lonely\".");
    }

    // In each of these modes the page stays on Alpha and exactly one message is sent.
    void missingPageMessages()
    {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        ConnectorFixture f(static_cast<TEnumQzTreeNodeMissingMode>(mode));
        f.tree.setCurrentItem(f.lonely);
        QCOMPARE(f.messages, QStringList{expected});
        QCOMPARE(f.activeCaption(), QStringLiteral("Alpha"));
    }

    // With the special sheet set, Lonely shows Blank without a message. In nothing mode the page
    // stays and nothing is reported.
    void missingNodeSheetAndNothingModes()
    {
        ConnectorFixture sheet(tnmMissingNodeTabsheet);
        sheet.connector.Set_SpecialMissingNodeTabSheet(sheet.blank);
        sheet.tree.setCurrentItem(sheet.lonely);
        QCOMPARE(sheet.activeCaption(), QStringLiteral("Blank"));
        QVERIFY(sheet.messages.isEmpty());

        ConnectorFixture nothing(tnmNothing);
        nothing.tree.setCurrentItem(nothing.lonely);
        QCOMPARE(nothing.activeCaption(), QStringLiteral("Alpha"));
        QVERIFY(nothing.messages.isEmpty());
    }

    // In blank mode a node with no page hides the current page. A named node shows its page again.
    void blankModeShowsNoPageUntilANamedNodeIsChosen()
    {
        ConnectorFixture f(tnmBlank);
        f.tree.setCurrentItem(f.lonely);
        QVERIFY(f.pages.currentWidget()->isHidden());
        f.tree.setCurrentItem(f.alpha);
        QCOMPARE(f.activeCaption(), QStringLiteral("Alpha"));
        QVERIFY(!f.pages.currentWidget()->isHidden());
    }

    // UpdateTreeToMatchActivePage finds Gamma even though it is nested under Folder > Deep. The
    // Force call switches both the page and the node. Neither call reaches the change handler.
    void pageChangedFromCodeSelectsItsNodeWithoutTheHandler()
    {
        ConnectorFixture f(tnmError);
        f.pages.setCurrentIndex(3);
        f.connector.UpdateTreeToMatchActivePage();
        QCOMPARE(f.tree.currentItem(), f.gamma);
        QVERIFY(f.changedNodes.isEmpty());

        f.connector.OptionTree_PageControlChangeForce(f.pages.widget(2));
        QCOMPARE(f.activeCaption(), QStringLiteral("Beta"));
        QCOMPARE(f.tree.currentItem(), f.beta);
        QVERIFY(f.changedNodes.isEmpty());
    }

    // While the tree is hidden, selecting a node still calls the handler once, but the page does
    // not change.
    void aHiddenTreeLeavesThePagesAlone()
    {
        ConnectorFixture f(tnmError);
        f.tree.hide();
        f.tree.setCurrentItem(f.beta);
        QCOMPARE(f.activeCaption(), QStringLiteral("Alpha"));
        QCOMPARE(f.changedNodes.size(), 1);
    }

    // Rebuilding adds one node per tab in tab order. It skips TabSheetInternal, the page whose
    // objectName holds "HIDDEN" and the special sheet. "Internal notes" is kept, so the skip goes
    // by objectName, not caption.
    void createMissingNodesSkipsInternalHiddenAndTheMissingNodeSheet()
    {
        ConnectorFixture f(tnmError);
        f.addPage(QStringLiteral("SheetHIDDENstuff"), QStringLiteral("Secret"));
        f.addPage(QStringLiteral("SheetVisible"), QStringLiteral("Internal notes"));
        f.connector.Set_SpecialMissingNodeTabSheet(f.blank);
        f.connector.ReCreateAllTreeNodesFromPageControl();
        QStringList texts;
        for (int i = 0; i < f.tree.topLevelItemCount(); ++i)
            texts << f.tree.topLevelItem(i)->text(0);
        QCOMPARE(texts, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                     QStringLiteral("Internal notes")}));
    }

    // Showing captions makes tabs visible and keeps Alpha active. Removing Beta's tab also removes
    // its node, which moves Folder up to index 1.
    void captionVisibilityAndRemovingATab()
    {
        ConnectorFixture f(tnmError);
        f.connector.SetCaptionVisibilities(true);
        QVERIFY(f.pages.isTabVisible(2));
        QCOMPARE(f.activeCaption(), QStringLiteral("Alpha"));
        f.connector.RemoveTabAndNodeByTabSheet(f.pages.widget(2));
        QVERIFY(!f.pages.isTabVisible(2));
        QCOMPARE(f.tree.topLevelItem(1)->text(0), QStringLiteral("Folder"));
        QCOMPARE(f.activeCaption(), QStringLiteral("Alpha"));
    }

    // Deleting the tree and then the pages makes each getter return null, while the special sheet
    // is kept. An update afterwards must return with neither control. missing is declared first,
    // so it outlives the connector.
    void removedControlsAreForgotten()
    {
        QLabel missing;
        TQzOptionsTree_Connector connector;
        auto* tree = new QTreeWidget;
        auto* pages = new QTabWidget;
        pages->addTab(new QLabel, QStringLiteral("One"));
        new QTreeWidgetItem(tree, QStringList{QStringLiteral("One")});
        connector.Set_ExtTreeView(tree);
        connector.Set_ExtPageControl(pages);
        connector.Set_SpecialMissingNodeTabSheet(&missing);
        delete tree;
        QCOMPARE(connector.ExtTreeView(), nullptr);
        delete pages;
        QCOMPARE(connector.ExtPageControl(), nullptr);
        QCOMPARE(connector.MissingNodeTabSheet(), &missing);
        connector.UpdateTreeToMatchActivePage();
    }
};

QTEST_MAIN(TestOptionTreeConnector)
#include "tst_optiontreeconnector.moc"
