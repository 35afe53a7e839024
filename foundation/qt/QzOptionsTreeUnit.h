#pragma once

// Lets a tree view act as the navigation of a page control whose tabs are hidden:
// choosing a tree node shows the page the node names, and showing a page from code
// selects its node. A node names a page when its text equals the page's caption
// (tab text) or the page's objectName.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QTreeWidget>

// What a selected node that names no page does.
enum TEnumQzTreeNodeMissingMode {
    tnmNothing,
    tnmBlank,
    tnmMissingNodeTabsheet,
    tnmChildShow,
    tnmChildSwitch,
    tnmError,
};

class TQzOptionsTree_Connector : public QObject
{
    Q_OBJECT

public:
    using TTreeChangeEvent = std::function<void(QObject* sender, QTreeWidgetItem* node)>;
    using TMessageSink = std::function<void(const QString& message)>;

    explicit TQzOptionsTree_Connector(QObject* owner = nullptr);
    ~TQzOptionsTree_Connector() override;

    // Published settings.
    TEnumQzTreeNodeMissingMode NodeMissingMode = tnmError;
    bool AutoTweakApperance = true;
    QString ComponentVersion;

    QTreeWidget* ExtTreeView() const { return m_treeView; }
    QTabWidget* ExtPageControl() const { return m_pageControl; }
    QWidget* MissingNodeTabSheet() const { return m_missingNodeTabSheet; }

    void Set_ExtTreeView(QTreeWidget* treeView);
    void Set_ExtPageControl(QTabWidget* pageControl);
    void Set_SpecialMissingNodeTabSheet(QWidget* tabSheet);
    void Set_OnChangeEvent(TTreeChangeEvent handler);

    // Where the three internal error messages go; a message box when unset.
    void SetMessageSink(TMessageSink sink);

    static void TweakTreeControlNodes(QTreeWidget* treeView);
    static void TweakPageControlPages(QTabWidget* pageControl);
    static QWidget* FindNamedTabSheet(const QString& text, QTabWidget* pageControl);
    static void FindChildNodeNamingPage(QTreeWidgetItem*& node, QTabWidget* pageControl);
    QTreeWidgetItem* FindNodeMatchingTabSheet(QTreeWidgetItem* startNode, QWidget* tabSheet,
                                              QTabWidget* pageControl) const;
    QTreeWidgetItem* FindTreeNodeForTabSheet(QTabWidget* pageControl, QWidget* tabSheet) const;

    void DoOnTreeNodeChange(QTreeWidgetItem* node, QTreeWidget* treeView, QTabWidget* pageControl);
    void OptionTree_TreeViewChange(QObject* sender, QTreeWidgetItem* node);
    void OptionTree_PageControlChange(QObject* sender);
    // Call after the active page was changed from code.
    void UpdateTreeToMatchActivePage();
    void OptionTree_PageControlChangeForce(QWidget* tabSheet);

    void CreateMissingTreeNodesFromPageControl();
    void ReCreateAllTreeNodesFromPageControl();
    void SetCaptionVisibilities(bool visible);
    void RemoveTabAndNodeByTabSheet(QWidget* tabSheet);

    // The three internal error texts (1 to 3), each naming the node's text.
    static QString MissingPageMessage(int which, const QString& nodeText);

private:
    bool MayHandleChanges() const;
    void ShowMessage(int which, const QString& nodeText);
    void MakeActivePage(QWidget* page);
    void BlankActivePage();

    QPointer<QTreeWidget> m_treeView;
    QPointer<QTabWidget> m_pageControl;
    QPointer<QWidget> m_missingNodeTabSheet;
    QPointer<QWidget> m_blankedPage;
    TTreeChangeEvent m_onChange;
    TMessageSink m_messageSink;
    bool m_busy = false;
    bool m_destroying = false;
};
