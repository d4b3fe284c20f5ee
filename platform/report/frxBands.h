#pragma once

#include <QList>
#include <QPointer>

#include "platform/report/frxObjects.h"

class TfrxDataSet;
class TfrxChild;
class TfrxMemoView;

enum class TfrxBandKind
{
    ReportTitle,
    PageHeader,
    PageFooter,
    Header,
    ColumnHeader,
    MasterData,
    DetailData,
    SubdetailData,
    Child,
    GroupHeader,
    GroupFooter,
    Footer,
    ColumnFooter,
    ReportSummary
};

// A strip of a page printed as a whole: when it is printed is given by its
// kind (see TfrxReport::PrepareReport), where it is printed by the bands
// before it. Top orders the bands of one page; Height is the designed height.
class TfrxBand : public TfrxComponent
{
    Q_OBJECT
public:
    explicit TfrxBand(QObject* owner);
    virtual TfrxBandKind Kind() const = 0;

    // Grows to hold its objects (never below Height).
    bool Stretched = false;
    // Printed right after this band, wherever this band is printed.
    QPointer<TfrxChild> Child;

    QList<TfrxMemoView*> Objects() const;
};

// A band printed once per record of its data set, or RowCount times when it
// has none.
class TfrxDataBand : public TfrxBand
{
    Q_OBJECT
public:
    using TfrxBand::TfrxBand;
    TfrxBandKind Kind() const override { return TfrxBandKind::MasterData; }

    QPointer<TfrxDataSet> DataSet;
    int RowCount = 0;
};

// The kinds without fields of their own; they carry no meta-object of their
// own, so tell them apart by Kind().
#define VELMORA_FRX_BAND(Name, Base, KindValue)                                                                        \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        TfrxBandKind Kind() const override { return TfrxBandKind::KindValue; }                                         \
    };

VELMORA_FRX_BAND(TfrxReportTitle, TfrxBand, ReportTitle)
VELMORA_FRX_BAND(TfrxPageHeader, TfrxBand, PageHeader)
VELMORA_FRX_BAND(TfrxPageFooter, TfrxBand, PageFooter)
VELMORA_FRX_BAND(TfrxHeader, TfrxBand, Header)
VELMORA_FRX_BAND(TfrxColumnHeader, TfrxBand, ColumnHeader)
VELMORA_FRX_BAND(TfrxMasterData, TfrxDataBand, MasterData)
VELMORA_FRX_BAND(TfrxDetailData, TfrxDataBand, DetailData)
VELMORA_FRX_BAND(TfrxSubdetailData, TfrxDataBand, SubdetailData)
VELMORA_FRX_BAND(TfrxChild, TfrxBand, Child)
VELMORA_FRX_BAND(TfrxGroupFooter, TfrxBand, GroupFooter)
VELMORA_FRX_BAND(TfrxFooter, TfrxBand, Footer)
VELMORA_FRX_BAND(TfrxColumnFooter, TfrxBand, ColumnFooter)
VELMORA_FRX_BAND(TfrxReportSummary, TfrxBand, ReportSummary)

#undef VELMORA_FRX_BAND

// Printed before the first record and wherever the value of Condition
// changes from one record to the next; its group footer (the matching
// TfrxGroupFooter after the data band, innermost group first) closes the group.
// Condition is [<DataSet>."<Field>"] or <DataSet>."<Field>".
class TfrxGroupHeader : public TfrxBand
{
    Q_OBJECT
public:
    using TfrxBand::TfrxBand;
    TfrxBandKind Kind() const override { return TfrxBandKind::GroupHeader; }

    QString Condition;
};
