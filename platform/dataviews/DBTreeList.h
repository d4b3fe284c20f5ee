#pragma once

#include "platform/dataviews/TreeListModel.h"
#include "platform/dataviews/ViewDataLink.h"

#include <QFrame>

class QTreeView;
class TcxTreeListStyleSheet;
class TTreeListBandBar;
class TTreeListFooterBar;

enum TcxTreeListGridLines
{
    tlglNone,
    tlglHorz,
    tlglVert,
    tlglBoth
};

enum TcxTreeListSummaryKind
{
    tskNone,
    tskCount,
    tskSum,
    tskMin,
    tskMax,
    tskAverage
};

// A caption over a run of columns, drawn above their headers.
class TcxTreeListBand : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString Caption;
};

class TcxDBTreeListColumn : public QObject
{
    Q_OBJECT
public:
    TcxDBTreeListColumn(QObject* owner, TcxTreeListBand* band) : QObject(owner), Band(band) {}
    struct
    {
        QString FieldName;
    } DataBinding;
    QString Caption; // empty: the field's display label
    int Width = 0;   // pixels; 0: the field's display width in characters × 8
    bool Visible = true;
    TcxTreeListBand* Band;
    TcxTreeListSummaryKind FooterKind = tskNone;
};

// A tree of a data set's records (see TTreeListModel) with columns grouped
// under bands, a footer line of summaries, grid lines and a style sheet.
// The tree follows the data set: any change reads the records again.
class TcxDBTreeList : public QFrame
{
    Q_OBJECT
public:
    explicit TcxDBTreeList(QWidget* parent = nullptr);
    ~TcxDBTreeList() override;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return FLink.DataSource() ? FLink.DataSource()->DataSet() : nullptr; }
    QString KeyField, ParentField; // set before the data source, or call LayoutChanged

    struct
    {
        bool Bands = true;
        bool Headers = true;
        bool Footer = false;
        bool CellAutoHeight = false;
        TcxTreeListGridLines GridLines = tlglNone;
    } OptionsView;
    struct
    {
        bool Deleting = true; // this tree list never deletes; kept as a setting
    } OptionsData;
    struct
    {
        bool CellSelect = true; // false: whole rows are selected
    } OptionsSelection;

    TcxTreeListBand* CreateBand();
    int BandCount() const { return int(FBands.size()); }
    TcxTreeListBand* Band(int index) const { return FBands.at(index); }
    TcxDBTreeListColumn* CreateColumn(TcxTreeListBand* band);
    int ColumnCount() const { return int(FColumns.size()); }
    TcxDBTreeListColumn* Column(int index) const { return FColumns.at(index); }

    void SetStyleSheet(const TcxTreeListStyleSheet* sheet);
    const TcxTreeListStyleSheet* StyleSheet() const { return FStyleSheet; }

    // Changes between these show nothing; EndUpdate shows them once.
    void BeginUpdate();
    void EndUpdate();
    // Columns, bands, options or key fields changed: read and show again.
    void LayoutChanged();
    // Every node open. A tree deeper than MaxExpandedDepth levels cannot be
    // laid out open (the view lays out each open level inside the one
    // above): raises Exception and leaves the tree as it is.
    void FullExpand();
    void FullCollapse();
    static constexpr int MaxExpandedDepth = 2000;
    // Every column as wide as its widest text (header included).
    void ApplyBestFit();

    QTreeView* TreeView() const { return FTree; }
    TTreeListModel* TreeModel() const { return FModel; }
    // The footer text of a column ("" when it has none).
    QString FooterText(int column) const;

private:
    void Reload();
    void ApplyOptions();

    TViewDataLink FLink;
    QList<TcxTreeListBand*> FBands;
    QList<TcxDBTreeListColumn*> FColumns;
    const TcxTreeListStyleSheet* FStyleSheet = nullptr;
    int FUpdateCount = 0;
    bool FPending = false;
    QTreeView* FTree;
    TTreeListModel* FModel;
    TTreeListBandBar* FBandBar;
    TTreeListFooterBar* FFooterBar;
};
