/*
 * Builds the toolkit's grids and their table views. TevLayoutGroup::NewGrid places a grid in a
 * layout group. TevGrid::NewView adds a level, binds a view to a data source with key fields taken
 * from the data set, applies the shared style sheet and loads one column per visible field.
 * TevBaseGridView sizes and marks those columns, adds footers, a preview line and memo fitting,
 * and makes print and xls actions whose handlers call back into PrintExecute, SaveXlsExecute and
 * ActionUpdate. TBookmarkList turns a multi-selection into data-set bookmarks by focusing each
 * picked record in turn, all inside one BeginUpdate/EndUpdate pair.
 */
#include "toolkit/uLayOutGrid.h"

#include "platform/grid/GridExport.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/Repository.h"
#include "toolkit/uLayOutDBEditors.h"
#include "toolkit/uLayOutPrint.h"
#include "toolkit/uLayOutShared.h"

#include <QPrinter>

// Null until set elsewhere. NewView assigns the value it holds when each view is made, so setting
// it later does not change views that already exist.
const void* evGridStyleSheet = nullptr;

// Joins, in field order and with ';', the names of fields whose provider flags include pfInKey:
// key fields ID and LINE give "ID;LINE", and no key field gives an empty string. aDataSet must not
// be null; NewView checks this before calling.
QString KeyFieldNamesOf(const TDataSet* aDataSet)
{
    QStringList names;
    for (const TField* field : aDataSet->Fields())
        if (field->ProviderFlags().testFlag(pfInKey))
            names << field->FieldName();
    return names.join(u';');
}

// ---- TevLayoutGroup.NewGrid ----

TevGrid* TevLayoutGroup::NewGrid(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, int nWidth, int nHeight)
{
    // The grid's parent is the group's widget. Width and height are set only when positive, so 0
    // or a negative value keeps the grid's own size; Place then adds it with the given alignment
    // and an empty caption.
    auto* grid = new TevGrid(Widget());
    if (nWidth > 0)
        SetWidth(grid, nWidth);
    if (nHeight > 0)
        SetHeight(grid, nHeight);
    return Place(grid, aVert, aHorz, QString());
}

// ---- TevGrid ----

template <class TView> TView* TevGrid::NewView(TDataSource* ds, QObject* owner, bool load, bool loadFirst)
{
    // Each view gets a new level of its own. The view is owned by owner when one is given,
    // otherwise by that level.
    TcxGridLevel* level = Levels().Add();
    auto* view = new TView(owner ? owner : level);
    // Key field names are assigned before the data source is attached; with no data source or no
    // data set they are empty.
    view->DataController().KeyFieldNames = ds && ds->DataSet() ? KeyFieldNamesOf(ds->DataSet()) : QString();
    view->DataController().SetDataSource(ds);
    view->Styles.StyleSheet = evGridStyleSheet;
    // loadFirst decides whether columns load before or after the view is set on its level. The
    // record views load first; the selection views load after attaching.
    if (load && loadFirst)
        view->LoadColumns();
    level->SetGridView(view);
    if (load && !loadFirst)
        view->LoadColumns();
    return view;
}

TevRecordGridAppend* TevGrid::NewRecordAppend(TDataSource* ds)
{
    return NewView<TevRecordGridAppend>(ds, nullptr, true, true);
}

TevRecordGridInsert* TevGrid::NewRecordInsert(TDataSource* ds)
{
    return NewView<TevRecordGridInsert>(ds, nullptr, true, true);
}

TevRecordGridEdit* TevGrid::NewRecordEdit(TDataSource* ds)
{
    return NewView<TevRecordGridEdit>(ds, nullptr, true, true);
}

TevRecordGridView* TevGrid::NewRecordView(TDataSource* ds, bool aAutoLoad)
{
    // The owner is the grid's parent object, or the grid itself when it has none, instead of the
    // level. aAutoLoad decides whether any columns are loaded at all.
    return NewView<TevRecordGridView>(ds, parent() ? parent() : this, aAutoLoad, true);
}

TevSelectGridView* TevGrid::NewSelectView(TDataSource* ds)
{
    // Selection views load their columns after being set on the level (loadFirst false).
    return NewView<TevSelectGridView>(ds, nullptr, true, false);
}

TevMultiSelectGridView* TevGrid::NewMultiSelectView(TDataSource* ds)
{
    return NewView<TevMultiSelectGridView>(ds, nullptr, true, false);
}

TcxGridChartView* TevGrid::NewChartView()
{
    // Chart views get no data source, key fields or style sheet: only a level with a chart view
    // owned by it.
    TcxGridLevel* level = Levels().Add();
    auto* view = new TcxGridChartView(level);
    level->SetGridView(view);
    return view;
}

TcxGridPopupMenu* TevGrid::NewPopupMenu()
{
    auto* menu = new TcxGridPopupMenu(this);
    menu->SetGrid(this);
    return menu;
}

void TevGrid::SaveXls()
{
    // An empty path means the dialog was cancelled, and nothing is written.
    const QString path = AskXlsFileName();
    if (!path.isEmpty())
        ExportGridToExcel(path, this, true, true, evXlsNativeFormat, QStringLiteral("xls"));
}

// ---- TevBaseGridView ----

TevBaseGridView::TevBaseGridView(QObject* owner) : TcxGridDBTableView(owner)
{
    // Every derived view starts from these settings: no group-by box, rows that grow to fit cell
    // text, the record indicator shown, quick column customization on, and date-time filtering
    // that ignores the time part.
    OptionsView.GroupByBox = false;
    OptionsView.CellAutoHeight = true;
    OptionsView.Indicator = true;
    OptionsView.GroupByHeaderLayout = ghlHorizontal;
    OptionsCustomize.ColumnsQuickCustomization = true;
    DateTimeHandling.IgnoreTimeForFiltering = true;
}

void TevBaseGridView::LoadColumns()
{
    // Updates are batched. The catch ends the batch before rethrowing, so a field that fails does
    // not leave the view stuck in update mode.
    BeginUpdate();
    try {
        // Only visible fields get a column, and nested data-set fields (ftDataSet) never do. With
        // no data set, nothing is loaded.
        if (TDataSet* dataSet = DataController().DataSet())
            for (TField* field : dataSet->Fields())
                if (field->Visible() && field->DataType() != ftDataSet)
                    LoadFieldColumn(field);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TevBaseGridView::ReLoadColumn()
{
    // Every existing column is dropped first, including columns added by hand.
    ClearItems();
    LoadColumns();
}

namespace {

// A one-digit decimal shows as a check box (0 or 1).
bool TakesBcdCheckBox(const TField& field)
{
    // The global evNoBcdCheckBox turns this off for every field.
    return !evNoBcdCheckBox && IsBcdCheckBoxField(&field);
}

void MarkReadOnly(TcxGridColumn* column)
{
    // Marking a column read-only turns editing off and applies the shared evReadOnlyStyle.
    // ToolkitStartup gives that style the tooltip background colour; before startup it is null.
    column->Options.Editing = false;
    column->Styles.Content = evReadOnlyStyle;
}

} // namespace

void TevBaseGridView::LoadFieldColumn(TField* aField)
{
    TcxGridColumn* column = CreateColumn();
    const TFieldType type = aField->DataType();
    // Memo and CLOB columns may best-fit up to 1024 wide.
    if (type == ftMemo || type == ftOraClob || type == ftWideMemo)
        column->BestFitMaxWidth = 1024;
    column->HeaderAlignmentHorz = Qt::AlignHCenter;
    column->SetFieldName(aField->FieldName());
    const TProviderFlags flags = aField->ProviderFlags();
    // Read-only marking happens only while CellSelect is on; TevRecordGridView turns it off. A
    // column becomes read-only for a calculated or read-only field, for a field with no provider
    // flags, and for a field whose only flag is pfInUpdate.
    if (OptionsSelection.CellSelect &&
        (aField->FieldKind() == fkCalculated || aField->ReadOnly() || !flags || flags == TProviderFlags(pfInUpdate)))
        MarkReadOnly(column);
    QString label = aField->DisplayLabel();
    // k is the label length, measured before the label is cut at its first line break below.
    const int k = int(label.size());
    const TDataSet* dataSet = aField->DataSet();
    // With an active data set the column keeps its current width. If the display width is under
    // 2*k, the label's first line sets a floor of 16 per character plus 4. Example: label "Amount"
    // (k=6) with display width 10 < 12 gives a floor of 100, so width 80 becomes 100, then 102
    // after the +2.
    if (dataSet && dataSet->Active()) {
        int width = column->Width();
        if (aField->DisplayWidth() < 2 * k) {
            if (const qsizetype lf = label.indexOf(u'\n'); lf >= 0)
                label.truncate(lf);
            width = std::max(width, 16 * int(label.size()) + 4);
        }
        column->SetWidth(width + 2);
    } else {
        // With a closed data set the width comes from character counts alone: 8 times the larger
        // of the display width and 2*k, plus 6. Display width 10 with a 6-character label gives
        // 8*12+6=102.
        column->SetWidth(8 * std::max(aField->DisplayWidth(), 2 * k) + 6);
    }
    if (TakesBcdCheckBox(*aField))
        column->RepositoryItem = BcdCheckBoxItem();
}

TcxGridDBColumn* TevBaseGridView::NewFieldColumn(const QString& aFieldName)
{
    // A bare column bound by name; none of LoadFieldColumn's width, alignment or read-only rules
    // apply.
    TcxGridColumn* column = CreateColumn();
    column->SetFieldName(aFieldName);
    return column;
}

TcxGridDBColumn* TevBaseGridView::GetColumn(const TField* AField) const
{
    // Looks the column up by field name. A null field, or no column with that name, gives null.
    return AField ? GetColumnByFieldName(AField->FieldName()) : nullptr;
}

void TevBaseGridView::ColumnReadOnly(const TField* aFld)
{
    // Does nothing when the field has no column.
    if (TcxGridColumn* column = GetColumn(aFld)) {
        MarkReadOnly(column);
        LayoutChanged();
    }
}

void TevBaseGridView::SetColumnFooter(const TField* aFld, TcxSummaryKind aFooterKind, const QString& aPicture)
{
    TcxGridColumn* column = GetColumn(aFld);
    // A hidden or missing column gets no footer, and then the footer row is not turned on.
    if (!column || !column->Visible())
        return;
    column->Summary.FooterKind = aFooterKind;
    // An explicit picture wins. Otherwise only numeric fields copy their display format; other
    // fields keep the column's current footer format.
    if (!aPicture.isEmpty())
        column->Summary.FooterFormat = aPicture;
    else if (dynamic_cast<const TNumericField*>(aFld))
        column->Summary.FooterFormat = aFld->DisplayFormat();
    // The footer row is a view-wide option, shown under every column.
    OptionsView.Footer = true;
    LayoutChanged();
}

void TevBaseGridView::SetFirstColumnCount()
{
    // Without a column there is nothing to count under.
    if (ColumnCount() > 0)
        SetColumnFooter(Columns(0)->Field(), skCount, QString());
}

TcxGridColumn* TevBaseGridView::NewCheckColumn(const QString& aCaption, const QString& cKey)
{
    // Smart refresh is turned on, and the key fields are replaced by cKey, overriding the pfInKey
    // names NewView set.
    DataController().DataModeController.SmartRefresh = true;
    DataController().KeyFieldNames = cKey;
    TcxGridColumn* column = CreateColumn();
    column->SetCaption(aCaption);
    // Boolean values, a check-box editor that posts at once, and null shown as unchecked.
    column->SetValueTypeClass(vtBoolean);
    column->PropertiesClass = pcCheckBox;
    column->Properties.ImmediatePost = true;
    column->Properties.NullStyle = nssUnchecked;
    return column;
}

void TevBaseGridView::MoveToPreview(const TField* aField)
{
    TcxGridColumn* column = GetColumn(aField);
    // The preview is turned on even when the field has no column, with a null preview column; only
    // an existing column is hidden.
    Preview.Visible = true;
    Preview.Column = column;
    Preview.MaxLineCount = TcxGridPreview::NoLimit;
    if (column)
        column->SetVisible(false);
    LayoutChanged();
}

TevColRange* TevBaseGridView::ColCustomRange(const TField* aFld, const TevColRangeClass& aGrp)
{
    TcxGridColumn* column = GetColumn(aFld);
    // Calls the class reference, normally a CreateBy from ColRangeClassOf, on the field's column.
    // Returns null when the column or the reference is missing.
    return column && aGrp ? aGrp(column) : nullptr;
}

void TevBaseGridView::AutoWidth()
{
    // Starts at 16, adds the indicator width plus 2, then each visible column plus 1. An indicator
    // of 12 and columns of 100 and 80 give 16+14+101+81=212.
    int w = 16;
    if (OptionsView.Indicator)
        w += OptionsView.IndicatorWidth + 2;
    for (const TcxGridColumn* column : VisibleColumns())
        w += column->Width() + 1;
    if (TcxGrid* grid = Control())
        SetWidth(grid, w);
}

void TevBaseGridView::AutoMemoWidth()
{
    for (int i = 0; i < ColumnCount(); ++i) {
        TcxGridColumn* column = Columns(i);
        if (dynamic_cast<const TMemoField*>(column->Field())) {
            // Tag 1 marks a memo column for FitMemoColumns. Each marked column may shrink to half
            // its current width.
            column->Tag = 1;
            column->SetMinWidth(column->Width() / 2);
        }
    }
    // Fits once now and again on every grid resize. The QPointer keeps the handler from using a
    // deleted view, and assigning OnResize replaces any handler set before.
    FitMemoColumns(this);
    if (TcxGrid* grid = Control())
        grid->OnResize = [view = QPointer<TevBaseGridView>(this)](QObject* sender) {
            if (view)
                view->FitMemoColumns(sender);
        };
}

void TevBaseGridView::FitMemoColumns(QObject*)
{
    TcxGrid* grid = Control();
    if (!grid)
        return;
    // The room left is the content width minus 18 and the indicator. Shown non-memo columns
    // subtract their widths and shown memo columns are counted. Example: width 600, indicator 12,
    // one other column of 200 and two memo columns give 600-18-13-200=369, so each memo column
    // gets 184.
    int free = grid->contentsRect().width() - 18;
    if (OptionsView.Indicator)
        free -= OptionsView.IndicatorWidth + 1;
    // Only the columns shown take room: a column the view groups by is hidden.
    int n = 0;
    for (const TcxGridColumn* column : VisibleColumns()) {
        if (!column->Shown())
            continue;
        if (column->Tag == 1)
            ++n;
        else
            free -= column->Width();
    }
    // No memo column shown: nothing shares the room (and nothing to divide by).
    if (free < 1 || n == 0)
        return;
    BeginUpdate();
    for (TcxGridColumn* column : VisibleColumns())
        if (column->Shown() && column->Tag == 1)
            column->SetWidth(free / n);
    EndUpdate();
}

TevPrintAction* TevBaseGridView::NewPrintAction(int aDMPaper, TevPrintStyles aStyles)
{
    // The action is owned by the view and runs PrintExecute. Its update enables it only while the
    // view has rows.
    return NewViewPrintAction(this, aDMPaper, aStyles);
}

TevAction* TevBaseGridView::NewSaveXlsAction()
{
    return NewViewSaveXlsAction(this);
}

TevButton* TevBaseGridView::NewSaveXlsButton(TevLayoutGroup* aGroup)
{
    return aGroup->NewButton(NewSaveXlsAction(), ahRight);
}

void TevBaseGridView::AddGridButtons(TevLayoutGroup* aGroup)
{
    // Paper code 9, landscape and scaled to fit; best fit is not included.
    aGroup->NewButton(NewPrintAction(9, {psLandScape, psFit}), ahRight);
    aGroup->NewButton(NewSaveXlsAction(), ahRight);
}

void TevBaseGridView::ActionUpdate(QObject* Sender)
{
    // Enabled only while the data controller has at least one row.
    if (auto* action = qobject_cast<TAction*>(Sender))
        action->SetEnabled(DataController().RowCount() > 0);
}

std::unique_ptr<TdxGridReportLink> TevBaseGridView::NewReportLink(const TevPrintAction& action)
{
    if (action.PrintStyles.Contains(psBestFit))
        ApplyBestFit(); // its own BeginUpdate and EndUpdate on every path
    auto link = std::make_unique<TdxGridReportLink>(Control());
    link->OptionsFormatting.UseNativeStyles = true;
    // The filter bar prints only when a filter is set, and footers follow the view's own footer
    // option.
    link->OptionsView.FilterBar = !DataController().FilterText().isEmpty();
    link->OptionsView.Footers = OptionsView.Footer;
    link->OptionsView.Caption = false;
    link->PrinterPage.DMPaper = action.PaperSize;
    link->PrinterPage.Orientation = action.PrintStyles.Contains(psLandScape) ? poLandscape : poPortrait;
    // Without psFit the scale mode stays at the link's default.
    if (action.PrintStyles.Contains(psFit))
        link->PrinterPage.ScaleMode = smFit;
    // The caller owns the link. In PrintExecute the temporary is freed at the end of the statement
    // that previews it.
    return link;
}

void TevBaseGridView::PrintExecute(QObject* Sender)
{
    // Only a TevPrintAction carries paper size and styles; any other sender is ignored.
    auto* action = qobject_cast<TevPrintAction*>(Sender);
    if (!action)
        return;
    NewReportLink(*action)->Preview(true);
}

void TevBaseGridView::SaveXlsExecute(QObject*)
{
    // Nothing happens unless the view's control is a TevGrid.
    if (auto* grid = qobject_cast<TevGrid*>(Control()))
        grid->SaveXls();
}

// ---- the view classes ----

TevRecordGridAppend::TevRecordGridAppend(QObject* owner) : TevBaseGridView(owner)
{
    // Enter and Tab move through cells, and a new record starts at its first cell.
    OptionsBehavior.GoToNextCellOnEnter = true;
    OptionsBehavior.FocusCellOnTab = true;
    OptionsBehavior.FocusFirstCellOnNewRecord = true;
}

TevRecordGridInsert::TevRecordGridInsert(QObject* owner) : TevBaseGridView(owner)
{
    // The same as the append view, plus the new-item row.
    OptionsView.NewItemRow = true;
    OptionsBehavior.GoToNextCellOnEnter = true;
    OptionsBehavior.FocusCellOnTab = true;
    OptionsBehavior.FocusFirstCellOnNewRecord = true;
}

TevRecordGridEdit::TevRecordGridEdit(QObject* owner) : TevBaseGridView(owner)
{
    // Existing rows only: no new-item row, no inserting or deleting, while Enter and Tab still
    // move between cells.
    OptionsView.NewItemRow = false;
    OptionsData.Deleting = false;
    OptionsData.Inserting = false;
    OptionsBehavior.GoToNextCellOnEnter = true;
    OptionsBehavior.FocusCellOnTab = true;
}

TevRecordGridView::TevRecordGridView(QObject* owner) : TevRecordGridEdit(owner)
{
    // Whole rows are selected. With CellSelect off, LoadFieldColumn marks no column read-only.
    OptionsSelection.CellSelect = false;
}

void TevRecordGridView::IncSearchColumn(const TField* aFld)
{
    // A field with no column gives a null search item, yet incremental search is still turned on.
    OptionsBehavior.IncSearchItem = GetColumn(aFld);
    OptionsBehavior.IncSearch = true;
}

TevMultiSelectGridView::TevMultiSelectGridView(QObject* owner) : TevSelectGridView(owner)
{
    // Keeps the inherited view settings and adds selecting many rows, which GetBookmarkList then
    // reads.
    OptionsSelection.MultiSelect = true;
}

std::unique_ptr<TBookmarkList> TevMultiSelectGridView::GetBookmarkList()
{
    // The list is built at once from the current selection and moves the data set while doing so.
    return std::make_unique<TBookmarkList>(this);
}

// ---- TBookmarkList ----

TBookmarkList::TBookmarkList(TevMultiSelectGridView* v)
{
    // FNow starts before the first entry, so the first NextBookmark goes to index 0.
    FNow = -1;
    FCnt = v->Controller().SelectedRecordCount();
    FDataSet = v->DataController().DataSet();
    // One slot per selected record; the loop below fills every one.
    FBookmark.resize(FCnt);
    v->BeginUpdate();
    try {
        // The focused record is kept so that the selection can be reduced to it at the end.
        const TcxGridRecord focused = v->Controller().FocusedRecord();
        // The selection is read before focusing changes anything.
        std::vector<TcxGridRecord> picked;
        for (int i = 0; i < FCnt; ++i)
            picked.push_back(v->Controller().SelectedRecords(i));
        for (int i = 0; i < FCnt; ++i) {
            // Focusing a record moves the data set onto it, so GetBookmark captures that row.
            picked[i].SetFocused(true);
            FBookmark[i] = FDataSet->GetBookmark();
        }
        // The whole selection is cleared, then only the record focused before is selected again,
        // found by its index.
        v->DataController().ClearSelection();
        if (focused.IsValid())
            TcxGridRecord(v, focused.Index()).SetSelected(true);
    } catch (...) {
        // The batch is ended on the error path too, before rethrowing.
        v->EndUpdate();
        throw;
    }
    v->EndUpdate();
}

TBookmarkList::~TBookmarkList()
{
    // FDataSet is a QPointer, so bookmarks are freed through the data set only while it still
    // exists.
    if (FDataSet)
        for (const TBookmark& bookmark : FBookmark)
            FDataSet->FreeBookmark(bookmark);
}

void TBookmarkList::GotoBookmark(int nPos)
{
    // at throws std::out_of_range for a position outside 0..Count()-1.
    FDataSet->GotoBookmark(FBookmark.at(nPos));
}

bool TBookmarkList::NextBookmark()
{
    // Each call advances one entry, so while (list.NextBookmark()) visits every picked row once.
    // After the end, FNow keeps rising and the data set stays where it is.
    ++FNow;
    if (FNow < FCnt)
        FDataSet->GotoBookmark(FBookmark[FNow]);
    return FNow < FCnt;
}
