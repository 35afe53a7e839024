#pragma once

// The parsed-input grid and the result grid of the main window: their columns, and
// the rows the result review computes, written into them. The result grid is a tree:
// a group row per item label with that item's results as its child rows.

#include <vector>

#include <QString>

#include "ResultReview.h"

class QTreeWidget;
class QTreeWidgetItem;

enum ParsedGridColumn : int {
    ParsedColumnIndex = 0,
    ParsedColumnLabel = 1,
    ParsedColumnSearch = 2,
    ParsedColumnOther = 3,
};

enum ResultGridColumn : int {
    ResultColumnIndex = 0,
    ResultColumnEnable = 1,
    ResultColumnGroup = 2,  // draws the tree: a group's label, a result's link title
    ResultColumnTitle = 3,  // hidden
    ResultColumnScore = 4,
    ResultColumnUrl = 5,
    ResultColumnExcerpt = 6,
    ResultColumnOther = 7,
};

// The component name of a column (NxTextColumn_ResultOther, ...), kept in the
// header's user role so settings and tests find a column by it.
QString GridColumnName(const QTreeWidget* grid, int column);
int GridColumnByName(const QTreeWidget* grid, const QString& name);

// Headers, column names, hidden columns and the excerpt's HTML drawing, once per grid.
void SetUpParsedInputGrid(QTreeWidget* grid);
void SetUpResultGrid(QTreeWidget* grid);

void SetParsedInputGridRows(QTreeWidget* grid, const std::vector<TParsedInputRow>& rows);

// Replaces the grid's rows; returns every row in the order added (groups and results
// alike), which is the row numbering the window's handlers use.
std::vector<QTreeWidgetItem*> SetResultGridRows(QTreeWidget* grid, std::vector<TResultGridRow> rows);
// The same rows again with other scores: only the score and the check box change.
void UpdateResultGridScores(const std::vector<QTreeWidgetItem*>& items, const std::vector<TResultGridRow>& rows);
// Shows a row's score and whether it reaches the threshold.
void SetResultRowScore(QTreeWidgetItem* item, int32_t score, bool enabled);
