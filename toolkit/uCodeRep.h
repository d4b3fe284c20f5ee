#pragma once

#include <QPointer>

#include "platform/grid/GridView.h"
#include "platform/print/Fonts.h"
#include "platform/report/frxBands.h"
#include "platform/report/frxDBDataset.h"
#include "platform/report/frxPage.h"
#include "platform/report/frxReport.h"

class TfrxStyleItem;
class TCodeReportPage;
class TGridDataSet;

// A report built in code: pages of fixed paper formats and named styles.
// PageWidth and PageHeight give the printable size in millimetres of the
// page made last, for laying out its bands.
class TCodeRep : public TfrxReport
{
    Q_OBJECT
public:
    // Previews open maximised, zoomed to the page width.
    Q_INVOKABLE explicit TCodeRep(QObject* owner = nullptr);

    double PageWidth = 0;
    double PageHeight = 0;

    // A style of the form's font at that size; with aBorder, framed on all sides.
    TfrxStyleItem* AddStyle(const QString& aName, int aFontSize, TFontStyles aFontStyle, bool aBorder);

    TCodeReportPage* NewA4Page() { return NewA4PortraitPage(); }
    TCodeReportPage* NewA3Page();
    TCodeReportPage* NewA4PortraitPage();
    TCodeReportPage* NewLetterPortraitPage();
    TCodeReportPage* NewA4LandscapePage();
    // A page of user size, nWidth wide and nHeight high, without margins.
    TCodeReportPage* NewCustomPage(double nWidth, double nHeight);

    // A report data set over aDataSet, unnamed, known to the report's
    // expressions by the UserName the caller gives it. It belongs to the
    // report's owner, so that it can outlive the report; a report without
    // an owner keeps it itself.
    TfrxDBDataset* NewDataSet(TDataSet* aDataSet);
    // A report data set over the rows aGrid shows, owned by the report.
    TGridDataSet* NewGridDataSet(TcxGridDBTableView* aGrid);

private:
    struct TPageMargins
    {
        double Top, Left, Right, Bottom;
    };
    TCodeReportPage* NewPage();
    TCodeReportPage* SetPageMargins(TCodeReportPage* page, const TPageMargins& margins, double width, double height);
};

// A page whose bands are stacked one below the other as they are made:
// heights are given in millimetres, each new band's top is the bottom of the
// one before.
class TCodeReportPage : public TfrxReportPage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCodeReportPage(QObject* owner = nullptr);

    TfrxReportTitle* NewTitleBand(double nHeight);
    TfrxPageHeader* NewPageHeaderBand(int nHeight);
    TfrxPageFooter* NewPageFooterBand(int nHeight);
    TfrxHeader* NewHeaderBand(int nHeight);
    TfrxColumnHeader* NewColumnHeaderBand(int nHeight);
    // Prints once.
    TfrxDataBand* NewDataBand(int nHeight);
    // The child of the band made last; raises EfrxReportError when there is none.
    TfrxChild* NewChildBand(int nHeight);
    // 1 mm high, growing with its objects; once per record of oDB, or once
    // when oDB is nullptr.
    TfrxMasterData* NewMasterDataBand(TfrxDataSet* oDB);
    TfrxDetailData* NewDetailDataBand(TfrxDataSet* oDB);
    TfrxSubdetailData* NewSubDetailDataBand(TfrxDataSet* oDB);
    // These three are made 0 high whatever nHeight says; they grow with their objects.
    TfrxFooter* NewFooterBand(int nHeight);
    TfrxColumnFooter* NewColumnFooterBand(int nHeight);
    TfrxReportSummary* NewReportSummaryBand(int nHeight);
    // nHeight mm high, but the next band's top moves down only by a new
    // band's default height.
    TfrxGroupHeader* NewGroupHeaderBand(int nHeight);
    TfrxGroupFooter* NewGroupFooterBand(int nHeight);
    // An unnamed page footer 1 mm high; not the last band for NewChildBand.
    TfrxPageFooter* NewPageFooter();
    // The same with the text "------ <page> / <pages> ------" centred on it.
    TfrxPageFooter* NewPageNumFooter();

private:
    template <class TBand> TBand* NewBand(double heightMm, bool stretched);
    template <class TBand> TBand* NewGroupBand(int nHeight);
    template <class TBand> TBand* NewDataSetBand(TfrxDataSet* oDB);

    TfrxBand* FLastBand = nullptr;
    double FInc = 0;
};

// A report data set that walks the rows of a grid view in the order the
// view shows them, with its sorting and filtering, and reads each row from
// the view's data set, which the view's data controller moves along. It
// lists as many rows as the view had when First ran. RecordCount answers
// the number of the current row.
class TGridDataSet : public TfrxDBDataset
{
    Q_OBJECT
public:
    Q_INVOKABLE TGridDataSet(QObject* aOwner = nullptr, TcxGridDBTableView* aGrid = nullptr);

    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override;
    int RecordCount() const override;

private:
    TcxGridDataController& Controller() const;

    int FCnt = 0;
    int FRows = 0;
    QPointer<TcxGridDBTableView> FGridView; // not owned
};

// The module's start and end steps: its report classes into the class
// registry and out again.
void CodeRepStartup();
void CodeRepShutdown();
