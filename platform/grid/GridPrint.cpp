/*
 * Turns the grid's focused table view into a TPrintTable and hands it to the table printer, on a
 * device the caller supplies, in the print preview dialog or in a PDF file. GridTable builds the
 * cells from the view's shown columns and its lines. RenderPages picks the view, the font and the
 * fit option, and keeps the cuts the printer reports. Preview and PrintToPdf both set the paper
 * through ApplyToPrintDevice and then render through RenderPages.
 */
#include "platform/grid/GridPrint.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridSite.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Repository.h"

#include "platform/print/PdfFile.h"
#include "platform/print/TablePrinter.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// Fixed shades for header, group and footer cells; they do not follow the view's styles.
const QColor HeaderColor(220, 220, 220);
const QColor GroupColor(240, 240, 240);
const QColor FooterColor(235, 235, 235);
// Pixels per group level for a group row's indent, and the fixed indent of a preview line.
constexpr int LevelIndent = 16;

// The view as the table printer prints it: the column headers atop every
// page, each group row (every group expanded) kept with its first row, each
// row followed by its preview line, the footer row after the last row, the
// filter at the foot of every page when the link shows it.
TPrintTable GridTable(const TcxGridTableView& view, const TdxGridReportLink& link)
{
    const TcxGridDataController& data = view.DataController();
    // The preview column prints as its own line under each row, so it gets no cell column of its
    // own.
    const TcxGridColumn* preview = view.Preview.Visible ? view.Preview.Column : nullptr;
    QList<const TcxGridColumn*> columns;
    // Only shown columns print; a column's place in this list is its printed column number.
    for (const TcxGridColumn* column : view.VisibleColumns())
        if (column != preview && column->Shown())
            columns << column;
    const int count = int(columns.size());

    TPrintTable table;
    table.HeaderRows = 1;
    for (int index = 0; index < count; ++index) {
        const TcxGridColumn* column = columns[index];
        table.ColumnWidths << column->Width();
        // Header cells fill row 0, which HeaderRows = 1 marks as the header row; the braces give
        // row, column, row span, column span, text, two flags and the background.
        TPrintCell header{0, index, 1, 1, column->Caption(), true, false, HeaderColor};
        header.RightAligned = column->HeaderAlignmentHorz & Qt::AlignRight;
        header.Centered = column->HeaderAlignmentHorz & Qt::AlignHCenter;
        table.Cells << header;
    }
    int row = 1;
    const std::vector<TcxGridLine> lines = data.ExpandedLines();
    for (const TcxGridLine& line : lines) {
        // A line is either a group header (Group >= 0) or a data row, whose record is line.Row.
        if (line.Group >= 0) {
            // A group row spans every printed column (at least one, so a table with no columns
            // still gets a valid span) and is indented by its level: level 2 gives 32 pixels.
            table.Cells << TPrintCell{row,
                                      0,
                                      1,
                                      std::max(1, count),
                                      data.GroupRowText(line.Group),
                                      true,
                                      false,
                                      GroupColor,
                                      LevelIndent * data.Groups()[line.Group].Level};
            // KeepWithNext grows on demand to row + 1 entries; entries never set stay false.
            table.KeepWithNext.resize(row + 1);
            table.KeepWithNext[row] = true;
            ++row;
            continue;
        }
        for (int index = 0; index < count; ++index) {
            const TcxGridColumn* column = columns[index];
            // Data cells take their field's alignment; a column without a field stays left
            // aligned.
            TPrintCell cell{row, index, 1, 1, data.DisplayText(line.Row, column)};
            const TField* field = column->Field();
            cell.RightAligned = field && field->Alignment() == taRightJustify;
            cell.Centered = field && field->Alignment() == taCenter;
            // The column's content colour is used only when the link asks for native styles and
            // the column's style sets a colour.
            if (link.OptionsFormatting.UseNativeStyles && column->Styles.Content && column->Styles.Content->Color)
                cell.Background = *column->Styles.Content->Color;
            table.Cells << cell;
        }
        ++row;
        if (preview) {
            // The preview line belongs to its row: the row does not end a page without it.
            table.KeepWithNext.resize(row + 1);
            // Marks the data row just written (row - 1 after the increment), not the preview line.
            table.KeepWithNext[row - 1] = true;
            TPrintCell note{row, 0, 1, std::max(1, count), data.DisplayText(line.Row, preview)};
            note.Indent = LevelIndent;
            // Blue, like the preview text on screen.
            note.Color = QColor(0, 0, 255);
            table.Cells << note;
            ++row;
        }
    }
    // The footer row prints only when both the link and the view want footers; each cell takes the
    // view's summary text for its column.
    if (link.OptionsView.Footers && view.OptionsView.Footer) {
        for (int index = 0; index < count; ++index)
            table.Cells << TPrintCell{row, index, 1, 1, view.FooterText(columns[index]), true, true, FooterColor};
        ++row;
    }
    // Counts header, group, data, preview and footer rows together.
    table.RowCount = row;
    if (link.OptionsView.FilterBar)
        table.PageNote = FilterBarText(data.FilterText());
    return table;
}

} // namespace

TcxGridTableView* TdxGridReportLink::View() const
{
    // The link prints whichever view the grid has focused, and only a table view; a destroyed grid
    // or another kind of view gives null.
    return FGrid ? qobject_cast<TcxGridTableView*>(FGrid->FocusedView()) : nullptr;
}

void TdxGridReportLink::ApplyToPrintDevice(QPrinter& printer) const
{
    SetPrinterPaper(printer, PrinterPage.DMPaper, PrinterPage.Orientation == poLandscape);
}

int TdxGridReportLink::RenderPages(QPagedPaintDevice& device)
{
    TcxGridTableView* view = View();
    if (!view)
        throw Exception(QStringLiteral("The grid has no table view to print"));
    // The table widget's font face, so print matches the screen; the application font when the
    // view has no site. Its size is then fixed at 13 pixels.
    QFont font = view->GridSite() ? view->GridSite()->Table()->font() : QGuiApplication::font();
    font.setPixelSize(13);
    const TPrintResult result =
        PrintTable(device, GridTable(*view, *this), TPrintOptions{PrinterPage.ScaleMode == smFit, font});
    // Replaced on every rendering, so it describes only the last one.
    Cuts = result.Cuts;
    return result.Pages;
}

void TdxGridReportLink::Preview(bool modal)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyToPrintDevice(printer);
    QPrintPreviewDialog dialog(&printer, FGrid ? FGrid->window() : nullptr);
    dialog.setWindowTitle(ReportTitle.isEmpty() ? QStringLiteral("預覽列印") : ReportTitle);
    // The dialog asks for pages whenever it repaints; each request renders the whole report again
    // into the dialog's printer. The connection dies with the dialog.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* target) { RenderPages(*target); });
    if (modal)
        dialog.exec();
}

int TdxGridReportLink::PrintToPdf(const QString& path)
{
    // The callback sets the paper before rendering and passes the page count back as the result.
    return PrintPdfFile(path, [this](QPrinter& printer) {
        ApplyToPrintDevice(printer);
        return RenderPages(printer);
    });
}
