#pragma once

#include "platform/pivot/PivotData.h"
#include "platform/pivot/PivotResult.h"
#include "platform/pivot/PivotTypes.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <deque>

struct TPivotField
{
    QString FieldName; // the data's field, matched without regard to case
    QString Caption;   // empty: the field name
    TcxPivotGridFieldArea Area = faRow;
    int AreaIndex = 0; // order within the area; equal indexes keep the order of adding
    TcxPivotGridSummaryType SummaryType = stSum;
    bool Visible = true;
    QString DisplayFormat;       // data fields: see FormatPivotValue
    QVariantList ExcludedValues; // rows holding one of these are left out (in any area)
    bool Expanded = true;        // the state of this field's values unless SetExpanded says otherwise
};

struct TPivotViewOptions
{
    TcxPivotGridRowTotalsLocation RowTotalsLocation = rtlFar;
    TcxPivotGridColumnTotalsLocation ColumnTotalsLocation = ctlFar;
    bool RowTotals = true;
    bool ColumnTotals = true;
    bool RowGrandTotals = true;
    bool ColumnGrandTotals = true;
    QString GrandTotalText = QStringLiteral("總計");
    QString TotalText = QStringLiteral("%1 合計"); // %1: the group's value
};

// The layout of a pivot (its fields and what is expanded) and its computation
// over a TPivotData. No widgets: a view shows the TPivotResult.
//
// Group values sort ascending: NULL first, numbers by value, texts by
// character code, anything else last. NULL is a group of its own and shows as
// empty. A group with no rows has no figure (an empty cell, not 0).
class TPivotGrid
{
public:
    TPivotViewOptions OptionsView;

    // A visible field at the end of its area.
    TPivotField& AddField(const QString& fieldName, TcxPivotGridFieldArea area, TcxPivotGridSummaryType type = stSum);
    int FieldCount() const { return int(FFields.size()); }
    TPivotField& Field(int index) { return FFields.at(index); }
    const TPivotField& Field(int index) const { return FFields.at(index); }
    // Visible fields of area by AreaIndex: the area's levels.
    QList<int> AreaFields(TcxPivotGridFieldArea area) const;

    // The group at path (values from the area's outermost field on) shows its
    // children (expanded) or only its total.
    void SetExpanded(TcxPivotGridFieldArea area, const QVariantList& path, bool expanded);
    bool IsExpanded(TcxPivotGridFieldArea area, const QVariantList& path) const;
    void ExpandAll();
    void CollapseAll();

    // Raises Exception when a visible field names no field of data.
    TPivotResult Compute(const TPivotData& data) const;
    // The distinct values of a field in the data, in header order (NULL first).
    QVariantList FieldValues(const TPivotData& data, int field) const;

    // Paths whose state differs from their field's Expanded.
    const QList<QVariantList>& ToggledPaths(TcxPivotGridFieldArea area) const;

private:
    std::deque<TPivotField> FFields; // stable: AddField answers a reference
    QList<QVariantList> FRowToggled, FColumnToggled;
};
