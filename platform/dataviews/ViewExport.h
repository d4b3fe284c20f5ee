#pragma once

#include "platform/dataviews/ViewPrintout.h"

class TcxDBPivotGrid;
class TcxDBTreeList;

// What the printer draws of a pivot grid: its headers and figures as shown.
TPrintTable PivotPrintTable(TcxDBPivotGrid& grid);
// What the printer draws of a tree list: band headers, column headers, the
// rows the tree shows (indented by level) and the footer, each as the view
// has them switched on.
TPrintTable TreeListPrintTable(const TcxDBTreeList& list);

// An xls file of the pivot: header texts, figures as numbers. Raises
// EXlsError when the file cannot be written.
void SavePivotXls(TcxDBPivotGrid& grid, const QString& path);
// An xls file of the tree with every node expanded: a header row, then a row
// per record in tree order, the first column indented two blanks a level.
// Raises Exception "Control must be visible for export" for a tree list not
// shown on screen, before anything is written.
void SaveTreeListXls(const TcxDBTreeList& list, const QString& path);
