#pragma once

#include "platform/dataviews/ViewDataLink.h"
#include "platform/grid/Grid.h"

#include <QChartView>

enum TcxChartDiagramKind
{
    cdkBar, // horizontal bars
    cdkColumn,
    cdkStackedBar,
    cdkStackedColumn,
    cdkArea,
    cdkStackedArea,
    cdkLine,
    cdkPie
};

// Where the bar and column diagrams print each value.
enum TcxChartDiagramValueCaptionPosition
{
    cdvcpNone,
    cdvcpInsideBase,
    cdvcpCenter,
    cdvcpInsideEnd,
    cdvcpOutsideEnd
};

// Where the line and area diagrams print each value: at the point itself
// (center) or not at all; Qt Charts draws point labels just above the point.
enum TcxLineDiagramValueCaptionPosition
{
    ldvcpNone,
    ldvcpCenter
};

enum TcxPieDiagramValueCaptionPosition
{
    pdvcpNone,
    pdvcpCenter,
    pdvcpOutsideEndWithLeaderLines
};

template <typename TPosition> struct TcxChartDiagram
{
    struct
    {
        TPosition CaptionPosition{};
    } Values;
};

// What the category axis adds to a record's label to keep it apart from an
// equal (or empty) one: the repeat number in binary, written with a
// zero-width space for 0 and a word joiner for 1, which both draw nothing.
inline constexpr QChar ChartLabelPad = QChar(0x200B);
inline constexpr QChar ChartLabelPadOne = QChar(0x2060);

// A value series: one number per record, from a field.
class TcxGridDBChartSeries : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    struct
    {
        QString FieldName;
    } DataBinding;
    QString DisplayText; // empty: the field's display label
};

// A chart of a data source's records, as a grid level's view: one category
// per record (the text of the category field), one series per value field,
// drawn as the active diagram on a chart widget (its site, shown by the grid
// while the view's level is active). The chart is built again whenever the
// data set changes.
class TcxGridDBChartView : public TcxGridChartView
{
    Q_OBJECT
public:
    explicit TcxGridDBChartView(QObject* owner = nullptr);
    ~TcxGridDBChartView() override;

    // The chart widget, made on first use.
    QChartView* ChartSite();
    QChart* Chart() { return ChartSite()->chart(); }
    // The grid's xls export of a chart: the category column and a column a
    // series, values as numbers.
    void ExportToXls(const QString& path, bool saveAll, bool nativeFormat) override;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    // Records the chart shows; 0 without an open data set.
    int RowCount() const;
    // The data set's filter expression while it filters; empty otherwise.
    QString FilterText() const;

    struct
    {
        QString FieldName;
    } CategoriesBinding;
    TcxGridDBChartSeries* CreateSeries();
    int SeriesCount() const { return int(FSeries.size()); }
    TcxGridDBChartSeries* Series(int index) const { return FSeries.at(index); }

    TcxChartDiagram<TcxChartDiagramValueCaptionPosition> DiagramBar, DiagramColumn, DiagramStackedBar,
        DiagramStackedColumn;
    TcxChartDiagram<TcxLineDiagramValueCaptionPosition> DiagramArea, DiagramLine, DiagramStackedArea;
    TcxChartDiagram<TcxPieDiagramValueCaptionPosition> DiagramPie;
    TcxChartDiagramKind ActiveDiagram() const { return FActive; }
    void SetActiveDiagram(TcxChartDiagramKind kind);

    QString Title;
    // Series, categories, diagram settings or title changed: draw again.
    void LayoutChanged();

protected:
    QWidget* NewSite() override;

private:
    void Rebuild();

    TViewDataLink FLink;
    QList<TcxGridDBChartSeries*> FSeries;
    TcxChartDiagramKind FActive = cdkColumn;
};
