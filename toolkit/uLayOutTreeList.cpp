/*
 * Builds the tree list's columns from its data set and gives it print and sheet-save support.
 * LoadColumn adds one column per shown field and sizes it with TreeListColumnWidth. PrintJob can
 * best-fit the widths first, then copies the tree into a print table and returns a job that paints
 * that copy. PrintExecute and SaveXlsExecute serve as action handlers, and ActionUpdate enables an
 * action only while the data set has records.
 */
#include "platform/dataviews/ViewExport.h"
#include "platform/ui/Repository.h"
#include "toolkit/uLayOutViews.h"

#include <QPrinter>

// Closed data set: display width 10 with label "Name" (k = 4) gives max(10, 8) * 8 + 6 = 86. Open
// data set with start 40 and label "Amount" (k = 6): 5 < 12, so max(40, 6 * 16 + 4) = 100, plus 2
// gives 102.
int TreeListColumnWidth(const TField& field, bool dataSetOpen, int startWidth)
{
    const QString label = field.DisplayLabel();
    const int k = int(label.size());
    if (!dataSetOpen)
        return std::max(field.DisplayWidth(), 2 * k) * 8 + 6;
    int width = startWidth;
    if (field.DisplayWidth() < 2 * k) {
        // Only the label's first line counts, so for "Total\nAmount" shown is 5 and the label
        // floor is 84, not 196.
        const int lineFeed = int(label.indexOf(u'\n'));
        const int shown = lineFeed >= 0 ? lineFeed : k;
        width = std::max(width, shown * 16 + 4);
    }
    return width + 2;
}

TevDBTreeList::TevDBTreeList(QWidget* parent) : TcxDBTreeList(parent)
{
    OptionsView.GridLines = tlglBoth;
    SetStyleSheet(evTreeListStyleSheet);
}

void TevDBTreeList::LoadColumn()
{
    TUpdateGuard guard(*this);
    // The first band is reused when one exists, so new columns follow those already there; the
    // band is made before the null data-set check below.
    TcxTreeListBand* band = BandCount() > 0 ? Band(0) : CreateBand();
    const TDataSet* ds = DataSet();
    if (!ds)
        return;
    for (const TField* field : ds->Fields()) {
        if (!field->Visible() || field->DataType() == ftDataSet)
            continue;
        TcxDBTreeListColumn* column = CreateColumn(band);
        column->DataBinding.FieldName = field->FieldName();
        // The width a column gets when bound: its field's display width.
        column->Width = TreeListColumnWidth(*field, ds->Active(), field->DisplayWidth() * 8);
    }
}

TevPrintAction* TevDBTreeList::NewPrintAction(int aDMPaper, TevPrintStyles aStyles)
{
    return NewViewPrintAction(this, aDMPaper, aStyles);
}

TevAction* TevDBTreeList::NewSaveXlsAction()
{
    return NewViewSaveXlsAction(this);
}

TevPrintJob TevDBTreeList::PrintJob(int aDMPaper, TevPrintStyles aStyles)
{
    // Widths are fitted before the table is taken, so the printout uses the fitted widths.
    if (Has(aStyles, psBestFit)) {
        TUpdateGuard guard(*this);
        ApplyBestFit();
    }
    const TPrintTable table = TreeListPrintTable(*this);
    const bool fit = Has(aStyles, psFit);
    // The lambda holds its own copies of table and fit, so the job paints the state of the list as
    // it was here.
    return {aDMPaper, aStyles, [table, fit](QPrinter& printer) { return PaintTable(printer, table, fit); }};
}

void TevDBTreeList::PrintExecute(QObject* Sender)
{
    // A sender that is not a print action is ignored.
    if (auto* action = qobject_cast<TevPrintAction*>(Sender))
        PrintJob(action->PaperSize, action->PrintStyles).Preview();
}

void TevDBTreeList::SaveXlsExecute(QObject*)
{
    const QString path = AskXlsFileName();
    // An empty path from the file prompt means nothing is saved.
    if (!path.isEmpty())
        SaveTreeListXls(*this, path);
}

void TevDBTreeList::ActionUpdate(QObject* Sender)
{
    if (auto* action = qobject_cast<TAction*>(Sender)) {
        const TDataSet* ds = DataSet();
        // No data set, or zero records, disables the action.
        action->SetEnabled(ds && ds->RecordCount() > 0);
    }
}
