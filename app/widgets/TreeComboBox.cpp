/*
 * A drop-down picker made of a read-only line edit and an arrow button. A click on the edit or
 * button, or Down, F4 or Space in the edit, opens a popup frame holding the tree. A click or
 * activation in the tree goes through PickNode, which asks OnCanSelectNode, stores the pick as a
 * persistent index, writes the node's dotted path into the edit and emits changed(). The owner
 * fills Tree() and then calls TreeChanged so the pick is shown again.
 */
#include "TreeComboBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FormControls.h"
#include "ScriptTree.h"

// The drop-down's tree, which hands out the model indexes of its items.
class TTreeComboBoxList : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    using QTreeWidget::indexFromItem;
    using QTreeWidget::itemFromIndex;
};

namespace {

// Rejects nullptr and any item that belongs to another tree or to none, so indexFromItem is only
// asked about m_tree's own items.
bool NodeIsInTree(const QTreeWidget* tree, const QTreeWidgetItem* node)
{
    return node != nullptr && node->treeWidget() == tree;
}

} // namespace

QTreeWidget* TacTreeComboBox::Tree() const
{
    return m_tree;
}

QTreeWidgetItem* TacTreeComboBox::SelectedNode() const
{
    // An index gone invalid with its item gives nullptr here.
    return m_selected.isValid() ? m_tree->itemFromIndex(m_selected) : nullptr;
}

TacTreeComboBox::TacTreeComboBox(QWidget* parent)
    : QWidget(parent)
{
    m_edit = TakingWholeTexts(new QLineEdit(this));
    m_edit->setReadOnly(true);
    // The filter turns clicks and keys on the read-only edit into opening the drop-down.
    m_edit->installEventFilter(this);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // Focus given to the widget lands on the edit, where the key filter listens.
    setFocusProxy(m_edit);

    // A Qt::Popup frame is its own top-level window and closes when the user clicks outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_tree = new TTreeComboBoxList(m_popup);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // The tree is kept fully expanded by expandAll, so the user may neither collapse nor expand a
    // folder.
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(m_tree);

    connect(m_button, &QToolButton::clicked, this, &TacTreeComboBox::ShowDropDown);
    // When OnCanSelectNode refuses the node, the drop-down stays open.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        if (PickNode(node))
            HideDropDown();
    });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* node) {
        if (PickNode(node))
            HideDropDown();
    });
}

void TacTreeComboBox::TreeChanged()
{
    m_tree->expandAll();
    ShowSelection();
}

void TacTreeComboBox::SetSelectedNode(QTreeWidgetItem* node)
{
    m_selected = NodeIsInTree(m_tree, node) ? QPersistentModelIndex(m_tree->indexFromItem(node))
                                            : QPersistentModelIndex();
    ShowSelection();
    // Emitted on every call, even when the pick is unchanged or cleared.
    emit changed();
}

bool TacTreeComboBox::PickNode(QTreeWidgetItem* node)
{
    // With no OnCanSelectNode set, any node of this tree may be picked.
    if (!NodeIsInTree(m_tree, node) || (OnCanSelectNode && !OnCanSelectNode(node)))
        return false;
    SetSelectedNode(node);
    return true;
}

QString TacTreeComboBox::Text() const
{
    const QTreeWidgetItem* node = SelectedNode();
    return node ? QString::fromStdString(ScriptTreePathText(node)) : QString();
}

void TacTreeComboBox::SetEmptyText(const QString& text)
{
    m_edit->setPlaceholderText(text);
}

void TacTreeComboBox::ShowSelection()
{
    m_edit->setText(Text());
    m_tree->setCurrentItem(SelectedNode());
}

void TacTreeComboBox::ShowDropDown()
{
    m_tree->expandAll();
    // The popup is as wide as the widget and m_dropDownCount rows high. With a row hint of 18, 20
    // rows and a frame of 1, that is 18 * 20 + 2 = 362 pixels, just below the edit.
    const int rowHeight = qMax(m_tree->sizeHintForRow(0), fontMetrics().height() + 2);
    m_popup->resize(width(), rowHeight * m_dropDownCount + 2 * m_popup->frameWidth());
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    // The tree takes focus so arrow keys and Enter (itemActivated) work at once.
    m_tree->setFocus();
}

void TacTreeComboBox::HideDropDown()
{
    m_popup->hide();
}

bool TacTreeComboBox::DroppedDown() const
{
    return m_popup->isVisible();
}

bool TacTreeComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled widget lets every event through.
    if (watched == m_edit && isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress) {
            ShowDropDown();
            // Returning true consumes the press, so the edit does not handle it.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Down || key == Qt::Key_F4 || key == Qt::Key_Space) {
                ShowDropDown();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
