/*
 * Lays out each page design of a report into prepared pages. PlanPage sorts a page's bands into
 * fixed page bands, master runs (with their headers, groups, details and footers) and loose bands.
 * TLayout walks that plan: it measures each band's texts, expanding expressions through its own
 * PageNumber and FieldText, places them at a running vertical position FY, and starts a new page
 * when a band does not fit. A band taller than the room left is split between text lines by
 * SplitBand, which uses WrapLines to find where the lines fall. Group and master footers read
 * fields from a snapshot of the group's last record, and every text marked Cut is listed in the
 * result's Cuts.
 */
#include "platform/report/frxEngine.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include "platform/report/frxBands.h"
#include "platform/report/frxDataSet.h"
#include "platform/report/frxExpression.h"
#include "platform/report/frxPage.h"
#include "platform/report/frxReport.h"
#include "platform/report/frxStyles.h"

namespace {

// Text is measured on a 96-dpi device, the unit the layout works in.
const QImage& MeasureDevice()
{
    // Built once. Dots per meter come from frScreenDpi, with 0.0254 meters per inch, so that font
    // metrics match the units of the band positions; at 96 dpi that is 96 / 0.0254 ≈ 3779.5,
    // rounded to 3780.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(frScreenDpi / 0.0254));
        image.setDotsPerMeterY(qRound(frScreenDpi / 0.0254));
        return image;
    }();
    return device;
}

QString BandLabel(const TfrxBand& band)
{
    // Error messages and cut notes use this, so a band without a name still gets a readable label.
    return band.Name().isEmpty() ? QStringLiteral("(unnamed)") : band.Name();
}

// A band laid out but not yet placed: items relative to the band's top left.
struct TMeasuredBand
{
    // Place advances FY by this, not by the items' bottoms, which may lie below it.
    double Height = 0;
    QList<TfrxPreparedText> Items;
};

// Whether a line (unwrapped) or a single word (wrapped) is wider than the box.
bool WiderThanBox(const QString& text, const QFontMetricsF& metrics, double width, bool wrapped)
{
    // A text that fits on one line is never too wide. Otherwise only a piece wider than the box
    // counts, since wrapping handles the rest: for a box 50 wide, two words 30 and 40 wide are too
    // wide together but not when wrapped. The 0.5 allowance keeps rounding from flagging a text
    // that exactly fills the box.
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return false;
    const QStringList pieces =
        wrapped ? text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts) : text.split(u'\n');
    for (const QString& piece : pieces)
        if (metrics.horizontalAdvance(piece) > width + 0.5)
            return true;
    return false;
}

// The bottoms of the text's lines below the top of its box's inner area and
// where each line starts in the text, wrapped as the painter wraps it.
struct TTextLines
{
    QList<qsizetype> Starts;
    QList<double> Bottoms;
};

TTextLines WrapLines(const TfrxPreparedText& item)
{
    TTextLines lines;
    QString text = item.Text;
    // With line separators the text stays one paragraph in the layout while still breaking where
    // the newlines were.
    text.replace(u'\n', QChar::LineSeparator);
    const QFontMetricsF metrics(item.Font, &MeasureDevice());
    QTextLayout layout(text, item.Font, &MeasureDevice());
    QTextOption option;
    option.setWrapMode(item.Flags & Qt::TextWordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const double width = std::max(1.0, item.Rect.width() - 2 * item.GapX);
    double y = -metrics.leading();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        y += metrics.leading();
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.Starts.append(line.textStart());
        lines.Bottoms.append(y);
    }
    layout.endLayout();
    return lines;
}

// The part of a band above cut, and the rest moved up to start at 0. A text
// crossing the cut is split after its last line that fits above it; its box
// goes on in the rest, so frames continue.
std::pair<TMeasuredBand, TMeasuredBand> SplitBand(const TMeasuredBand& band, double cut)
{
    TMeasuredBand head, rest;
    // The head is exactly as tall as the cut. The rest starts as what is left below it and may
    // grow when a split text needs more room.
    head.Height = cut;
    rest.Height = band.Height - cut;
    for (const TfrxPreparedText& item : band.Items) {
        // Items ending at the cut, within 0.01, stay whole in the head.
        if (item.Rect.bottom() <= cut + 0.01) {
            head.Items.append(item);
            continue;
        }
        // Items starting at or below the cut move whole into the rest, shifted up by the cut.
        if (item.Rect.top() >= cut - 0.01) {
            TfrxPreparedText moved = item;
            moved.Rect.translate(0, -cut);
            rest.Items.append(std::move(moved));
            continue;
        }
        // Only a text crossing the cut is split, so its lines are rebuilt to learn where the
        // painter breaks them.
        const TTextLines lines = WrapLines(item);
        const double inner = item.Rect.height() - 2 * item.GapY;
        const double textHeight = lines.Bottoms.isEmpty() ? 0 : lines.Bottoms.last();
        double offset = 0;
        // Slack moves the text down only when the text is shorter than the inner height. For an
        // inner height of 40 and text 30 high, bottom alignment gives an offset of 10 and centring
        // gives 5.
        if (textHeight < inner)
            offset = item.Flags & Qt::AlignBottom    ? inner - textHeight
                     : item.Flags & Qt::AlignVCenter ? (inner - textHeight) / 2
                                                     : 0;
        const double textTop = item.Rect.top() + item.GapY + offset;
        qsizetype fit = 0;
        // A line fits when its bottom lies above the cut less the bottom gap, so the upper box
        // keeps its gap. With textTop 10, GapY 1, cut 50 and bottoms 15, 31, 47, the lines end at
        // 25, 41 and 57: two fit, and fit is 2.
        while (fit < lines.Bottoms.size() && textTop + lines.Bottoms[fit] <= cut - item.GapY + 0.01)
            ++fit;
        // Where the first line that does not fit begins; when every line fits, the whole text
        // stays above.
        const qsizetype start = fit < lines.Starts.size() ? lines.Starts[fit] : item.Text.size();
        TfrxPreparedText upper = item;
        TfrxPreparedText lower = item;
        // Both halves hold exactly their own lines now, so both are top aligned. The lower half
        // then starts right at the top of the rest.
        upper.Flags = lower.Flags = (item.Flags & ~int(Qt::AlignVertical_Mask)) | Qt::AlignTop;
        upper.Rect.setBottom(cut);
        upper.Text = item.Text.left(start);
        // Drops the spaces left where the text broke.
        while (!upper.Text.isEmpty() && upper.Text.back().isSpace())
            upper.Text.chop(1);
        // Only a non-empty half keeps the Cut mark, so Place reports nothing for an empty half.
        upper.Cut = item.Cut && !upper.Text.isEmpty();
        lower.Text = item.Text.mid(start);
        lower.Cut = item.Cut && !lower.Text.isEmpty();
        // The lower box is as tall as the rest of the original box or as its remaining lines plus
        // both gaps, whichever is more. With textHeight 47, 31 used and GapY 1, the lines need 18.
        const double used = fit > 0 ? lines.Bottoms[fit - 1] : 0;
        const double restText = lower.Text.isEmpty() ? 0 : textHeight - used + 2 * item.GapY;
        lower.Rect = QRectF(item.Rect.left(), 0, item.Rect.width(), std::max(item.Rect.bottom() - cut, restText));
        rest.Height = std::max(rest.Height, lower.Rect.bottom());
        head.Items.append(std::move(upper));
        rest.Items.append(std::move(lower));
    }
    // Bands stretched to the band's foot stay as tall as the rest.
    for (TfrxPreparedText& item : rest.Items)
        if (std::abs(item.Rect.bottom() - (band.Height - cut)) < 0.01)
            item.Rect.setBottom(rest.Height);
    return {std::move(head), std::move(rest)};
}

// One data band and the bands that run inside each of its records.
struct TDataRun
{
    TfrxDataBand* Band = nullptr;
    QList<TDataRun> Children; // details of a master, sub-details of a detail
};

// The bands of one master data band: what prints before, around and after it.
struct TMasterRun
{
    TDataRun Data;
    QList<TfrxBand*> Headers;
    QList<TfrxGroupHeader*> Groups; // outermost first
    QList<TfrxBand*> GroupFooters;  // as placed: innermost group's footer first
    QList<TfrxBand*> Footers;
    QList<TfrxFieldRef> FooterFields; // what the footers read of the group's last record
};

// BandCount is the number of bands on the page. Walks along Child chains use it as a bound, so a
// loop of children cannot run forever.
struct TPagePlan
{
    TfrxBand* Title = nullptr;
    TfrxBand* PageHeader = nullptr;
    TfrxBand* PageFooter = nullptr;
    TfrxBand* ColumnHeader = nullptr;
    TfrxBand* ColumnFooter = nullptr;
    TfrxBand* Summary = nullptr;
    QList<TMasterRun> Masters;
    QList<TfrxBand*> Loose; // bands that belong to no data band: printed once after the data
    int BandCount = 0;
};

// Where the plan keeps a band of a kind that prints at fixed places of the
// page, or nullptr for the kinds of the data flow.
TfrxBand* TPagePlan::*PageBandSlot(TfrxBandKind kind)
{
    // Each entry maps a band kind to the member of the plan that holds it. PlanPage can then fill
    // any slot without a switch.
    static constexpr struct
    {
        TfrxBandKind Kind;
        TfrxBand* TPagePlan::*Slot;
    } table[] = {
        {TfrxBandKind::ReportTitle, &TPagePlan::Title},         {TfrxBandKind::PageHeader, &TPagePlan::PageHeader},
        {TfrxBandKind::PageFooter, &TPagePlan::PageFooter},     {TfrxBandKind::ColumnHeader, &TPagePlan::ColumnHeader},
        {TfrxBandKind::ColumnFooter, &TPagePlan::ColumnFooter}, {TfrxBandKind::ReportSummary, &TPagePlan::Summary},
    };
    for (const auto& entry : table)
        if (entry.Kind == kind)
            return entry.Slot;
    return nullptr;
}

// Bands are taken in page order. Headers and group headers wait for the next master data band,
// which takes them. Detail bands join the last master, sub-details join the last detail of the
// last master, and footers and group footers join the last master. A band with no owner goes to
// Loose.
TPagePlan PlanPage(const TfrxReportPage& page)
{
    TPagePlan plan;
    const QList<TfrxBand*> bands = page.Bands();
    plan.BandCount = int(bands.size());
    // Bands that some band names as its Child are skipped here, because PrintBand prints them
    // after their parent.
    QSet<const TfrxBand*> children;
    for (TfrxBand* band : bands)
        if (band->Child)
            children.insert(band->Child.data());

    QList<TfrxBand*> pendingHeaders;
    QList<TfrxGroupHeader*> pendingGroups;
    // Null when there is no master yet or the last master has no detail.
    auto lastDetail = [&]() -> TDataRun* {
        if (plan.Masters.isEmpty() || plan.Masters.last().Data.Children.isEmpty())
            return nullptr;
        return &plan.Masters.last().Data.Children.last();
    };
    auto toLastMaster = [&](TfrxBand* band, QList<TfrxBand*> TMasterRun::*list) {
        if (plan.Masters.isEmpty())
            plan.Loose.append(band);
        else
            (plan.Masters.last().*list).append(band);
    };
    for (TfrxBand* band : bands) {
        if (children.contains(band))
            continue;
        if (TfrxBand* TPagePlan::*slot = PageBandSlot(band->Kind())) {
            if (!(plan.*slot))
                plan.*slot = band; // one of each per page: the first counts
            continue;
        }
        switch (band->Kind()) {
        case TfrxBandKind::Header:
            pendingHeaders.append(band);
            break;
        case TfrxBandKind::GroupHeader:
            pendingGroups.append(static_cast<TfrxGroupHeader*>(band));
            break;
        case TfrxBandKind::MasterData: {
            TMasterRun run;
            run.Data.Band = static_cast<TfrxDataBand*>(band);
            run.Headers = std::exchange(pendingHeaders, {});
            run.Groups = std::exchange(pendingGroups, {});
            plan.Masters.append(run);
            break;
        }
        case TfrxBandKind::DetailData:
            if (plan.Masters.isEmpty())
                plan.Loose.append(band);
            else
                plan.Masters.last().Data.Children.append(TDataRun{static_cast<TfrxDataBand*>(band), {}});
            break;
        case TfrxBandKind::SubdetailData:
            if (TDataRun* detail = lastDetail())
                detail->Children.append(TDataRun{static_cast<TfrxDataBand*>(band), {}});
            else
                plan.Loose.append(band);
            break;
        case TfrxBandKind::GroupFooter:
            toLastMaster(band, &TMasterRun::GroupFooters);
            break;
        case TfrxBandKind::Footer:
            toLastMaster(band, &TMasterRun::Footers);
            break;
        case TfrxBandKind::Child:
            break; // a child nobody points at prints nowhere
        default:
            break;
        }
    }
    // Headers and group headers that no master data band followed print once, with the loose
    // bands.
    plan.Loose.append(pendingHeaders);
    for (TfrxGroupHeader* group : pendingGroups)
        plan.Loose.append(group);
    // Collects every field the footers and their child chains name, so TakeSnapshot can save those
    // fields after each record.
    for (TMasterRun& run : plan.Masters) {
        for (const QList<TfrxBand*>* list : {&run.GroupFooters, &run.Footers})
            for (TfrxBand* band : *list)
                // A footer's child bands print with it and read the same record.
                for (int depth = 0; band && depth <= plan.BandCount; band = band->Child.data(), ++depth)
                    for (TfrxMemoView* memo : band->Objects())
                        run.FooterFields.append(FieldReferences(memo->Text));
    }
    return plan;
}

// Also serves as the expression context for every text it measures, so expressions read the page
// being filled and the current record.
class TLayout : public TfrxExpressionContext
{
public:
    TLayout(const TfrxReport& report, int totalPages) : FReport(report), FTotalPages(totalPages) {}

    // Pages and cuts are moved out, so one TLayout runs once.
    TfrxLayoutResult Run()
    {
        for (TfrxReportPage* page : FReport.Pages())
            RunPage(*page);
        return {std::move(FPages), std::move(FCuts)};
    }

    // StartPage appends the page before anything is printed on it, so this count is the 1-based
    // number of the page being filled, counted across all page designs.
    int PageNumber() const override { return int(FPages.size()); }
    int TotalPages() const override { return FTotalPages; }
    QString FieldText(const TfrxFieldRef& ref) const override
    {
        // While footers print, fields in the snapshot give the group's last record. Other fields
        // fall back to the data set's current record.
        if (FFromSnapshot) {
            const auto it = FSnapshot.constFind(SnapshotKey(ref));
            if (it != FSnapshot.cend())
                return *it;
        }
        return DataSetFieldText(DataSetNamed(ref.DataSet), ref);
    }

private:
    // Looked up once per name: every text of every record asks.
    const TfrxDataSet* DataSetNamed(const QString& name) const
    {
        // Names that differ only in case share one lookup. A null result is cached as well, so an
        // unknown data set is looked up once and DataSetFieldText raises for it each time.
        const QString key = name.toLower();
        auto it = FDataSetsByName.constFind(key);
        if (it == FDataSetsByName.cend())
            it = FDataSetsByName.insert(key, FReport.FindDataSet(name));
        return *it;
    }

    // The newline keeps data set and field apart in the key.
    static QString SnapshotKey(const TfrxFieldRef& ref) { return ref.DataSet.toLower() + u'\n' + ref.Field.toLower(); }

    void RunPage(const TfrxReportPage& page)
    {
        // The negated comparisons also reject a NaN size.
        if (!(page.PaperWidth > 0) || !(page.PaperHeight > 0))
            throw EfrxReportError(QStringLiteral("Page %1 has no paper size (%2 x %3 mm)")
                                      .arg(page.Name())
                                      .arg(page.PaperWidth)
                                      .arg(page.PaperHeight));
        if (!(page.PrintableWidth() > 0) || !(page.PrintableHeight() > 0))
            throw EfrxReportError(QStringLiteral("Page %1: the margins leave no printable area").arg(page.Name()));
        FPage = &page;
        FPlan = PlanPage(page);
        // The title prints only on the first page of each page design.
        FTitlePending = true;
        StartPage();
        // Order on the page: master runs, then loose bands, then the summary, then the last page's
        // footers.
        for (TMasterRun& master : FPlan.Masters)
            RunMaster(master);
        for (TfrxBand* band : FPlan.Loose) {
            // A loose detail band still runs over its data set, with no bands inside its records.
            if (band->Kind() == TfrxBandKind::DetailData || band->Kind() == TfrxBandKind::SubdetailData)
                RunData(TDataRun{static_cast<TfrxDataBand*>(band), {}});
            else
                PrintBand(*band);
        }
        if (FPlan.Summary)
            PrintBand(*FPlan.Summary);
        EndPage();
    }

    double MarginLeft() const { return FPage->LeftMargin * fr01cm; }
    double PaperBottom() const { return (FPage->PaperHeight - FPage->BottomMargin) * fr01cm; }

    // FBottom keeps room for the page footer and the column footer. FDataTop stays negative while
    // the title and headers print, so they never start a page from inside StartPage.
    void StartPage()
    {
        FPages.append(TfrxPreparedPage{FPage->PaperWidth, FPage->PaperHeight, {}});
        FY = FPage->TopMargin * fr01cm;
        FBottom = PaperBottom();
        if (FPlan.PageFooter)
            FBottom -= Measure(*FPlan.PageFooter).Height;
        if (FPlan.ColumnFooter)
            FBottom -= Measure(*FPlan.ColumnFooter).Height;
        FDataTop = -1; // no breaks while the page's own bands go down
        if (FTitlePending && FPlan.Title) {
            FTitlePending = false;
            PrintBand(*FPlan.Title);
        }
        if (FPlan.PageHeader)
            PrintBand(*FPlan.PageHeader);
        if (FPlan.ColumnHeader)
            PrintBand(*FPlan.ColumnHeader);
        // Breaks may happen only below this point.
        FDataTop = FY;
    }

    // Unlike data bands, these footers are placed without PrintBand, so they never break the page.
    void EndPage()
    {
        FDataTop = -1;
        if (FPlan.ColumnFooter)
            Place(*FPlan.ColumnFooter, Measure(*FPlan.ColumnFooter), PaperBottom());
        if (FPlan.PageFooter) {
            const TMeasuredBand footer = Measure(*FPlan.PageFooter);
            // Pins the page footer's bottom to the bottom margin however full the page is; it may
            // still run down to the paper's edge.
            FY = PaperBottom() - footer.Height;
            Place(*FPlan.PageFooter, footer, FPage->PaperHeight * fr01cm);
        }
    }

    void NewPage()
    {
        EndPage();
        StartPage();
    }

    // A band and its chain of children, on a new page when it does not fit
    // below what the page holds already; a band taller than the room left on
    // a page goes on over the next pages, split between two lines of text.
    void PrintBand(const TfrxBand& band)
    {
        int depth = 0;
        for (const TfrxBand* current = &band; current; current = current->Child.data()) {
            // A chain longer than the number of bands on the page must revisit a band.
            if (++depth > FPlan.BandCount + 1)
                throw EfrxReportError(QStringLiteral("The child bands of band %1 form a loop").arg(BandLabel(band)));
            TMeasuredBand measured = Measure(*current);
            // A break needs a data band under way and something already below the data top. A band
            // too tall for an empty page therefore gets no new page and goes on to the split loop.
            if (FDataTop >= 0 && FY > FDataTop && FY + measured.Height > FBottom) {
                NewPage();
                measured = Measure(*current); // [PAGE#] may read differently now
            }
            // The page's own bands (headers, footers) never break: they are cut.
            while (FDataTop >= 0 && measured.Height > FBottom - FY + 0.01 && FBottom - FY > 0) {
                // The head fills the page down to FBottom, and the rest goes on at the top of the
                // next page.
                auto [head, rest] = SplitBand(measured, FBottom - FY);
                // Splitting made no progress, so the band is placed whole and Place cuts it at
                // FBottom.
                if (rest.Height >= measured.Height - 0.01)
                    break; // not one line fits a whole page: cut below
                Place(*current, head, FBottom);
                NewPage();
                measured = std::move(rest);
            }
            Place(*current, measured, FBottom);
        }
    }

    // Puts the band at FY; what reaches below limit is cut off and marked.
    void Place(const TfrxBand& band, const TMeasuredBand& measured, double limit)
    {
        // A band with height but no room left raises. A band of zero height passes.
        const double room = limit - FY;
        if (measured.Height > 0 && room <= 0)
            throw EfrxReportError(
                QStringLiteral("Page %1 has no room for band %2").arg(FPage->Name(), BandLabel(band)));
        // For a clipped band, items wholly below the visible part are dropped. Items crossing its
        // foot are shortened and marked Cut, and each kept item is clipped to the visible part. FY
        // advances by the visible height, so a clipped band ends exactly at the limit.
        const bool clipped = measured.Height > room + 0.01;
        const QRectF visible(MarginLeft(), FY, FPage->PrintableWidth(), std::min(measured.Height, room));
        TfrxPreparedPage& page = FPages.last();
        for (TfrxPreparedText item : measured.Items) {
            item.Rect.translate(MarginLeft(), FY);
            if (clipped) {
                if (!item.Rect.intersects(visible))
                    continue;
                if (item.Rect.bottom() > visible.bottom() + 0.01) {
                    item.Cut = true;
                    item.Rect.setBottom(visible.bottom());
                }
                item.Clip = visible;
            }
            // The note gives the page number, the band and at most the first 40 characters of the
            // text with its spaces collapsed.
            if (item.Cut)
                FCuts.append(QStringLiteral("page %1, band %2: \"%3\" does not fit its box and is cut")
                                 .arg(FPages.size())
                                 .arg(BandLabel(band), item.Text.simplified().left(40)));
            page.Items.append(std::move(item));
        }
        FY += visible.height();
    }

    // Each memo's text is expanded at the current page and record. The font comes from the page
    // while ParentFont is set, and a found style replaces font and frame. Then the width, band
    // alignment and stretching are applied.
    TMeasuredBand Measure(const TfrxBand& band) const
    {
        TMeasuredBand measured;
        const double bandWidth = FPage->PrintableWidth();
        double bottom = 0;
        QList<qsizetype> toBandBottom;
        for (const TfrxMemoView* memo : band.Objects()) {
            TfrxPreparedText item;
            item.Text = ExpandExpressions(memo->Text, *this);
            item.Font = memo->ParentFont ? FPage->Font : memo->Font;
            item.Frame = memo->Frame;
            if (!memo->Style.isEmpty()) {
                if (const TfrxStyleItem* style = FReport.Styles()->Find(memo->Style)) {
                    item.Font = style->Font;
                    item.Frame = style->Frame;
                }
            }
            item.GapX = memo->GapX;
            item.GapY = memo->GapY;
            item.Flags = HorizontalFlag(memo->HAlign) | VerticalFlag(memo->VAlign);
            // An auto-width text is laid out on one line, so it never wraps.
            if (memo->WordWrap && !memo->AutoWidth)
                item.Flags |= Qt::TextWordWrap;
            const QFontMetricsF metrics(item.Font, &MeasureDevice());
            QRectF rect(memo->Left, memo->Top, memo->Width, memo->Height);
            if (memo->AutoWidth) {
                double width = 0;
                for (const QString& line : item.Text.split(u'\n'))
                    width = std::max(width, metrics.horizontalAdvance(line));
                rect.setWidth(std::ceil(width) + 2 * memo->GapX + 1);
            }
            // Band alignment places the box within the page's printable width; baWidth makes it
            // span that width.
            switch (memo->Align) {
            case baNone:
                break;
            case baLeft:
                rect.moveLeft(0);
                break;
            case baRight:
                rect.moveLeft(bandWidth - rect.width());
                break;
            case baCenter:
                rect.moveLeft((bandWidth - rect.width()) / 2);
                break;
            case baWidth:
                rect.setLeft(0);
                rect.setWidth(bandWidth);
                break;
            }
            // The text height comes from an unbounded box of the inner width. smActualHeight sets
            // the box to exactly that height, even if smaller. The other modes only grow the box
            // and later stretch it to the band's foot.
            if (memo->StretchMode != smDontStretch) {
                const double innerWidth = std::max(1.0, rect.width() - 2 * memo->GapX);
                const double textHeight =
                    metrics.boundingRect(QRectF(0, 0, innerWidth, 1e6), item.Flags, item.Text).height() +
                    2 * memo->GapY;
                if (memo->StretchMode == smActualHeight)
                    rect.setHeight(std::ceil(textHeight));
                else {
                    rect.setHeight(std::max(rect.height(), std::ceil(textHeight)));
                    toBandBottom.append(measured.Items.size());
                }
            }
            item.Rect = rect;
            // Measured after the final width is known, so auto width and band alignment count.
            item.Cut = WiderThanBox(item.Text, metrics, std::max(1.0, rect.width() - 2 * memo->GapX),
                                    item.Flags & Qt::TextWordWrap);
            bottom = std::max(bottom, rect.bottom());
            measured.Items.append(std::move(item));
        }
        // A stretched band grows to its lowest item. Otherwise the band keeps its design height
        // even if items reach below it.
        measured.Height = band.Stretched ? std::max(band.Height, bottom) : band.Height;
        // Runs after the band height is final, so these boxes reach the real foot.
        for (qsizetype index : toBandBottom)
            measured.Items[index].Rect.setBottom(measured.Height);
        return measured;
    }

    static int HorizontalFlag(TfrxHAlign align)
    {
        // haLeft and any value not listed give AlignLeft.
        switch (align) {
        case haRight:
            return Qt::AlignRight;
        case haCenter:
            return Qt::AlignHCenter;
        case haBlock:
            return Qt::AlignJustify;
        case haLeft:
            break;
        }
        return Qt::AlignLeft;
    }

    static int VerticalFlag(TfrxVAlign align)
    {
        switch (align) {
        case vaBottom:
            return Qt::AlignBottom;
        case vaCenter:
            return Qt::AlignVCenter;
        case vaTop:
            break;
        }
        return Qt::AlignTop;
    }

    // No data set is allowed, and the band then prints RowCount times. A data set that is not open
    // raises.
    static const TfrxDataSet* OpenDataSet(const TfrxDataBand& band)
    {
        const TfrxDataSet* dataSet = band.DataSet.data();
        if (dataSet && !dataSet->IsOpen())
            throw EfrxReportError(
                QStringLiteral("Band %1: data set \"%2\" is not open").arg(BandLabel(band), dataSet->UserName));
        return dataSet;
    }

    // A data band once per record (or RowCount times), each time followed by
    // its details.
    void RunData(const TDataRun& run)
    {
        OpenDataSet(*run.Band);
        TfrxDataSet* dataSet = run.Band->DataSet.data();
        auto printRecord = [&] {
            PrintBand(*run.Band);
            for (const TDataRun& child : run.Children)
                RunData(child);
        };
        // Without a data set, a RowCount of zero or less prints nothing.
        if (!dataSet) {
            for (int row = 0; row < run.Band->RowCount; ++row)
                printRecord();
            return;
        }
        // Details run inside each record, so they read the master's current record.
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            printRecord();
    }

    // One value per group, outermost first. An empty condition gives an empty string, so that
    // group never changes; otherwise the condition's field is read from the current record.
    QStringList GroupValues(const TMasterRun& master) const
    {
        QStringList values;
        for (const TfrxGroupHeader* group : master.Groups) {
            TfrxFieldRef ref;
            if (group->Condition.trimmed().isEmpty())
                values.append(QString());
            else if (ParseFieldRef(group->Condition, ref))
                values.append(FieldText(ref));
            else
                throw EfrxReportError(QStringLiteral("Group header %1: condition \"%2\" names no field")
                                          .arg(BandLabel(*group), group->Condition));
        }
        return values;
    }

    // Footers of the groups from the innermost down to level, as they read
    // the group's last record.
    void CloseGroups(const TMasterRun& master, qsizetype level)
    {
        FFromSnapshot = true;
        const qsizetype groups = master.Groups.size();
        for (qsizetype inner = groups - 1; inner >= level; --inner) {
            const qsizetype footer = groups - 1 - inner;
            if (footer < master.GroupFooters.size())
                PrintBand(*master.GroupFooters[footer]);
        }
        FFromSnapshot = false;
    }

    // Runs after each record, so the snapshot holds the last printed record when the next record
    // changes a group.
    void TakeSnapshot(const TMasterRun& master)
    {
        for (const TfrxFieldRef& ref : master.FooterFields)
            FSnapshot.insert(SnapshotKey(ref), DataSetFieldText(DataSetNamed(ref.DataSet), ref));
    }

    // The snapshot is cleared so that one master's footers never read values from an earlier
    // master.
    void RunMaster(const TMasterRun& master)
    {
        for (TfrxBand* header : master.Headers)
            PrintBand(*header);
        const TfrxDataBand& band = *master.Data.Band;
        TfrxDataSet* dataSet = band.DataSet.data();
        OpenDataSet(band);
        FSnapshot.clear();
        bool any = false;
        QStringList previous;
        auto printRecord = [&] {
            // Without a data set every group value is empty, so the group headers print only
            // before the first row.
            const QStringList values = dataSet ? GroupValues(master) : QStringList(master.Groups.size());
            qsizetype level = 0;
            // Values are compared outermost first. The first group that differs closes the groups
            // from the innermost out to it, and their headers print again: [A, X] followed by [A,
            // Y] gives level 1, so only the inner group closes and reopens.
            if (any) {
                while (level < values.size() && values[level] == previous[level])
                    ++level;
                CloseGroups(master, level);
            }
            for (qsizetype group = level; group < master.Groups.size(); ++group)
                PrintBand(*master.Groups[group]);
            PrintBand(band);
            for (const TDataRun& child : master.Data.Children)
                RunData(child);
            TakeSnapshot(master);
            previous = values;
            any = true;
        };
        if (dataSet) {
            for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
                printRecord();
        } else {
            for (int row = 0; row < band.RowCount; ++row)
                printRecord();
        }
        // After the last record every open group closes. With no record, no group was opened and
        // none closes.
        if (any)
            CloseGroups(master, 0);
        // Master footers also read the last record through the snapshot.
        FFromSnapshot = true;
        for (TfrxBand* footer : master.Footers)
            PrintBand(*footer);
        FFromSnapshot = false;
    }

    const TfrxReport& FReport;
    const int FTotalPages;
    QList<TfrxPreparedPage> FPages;
    QStringList FCuts;
    const TfrxReportPage* FPage = nullptr;
    TPagePlan FPlan;
    bool FTitlePending = false;
    double FY = 0;
    double FBottom = 0;
    double FDataTop = -1; // top of the page's data area; negative while no break may happen
    // Keyed by SnapshotKey; the values are display texts.
    QHash<QString, QString> FSnapshot;
    bool FFromSnapshot = false;
    // Mutable so that the const FieldText can fill the cache.
    mutable QHash<QString, const TfrxDataSet*> FDataSetsByName;
};

} // namespace

TfrxLayoutResult LayOutReport(const TfrxReport& report, int totalPages)
{
    // A new TLayout per call, so the state of one pass never reaches the next.
    return TLayout(report, totalPages).Run();
}
