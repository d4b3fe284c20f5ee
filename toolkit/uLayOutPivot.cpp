/*
 * Lays out, prints and saves a pivot grid bound to data fields. AddField adds a visible field in a
 * given area with a summary type. ExpandAll opens every visible field, best-fits and focuses the
 * first data cell. Printing goes through PrintJob, which captures the pivot as a print table and
 * hands a painter to TevPrintJob, while the actions from NewPrintAction and NewSaveXlsAction call
 * back into PrintExecute, SaveXlsExecute and ActionUpdate.
 */
#include "platform/dataviews/ViewExport.h"
#include "toolkit/uLayOutViews.h"

#include <QPrinter>

TcxDBPivotGridField* TevDBPivotGrid::AddField(const TField* aField, TcxPivotGridFieldArea aArea,
                                              TcxPivotGridSummaryType aType)
{
    TcxDBPivotGridField* field = CreateField();
    field->SetFieldName(aField->FieldName());
    // 8 per display character plus 10: display width 12 gives 106.
    field->Width = aField->DisplayWidth() * 8 + 10;
    field->SetArea(aArea);
    field->SetSummaryType(aType);
    field->SetVisible(true);
    return field;
}

void TevDBPivotGrid::ExpandAll()
{
    for (int i = 0; i < FieldCount(); ++i)
        if (Field(i)->Visible())
            Field(i)->ExpandAll();
    ApplyBestFit();
    const TPivotTableModel* model = PivotModel();
    // The index just past the header rows and columns is the first data cell.
    setCurrentIndex(model->index(model->HeaderRows(), model->HeaderColumns()));
}

TevPrintAction* TevDBPivotGrid::NewPrintAction(int aDMPaper, TevPrintStyles aStyles)
{
    return NewViewPrintAction(this, aDMPaper, aStyles);
}

TevAction* TevDBPivotGrid::NewSaveXlsAction()
{
    return NewViewSaveXlsAction(this);
}

TevPrintJob TevDBPivotGrid::PrintJob(int aDMPaper, TevPrintStyles aStyles)
{
    // Best fit runs in its own update batch, which the guard closes before the table is captured.
    if (Has(aStyles, psBestFit)) {
        TUpdateGuard guard(*this);
        ApplyBestFit();
    }
    const TPrintTable table = PivotPrintTable(*this);
    const bool fit = Has(aStyles, psFit);
    // The lambda holds a copy of the table, so the preview paints the pivot as it was at this
    // call.
    return {aDMPaper, aStyles, [table, fit](QPrinter& printer) { return PaintTable(printer, table, fit); }};
}

void TevDBPivotGrid::PrintExecute(QObject* Sender)
{
    auto* action = qobject_cast<TevPrintAction*>(Sender);
    if (!action)
        return;
    PrintJob(action->PaperSize, action->PrintStyles).Preview();
}

void TevDBPivotGrid::Print()
{
    // The default print: paper code 9, landscape, best fit and fit to page.
    PrintJob(9, TevPrintStyles{psLandScape, psBestFit, psFit}).Preview();
}

void TevDBPivotGrid::SaveXlsExecute(QObject*)
{
    const QString path = AskXlsFileName();
    if (!path.isEmpty())
        SavePivotXls(*this, path);
}

void TevDBPivotGrid::SaveToxls()
{
    SaveXlsExecute(nullptr);
}

void TevDBPivotGrid::ActionUpdate(QObject* Sender)
{
    // Enabled only while the pivot has records.
    if (auto* action = qobject_cast<TAction*>(Sender))
        action->SetEnabled(RecordCount() > 0);
}
