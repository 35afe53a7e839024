#pragma once

// The script tree of the script picker: folders from the tools' "path" fields, one node
// per tool that serves the kind. Folder nodes carry -1, script nodes the index of their
// tool in the catalogue.

#include <string>
#include <vector>

#include "ScriptIds.h"

class QTreeWidget;
class QTreeWidgetItem;

int NodeData(const QTreeWidgetItem* node);

// Rebuilds the picker's tree and the id map for a kind from the catalogue (which the
// caller has rescanned). Of the listed tools with one id, the last takes the map's
// entry and the others are left out (the catalogue's scan logs them).
void FillScriptTree(const TKvFileToolManager& catalogue, int kind, QTreeWidget* picker, Tstrvpmap& idMap);

QTreeWidgetItem* AddScriptTreeNode(const std::string& path, const std::string& label, QTreeWidget* picker);
// The deepest folder node of the '.'-separated path, created where missing; nullptr for
// an empty path (the top level).
QTreeWidgetItem* FindOrAddFolderNode(const std::string& path, QTreeWidget* picker);
QTreeWidgetItem* FindScriptTreeNode(const std::string& id, const Tstrvpmap& idMap, QTreeWidget* picker);
QTreeWidgetItem* FindNodeByData(QTreeWidget* picker, int value);
QTreeWidgetItem* FindNodeByDataBelow(QTreeWidgetItem* node, int value);

// The id the map holds for a tool index, or an empty text.
std::string ScriptIdOfTool(const Tstrvpmap& idMap, int toolIndex);

// The node's path in the tree, folder texts and its own text joined by ".", as the
// picker shows the choice.
std::string ScriptTreePathText(const QTreeWidgetItem* node);

// What the script-entry dialog hands back on Accept: the picked tool's id, the
// picker's text (the tool's path in the tree) and the options.
struct TScriptEntryChoice {
    std::string id;
    std::string pickerText;
    std::string options;
};
