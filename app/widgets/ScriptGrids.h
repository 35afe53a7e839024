#pragma once

// The four script grids: one row per script entry, column 0 the enabled check box,
// column 1 the description, hidden columns 2 to 4 label, options and id. Rows are
// reordered by dragging and are never dropped into another row.

#include <QString>
#include <vector>

#include "ScriptListText.h"

class QTreeWidget;
class QTreeWidgetItem;

enum ScriptGridColumn : int {
    ScriptColumnEnabled = 0,
    ScriptColumnDescription = 1,
    ScriptColumnLabel = 2,
    ScriptColumnOptions = 3,
    ScriptColumnId = 4,
};

// Headers, hidden columns, check boxes and dragging, once per grid.
void SetUpScriptGrid(QTreeWidget* grid);

std::vector<ScriptEntryRow> ScriptGridRows(const QTreeWidget* grid);
void SetScriptGridRows(QTreeWidget* grid, const std::vector<ScriptEntryRow>& rows);
ScriptEntryRow ScriptGridRow(const QTreeWidget* grid, int row);
// Writes a row's cells; the check box keeps its state.
void SetScriptGridRowCells(QTreeWidget* grid, int row, const std::string& id, const std::string& label,
                           const std::string& options);
// A new checked row after the given one, or at the end when row is outside the grid;
// returns its index.
int InsertScriptGridRow(QTreeWidget* grid, int afterRow);

// The list text of a grid and back.
QString ScriptGridToText(const QTreeWidget* grid);
void ScriptGridFromText(QTreeWidget* grid, const QString& text);

// When the row is checked, every other row is unchecked.
void EnforceSingleOutputScript(QTreeWidget* grid, int row);

bool ScriptGridRowChecked(const QTreeWidget* grid, int row);
