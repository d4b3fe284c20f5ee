#pragma once

// The grid's vocabulary: summary kinds, option blocks of a table view and the
// editor and value kinds a column may take.

#include <QPointer>

class TcxGridColumn;

enum TcxSummaryKind
{
    skNone,
    skSum,
    skMin,
    skMax,
    skCount,
    skAverage
};

enum TcxGridGroupByHeaderLayout
{
    ghlVerticalShifted,
    ghlHorizontal
};

// The in-cell editor a column shows (PropertiesClass).
enum TcxPropertiesClass
{
    pcTextEdit,
    pcCheckBox // TcxCheckBoxProperties
};

// The kind of value a column bound to no field holds (DataBinding.ValueTypeClass).
enum TcxValueTypeClass
{
    vtVariant,
    vtBoolean // TcxBooleanValueType
};

struct TcxGridTableOptionsView
{
    bool GroupByBox = true;
    bool CellAutoHeight = false;
    bool Indicator = false;
    int IndicatorWidth = 12;
    bool NewItemRow = false;
    bool Footer = false;
    TcxGridGroupByHeaderLayout GroupByHeaderLayout = ghlVerticalShifted;
};

struct TcxGridTableOptionsBehavior
{
    bool GoToNextCellOnEnter = false;
    bool FocusCellOnTab = false;
    bool FocusFirstCellOnNewRecord = false;
    bool IncSearch = false;
    // Follows its column: null once the column is freed (ClearItems).
    QPointer<TcxGridColumn> IncSearchItem;
};

struct TcxGridTableOptionsData
{
    bool Deleting = true;
    bool Inserting = true;
    bool Editing = true;
};

struct TcxGridTableOptionsSelection
{
    bool CellSelect = true;
    bool MultiSelect = false;
};

struct TcxGridTableOptionsCustomize
{
    bool ColumnsQuickCustomization = false;
};

struct TcxGridDateTimeHandling
{
    bool IgnoreTimeForFiltering = false;
};

// The full-width text under each row, taken from a (hidden) column.
struct TcxGridPreview
{
    static constexpr int NoLimit = 0;
    bool Visible = false;
    QPointer<TcxGridColumn> Column; // null once the column is freed
    int MaxLineCount = 3;           // NoLimit: as many lines as the text needs
};
