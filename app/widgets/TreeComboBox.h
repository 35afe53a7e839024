#pragma once

// A tree in a drop-down: the edit shows the picked node's path with "." between the
// levels, the drop-down lists the whole tree fully expanded. Which nodes may be
// picked is the owner's rule (OnCanSelectNode).

#include <functional>

#include <QPersistentModelIndex>
#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTreeComboBoxList;

class TacTreeComboBox : public QWidget
{
    Q_OBJECT

public:
    explicit TacTreeComboBox(QWidget* parent = nullptr);

    // The nodes; fill them here, then call TreeChanged.
    QTreeWidget* Tree() const;
    // Expands the whole tree and forgets a pick whose node is gone.
    void TreeChanged();

    // The picked node; nullptr also once the tree has been refilled without it.
    QTreeWidgetItem* SelectedNode() const;
    // Picks the node (nullptr clears the pick) without asking OnCanSelectNode, as code
    // that opens the dialog on an entry does; emits changed().
    void SetSelectedNode(QTreeWidgetItem* node);
    // The user's pick: only a node that OnCanSelectNode allows; true when taken.
    bool PickNode(QTreeWidgetItem* node);

    // The picked node's path, or empty.
    QString Text() const;
    void SetEmptyText(const QString& text);
    void SetDropDownCount(int rows) { m_dropDownCount = rows; }

    void ShowDropDown();
    void HideDropDown();
    bool DroppedDown() const;

    std::function<bool(QTreeWidgetItem*)> OnCanSelectNode;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSelection();

    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    QFrame* m_popup = nullptr;
    TTreeComboBoxList* m_tree = nullptr;
    // An index, not the item: refilling the tree deletes the items.
    QPersistentModelIndex m_selected;
    int m_dropDownCount = 20;
};
