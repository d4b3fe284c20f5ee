/*
 * Embeds a tree of a data set's records in a frame, with a band caption bar above the tree view
 * and a footer bar of column summaries below it. Setting the data source, adding bands or columns,
 * and data changes reported by the link all go through LayoutChanged. LayoutChanged reloads the
 * model through Reload and then restyles through ApplyOptions, unless a BeginUpdate/EndUpdate pair
 * is open, in which case the work is deferred until the last EndUpdate. The two bars hold no
 * layout of their own and recompute their cells on every paint from the header's section
 * positions. The tree view's resize, move and scroll signals trigger a repaint of both bars.
 */
#include "platform/dataviews/DBTreeList.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Repository.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <climits>

namespace {

using S = TcxTreeListStyleSheet;

// A null sheet yields no style, so callers fall back to their default colours and fonts.
const TcxStyle* SlotOf(const TcxTreeListStyleSheet* sheet, S::TSlot slot)
{
    return sheet ? sheet->Style(slot) : nullptr;
}

// Draws the cell, then its grid lines.
class TGridLineDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference to the list's OptionsView.GridLines rather than a copy, so a changed
    // option takes effect at the next paint without a new delegate.
    TGridLineDelegate(QObject* parent, const TcxTreeListGridLines& lines) : QStyledItemDelegate(parent), FLines(lines)
    {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Paints the cell first so the grid lines are drawn over its background.
        QStyledItemDelegate::paint(painter, option, index);
        if (FLines == tlglNone)
            return;
        // Saves and restores the painter so the grey pen does not leak into later cells.
        painter->save();
        painter->setPen(QColor(160, 160, 160));
        const QRect r = option.rect;
        if (FLines == tlglHorz || FLines == tlglBoth)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (FLines == tlglVert || FLines == tlglBoth)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

private:
    const TcxTreeListGridLines& FLines;
};

// Paints one band or footer cell: the style's colour or light grey, a grey frame, then the text in
// the style's colour and font.
void PaintBar(QPainter& p, const QRect& r, const TcxStyle* style, const QString& text, Qt::Alignment align)
{
    p.fillRect(r, style && style->Color ? *style->Color : QColor(220, 220, 220));
    p.setPen(QColor(120, 120, 120));
    // Shrinks the rectangle by one pixel so the right and bottom edges of the frame fall inside
    // it.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(style && style->TextColor ? *style->TextColor : QColor(Qt::black));
    if (style && style->Font)
        p.setFont(*style->Font);
    // Insets the text 3 pixels on each side and always centres it vertically.
    p.drawText(r.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter), text);
}

} // namespace

// The band captions above the column headers, following the header's
// sections as they move and scroll.
class TTreeListBandBar : public QWidget
{
public:
    explicit TTreeListBandBar(TcxDBTreeList* list) : QWidget(list), FList(list) {}
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TcxTreeListStyleSheet* sheet = FList->StyleSheet();
        const TcxStyle* back = SlotOf(sheet, S::BandBackground);
        p.fillRect(rect(), back && back->Color ? *back->Color : palette().window().color());
        if (auto* f = SlotOf(sheet, S::BandHeader); f && f->Font)
            setFont(*f->Font);
        QHeaderView* header = FList->TreeView()->header();
        // Header positions are relative to the tree's viewport, so the viewport's offset inside
        // the list is added to line the bars up with the columns.
        const int dx = FList->TreeView()->viewport()->x();
        for (int b = 0; b < FList->BandCount(); ++b) {
            // Starting from INT_MAX and INT_MIN means a band with no shown column keeps left >=
            // right and draws nothing.
            int left = INT_MAX, right = INT_MIN;
            for (int c = 0; c < FList->ColumnCount(); ++c) {
                if (FList->Column(c)->Band != FList->Band(b) || header->isSectionHidden(c))
                    continue;
                // Uses the section's position after moves and horizontal scrolling, so a band
                // spans wherever its columns are now. For example, sections at 0–100 and 100–180
                // give a bar from 0 to 180 plus dx.
                const int x = header->sectionViewportPosition(c) + dx;
                left = std::min(left, x);
                right = std::max(right, x + header->sectionSize(c));
            }
            if (left < right)
                PaintBar(p, QRect(left, 0, right - left, height()), SlotOf(sheet, S::BandHeader),
                         FList->Band(b)->Caption, Qt::AlignHCenter);
        }
    }

private:
    TcxDBTreeList* FList;
};

// The footer line: each column's summary under it.
class TTreeListFooterBar : public QWidget
{
public:
    explicit TTreeListFooterBar(TcxDBTreeList* list) : QWidget(list), FList(list) {}
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TcxStyle* style = SlotOf(FList->StyleSheet(), S::Footer);
        p.fillRect(rect(), style && style->Color ? *style->Color : palette().window().color());
        QHeaderView* header = FList->TreeView()->header();
        const int dx = FList->TreeView()->viewport()->x();
        for (int c = 0; c < FList->ColumnCount(); ++c) {
            // Hidden columns and columns without a summary kind leave a gap in the bar's
            // background.
            if (header->isSectionHidden(c) || FList->Column(c)->FooterKind == tskNone)
                continue;
            const QRect r(header->sectionViewportPosition(c) + dx, 0, header->sectionSize(c), height());
            PaintBar(p, r, style, FList->FooterText(c), Qt::AlignRight);
        }
    }

private:
    TcxDBTreeList* FList;
};

// Stacks the band bar, the tree and the footer bar with no margins or spacing. Only the tree gets
// the stretch factor.
TcxDBTreeList::TcxDBTreeList(QWidget* parent)
    : QFrame(parent), FTree(new QTreeView(this)), FModel(new TTreeListModel(this)),
      FBandBar(new TTreeListBandBar(this)), FFooterBar(new TTreeListFooterBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FBandBar);
    layout->addWidget(FTree, 1);
    layout->addWidget(FFooterBar);
    FTree->setModel(FModel);
    FTree->setItemDelegate(new TGridLineDelegate(FTree, OptionsView.GridLines));
    // The tree list shows data only; cells never open an editor.
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setAlternatingRowColors(true);
    // Without a stretched last section, the header keeps the widths set in Reload and
    // ApplyBestFit.
    FTree->header()->setStretchLastSection(false);
    // The bars are repainted whenever a header section is resized or moved, or the view is
    // scrolled horizontally.
    auto repaintBars = [this] {
        FBandBar->update();
        FFooterBar->update();
    };
    connect(FTree->header(), &QHeaderView::sectionResized, this, repaintBars);
    connect(FTree->header(), &QHeaderView::sectionMoved, this, repaintBars);
    connect(FTree->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintBars);
    // Any change the link reports reloads the whole tree.
    FLink.OnChange = [this] { LayoutChanged(); };
    ApplyOptions();
}

TcxDBTreeList::~TcxDBTreeList()
{
    // Clears the callback before detaching, so detaching from the data source cannot call
    // LayoutChanged on a list being destroyed.
    FLink.OnChange = nullptr;
    FLink.SetDataSource(nullptr);
}

void TcxDBTreeList::SetDataSource(TDataSource* source)
{
    FLink.SetDataSource(source);
    LayoutChanged();
}

TcxTreeListBand* TcxDBTreeList::CreateBand()
{
    // The band is a child QObject of the list, so the list owns and deletes it.
    auto* band = new TcxTreeListBand(this);
    FBands.append(band);
    LayoutChanged();
    return band;
}

TcxDBTreeListColumn* TcxDBTreeList::CreateColumn(TcxTreeListBand* band)
{
    auto* column = new TcxDBTreeListColumn(this, band);
    FColumns.append(column);
    LayoutChanged();
    return column;
}

void TcxDBTreeList::SetStyleSheet(const TcxTreeListStyleSheet* sheet)
{
    FStyleSheet = sheet;
    ApplyOptions();
}

void TcxDBTreeList::BeginUpdate()
{
    ++FUpdateCount;
}

void TcxDBTreeList::EndUpdate()
{
    // An extra EndUpdate without a matching BeginUpdate is ignored. The reload happens only when a
    // change arrived while updates were open.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending)
        LayoutChanged();
}

// While updates are open, only records that something changed; the first call after the last
// EndUpdate does the work once.
void TcxDBTreeList::LayoutChanged()
{
    if (FUpdateCount > 0) {
        FPending = true;
        return;
    }
    FPending = false;
    // Reloads before ApplyOptions, because ApplyOptions reads FBands and needs the columns already
    // in the view.
    Reload();
    ApplyOptions();
}

void TcxDBTreeList::Reload()
{
    QStringList fields, captions;
    const TDataSet* ds = DataSet();
    for (const TcxDBTreeListColumn* c : FColumns) {
        fields << c->DataBinding.FieldName;
        const TField* f = ds ? ds->FindField(c->DataBinding.FieldName) : nullptr;
        // The caption comes from the column's own caption if set, else the field's display label,
        // else the bare field name when the field is missing.
        captions << (!c->Caption.isEmpty() ? c->Caption : f ? f->DisplayLabel() : c->DataBinding.FieldName);
    }
    FModel->Load(ds, KeyField, ParentField, fields, captions);
    for (int c = 0; c < FColumns.size(); ++c) {
        const TcxDBTreeListColumn* column = FColumns[c];
        const TField* f = ds ? ds->FindField(column->DataBinding.FieldName) : nullptr;
        // An unset width becomes the field's display width times 8 pixels, so a display width of
        // 12 gives 96. Without a field the width is 80.
        FTree->setColumnWidth(c, column->Width > 0 ? column->Width : (f ? f->DisplayWidth() : 10) * 8);
        FTree->setColumnHidden(c, !column->Visible);
    }
    // The tree's lines and buttons go in the first column shown.
    for (int v = 0; v < FColumns.size(); ++v) {
        // Visual index v is mapped to its logical column, so the tree lines follow the first
        // column shown in the header's current order, even after columns are moved.
        const int logical = FTree->header()->logicalIndex(v);
        if (!FTree->isColumnHidden(logical)) {
            FTree->setTreePosition(logical);
            break;
        }
    }
}

void TcxDBTreeList::ApplyOptions()
{
    FTree->header()->setVisible(OptionsView.Headers);
    // The band bar appears only when the option is set and at least one band exists.
    FBandBar->setVisible(OptionsView.Bands && !FBands.isEmpty());
    FFooterBar->setVisible(OptionsView.Footer);
    FTree->setSelectionBehavior(OptionsSelection.CellSelect ? QAbstractItemView::SelectItems
                                                            : QAbstractItemView::SelectRows);
    FTree->setWordWrap(OptionsView.CellAutoHeight);
    // Uniform row heights are switched off with wrapping, since wrapped cells give rows of
    // different heights.
    FTree->setUniformRowHeights(!OptionsView.CellAutoHeight);
    QPalette pal = FTree->palette();
    // Yields the style's text or back colour, or nothing when the slot or that colour is absent,
    // in which case the palette entry is left unchanged.
    auto color = [this](S::TSlot slot, bool text) -> std::optional<QColor> {
        const TcxStyle* s = SlotOf(FStyleSheet, slot);
        return s ? (text ? s->TextColor : s->Color) : std::nullopt;
    };
    // Even and odd rows map to Base and AlternateBase, which the view alternates because
    // alternating row colours are on.
    if (auto c = color(S::ContentEven, false))
        pal.setColor(QPalette::Base, *c);
    if (auto c = color(S::ContentOdd, false))
        pal.setColor(QPalette::AlternateBase, *c);
    if (auto c = color(S::Content, true))
        pal.setColor(QPalette::Text, *c);
    if (auto c = color(S::Selection, false))
        pal.setColor(QPalette::Highlight, *c);
    if (auto c = color(S::Selection, true))
        pal.setColor(QPalette::HighlightedText, *c);
    if (auto c = color(S::Background, false))
        pal.setColor(QPalette::Window, *c);
    FTree->setPalette(pal);
    // The header CSS is built only when the sheet has a ColumnHeader style. It always sets a
    // border and padding and adds the colours the style defines.
    if (const TcxStyle* h = SlotOf(FStyleSheet, S::ColumnHeader)) {
        // Header sections take their colours only from a style sheet.
        QString css = QStringLiteral("QHeaderView::section { border: 1px solid rgb(120,120,120); padding: 2px;");
        if (h->Color)
            css += QStringLiteral(" background-color: %1;").arg(h->Color->name());
        if (h->TextColor)
            css += QStringLiteral(" color: %1;").arg(h->TextColor->name());
        FTree->header()->setStyleSheet(css + u'}');
        if (h->Font)
            FTree->header()->setFont(*h->Font);
    }
    if (const TcxStyle* f = SlotOf(FStyleSheet, S::Footer); f && f->Font)
        FFooterBar->setFont(*f->Font);
    // The bars' minimum heights follow their size hints, which depend on the font just set, so a
    // bigger footer font makes a taller footer.
    FFooterBar->setMinimumHeight(FFooterBar->sizeHint().height());
    FBandBar->setMinimumHeight(FBandBar->sizeHint().height());
    FTree->viewport()->update();
    FBandBar->update();
    FFooterBar->update();
}

void TcxDBTreeList::FullExpand()
{
    // Checks the depth before expanding anything, so on failure no node has been opened. An empty
    // or absent model counts as depth 0.
    if (const int depth = FModel ? FModel->Depth() : 0; depth > MaxExpandedDepth)
        throw Exception(QStringLiteral("The tree is %1 levels deep; it can be opened fully to %2 levels at most")
                            .arg(depth)
                            .arg(MaxExpandedDepth));
    FTree->expandAll();
}

void TcxDBTreeList::FullCollapse()
{
    FTree->collapseAll();
}

void TcxDBTreeList::ApplyBestFit()
{
    // Qt's fit measures the header text as well as the cells.
    for (int c = 0; c < FColumns.size(); ++c)
        FTree->resizeColumnToContents(c);
}

// Summarises all nodes in the model, open or collapsed, not only the rows shown.
QString TcxDBTreeList::FooterText(int column) const
{
    const TcxDBTreeListColumn* c = FColumns.value(column);
    if (!c || c->FooterKind == tskNone)
        return {};
    const int n = FModel->NodeCount();
    // Count is the number of nodes, whatever the values in the column are.
    if (c->FooterKind == tskCount)
        return QString::number(n);
    double sum = 0, lo = 0, hi = 0;
    int values = 0;
    for (int node = 0; node < n; ++node) {
        bool ok = false;
        // Values that do not convert to a number are skipped. For example, 3, "x" and 5 give sum
        // 8, min 3, max 5 and average 4.
        const double v = FModel->Value(node, column).toDouble(&ok);
        if (!ok)
            continue;
        sum += v;
        // The first numeric value seeds both lo and hi, so the initial zeros never take part in
        // the comparison.
        lo = values ? std::min(lo, v) : v;
        hi = values ? std::max(hi, v) : v;
        ++values;
    }
    // A column with no numeric value shows an empty footer rather than 0.
    if (!values)
        return {};
    switch (c->FooterKind) {
    case tskSum:
        // Numbers are printed with 15 significant digits.
        return QString::number(sum, 'g', 15);
    case tskMin:
        return QString::number(lo, 'g', 15);
    case tskMax:
        return QString::number(hi, 'g', 15);
    default:
        // Only tskAverage reaches this branch, since tskNone and tskCount returned earlier.
        return QString::number(sum / values, 'g', 15);
    }
}
