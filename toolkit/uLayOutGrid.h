#pragma once

// The toolkit's data grid: a grid whose views are made in one call each
// (record views for appending, inserting, editing and viewing, selection
// views, chart views), loading a column per field with the system's widths
// and read-only marking, with footers, a preview line, memo-column fitting
// and ready-made print preview and xls save actions.

#include "platform/data/DataSource.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridPopupMenu.h"
#include "platform/grid/GridPrint.h"
#include "toolkit/uLayOut.h"

#include <functional>
#include <initializer_list>
#include <memory>

class TevRecordGridAppend;
class TevRecordGridInsert;
class TevRecordGridEdit;
class TevRecordGridView;
class TevSelectGridView;
class TevMultiSelectGridView;
class TBookmarkList;
class TevGridDBChartView;

// A table-view style sheet that every new view takes; none by default.
extern const void* evGridStyleSheet;

// The fields of the data set that identify a row (pfInKey), "a;b".
QString KeyFieldNamesOf(const TDataSet* aDataSet);

enum TevPrintStyle
{
    psLandScape,
    psBestFit,
    psFit
};

// A set of print styles in one byte, psLandScape as bit 0.
class TevPrintStyles
{
public:
    constexpr TevPrintStyles() = default;
    constexpr TevPrintStyles(std::initializer_list<TevPrintStyle> styles)
    {
        for (TevPrintStyle style : styles)
            FBits = quint8(FBits | (1u << style));
    }
    constexpr bool Contains(TevPrintStyle style) const { return FBits & (1u << style); }
    constexpr quint8 Bits() const { return FBits; }

private:
    quint8 FBits = 0;
};

class TevPrintAction : public TAction
{
    Q_OBJECT
public:
    using TAction::TAction;
    int PaperSize = 9; // a Windows paper code
    TevPrintStyles PrintStyles;
};

class TevGrid : public TcxGrid
{
    Q_OBJECT
public:
    using TcxGrid::TcxGrid;
    TevLayoutItem* LayoutItem = nullptr;

    TevRecordGridAppend* NewRecordAppend(TDataSource* ds);
    TevRecordGridInsert* NewRecordInsert(TDataSource* ds);
    TevRecordGridEdit* NewRecordEdit(TDataSource* ds);
    // Owned by the grid's owner, unlike the other views.
    TevRecordGridView* NewRecordView(TDataSource* ds, bool aAutoLoad);
    TevSelectGridView* NewSelectView(TDataSource* ds);
    TevMultiSelectGridView* NewMultiSelectView(TDataSource* ds);
    TcxGridChartView* NewChartView();
#if VELMORA_CHARTS
    // A data-bound chart on a new level, its value captions set (uLayOutViews.h).
    TevGridDBChartView* NewDBChartView(TDataSource* ds);
#endif
    TcxGridPopupMenu* NewPopupMenu();
    // Asks for a file name (the save dialog of the views' xls actions) and
    // writes the grid's active view there as an xls workbook.
    void SaveXls();

private:
    template <class TView> TView* NewView(TDataSource* ds, QObject* owner, bool load, bool loadFirst);
};

// The column extension base: other code derives from it to attach
// behaviour to a column, which owns it.
class TevColRange : public QObject
{
    Q_OBJECT
public:
    explicit TevColRange(TcxGridColumn* aCol) : QObject(aCol) {}
    static TevColRange* CreateBy(TcxGridColumn* aCol) { return new TevColRange(aCol); }
};
// A class reference: its CreateBy.
using TevColRangeClass = std::function<TevColRange*(TcxGridColumn*)>;
template <class T> TevColRangeClass ColRangeClassOf()
{
    return [](TcxGridColumn* column) -> TevColRange* { return T::CreateBy(column); };
}

class TevBaseGridView : public TcxGridDBTableView
{
    Q_OBJECT
public:
    explicit TevBaseGridView(QObject* owner);

    TcxGridDBColumn* NewFieldColumn(const QString& aFieldName);
    void LoadFieldColumn(TField* aField);
    void ReLoadColumn();
    TcxGridDBColumn* GetColumn(const TField* AField) const;

    void ColumnReadOnly(const TField* aFld);
    void SetColumnFooter(const TField* aFld, TcxSummaryKind aFooterKind, const QString& aPicture);
    void SetFirstColumnCount();
    TcxGridColumn* NewCheckColumn(const QString& aCaption, const QString& cKey);
    void MoveToPreview(const TField* aField);
    TevColRange* ColCustomRange(const TField* aFld, const TevColRangeClass& aGrp);

    void AutoWidth();
    void AutoMemoWidth();

    TevPrintAction* NewPrintAction(int aDMPaper, TevPrintStyles aStyles);
    TevAction* NewSaveXlsAction();
    TevButton* NewSaveXlsButton(TevLayoutGroup* aGroup);
    void AddGridButtons(TevLayoutGroup* aGroup);

    // The report link the print action previews: steps up to the page set-up.
    std::unique_ptr<TdxGridReportLink> NewReportLink(const TevPrintAction& action);

    // Protected in spirit: the handlers of the actions and the resize.
    void LoadColumns();
    void PrintExecute(QObject* Sender);
    void SaveXlsExecute(QObject* Sender);
    void ActionUpdate(QObject* Sender);
    void FitMemoColumns(QObject* Sender);
};

class TevRecordGridAppend : public TevBaseGridView
{
    Q_OBJECT
public:
    explicit TevRecordGridAppend(QObject* owner);
};

class TevRecordGridInsert : public TevBaseGridView
{
    Q_OBJECT
public:
    explicit TevRecordGridInsert(QObject* owner);
};

class TevRecordGridEdit : public TevBaseGridView
{
    Q_OBJECT
public:
    explicit TevRecordGridEdit(QObject* owner);
};

class TevRecordGridView : public TevRecordGridEdit
{
    Q_OBJECT
public:
    explicit TevRecordGridView(QObject* owner);
    // Typing in the grid searches this field's column.
    void IncSearchColumn(const TField* aFld);
};

class TevSelectGridView : public TevRecordGridView
{
    Q_OBJECT
public:
    using TevRecordGridView::TevRecordGridView;
};

class TevMultiSelectGridView : public TevSelectGridView
{
    Q_OBJECT
public:
    explicit TevMultiSelectGridView(QObject* owner);
    // The caller owns the list.
    std::unique_ptr<TBookmarkList> GetBookmarkList();
};

// The rows picked in a multi-selection view as bookmarks of its data set, in
// the order they were picked. Building it leaves the data set on the last
// picked row and only the row focused before selected.
class TBookmarkList
{
public:
    explicit TBookmarkList(TevMultiSelectGridView* v);
    ~TBookmarkList();
    TBookmarkList(const TBookmarkList&) = delete;
    TBookmarkList& operator=(const TBookmarkList&) = delete;

    int Count() const { return FCnt; }
    void GotoBookmark(int nPos);
    // The next picked row becomes current; false after the last.
    bool NextBookmark();

private:
    int FNow = -1;
    int FCnt = 0;
    QPointer<TDataSet> FDataSet;
    std::vector<TBookmark> FBookmark;
};
