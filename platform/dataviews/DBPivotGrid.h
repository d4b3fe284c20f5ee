#pragma once

#include "platform/dataviews/PivotTableModel.h"
#include "platform/dataviews/ViewDataLink.h"
#include "platform/pivot/PivotGrid.h"

#include <QTableView>

class TcxDBPivotGrid;

// A field of a pivot grid bound to a field of its data set by name. Owned by
// the grid; its settings live in the grid's engine.
class TcxDBPivotGridField : public QObject
{
    Q_OBJECT
public:
    TcxDBPivotGridField(TcxDBPivotGrid* grid, int index);

    QString FieldName() const { return Props().FieldName; }
    void SetFieldName(const QString& name);
    QString Caption() const { return Props().Caption; }
    void SetCaption(const QString& caption);
    TcxPivotGridFieldArea Area() const { return Props().Area; }
    void SetArea(TcxPivotGridFieldArea area);
    TcxPivotGridSummaryType SummaryType() const { return Props().SummaryType; }
    void SetSummaryType(TcxPivotGridSummaryType type);
    bool Visible() const { return Props().Visible; }
    void SetVisible(bool visible);
    // Pixels: the width of this field's header column (row fields) or of its
    // figures' columns (data fields).
    int Width = 100;
    int Index() const { return FIndex; }

    // Every value of this field shows its children (or only its total).
    void ExpandAll();
    void CollapseAll();

private:
    const TPivotField& Props() const;
    TPivotField& Props();
    void SetAllExpanded(bool expanded);
    TcxDBPivotGrid* FGrid;
    int FIndex;
};

// A pivot grid over a data source: the records of its data set grouped by
// the row and column fields, with the data fields' summaries between them.
// Clicking an expandable header value shows or hides its children. The
// figures are computed again after the data set changes, lazily: Result()
// always answers the current figures.
class TcxDBPivotGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TcxDBPivotGrid(QWidget* parent = nullptr);
    ~TcxDBPivotGrid() override;

    // Totals placement, grand totals, texts; set before the figures are
    // shown, or call LayoutChanged afterwards.
    TPivotViewOptions& OptionsView;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    // The number of records the grid summarises (the data set's, filtered).
    int RecordCount() const;

    TcxDBPivotGridField* CreateField();
    int FieldCount() const { return int(FFields.size()); }
    TcxDBPivotGridField* Field(int index) const { return FFields.at(index); }
    TPivotGrid& Engine() { return FEngine; }

    // The figures of the current layout and data; raises when a visible
    // field names no field of the data set.
    const TPivotResult& Result();
    // The figures of the current layout with every group expanded, as
    // exported; what the grid shows stays as it is.
    TPivotResult ExpandedResult();
    TPivotTableModel* PivotModel() const { return FModel; }
    // A header value's children shown or hidden, as a click does.
    void SetExpanded(TcxPivotGridFieldArea area, const QVariantList& path, bool expanded);

    // Changes between these compute nothing; the count nests and EndUpdate
    // shows the figures once.
    void BeginUpdate();
    void EndUpdate();
    // The fields or options changed: compute and show again.
    void LayoutChanged();
    // Every column as wide as its widest text.
    void ApplyBestFit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TcxDBPivotGridField;
    void DataChanged();
    void Schedule();
    void Recompute();
    void ApplyWidths();
    void ApplySpans();
    void HeaderClicked(const QModelIndex& index);

    TPivotGrid FEngine;
    TPivotData FData;
    bool FDataValid = false;
    bool FLayoutValid = false;
    bool FScheduled = false;
    int FUpdateCount = 0;
    TViewDataLink FLink;
    TPivotTableModel* FModel;
    QList<TcxDBPivotGridField*> FFields;
    QList<TPivotTableModel::TSpan> FSpans;
};
