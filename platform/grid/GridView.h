#pragma once

// A grid table view: columns over a data source, shown by a Qt table view
// (its "site") inside a grid level. The data controller holds the rows the
// view shows (after its filter and sort), the focused row, the selection in
// the order it was made, and the ticks of unbound check columns by row key.

#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridGroups.h"
#include "platform/grid/GridTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TDataSetModel;
class TcxGrid;
class TcxGridLevel;
class TcxGridTableView;
class TcxGridModel;
class TcxGridSite;
class TDataSetFilter;

class TcxCustomGridView : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The grid that shows the view (through its level); null while unplaced.
    TcxGrid* Control() const;
    TcxGridLevel* Level() const;
    // The widget that shows the view; made on first use, owned by the view.
    virtual QWidget* Site() = 0;
    // What the grid's xls export writes of this view, to path as it is:
    // saveAll every row, else the selected ones; nativeFormat values as
    // values, else as the texts shown. Raises Exception on failure, leaving
    // no file; a view with nothing to export raises too.
    virtual void ExportToXls(const QString& path, bool saveAll, bool nativeFormat);

private:
    friend class TcxGridLevel;
    QPointer<TcxGridLevel> FLevel;
};

class TcxGridDataController
{
public:
    explicit TcxGridDataController(TcxGridTableView& view) : FView(view) {}

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // "a;b": the fields that identify a row (for the check columns).
    QString KeyFieldNames;
    struct
    {
        bool SmartRefresh = false;
    } DataModeController;

    // Rows the view shows, in its order (grouped rows sorted by their
    // groups first), whether their groups are expanded or not.
    int RowCount() const { return int(FRows.size()); }
    // The data set's 0-based row of a view row, and back (-1: not shown).
    int RecordIndex(int row) const { return FRows.at(row); }
    int RowOfRecord(int record) const;

    // The view's own filter, in the data set's filter expressions; an empty
    // text shows every record. A bad expression raises and changes nothing.
    const QString& FilterText() const { return FFilterText; }
    void SetFilterText(const QString& text);

    int FocusedRowIndex() const;
    void SetFocusedRowIndex(int row);
    void ClearSelection();

    // Cell values by view row and column: the field's value and text, or
    // the tick of an unbound check column.
    QVariant Value(int row, const TcxGridColumn* column) const;
    QString DisplayText(int row, const TcxGridColumn* column) const;
    QString RowKey(int row) const;
    bool Checked(int row) const { return FChecks.value(RowKey(row)); }
    void SetChecked(int row, bool value);

    // Sorting by one column (none: the data set's order); within the groups
    // when grouped. Sorting by a grouping column orders its groups.
    TcxGridColumn* SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }
    void SortBy(TcxGridColumn* column, Qt::SortOrder order);

    // Group rows, when the view groups by one or more columns: each run of
    // rows with equal values of a grouping column (under equal values of the
    // ones before it). Groups start collapsed.
    bool Grouped() const { return FGroups.Levels() > 0; }
    const TcxGridGroups& Groups() const { return FGroups; }
    QString GroupRowText(int group) const;
    void SetGroupExpanded(int group, bool value);
    void FullExpand();
    void FullCollapse();

    // The lines on screen: the new-item row, group rows and the rows of
    // expanded groups; a flat view's lines are its rows.
    int LineCount() const { return FLinesActive ? int(FLines.size()) : RowCount(); }
    TcxGridLine Line(int line) const { return FLinesActive ? FLines.at(size_t(line)) : TcxGridLine{line, -1, false}; }
    // The line of a row; -1 while its group is collapsed.
    int LineOfRow(int row) const;
    // Every group expanded and no new-item row, as printed and exported;
    // rowFilter keeps only those rows and the groups that hold one.
    std::vector<TcxGridLine> ExpandedLines(const std::vector<bool>* rowFilter = nullptr) const;

    // The data set's row being added through the new-item row (it shows
    // there, not among the rows); -1 for none.
    int NewItemRecord() const { return FNewItemRecord; }
    QVariant RecordValue(int record, const TcxGridColumn* column) const;
    QString RecordText(int record, const TcxGridColumn* column) const;

private:
    friend class TcxGridTableView;
    void Rebuild();
    void SortAndGroup(TDataSet& dataSet);
    std::vector<TcxGridColumn*> GroupingFields() const; // the grouping columns bound to a field
    void RebuildLines();

    TcxGridTableView& FView;
    QPointer<TDataSource> FDataSource;
    QString FFilterText;
    std::unique_ptr<TDataSetFilter> FFilter;
    std::vector<int> FRows;
    std::vector<int> FRowOf; // data set row -> view row
    QHash<QString, bool> FChecks;
    QPointer<TcxGridColumn> FSortColumn;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    TcxGridGroups FGroups;
    bool FLinesActive = false;
    std::vector<TcxGridLine> FLines;
    std::vector<int> FLineOf; // row -> line
    int FNewItemRecord = -1;
};

// A row of the view as the controller hands it out.
class TcxGridRecord
{
public:
    TcxGridRecord(TcxGridTableView* view, int row) : FView(view), FRow(row) {}
    bool IsValid() const { return FView && FRow >= 0; }
    int Index() const { return FRow; }
    bool Focused() const;
    void SetFocused(bool value);
    bool Selected() const;
    void SetSelected(bool value);

private:
    TcxGridTableView* FView;
    int FRow;
};

class TcxGridController
{
public:
    explicit TcxGridController(TcxGridTableView& view) : FView(view) {}
    int SelectedRecordCount() const;
    // In the order the rows were selected.
    TcxGridRecord SelectedRecords(int i) const;
    TcxGridRecord FocusedRecord() const;

private:
    TcxGridTableView& FView;
};

class TcxGridTableView : public TcxCustomGridView
{
    Q_OBJECT
public:
    explicit TcxGridTableView(QObject* owner);
    ~TcxGridTableView() override;

    TcxGridTableOptionsView OptionsView;
    TcxGridTableOptionsBehavior OptionsBehavior;
    TcxGridTableOptionsData OptionsData;
    TcxGridTableOptionsSelection OptionsSelection;
    TcxGridTableOptionsCustomize OptionsCustomize;
    TcxGridDateTimeHandling DateTimeHandling;
    TcxGridPreview Preview;
    struct
    {
        const void* StyleSheet = nullptr; // a style sheet for the whole view; none by default
    } Styles;

    TcxGridDataController& DataController() { return FDataController; }
    const TcxGridDataController& DataController() const { return FDataController; }
    TcxGridController& Controller() { return FController; }

    // Columns, owned by the view, in display order.
    int ColumnCount() const { return int(FColumns.size()); }
    TcxGridColumn* Columns(int i) const { return FColumns.at(i); }
    TcxGridColumn* CreateColumn();
    void ClearItems();
    TcxGridColumn* GetColumnByFieldName(const QString& name) const;
    QList<TcxGridColumn*> VisibleColumns() const;
    // The columns the view groups by, in their GroupIndex order.
    QList<TcxGridColumn*> GroupingColumns() const;

    // The new-item row (OptionsView.NewItemRow): starts a record at the end
    // of the data set (Append) that the row shows until it is posted (when
    // the row is left) or cancelled (Escape). Answers whether one is open.
    bool BeginNewItem();
    bool NewItemOpen() const { return FDataController.NewItemRecord() >= 0; }

    // Changes between BeginUpdate and EndUpdate reach the screen at the end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    // Options set directly reach the screen with this (EndUpdate runs it).
    void LayoutChanged();

    // Widths that show every text of the column (header and all rows), at
    // least MinWidth, at most BestFitMaxWidth when that is set; null: every
    // visible column.
    void ApplyBestFit(TcxGridColumn* column = nullptr);
    int BestFitWidth(const TcxGridColumn* column) const;

    // A footer cell's text: the column's summary over the rows shown, in its
    // format; empty for skNone.
    QString FooterText(const TcxGridColumn* column) const;
    QVariant FooterValue(const TcxGridColumn* column) const;

    QWidget* Site() override;
    void ExportToXls(const QString& path, bool saveAll, bool nativeFormat) override;
    TcxGridSite* GridSite() const;
    // The record the data set stands on, as a view row; -1 for none.
    int DataSetRow() const;

signals:
    void FocusedRowChanged(int row);

private:
    friend class TcxGridColumn;
    friend class TcxGridDataController;
    friend class TcxGridController;
    friend class TcxGridRecord;
    friend class TcxGridModel;
    friend class TcxGridSite;
    void ColumnChanged();
    void DataChanged();    // rows or values changed: rebuild and redraw
    void RowsRearranged(); // sorted, filtered or grouped anew: rebuild, keeping the selection
    void LinesChanged();   // groups expanded or collapsed: new lines, same rows
    void SetColumnGroupIndex(TcxGridColumn* column, int index);
    void DataSetStateChanged();
    void SelectionFromSite();
    void SyncSite();

    TcxGridDataController FDataController{*this};
    TcxGridController FController{*this};
    std::vector<TcxGridColumn*> FColumns;
    std::vector<int> FSelected; // view rows, in selection order
    int FUpdateCount = 0;
    bool FChangedWhileUpdating = false;
    std::unique_ptr<TDataSetModel> FSourceModel;
    std::unique_ptr<TcxGridModel> FModel;
    QPointer<TcxGridSite> FSite;
    bool FSyncingSelection = false;
    bool FNewItemAppending = false; // the record the data set adds next is the new-item row's
    int FLastState = 0;             // the data set's state when last heard
};

using TcxGridDBTableView = TcxGridTableView;
