#pragma once

// The toolkit's pivot grid, tree list and chart view, each with the print
// and xls-save actions of the grid views.

#include "platform/dataviews/DBPivotGrid.h"
#include "platform/dataviews/DBTreeList.h"
#include "toolkit/uLayOutPrint.h"

#if VELMORA_CHARTS
#include "platform/dataviews/DBChartView.h"
#endif

class TevDBPivotGrid : public TcxDBPivotGrid
{
    Q_OBJECT
public:
    using TcxDBPivotGrid::TcxDBPivotGrid;

    // A visible field bound to aField, 8 pixels a character of its display
    // width plus 10.
    TcxDBPivotGridField* AddField(const TField* aField, TcxPivotGridFieldArea aArea, TcxPivotGridSummaryType aType);
    // Every visible field's values expanded, widths fitted, the first row current.
    void ExpandAll();
    TevPrintAction* NewPrintAction(int aDMPaper, TevPrintStyles aStyles);
    TevAction* NewSaveXlsAction();
    // The print preview on A4 landscape, fitted to the page, widths fitted first.
    void Print();
    void SaveToxls();
    // The print run an action of these settings makes.
    TevPrintJob PrintJob(int aDMPaper, TevPrintStyles aStyles);

    void PrintExecute(QObject* Sender);
    void SaveXlsExecute(QObject* Sender);
    void ActionUpdate(QObject* Sender);
};

class TevDBTreeList : public TcxDBTreeList
{
    Q_OBJECT
public:
    // Grid lines both ways and the shared tree-list style sheet.
    explicit TevDBTreeList(QWidget* parent = nullptr);

    // One column per visible field of the data set (nested data sets left
    // out), added to those there are, in the first band.
    void LoadColumn();
    TevPrintAction* NewPrintAction(int aDMPaper, TevPrintStyles aStyles);
    TevAction* NewSaveXlsAction();
    TevPrintJob PrintJob(int aDMPaper, TevPrintStyles aStyles);

    void PrintExecute(QObject* Sender);
    void SaveXlsExecute(QObject* Sender);
    void ActionUpdate(QObject* Sender);
};

#if VELMORA_CHARTS
class TevGridDBChartView : public TcxGridDBChartView
{
    Q_OBJECT
public:
    // The value captions where the toolkit wants them: outside the bar ends,
    // at the line and area points, outside the pie with leader lines. Made
    // by TevGrid::NewDBChartView as a level's view, owned by the level.
    explicit TevGridDBChartView(QObject* owner = nullptr);

    TevPrintAction* NewPrintAction(int aDMPaper, TevPrintStyles aStyles);
    TevAction* NewSaveXlsAction();
    TevPrintJob PrintJob(int aDMPaper, TevPrintStyles aStyles);
    // The filter line a printout shows: the data set's filter while it filters.
    QString PrintFilterLine() const;

    void PrintExecute(QObject* Sender);
    void SaveXlsExecute(QObject* Sender);
    void ActionUpdate(QObject* Sender);
};
#endif

// The width LoadColumn gives a column: for a closed data set from the display
// width and label alone; for an open one from the starting width.
int TreeListColumnWidth(const TField& field, bool dataSetOpen, int startWidth);
