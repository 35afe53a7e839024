/*
 * Builds a picker tree of scripts from a catalogue. Dotted paths become folder nodes, and each
 * script becomes a leaf under its folder. A leaf stores its tool index in the user role of column
 * 0; folders store -1. The id map links each script id to its tool index, so a node is found by id
 * via its stored index, and the tool index maps back to an id.
 */
#include "ScriptTree.h"

#include <QTreeWidget>

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"

namespace {

constexpr int kDataRole = Qt::UserRole;
// The marker used both by folder nodes and by NodeData for a null node.
constexpr int kFolderData = -1;

QTreeWidgetItem* NewNode(const std::string& text)
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, QString::fromStdString(text));
    node->setData(0, kDataRole, kFolderData);
    return node;
}

void AddUnder(QTreeWidgetItem* parent, QTreeWidgetItem* node, QTreeWidget* picker)
{
    if (parent != nullptr)
        parent->addChild(node);
    else
        picker->addTopLevelItem(node);
}

// Searches only the direct children of parent, or the top-level items when parent is null.
QTreeWidgetItem* ChildWithText(QTreeWidgetItem* parent, QTreeWidget* picker, const QString& text)
{
    const int count = parent ? parent->childCount() : picker->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : picker->topLevelItem(i);
        if (child->text(0) == text)
            return child;
    }
    return nullptr;
}

} // namespace

int NodeData(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kDataRole).toInt() : kFolderData;
}

QTreeWidgetItem* FindOrAddFolderNode(const std::string& path, QTreeWidget* picker)
{
    std::string_view rest = path;
    std::string_view listed;
    QTreeWidgetItem* node = nullptr;
    bool creating = false;
    // An empty part adds no level.
    while (TakeFirstPart(rest, listed, ".", true)) {
        if (listed.empty())
            continue;
        const std::string part(listed);
        // Once one part has been created, it has no children yet, so the rest of the path is
        // created without searching.
        QTreeWidgetItem* next = creating ? nullptr : ChildWithText(node, picker, QString::fromStdString(part));
        if (next == nullptr) {
            creating = true;
            next = NewNode(part);
            AddUnder(node, next, picker);
        }
        node = next;
    }
    // For path "A.B" with only A present, B is created under A and returned. A path with no parts
    // returns null, which places the node at top level.
    return node;
}

QTreeWidgetItem* AddScriptTreeNode(const std::string& path, const std::string& label, QTreeWidget* picker)
{
    QTreeWidgetItem* parent = FindOrAddFolderNode(path, picker);
    // Scripts with the same label are never merged, and the leaf carries the folder marker until
    // the caller sets its index.
    QTreeWidgetItem* node = NewNode(label);
    AddUnder(parent, node, picker);
    return node;
}

void FillScriptTree(const TKvFileToolManager& catalogue, int kind, QTreeWidget* picker, Tstrvpmap& idMap)
{
    picker->clear();
    idMap.clear();
    for (const ScriptTreeEntry& entry : ScriptTreeEntriesForKind(catalogue, kind)) {
        QTreeWidgetItem* node = AddScriptTreeNode(entry.path, entry.label, picker);
        node->setData(0, kDataRole, entry.toolIndex);
        // A later entry with the same id overwrites the earlier index.
        idMap[entry.id] = entry.toolIndex;
    }
    // Sorts the nodes at every level by their text, so folders and scripts are interleaved.
    picker->sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem* FindNodeByDataBelow(QTreeWidgetItem* node, int value)
{
    // Depth-first, parent before children; searching for -1 returns the first folder met.
    if (NodeData(node) == value)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* hit = FindNodeByDataBelow(node->child(i), value))
            return hit;
    return nullptr;
}

QTreeWidgetItem* FindNodeByData(QTreeWidget* picker, int value)
{
    for (int i = 0; i < picker->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* hit = FindNodeByDataBelow(picker->topLevelItem(i), value))
            return hit;
    return nullptr;
}

QTreeWidgetItem* FindScriptTreeNode(const std::string& id, const Tstrvpmap& idMap, QTreeWidget* picker)
{
    // The id is lowercased before lookup, so only keys stored in lower case are found.
    const auto found = idMap.find(LowerCaseAscii(id));
    if (found == idMap.end())
        return nullptr;
    return FindNodeByData(picker, found->second);
}

std::string ScriptIdOfTool(const Tstrvpmap& idMap, int toolIndex)
{
    // A linear scan that returns the first id in map order holding the index, or an empty string.
    for (const auto& [id, index] : idMap)
        if (index == toolIndex)
            return id;
    return "";
}

std::string ScriptTreePathText(const QTreeWidgetItem* node)
{
    QStringList parts;
    // Includes the node's own text: leaf X under folders A and B gives "A.B.X".
    for (; node != nullptr; node = node->parent())
        parts.prepend(node->text(0));
    return parts.join(QLatin1Char('.')).toStdString();
}
