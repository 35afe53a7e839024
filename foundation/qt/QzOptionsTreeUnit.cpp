/*
 * Couples a QTreeWidget and a QTabWidget so that selecting a node activates the page whose tab
 * text or objectName equals the node's first-column text, and a page change selects the matching
 * node. Set_ExtTreeView and Set_ExtPageControl wire the widgets' signals to
 * OptionTree_TreeViewChange and OptionTree_PageControlChange. Both handlers and the code-driven
 * selections share m_busy, so a selection made by one side does not re-enter the other side's
 * handler. When a node names no page, NodeMissingMode picks the fallback in DoOnTreeNodeChange,
 * and failures go through ShowMessage. The helpers below keep the active page current while tab
 * headers are hidden.
 */
#include "QzOptionsTreeUnit.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPalette>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// A control counts as visible by its own flag, as long as nobody hid it on purpose;
// whether its window is already on screen does not matter (start-up selects pages
// before the window is shown).
bool IsShownByOwnFlag(const QWidget* widget)
{
    // False only when both flags are set, that is, when hide() or setVisible(false) was called on
    // the widget itself; a widget that was never shown still counts as shown.
    return !(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden));
}

bool TextNamesPage(const QString& text, QTabWidget* pageControl, QWidget* page)
{
    // indexOf gives -1 for a page that is not in this tab widget, so matching text for a foreign
    // page never counts.
    const int index = pageControl->indexOf(page);
    return index >= 0 && (pageControl->tabText(index) == text || page->objectName() == text);
}

// Hiding a tab hides its page and moves the current index away from it; a hidden
// tab's page can still be the active one, so the active page is put back and shown.
void RestoreActivePage(QTabWidget* pageControl, QWidget* active)
{
    // Nothing to restore when the tab widget had no current page, for example when it is empty.
    if (active == nullptr)
        return;
    pageControl->setCurrentWidget(active);
    active->setVisible(true);
}

void SetTabVisibleKeepingActivePage(QTabWidget* pageControl, int index, bool visible)
{
    // The active page is captured first; the blocker keeps currentChanged from firing for the
    // temporary index moves and the restore, so OptionTree_PageControlChange never sees them.
    QWidget* active = pageControl->currentWidget();
    const QSignalBlocker blocker(pageControl);
    pageControl->setTabVisible(index, visible);
    RestoreActivePage(pageControl, active);
}

void SetTabsVisible(QTabWidget* pageControl, bool visible)
{
    QWidget* active = pageControl->currentWidget();
    // activeIndex is -1 for an empty tab widget, and then no tab is treated as the active one.
    const int activeIndex = pageControl->currentIndex();
    const QSignalBlocker blocker(pageControl);
    // The active tab goes last: hiding it makes the next visible page current, and
    // every page made current on the way would be polished and laid out for nothing.
    for (int i = 0; i < pageControl->count(); ++i) {
        if (i != activeIndex)
            pageControl->setTabVisible(i, visible);
    }
    if (activeIndex >= 0)
        pageControl->setTabVisible(activeIndex, visible);
    RestoreActivePage(pageControl, active);
}

// Preorder depth-first search with the node itself tested first; for a "Network" node without a
// page whose children are "Proxy" (a page) and "DNS" (a page), it returns "Proxy".
QTreeWidgetItem* FirstInSubtreeNamingPage(QTreeWidgetItem* node, QTabWidget* pageControl)
{
    if (TQzOptionsTree_Connector::FindNamedTabSheet(node->text(0), pageControl) != nullptr)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QTreeWidgetItem* found = FirstInSubtreeNamingPage(node->child(i), pageControl))
            return found;
    }
    return nullptr;
}

} // namespace

TQzOptionsTree_Connector::TQzOptionsTree_Connector(QObject* owner)
    : QObject(owner)
    , ComponentVersion(QStringLiteral("v1.05.01 - November 5, 2010"))
{
}

TQzOptionsTree_Connector::~TQzOptionsTree_Connector()
{
    // Makes MayHandleChanges false, so signal handlers that still run during teardown do nothing.
    m_destroying = true;
}

void TQzOptionsTree_Connector::Set_ExtTreeView(QTreeWidget* treeView)
{
    // Drops every connection from the previous tree to this object, its destroyed lambda included,
    // so an old tree neither drives pages nor clears m_treeView.
    if (m_treeView != nullptr)
        disconnect(m_treeView, nullptr, this, nullptr);
    m_treeView = treeView;
    if (treeView == nullptr)
        return;
    connect(treeView, &QObject::destroyed, this, [this] { m_treeView = nullptr; });
    if (AutoTweakApperance)
        TweakTreeControlNodes(treeView);
    // The previous item is ignored; the tree itself is passed on as the sender for m_onChange.
    connect(treeView, &QTreeWidget::currentItemChanged, this,
            [this, treeView](QTreeWidgetItem* current, QTreeWidgetItem*) { OptionTree_TreeViewChange(treeView, current); });
    // Selects the node of the current page right away; does nothing while no page control is set.
    OptionTree_PageControlChange(nullptr);
}

void TQzOptionsTree_Connector::Set_ExtPageControl(QTabWidget* pageControl)
{
    if (m_pageControl != nullptr)
        disconnect(m_pageControl, nullptr, this, nullptr);
    m_pageControl = pageControl;
    if (pageControl == nullptr)
        return;
    connect(pageControl, &QObject::destroyed, this, [this] { m_pageControl = nullptr; });
    // Without AutoTweakApperance the tab headers stay visible and currentChanged is not connected,
    // so page changes made in the tab widget select no node unless UpdateTreeToMatchActivePage is
    // called.
    if (!AutoTweakApperance)
        return;
    TweakPageControlPages(pageControl);
    connect(pageControl, &QTabWidget::currentChanged, this, [this, pageControl](int) { OptionTree_PageControlChange(pageControl); });
    OptionTree_PageControlChange(nullptr);
}

void TQzOptionsTree_Connector::Set_SpecialMissingNodeTabSheet(QWidget* tabSheet)
{
    // Held as a QPointer, so it reads as null after the page is deleted; used by
    // tnmMissingNodeTabsheet and skipped by CreateMissingTreeNodesFromPageControl.
    m_missingNodeTabSheet = tabSheet;
}

void TQzOptionsTree_Connector::Set_OnChangeEvent(TTreeChangeEvent handler)
{
    m_onChange = std::move(handler);
}

void TQzOptionsTree_Connector::SetMessageSink(TMessageSink sink)
{
    m_messageSink = std::move(sink);
}

void TQzOptionsTree_Connector::TweakTreeControlNodes(QTreeWidget* treeView)
{
    if (treeView == nullptr)
        return;
    // Expanding everything keeps every node reachable without clicking.
    treeView->expandAll();
    // Keep the selection painted as active when the tree loses the focus.
    QPalette palette = treeView->palette();
    // Copies the Active highlight colours into the Inactive group.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    treeView->setPalette(palette);
}

void TQzOptionsTree_Connector::TweakPageControlPages(QTabWidget* pageControl)
{
    if (pageControl == nullptr)
        return;
    // Hiding the current tab moves the current index; put it back afterwards.
    SetTabsVisible(pageControl, false);
}

QWidget* TQzOptionsTree_Connector::FindNamedTabSheet(const QString& text, QTabWidget* pageControl)
{
    if (pageControl == nullptr)
        return nullptr;
    // Linear scan in tab order; when several pages match, the one with the lowest index wins.
    for (int i = 0; i < pageControl->count(); ++i) {
        QWidget* page = pageControl->widget(i);
        if (pageControl->tabText(i) == text || page->objectName() == text)
            return page;
    }
    return nullptr;
}

void TQzOptionsTree_Connector::FindChildNodeNamingPage(QTreeWidgetItem*& node, QTabWidget* pageControl)
{
    if (node == nullptr || pageControl == nullptr) {
        // The reference parameter is replaced in place: the found node, or nullptr when nothing
        // matches or an input is null.
        node = nullptr;
        return;
    }
    node = FirstInSubtreeNamingPage(node, pageControl);
}

QTreeWidgetItem* TQzOptionsTree_Connector::FindNodeMatchingTabSheet(QTreeWidgetItem* startNode, QWidget* tabSheet,
                                                                    QTabWidget* pageControl) const
{
    if (startNode == nullptr || tabSheet == nullptr || pageControl == nullptr)
        return nullptr;
    // The iterator walks forward through the rest of the whole tree in display order, not only
    // startNode's subtree, so starting at the first top-level item covers every node.
    for (QTreeWidgetItemIterator it(startNode); *it != nullptr; ++it) {
        if (TextNamesPage((*it)->text(0), pageControl, tabSheet))
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* TQzOptionsTree_Connector::FindTreeNodeForTabSheet(QTabWidget* pageControl, QWidget* tabSheet) const
{
    if (m_treeView == nullptr || m_treeView->topLevelItemCount() == 0)
        return nullptr;
    // When several nodes name the page, the first one in tree order is chosen.
    return FindNodeMatchingTabSheet(m_treeView->topLevelItem(0), tabSheet, pageControl);
}

void TQzOptionsTree_Connector::MakeActivePage(QWidget* page)
{
    if (m_pageControl == nullptr || page == nullptr)
        return;
    // A page hidden by BlankActivePage is shown again before switching, so it does not stay hidden
    // when it is selected later.
    if (m_blankedPage != nullptr) {
        m_blankedPage->setVisible(true);
        m_blankedPage = nullptr;
    }
    m_pageControl->setCurrentWidget(page);
}

void TQzOptionsTree_Connector::BlankActivePage()
{
    // A tab widget always has a current page; hiding it shows none.
    if (m_pageControl == nullptr || m_pageControl->currentWidget() == nullptr)
        return;
    // Remembered so that the next MakeActivePage shows it again.
    m_blankedPage = m_pageControl->currentWidget();
    m_blankedPage->setVisible(false);
}

void TQzOptionsTree_Connector::DoOnTreeNodeChange(QTreeWidgetItem* node, QTreeWidget* treeView, QTabWidget* pageControl)
{
    if (node == nullptr || pageControl == nullptr)
        return;
    const QString text = node->text(0);
    // A page the node names directly always wins over NodeMissingMode.
    if (QWidget* page = FindNamedTabSheet(text, pageControl)) {
        MakeActivePage(page);
        return;
    }
    switch (NodeMissingMode) {
    case tnmNothing:
        break;
    case tnmBlank:
        BlankActivePage();
        break;
    case tnmMissingNodeTabsheet:
        // Falls back to the configured page, or reports message 1 when none is set.
        if (m_missingNodeTabSheet != nullptr)
            MakeActivePage(m_missingNodeTabSheet);
        else
            ShowMessage(1, text);
        break;
    case tnmChildShow:
    // tnmChildShow shows the first descendant's page while the selection stays on the node;
    // tnmChildSwitch also moves the selection. When called from OptionTree_TreeViewChange, m_busy
    // is already set, so the currentItemChanged from that move returns at once and m_onChange runs
    // only for the original node.
    case tnmChildSwitch: {
        QTreeWidgetItem* child = node;
        FindChildNodeNamingPage(child, pageControl);
        if (child == nullptr) {
            ShowMessage(2, text);
            break;
        }
        if (NodeMissingMode == tnmChildSwitch && treeView != nullptr)
            treeView->setCurrentItem(child);
        // The child was found by this same test, so a page is always returned here.
        MakeActivePage(FindNamedTabSheet(child->text(0), pageControl));
        break;
    }
    case tnmError:
        ShowMessage(3, text);
        break;
    }
}

bool TQzOptionsTree_Connector::MayHandleChanges() const
{
    // m_busy stops re-entry from selections this object makes; closingDown skips work during
    // application shutdown.
    return !m_busy && !m_destroying && !QCoreApplication::closingDown();
}

void TQzOptionsTree_Connector::OptionTree_TreeViewChange(QObject* sender, QTreeWidgetItem* node)
{
    if (!MayHandleChanges())
        return;
    // Set before any selection is made, so the nested currentItemChanged returns at once.
    m_busy = true;
    if (m_treeView != nullptr && m_pageControl != nullptr && IsShownByOwnFlag(m_treeView))
        DoOnTreeNodeChange(node, m_treeView, m_pageControl);
    // m_onChange runs even when no page switch was attempted, for example when the tree was hidden
    // explicitly.
    if (m_onChange)
        m_onChange(sender, node);
    m_busy = false;
}

void TQzOptionsTree_Connector::OptionTree_PageControlChange(QObject*)
{
    if (!MayHandleChanges())
        return;
    m_busy = true;
    if (m_treeView != nullptr && m_pageControl != nullptr && IsShownByOwnFlag(m_treeView)) {
        if (QWidget* active = m_pageControl->currentWidget()) {
            // setCurrentItem emits currentItemChanged, which is ignored because m_busy is set, so
            // no page switch loops back.
            if (QTreeWidgetItem* node = FindTreeNodeForTabSheet(m_pageControl, active))
                m_treeView->setCurrentItem(node);
        }
    }
    m_busy = false;
}

void TQzOptionsTree_Connector::UpdateTreeToMatchActivePage()
{
    OptionTree_PageControlChange(nullptr);
}

void TQzOptionsTree_Connector::OptionTree_PageControlChangeForce(QWidget* tabSheet)
{
    if (m_pageControl == nullptr || tabSheet == nullptr)
        return;
    // Runs regardless of m_busy; the node selection afterwards is made under m_busy, so neither
    // the tree handler nor m_onChange runs for it.
    MakeActivePage(tabSheet);
    if (QTreeWidgetItem* node = FindTreeNodeForTabSheet(m_pageControl, tabSheet)) {
        m_busy = true;
        if (m_treeView != nullptr)
            m_treeView->setCurrentItem(node);
        m_busy = false;
    }
}

// Appends one top-level node per page that no node names yet, in tab order, using the tab text;
// existing nodes are kept.
void TQzOptionsTree_Connector::CreateMissingTreeNodesFromPageControl()
{
    if (m_treeView == nullptr || m_pageControl == nullptr)
        return;
    for (int i = 0; i < m_pageControl->count(); ++i) {
        QWidget* page = m_pageControl->widget(i);
        if (FindTreeNodeForTabSheet(m_pageControl, page) != nullptr || page == m_missingNodeTabSheet)
            continue;
        const QString name = page->objectName().toLower();
        // Case-insensitive test: a page named "HiddenDebugPage" lowercases to "hiddendebugpage"
        // and gets no node.
        if (name.contains(QLatin1String("internal")) || name.contains(QLatin1String("hidden")))
            continue;
        m_treeView->addTopLevelItem(new QTreeWidgetItem(QStringList{m_pageControl->tabText(i)}));
    }
}

void TQzOptionsTree_Connector::ReCreateAllTreeNodesFromPageControl()
{
    if (m_treeView == nullptr || m_pageControl == nullptr)
        return;
    // clear() emits currentItemChanged with a null item; m_busy makes the handler skip it, so
    // neither DoOnTreeNodeChange nor m_onChange runs for the emptied tree.
    m_busy = true;
    m_treeView->clear();
    m_busy = false;
    CreateMissingTreeNodesFromPageControl();
}

void TQzOptionsTree_Connector::SetCaptionVisibilities(bool visible)
{
    if (m_pageControl == nullptr)
        return;
    SetTabsVisible(m_pageControl, visible);
}

void TQzOptionsTree_Connector::RemoveTabAndNodeByTabSheet(QWidget* tabSheet)
{
    if (m_pageControl == nullptr || tabSheet == nullptr)
        return;
    // The tab is only hidden; the page stays in the tab widget and indexOf still finds it.
    const int index = m_pageControl->indexOf(tabSheet);
    if (index >= 0)
        SetTabVisibleKeepingActivePage(m_pageControl, index, false);
    if (QTreeWidgetItem* node = FindTreeNodeForTabSheet(m_pageControl, tabSheet)) {
        m_busy = true;
        // Deleting the item removes it and its children from the tree; m_busy suppresses the
        // resulting selection change.
        delete node;
        m_busy = false;
    }
}

QString TQzOptionsTree_Connector::MissingPageMessage(int which, const QString& nodeText)
{
    const QString closing = QStringLiteral("\"") + nodeText + QStringLiteral("\".");
    // 1 and 2 pick their own texts; any other value, 3 included, gives the last one.
    switch (which) {
    case 1:
        return QStringLiteral("Internal OptionsTree Error: The Special MissingNode TabSheet was not specified\r\n"
                              "It was expected because of missing node property value.\r\n"
                              " Node caption is ")
               + closing;
    case 2:
        return QStringLiteral("Internal OptionsTree Error: Cannot find any captioned TabSheet matching\r\n"
                              " a child node which was fallback when failure to find TabSheet with caption of ")
               + closing;
    default:
        return QStringLiteral("Internal OptionsTree Error: Cannot find and switch to PageControl TabSheet\r\n"
                              " with caption of ")
               + closing;
    }
}

void TQzOptionsTree_Connector::ShowMessage(int which, const QString& nodeText)
{
    const QString message = MissingPageMessage(which, nodeText);
    // With a sink set, no message box is shown.
    if (m_messageSink) {
        m_messageSink(message);
        return;
    }
    // The box is parented to the tree's window when there is a tree, and titled with the
    // application name.
    QWidget* owner = m_treeView != nullptr ? m_treeView->window() : nullptr;
    QMessageBox::information(owner, QCoreApplication::applicationName(), message);
}
