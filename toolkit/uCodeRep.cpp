/*
 * Builds report layouts in code: TCodeRep makes pages of fixed paper sizes and named styles in the
 * form font. Each TCodeReportPage stacks its bands top to bottom by keeping a running offset FInc
 * and the band made last. Each page maker goes through NewPage for a fresh name, then sets paper
 * and orientation, then calls SetPageMargins, which also records the printable width and height on
 * the report. Data sets are registered with AddDataSet, and TGridDataSet walks a grid view's rows
 * by moving the view's focused row. CodeRepStartup and CodeRepShutdown put the three report
 * classes into the class registry and take them out again.
 */
#include "toolkit/uCodeRep.h"

#include "platform/report/frxObjects.h"
#include "platform/report/frxStyles.h"
#include "platform/rtl/Classes.h"
#include "util/uGuid.h"

namespace {

const QString& FormFontName()
{
    // A function-local static, so the name is built once on first use and every caller gets a
    // reference to the same string.
    static const QString name = QStringLiteral("標楷體");
    return name;
}

QString NewComponentName()
{
    // Pages and bands take this as their component name: the NewGuidName result behind an "x"
    // prefix.
    return QStringLiteral("x") + NewGuidName();
}

} // namespace

TCodeRep::TCodeRep(QObject* owner) : TfrxReport(owner)
{
    PreviewOptions.Maximized = true;
    PreviewOptions.ZoomMode = zmPageWidth;
}

TfrxStyleItem* TCodeRep::AddStyle(const QString& aName, int aFontSize, TFontStyles aFontStyle, bool aBorder)
{
    TfrxStyleItem* style = Styles()->Add();
    style->Name = aName;
    style->Font = QFont(FormFontName(), aFontSize);
    // SetFontStyles applies the aFontStyle flags to the font just assigned; doing it after the
    // QFont assignment keeps them from being replaced.
    SetFontStyles(style->Font, aFontStyle);
    // Without aBorder, the frame stays as a new style item has it.
    if (aBorder)
        style->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
    return style;
}

TCodeReportPage* TCodeRep::NewPage()
{
    auto* page = new TCodeReportPage(this);
    page->SetName(NewComponentName());
    return page;
}

// After the paper, so that these are the page's final margins.
TCodeReportPage* TCodeRep::SetPageMargins(TCodeReportPage* page, const TPageMargins& margins, double width,
                                          double height)
{
    // The margins arrive in Top, Left, Right, Bottom order, matching the brace lists the page
    // makers pass.
    page->TopMargin = margins.Top;
    page->LeftMargin = margins.Left;
    page->RightMargin = margins.Right;
    page->BottomMargin = margins.Bottom;
    // These are stored on the report, not the page, so each later page maker overwrites them; for
    // A4 portrait, 210 - 10 - 10 = 190 mm wide and 297 - 17 - 10 = 270 mm high.
    PageWidth = width;
    PageHeight = height;
    return page;
}

TCodeReportPage* TCodeRep::NewA3Page()
{
    TCodeReportPage* page = NewPage();
    page->SetPaperSize(DMPAPER_A3);
    page->SetOrientation(poPortrait);
    // An A3 sheet is 297 x 420 mm; taking off 10 + 7 at the sides and 10 + 10 at top and bottom
    // leaves the 280 x 400 printable area.
    return SetPageMargins(page, {10, 10, 7, 10}, 280, 400);
}

TCodeReportPage* TCodeRep::NewA4PortraitPage()
{
    TCodeReportPage* page = NewPage();
    page->SetPaperSize(DMPAPER_A4);
    page->SetOrientation(poPortrait);
    return SetPageMargins(page, {17, 10, 10, 10}, 190, 270);
}

TCodeReportPage* TCodeRep::NewLetterPortraitPage()
{
    TCodeReportPage* page = NewPage();
    page->SetOrientation(poPortrait);
    page->SetPaperSize(DMPAPER_LETTER);
    // Letter is 215.9 x 279.4 mm; taking off 20 across and 27 down gives 195.9 x 252.4, kept here
    // as 195 x 252.
    return SetPageMargins(page, {17, 10, 10, 10}, 195, 252);
}

TCodeReportPage* TCodeRep::NewA4LandscapePage()
{
    TCodeReportPage* page = NewPage();
    page->SetPaperSize(DMPAPER_A4);
    page->SetOrientation(poLandscape); // the sheet turns: 297 mm wide, 210 mm high
    // 297 - 14 - 13 = 270 wide and 210 - 10 - 10 = 190 high.
    return SetPageMargins(page, {10, 14, 13, 10}, 270, 190);
}

TCodeReportPage* TCodeRep::NewCustomPage(double nWidth, double nHeight)
{
    TCodeReportPage* page = NewPage();
    page->SetPaperSize(DMPAPER_USER);
    // The orientation follows the sizes given and is set before them, so that
    // turning swaps nothing: the paper is nWidth wide and nHeight high, as
    // PageWidth and PageHeight say.
    page->SetOrientation(nWidth > nHeight ? poLandscape : poPortrait);
    page->PaperHeight = nHeight;
    page->PaperWidth = nWidth;
    // With no margins the printable size equals the paper; for 100 x 50 the page is landscape, 100
    // wide, 50 high, and the whole sheet is printable.
    return SetPageMargins(page, {0, 0, 0, 0}, nWidth, nHeight);
}

TfrxDBDataset* TCodeRep::NewDataSet(TDataSet* aDataSet)
{
    // Without an owner nobody would free it.
    auto* dataSet = new TfrxDBDataset(parent() ? parent() : this, aDataSet);
    // AddDataSet registers it with this report, whichever object was chosen as owner above.
    AddDataSet(dataSet);
    return dataSet;
}

TGridDataSet* TCodeRep::NewGridDataSet(TcxGridDBTableView* aGrid)
{
    auto* dataSet = new TGridDataSet(this, aGrid);
    AddDataSet(dataSet);
    return dataSet;
}

TCodeReportPage::TCodeReportPage(QObject* owner) : TfrxReportPage(owner)
{
    // Only the family changes; size and style stay as the base page sets them.
    Font.setFamily(FormFontName());
}

template <class TBand> TBand* TCodeReportPage::NewBand(double heightMm, bool stretched)
{
    auto* band = new TBand(this);
    band->SetName(NewComponentName());
    // Each band starts where the previous one ended, so two bands of 5 mm put the second at Top 5
    // * fr01cm.
    band->Top = FInc;
    // FInc later adds this converted height, so it stays in the same units as Top and Height.
    band->Height = heightMm * fr01cm;
    band->Stretched = stretched;
    // Recorded so that NewChildBand can attach its child to this band.
    FLastBand = band;
    FInc += band->Height;
    return band;
}

template <class TBand> TBand* TCodeReportPage::NewGroupBand(int nHeight)
{
    auto* band = new TBand(this);
    band->SetName(NewComponentName());
    band->Top = FInc;
    band->Stretched = true;
    FLastBand = band;
    FInc += band->Height; // a new band's default height, not nHeight
    band->Height = nHeight * fr01cm;
    return band;
}

template <class TBand> TBand* TCodeReportPage::NewDataSetBand(TfrxDataSet* oDB)
{
    auto* band = NewBand<TBand>(1, true);
    // DataSet and RowCount are alternatives; the band gets exactly one of them.
    if (oDB)
        band->DataSet = oDB;
    else
        band->RowCount = 1;
    return band;
}

TfrxReportTitle* TCodeReportPage::NewTitleBand(double nHeight)
{
    return NewBand<TfrxReportTitle>(nHeight, true);
}

TfrxPageHeader* TCodeReportPage::NewPageHeaderBand(int nHeight)
{
    return NewBand<TfrxPageHeader>(nHeight, true);
}

TfrxPageFooter* TCodeReportPage::NewPageFooterBand(int nHeight)
{
    return NewBand<TfrxPageFooter>(nHeight, false);
}

TfrxHeader* TCodeReportPage::NewHeaderBand(int nHeight)
{
    return NewBand<TfrxHeader>(nHeight, true);
}

TfrxColumnHeader* TCodeReportPage::NewColumnHeaderBand(int nHeight)
{
    return NewBand<TfrxColumnHeader>(nHeight, true);
}

TfrxDataBand* TCodeReportPage::NewDataBand(int nHeight)
{
    auto* band = NewBand<TfrxDataBand>(nHeight, true);
    band->RowCount = 1;
    return band;
}

TfrxChild* TCodeReportPage::NewChildBand(int nHeight)
{
    // Checked first, so that a refused child leaves the page as it was.
    if (!FLastBand)
        throw EfrxReportError(QStringLiteral("A child band needs a band before it on page %1").arg(Name()));
    // Taken before NewBand, which replaces FLastBand with the child itself.
    TfrxBand* parent = FLastBand;
    auto* band = NewBand<TfrxChild>(nHeight, true);
    // The child is now FLastBand, so a further NewChildBand chains onto it rather than onto the
    // parent.
    parent->Child = band;
    return band;
}

TfrxMasterData* TCodeReportPage::NewMasterDataBand(TfrxDataSet* oDB)
{
    return NewDataSetBand<TfrxMasterData>(oDB);
}

TfrxDetailData* TCodeReportPage::NewDetailDataBand(TfrxDataSet* oDB)
{
    return NewDataSetBand<TfrxDetailData>(oDB);
}

TfrxSubdetailData* TCodeReportPage::NewSubDetailDataBand(TfrxDataSet* oDB)
{
    return NewDataSetBand<TfrxSubdetailData>(oDB);
}

TfrxFooter* TCodeReportPage::NewFooterBand(int)
{
    return NewBand<TfrxFooter>(0, true);
}

TfrxColumnFooter* TCodeReportPage::NewColumnFooterBand(int)
{
    return NewBand<TfrxColumnFooter>(0, true);
}

TfrxReportSummary* TCodeReportPage::NewReportSummaryBand(int)
{
    return NewBand<TfrxReportSummary>(0, true);
}

TfrxGroupHeader* TCodeReportPage::NewGroupHeaderBand(int nHeight)
{
    return NewGroupBand<TfrxGroupHeader>(nHeight);
}

TfrxGroupFooter* TCodeReportPage::NewGroupFooterBand(int nHeight)
{
    return NewGroupBand<TfrxGroupFooter>(nHeight);
}

TfrxPageFooter* TCodeReportPage::NewPageFooter()
{
    // Unlike NewBand, this neither names the band nor sets FLastBand, but it still moves FInc down
    // by fr01cm, as a 1 mm band from NewBand would.
    auto* band = new TfrxPageFooter(this);
    band->Top = FInc;
    band->Height = fr01cm;
    FInc += band->Height;
    return band;
}

TfrxPageFooter* TCodeReportPage::NewPageNumFooter()
{
    TfrxPageFooter* band = NewPageFooter();
    // The band is the memo's owner; Left and Top 0 put it at the band's corner, and AutoWidth with
    // baCenter centres its text across the band.
    auto* memo = new TfrxMemoView(band);
    memo->Align = baCenter;
    memo->AutoWidth = true;
    memo->StretchMode = smActualHeight;
    memo->Left = 0;
    memo->Top = 0;
    memo->Text = QStringLiteral("------ [PAGE#] / [TotalPages#] ------");
    return band;
}

// Without a grid, the base data set gets nullptr and Controller raises on first use.
TGridDataSet::TGridDataSet(QObject* aOwner, TcxGridDBTableView* aGrid)
    : TfrxDBDataset(aOwner, aGrid ? aGrid->DataController().DataSet() : nullptr), FGridView(aGrid)
{}

TcxGridDataController& TGridDataSet::Controller() const
{
    // FGridView is a QPointer, so a view that has been destroyed reads as null here and raises
    // rather than being used.
    if (!FGridView)
        throw EfrxReportError(QStringLiteral("Data set \"%1\" has no grid view to walk").arg(UserName));
    return FGridView->DataController();
}

void TGridDataSet::First()
{
    // Fetched before the base First, so a missing view raises before the data set moves.
    TcxGridDataController& controller = Controller();
    TfrxDBDataset::First();
    // Focusing row 0 moves the view's data set to the first row in the view's order, which is the
    // row the fields then read.
    controller.SetFocusedRowIndex(0);
    // The row count is taken once here; rows added or filtered out later do not change when Eof
    // turns true.
    FRows = controller.RowCount();
    // FCnt counts the rows reached so far, so FCnt - 1 is the focused row index.
    FCnt = 1;
}

// The data controller moves the view's data set onto the row, so the fields
// read next are that row's.
void TGridDataSet::Next()
{
    // Right after First, FCnt is 1, so Next focuses index 1, the second row, and FCnt becomes 2.
    Controller().SetFocusedRowIndex(FCnt);
    ++FCnt;
}

void TGridDataSet::Prior()
{
    // The current index is FCnt - 1, so FCnt - 2 is the row before it; from FCnt 3 this focuses
    // index 1 and leaves FCnt at 2.
    Controller().SetFocusedRowIndex(FCnt - 2);
    --FCnt;
}

bool TGridDataSet::Eof() const
{
    // For 3 rows, FCnt is 1 after First and 4 after three Next calls, so Eof turns true once the
    // last row has been passed; with 0 rows it is true right after First.
    return FCnt > FRows;
}

int TGridDataSet::RecordCount() const
{
    return FCnt;
}

void CodeRepStartup()
{
    // CodeRepShutdown unregisters the same three meta objects.
    RegisterClasses({&TCodeRep::staticMetaObject, &TCodeReportPage::staticMetaObject});
    RegisterClasses({&TGridDataSet::staticMetaObject});
}

void CodeRepShutdown()
{
    UnRegisterClasses({&TCodeRep::staticMetaObject, &TCodeReportPage::staticMetaObject});
    UnRegisterClasses({&TGridDataSet::staticMetaObject});
}
