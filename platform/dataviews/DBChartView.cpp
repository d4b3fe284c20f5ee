/*
 * Draws a data source's records as a Qt chart and exports them to a worksheet. Rebuild reads the
 * category field's text and each series' field values for every record, turns them into a pie,
 * line/area or bar series with matching axes on a fresh QChart, and swaps that chart into the site
 * widget. The data link's change callback, the data-source setter, the diagram-kind setter and
 * LayoutChanged all lead to Rebuild. Because of that, every change to the data or the settings
 * replaces the whole chart rather than updating it in place. ExportToXls reads the same fields the
 * same way but writes cells instead of drawing.
 */
#include "platform/dataviews/DBChartView.h"

#include "platform/xls/XlsWorkbook.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHash>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QSet>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

// Horizontal kinds get Qt's horizontal series; cdkColumn and any kind not listed get a plain
// vertical QBarSeries.
QAbstractBarSeries* NewBarSeries(TcxChartDiagramKind kind)
{
    switch (kind) {
    case cdkBar:
        return new QHorizontalBarSeries;
    case cdkStackedBar:
        return new QHorizontalStackedBarSeries;
    case cdkStackedColumn:
        return new QStackedBarSeries;
    default:
        return new QBarSeries;
    }
}

// The category axis keeps one category per distinct, non-empty text and drops
// the rest, which would put the following values under the wrong labels.
// A repeated (or empty) label is made distinct by a suffix of characters that
// draw nothing: its repeat number in binary, so that a label repeated n times
// grows by about log2(n) characters (a suffix growing by one character a
// repeat would make n repeats n * n / 2 characters to lay out).
QString LabelPad(int repeat)
{
    // Low bit first, one character a bit: 1 gives one ChartLabelPadOne, 2 gives ChartLabelPad then
    // ChartLabelPadOne, and 0 gives the empty string.
    QString pad;
    for (; repeat > 0; repeat >>= 1)
        pad += repeat & 1 ? ChartLabelPadOne : ChartLabelPad;
    return pad;
}

// Returns one category a label, in order, each distinct from all before it. Tracing "A", "A", "A":
// the first stays "A"; the second tries repeat 1 and gets "A" plus one ChartLabelPadOne; the third
// tries repeat 2 and gets "A" plus two characters.
QStringList AxisCategories(const QStringList& labels)
{
    QStringList categories;
    QSet<QString> used;
    QHash<QString, int> repeats; // the next repeat number to try for a label
    for (const QString& label : labels) {
        int& repeat = repeats[label];
        // An empty label starts at repeat 1, so its category is never the empty text the axis
        // would drop.
        repeat = std::max(repeat, label.isEmpty() ? 1 : 0);
        QString category = label + LabelPad(repeat);
        // A label typed with pad characters can already equal another label's padded form, so keep
        // counting until the text is unused.
        while (used.contains(category))
            category = label + LabelPad(++repeat);
        used.insert(category);
        categories << category;
        ++repeat;
    }
    return categories;
}

// Round figures on a value axis: ticks at 1, 2 or 5 times a power of ten.
void RoundTicks(QValueAxis* axis, double lo, double hi)
{
    // The range is set first so that applyNiceNumbers widens it outward to round bounds and picks
    // the tick count.
    axis->setRange(lo, hi);
    axis->applyNiceNumbers();
}

bool IsHorizontal(TcxChartDiagramKind kind)
{
    return kind == cdkBar || kind == cdkStackedBar;
}

} // namespace

// The change callback is set before the first Rebuild, so from the start every data change
// redraws. The first Rebuild gives the site a chart even before any source is set.
TcxGridDBChartView::TcxGridDBChartView(QObject* owner) : TcxGridChartView(owner)
{
    FLink.OnChange = [this] { Rebuild(); };
    Rebuild();
}

QWidget* TcxGridDBChartView::NewSite()
{
    auto* site = new QChartView;
    site->setRenderHint(QPainter::Antialiasing);
    return site;
}

QChartView* TcxGridDBChartView::ChartSite()
{
    // Valid only because NewSite always makes a QChartView.
    return static_cast<QChartView*>(Site());
}

void TcxGridDBChartView::ExportToXls(const QString& path, bool, bool)
{
    // Row 0 holds bold headers. Each record r goes in row r + 1, with the category in column 0 and
    // the series after it.
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet(QStringLiteral("Sheet1"));
    const TDataSet* ds = OpenDataSet(DataSource());
    const TField* category = ds ? ds->FindField(CategoriesBinding.FieldName) : nullptr;
    sheet.WriteString(0, 0, category ? category->DisplayLabel() : QString(), TXlsStyle::Bold);
    QList<const TField*> fields;
    for (const TcxGridDBChartSeries* series : FSeries)
        if (const TField* f = ds ? ds->FindField(series->DataBinding.FieldName) : nullptr) {
            sheet.WriteString(0, int(fields.size()) + 1, f->DisplayLabel(), TXlsStyle::Bold);
            fields << f;
        }
    for (int r = 0; ds && r < ds->RecordCount(); ++r) {
        if (category)
            sheet.WriteString(r + 1, 0, category->TextOf(ds->RecordRaw(r, category), true));
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = fields[i]->ValueOf(ds->RecordRaw(r, fields[i]));
            // A NULL leaves its cell empty here, while the chart draws it as 0.
            if (!v.isNull())
                sheet.WriteNumber(r + 1, i + 1, v.toDouble());
        }
    }
    book.SaveToFile(path);
}

TcxGridDBChartView::~TcxGridDBChartView()
{
    // The callback is cleared before detaching, so that detaching the source cannot call Rebuild
    // on a view being destroyed.
    FLink.OnChange = nullptr;
    FLink.SetDataSource(nullptr);
}

void TcxGridDBChartView::SetDataSource(TDataSource* source)
{
    FLink.SetDataSource(source);
    Rebuild();
}

int TcxGridDBChartView::RowCount() const
{
    const TDataSet* ds = OpenDataSet(DataSource());
    return ds ? ds->RecordCount() : 0;
}

QString TcxGridDBChartView::FilterText() const
{
    const TDataSet* ds = OpenDataSet(DataSource());
    return ds && ds->Filtered() ? ds->Filter() : QString();
}

TcxGridDBChartSeries* TcxGridDBChartView::CreateSeries()
{
    auto* series = new TcxGridDBChartSeries(this);
    FSeries.append(series);
    return series;
}

void TcxGridDBChartView::SetActiveDiagram(TcxChartDiagramKind kind)
{
    FActive = kind;
    Rebuild();
}

void TcxGridDBChartView::LayoutChanged()
{
    Rebuild();
}

void TcxGridDBChartView::Rebuild()
{
    auto* chart = new QChart;
    chart->setTitle(Title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    const TDataSet* ds = OpenDataSet(DataSource());
    const int rows = ds ? ds->RecordCount() : 0;
    const TField* category = ds ? ds->FindField(CategoriesBinding.FieldName) : nullptr;
    QStringList categories;
    // Without a category field, records are labelled by their 1-based position: "1", "2" and so
    // on.
    for (int r = 0; r < rows; ++r)
        categories << (category ? category->TextOf(ds->RecordRaw(r, category), true) : QString::number(r + 1));
    struct TValues
    {
        QString Name;
        QList<double> Values;
    };
    QList<TValues> values;
    // Series whose field is missing are left out entirely, so values may hold fewer entries than
    // FSeries. Each entry holds exactly rows numbers, which the diagrams below index by record.
    for (const TcxGridDBChartSeries* s : FSeries) {
        const TField* f = ds ? ds->FindField(s->DataBinding.FieldName) : nullptr;
        if (!f)
            continue;
        TValues v{s->DisplayText.isEmpty() ? f->DisplayLabel() : s->DisplayText, {}};
        for (int r = 0; r < rows; ++r)
            v.Values << f->ValueOf(ds->RecordRaw(r, f)).toDouble(); // NULL draws as 0
        values << v;
    }

    switch (FActive) {
    // A pie shows only the first series. With no series it is added empty.
    case cdkPie: {
        auto* pie = new QPieSeries;
        const auto position = DiagramPie.Values.CaptionPosition;
        if (!values.isEmpty()) {
            pie->setName(values.first().Name);
            for (int r = 0; r < rows; ++r) {
                QPieSlice* slice = pie->append(categories[r], values.first().Values[r]);
                slice->setLabel(QStringLiteral("%1: %2").arg(categories[r]).arg(values.first().Values[r]));
                slice->setLabelVisible(position != pdvcpNone);
                slice->setLabelPosition(position == pdvcpCenter ? QPieSlice::LabelInsideHorizontal
                                                                : QPieSlice::LabelOutside);
            }
        }
        chart->addSeries(pie);
        break;
    }
    case cdkLine:
    case cdkArea:
    case cdkStackedArea: {
        const auto position = FActive == cdkLine   ? DiagramLine.Values.CaptionPosition
                              : FActive == cdkArea ? DiagramArea.Values.CaptionPosition
                                                   : DiagramStackedArea.Values.CaptionPosition;
        auto* axisX = new QBarCategoryAxis;
        axisX->append(AxisCategories(categories));
        auto* axisY = new QValueAxis;
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        // base[r] is the running top of the stack at record r, used only by the stacked area. lo
        // and hi start at 0, so the value axis always includes zero.
        QList<double> base(rows, 0.0);
        double lo = 0, hi = 0;
        for (const TValues& v : values) {
            auto* upper = new QLineSeries;
            upper->setName(v.Name);
            QLineSeries* lower = nullptr;
            if (FActive == cdkStackedArea)
                lower = new QLineSeries;
            for (int r = 0; r < rows; ++r) {
                // Stacked area, tracing values 2 then 3 at one record: the first series spans 0 to
                // 2 and base becomes 2; the second spans 2 to 5, so hi becomes 5.
                const double bottom = FActive == cdkStackedArea ? base[r] : 0.0;
                upper->append(r, bottom + v.Values[r]);
                if (lower)
                    lower->append(r, bottom);
                if (FActive == cdkStackedArea)
                    base[r] += v.Values[r];
                lo = std::min(lo, bottom + v.Values[r]);
                hi = std::max(hi, bottom + v.Values[r]);
            }
            QAbstractSeries* shown = upper;
            QLineSeries* labels = nullptr;
            if (FActive != cdkLine) {
                // A null lower series is passed for the plain area. The edge series are reparented
                // to the area so they are freed along with it.
                auto* area = new QAreaSeries(upper, lower);
                area->setName(v.Name);
                upper->setParent(area);
                if (lower)
                    lower->setParent(area);
                shown = area;
                // An area labels its lower edge as well; the captions go on an
                // invisible copy of the upper edge instead.
                if (position != ldvcpNone) {
                    labels = new QLineSeries;
                    labels->append(upper->points());
                    labels->setPen(Qt::NoPen);
                    labels->setPointLabelsVisible(true);
                    labels->setPointLabelsFormat(QStringLiteral("@yPoint"));
                }
            } else {
                upper->setPointLabelsVisible(position != ldvcpNone);
                upper->setPointLabelsFormat(QStringLiteral("@yPoint"));
                upper->setPointsVisible(true);
            }
            chart->addSeries(shown);
            shown->attachAxis(axisX);
            shown->attachAxis(axisY);
            if (labels) {
                chart->addSeries(labels);
                labels->attachAxis(axisX);
                labels->attachAxis(axisY);
                // The caption copy would otherwise show a second legend entry under an empty name.
                for (QLegendMarker* marker : chart->legend()->markers(labels))
                    marker->setVisible(false);
            }
        }
        // Equal bounds, as with no series or all values zero, would give a zero-width range, so
        // the range is widened to lo + 1.
        RoundTicks(axisY, lo, hi > lo ? hi : lo + 1);
        break;
    }
    default: {
        // Any kind outside pie, line and the areas lands here; cdkColumn and unknown kinds fall to
        // DiagramStackedColumn's settings only if they are none of the first three.
        const auto& diagram = FActive == cdkBar          ? DiagramBar
                              : FActive == cdkColumn     ? DiagramColumn
                              : FActive == cdkStackedBar ? DiagramStackedBar
                                                         : DiagramStackedColumn;
        QAbstractBarSeries* bars = NewBarSeries(FActive);
        for (const TValues& v : values) {
            auto* set = new QBarSet(v.Name);
            set->append(v.Values);
            set->setLabelColor(Qt::black);
            bars->append(set);
        }
        const auto position = diagram.Values.CaptionPosition;
        bars->setLabelsVisible(position != cdvcpNone);
        // cdvcpNone also maps to LabelsOutsideEnd, but the labels are hidden in that case.
        bars->setLabelsPosition(position == cdvcpInsideBase  ? QAbstractBarSeries::LabelsInsideBase
                                : position == cdvcpCenter    ? QAbstractBarSeries::LabelsCenter
                                : position == cdvcpInsideEnd ? QAbstractBarSeries::LabelsInsideEnd
                                                             : QAbstractBarSeries::LabelsOutsideEnd);
        chart->addSeries(bars);
        auto* axisCat = new QBarCategoryAxis;
        axisCat->append(AxisCategories(categories));
        auto* axisVal = new QValueAxis;
        chart->addAxis(axisCat, IsHorizontal(FActive) ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(axisVal, IsHorizontal(FActive) ? Qt::AlignBottom : Qt::AlignLeft);
        bars->attachAxis(axisCat);
        bars->attachAxis(axisVal);
        // Room above the longest bar for a caption outside its end.
        const bool stacked = FActive == cdkStackedBar || FActive == cdkStackedColumn;
        double lo = 0, hi = 0;
        for (int r = 0; r < rows; ++r) {
            double below = 0, above = 0;
            for (const TValues& v : values) {
                const double x = v.Values[r];
                // Stacked bars add negatives and positives separately, while side-by-side bars
                // keep the extremes. Values 3 and -2 at one record give below -2 and above 3 in
                // both modes, but 3 and 4 give 7 when stacked and 4 otherwise.
                below = stacked ? below + std::min(0.0, x) : std::min(below, x);
                above = stacked ? above + std::max(0.0, x) : std::max(above, x);
            }
            lo = std::min(lo, below);
            hi = std::max(hi, above);
        }
        if (hi <= lo)
            hi = lo + 1;
        // For example, hi 10 becomes 11.5 before rounding, leaving space for captions drawn past
        // the bar end.
        RoundTicks(axisVal, lo, position == cdvcpOutsideEnd ? hi * 1.15 : hi);
        break;
    }
    }
    QChartView* site = ChartSite();
    QChart* old = site->chart();
    // The new chart is set before the old one is deleted, so the site never holds a dangling
    // pointer.
    site->setChart(chart); // the site owns the new chart; the old one is ours to free
    delete old;
}
