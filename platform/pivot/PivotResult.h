#pragma once

#include "platform/pivot/PivotKeyMap.h"
#include "platform/pivot/PivotTypes.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

enum TPivotHeaderKind
{
    hkValue,      // a group value
    hkTotal,      // the total of an expanded group
    hkGrandTotal, // the grand total
    hkDataField   // a data field's caption, under each column when there are several
};

// One cell of the row or column header. Levels run from the outermost field
// (0) inwards; lines are the table's rows (row header) or columns (column
// header). A cell covers Level..Level+LevelSpan-1 and Line..Line+LineSpan-1.
struct TPivotHeaderCell
{
    TPivotHeaderKind Kind = hkValue;
    int Level = 0;
    int LevelSpan = 1;
    int Line = 0;
    int LineSpan = 1;
    int Field = -1;    // the grid's field whose value or caption it shows; -1 for the grand total
    QVariant Value;    // the group value; null for the NULL group
    QString Text;      // as shown: a NULL group shows as empty
    QVariantList Path; // the group's values from level 0 on: what SetExpanded takes
    bool Expandable = false;
    bool Expanded = false;
};

// A row or a column of the table.
struct TPivotLine
{
    int Level = -1;       // level of the group whose figures the line holds; -1: the grand total
    bool IsTotal = false; // the total of an expanded group, or the grand total
    int DataField = -1;   // columns: index into DataFields(), -1 when there is none
};

struct TPivotDataFieldInfo
{
    int Field = -1;
    QString Caption;
    TcxPivotGridSummaryType SummaryType = stSum;
    QString DisplayFormat;
};

struct TPivotCell
{
    std::optional<double> Value; // empty: no figure (no rows, or none the type can use)
    QString Text;                // Value through the data field's display format; empty when Value is
    TcxPivotGridSummaryType SummaryType = stSum;
    int DataField = -1; // index into DataFields()
    bool IsTotal = false;
};

// A computed pivot: two header trees and the cells between them. It owns
// copies of everything it shows, so it outlives the grid and the data.
class TPivotResult
{
public:
    int RowCount() const { return int(FRowLines.size()); }
    int ColumnCount() const { return int(FColumnLines.size()); }
    // Header depth: the number of levels of each header.
    int RowLevelCount() const { return FRowLevels; }
    int ColumnLevelCount() const { return FColumnLevels; }

    const QList<TPivotHeaderCell>& RowHeaders() const { return FRowHeaders; }
    const QList<TPivotHeaderCell>& ColumnHeaders() const { return FColumnHeaders; }
    const TPivotLine& RowLine(int row) const { return FRowLines.at(row); }
    const TPivotLine& ColumnLine(int column) const { return FColumnLines.at(column); }
    const QList<TPivotDataFieldInfo>& DataFields() const { return FDataFields; }

    std::optional<double> Value(int row, int column) const;
    TPivotCell Cell(int row, int column) const;

private:
    friend class TPivotBuilder;

    int FRowLevels = 0;
    int FColumnLevels = 0;
    QList<TPivotHeaderCell> FRowHeaders, FColumnHeaders;
    std::vector<TPivotLine> FRowLines, FColumnLines;
    QList<TPivotDataFieldInfo> FDataFields;
    // Figures by (row, group column): a group column is a column of the
    // table before the data fields spread it; each holds one figure a data
    // field, NaN for none. Sparse: a pivot of many rows and columns is mostly empty.
    int FGroupColumns = 0;
    TPivotKeyMap FCellIndex;
    std::vector<double> FValues;
};
