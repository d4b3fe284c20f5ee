/*
 * Builds the tree-list and pivot gallery pages, plus a chart page when VELMORA_CHARTS is set, over
 * in-memory data sets. Each page builder makes its own data set and source through Units or
 * CallOuts. The layout control owns them. The builder then places one view that fills the control
 * and adds print and save buttons to the control's button group. GalleryViewPages lists the
 * builders under the page names that main.cpp uses for windows and screenshot files.
 */
#include "platform/data/MemDataSet.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutViews.h"
#include "tools/gallery/Gallery.h"

namespace {

QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The demo bureau: its units (a tree) and a year of call-outs by unit and
// kind, in memory and owned by the window's layout control.
TDataSource* Units(TevLayOutControl* lc)
{
    // Id and ParentId make the tree: a row whose ParentId names another row's Id sits under that
    // row, and the root 消防局 has a null parent.
    auto* ds = new TMemDataSet(lc);
    ds->AddField<TIntegerField>("Id");
    ds->AddField<TIntegerField>("ParentId");
    ds->AddField<TStringField>("Name", 12)->SetDisplayLabel(U(u"單位"));
    ds->AddField<TIntegerField>("Staff")->SetDisplayLabel(U(u"人數"));
    ds->Open();
    ds->AppendRecord({1, QVariant(), U(u"消防局"), 12});
    ds->AppendRecord({2, 1, U(u"第一大隊"), 8});
    ds->AppendRecord({3, 2, U(u"中正分隊"), 24});
    ds->AppendRecord({4, 2, U(u"大安分隊"), 27});
    ds->AppendRecord({5, 1, U(u"第二大隊"), 7});
    ds->AppendRecord({6, 5, U(u"信義分隊"), 22});
    ds->AppendRecord({7, 99, U(u"待歸屬分隊"), 5}); // its parent is missing: top level
    auto* source = new TDataSource(lc);
    source->SetDataSet(ds);
    return source;
}

TDataSource* CallOuts(TevLayOutControl* lc)
{
    auto* ds = new TMemDataSet(lc);
    ds->AddField<TStringField>("Unit", 8)->SetDisplayLabel(U(u"分隊"));
    ds->AddField<TStringField>("Kind", 6)->SetDisplayLabel(U(u"類別"));
    ds->AddField<TIntegerField>("Quarter")->SetDisplayLabel(U(u"季"));
    ds->AddField<TIntegerField>("Calls")->SetDisplayLabel(U(u"出勤"));
    ds->Open();
    const QStringList units{U(u"中正分隊"), U(u"大安分隊"), U(u"信義分隊")};
    const QStringList kinds{U(u"火災"), U(u"救護"), U(u"為民服務")};
    // A fixed seed and the step seed = (seed * 37 + 11) % 101 give the same 36 counts (3 units × 3
    // kinds × 4 quarters) on every run, each from 10 to 110. Starting from 5, the first step gives
    // 95, so 中正分隊 火災 in quarter 1 gets 105 calls. The next step gives 92, so quarter 2 gets 102.
    int seed = 5;
    for (const QString& unit : units)
        for (const QString& kind : kinds)
            for (int q = 1; q <= 4; ++q) {
                seed = (seed * 37 + 11) % 101;
                ds->AppendRecord({unit, kind, q, 10 + seed});
            }
    auto* source = new TDataSource(lc);
    source->SetDataSet(ds);
    return source;
}

void Tree(TevLayOutControl* lc)
{
    TDataSource* source = Units(lc);
    TDataSet* ds = source->DataSet();
    TevLayoutGroup* group = lc->Group();
    TevDBTreeList* list =
        group->NewDBTreeList(avClient, ahClient, source, ds->FieldByName("Id"), ds->FieldByName("ParentId"));
    list->Band(0)->Caption = U(u"組織");
    // In the order the fields were added, columns 0 and 1 are Id and ParentId, which only shape
    // the tree, and column 3 is Staff, which the footer sums.
    list->Column(0)->Visible = false;
    list->Column(1)->Visible = false;
    list->Column(3)->FooterKind = tskSum;
    list->OptionsView.Footer = true;
    list->LayoutChanged();
    list->FullExpand();
    list->ApplyBestFit();
    list->setMinimumSize(360, 260);
    lc->ButtonGroup()->NewButton(list->NewPrintAction(9, {psFit}), ahRight);
    lc->ButtonGroup()->NewButton(list->NewSaveXlsAction(), ahRight);
}

void Pivot(TevLayOutControl* lc)
{
    TDataSource* source = CallOuts(lc);
    TDataSet* ds = source->DataSet();
    TevDBPivotGrid* grid = lc->Group()->NewPivotGrid(avClient, ahClient, source);
    // Unit and then Kind nest on the rows, and Quarter spreads across the columns. Each cell sums
    // Calls over the matching records, and there is one record per unit, kind and quarter.
    grid->AddField(ds->FieldByName("Unit"), faRow, stSum);
    grid->AddField(ds->FieldByName("Kind"), faRow, stSum);
    grid->AddField(ds->FieldByName("Quarter"), faColumn, stSum);
    grid->AddField(ds->FieldByName("Calls"), faData, stSum);
    grid->ExpandAll();
    grid->setMinimumSize(520, 360);
    lc->ButtonGroup()->NewButton(grid->NewPrintAction(9, TevPrintStyles{psLandScape, psFit}), ahRight);
    lc->ButtonGroup()->NewButton(grid->NewSaveXlsAction(), ahRight);
}

#if VELMORA_CHARTS
void Chart(TevLayOutControl* lc)
{
    // The chart reuses the tree's data set: one column per unit Name, with its height taken from
    // Staff.
    TDataSource* source = Units(lc);
    TevGrid* grid = lc->Group()->NewGrid(avClient, ahClient, 0, 0);
    grid->setMinimumSize(480, 320);
    TevGridDBChartView* view = grid->NewDBChartView(source);
    view->CategoriesBinding.FieldName = QStringLiteral("Name");
    view->CreateSeries()->DataBinding.FieldName = QStringLiteral("Staff");
    view->SetActiveDiagram(cdkColumn);
    lc->ButtonGroup()->NewButton(view->NewPrintAction(9, TevPrintStyles{psLandScape, psFit}), ahRight);
    lc->ButtonGroup()->NewButton(view->NewSaveXlsAction(), ahRight);
}
#endif

} // namespace

QList<TGalleryPage> GalleryViewPages()
{
    // The chart page is added only when VELMORA_CHARTS is nonzero. Every page keeps the default
    // minimum size.
    QList<TGalleryPage> pages{{QStringLiteral("treelist"), Tree}, {QStringLiteral("pivot"), Pivot}};
#if VELMORA_CHARTS
    pages.append({QStringLiteral("chart"), Chart});
#endif
    return pages;
}
