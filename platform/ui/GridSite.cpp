/*
 * Builds the widget that shows a grid view: a table for the cells, a footer bar for column
 * summaries and a label for the active filter, stacked vertically. Sync copies the view's options,
 * column widths and visibility, row heights and kept selection into the Qt widgets, and it runs on
 * every show. Header resizes flow the other way, into the columns' widths. The table adds
 * incremental search on one column, preview text painted under each row, and Enter, Ctrl+Delete
 * and Insert handling against the view's dataset.
 */
#include "platform/ui/GridSite.h"

#include "platform/ui/GridView.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Left margin of the preview text, used both when painting it and when measuring its height so the
// two agree.
constexpr int PreviewIndent = 16;
// Above this many rows every row keeps one height: measuring each would
// cost more than the screen gains.
constexpr int MeasuredRowLimit = 5000;
} // namespace

// Prefixes the filter text with a fixed label for the filter bar.
QString FilterBarText(const QString& filterText)
{
    return QStringLiteral("篩選: ") + filterText;
}

// ---- TcxGridTable ----

TcxGridTable::TcxGridTable(TcxGridTableView& view, QWidget* parent) : QTableView(parent), FView(view)
{
    setWordWrap(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
}

// Incremental search runs only when IncSearch is on and the search column is in the view;
// otherwise Qt's own search is used.
void TcxGridTable::keyboardSearch(const QString& search)
{
    TcxGridColumn* column = FView.OptionsBehavior.IncSearchItem;
    if (!FView.OptionsBehavior.IncSearch || !column || column->Index() < 0) {
        QTableView::keyboardSearch(search);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Keys typed within one second of each other extend the search text, and a longer pause starts
    // over. For example, typing a and then b 300 ms later searches for "ab".
    FSearch = now - FSearchAt > 1000 ? search : FSearch + search;
    FSearchAt = now;
    const TcxGridDataController& data = FView.DataController();
    // The first row whose display text starts with the search text, ignoring case, becomes the
    // focused row; with no match, focus stays where it was.
    for (int row = 0; row < data.RowCount(); ++row)
        if (data.DisplayText(row, column).startsWith(FSearch, Qt::CaseInsensitive)) {
            FView.DataController().SetFocusedRowIndex(row);
            return;
        }
}

void TcxGridTable::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    TcxGridColumn* column = FView.Preview.Visible ? FView.Preview.Column : nullptr;
    if (!column || !model())
        return;
    // The preview text spans the whole row, under the cells.
    QPainter painter(viewport());
    painter.setPen(QColor(0, 0, 255));
    // rowAt gives -1 below the last row, so when the rows end above the viewport's bottom the loop
    // runs to the last model row.
    const int first = std::max(0, rowAt(0)), last = rowAt(viewport()->height() - 1);
    const int width = horizontalHeader()->length() - horizontalHeader()->offset();
    auto* site = qobject_cast<TcxGridSite*>(parentWidget());
    for (int row = first; row <= (last < 0 ? model()->rowCount() - 1 : last); ++row) {
        const int height = site ? site->PreviewHeight(row) : 0;
        // The preview fills the bottom PreviewHeight pixels of each row, which UpdateRowHeights
        // added to the row's height.
        const QRect rect(PreviewIndent, rowViewportPosition(row) + rowHeight(row) - height, width - PreviewIndent,
                         height);
        painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         FView.DataController().DisplayText(row, column));
    }
}

void TcxGridTable::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // While a cell is being edited, Enter goes to the base handler instead of moving to the next
    // cell.
    if (enter && FView.OptionsBehavior.GoToNextCellOnEnter && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        return;
    }
    // When deleting is allowed, Ctrl+Delete is consumed and deletes the current record only if
    // there is a dataset and a dataset row.
    if (event->key() == Qt::Key_Delete && event->modifiers() & Qt::ControlModifier && FView.OptionsData.Deleting) {
        if (TDataSet* dataSet = FView.DataController().DataSet(); dataSet && FView.DataSetRow() >= 0)
            dataSet->Delete();
        return;
    }
    // Insert with no modifiers adds a record to an active dataset; with FocusFirstCellOnNewRecord
    // set, the current row's first column then becomes current.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && FView.OptionsData.Inserting) {
        if (TDataSet* dataSet = FView.DataController().DataSet(); dataSet && dataSet->Active()) {
            dataSet->Insert();
            if (FView.OptionsBehavior.FocusFirstCellOnNewRecord && currentIndex().isValid())
                setCurrentIndex(model()->index(currentIndex().row(), 0));
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TcxGridTable::focusNextPrevChild(bool next)
{
    // Tab moves between cells only when the view asks for it.
    if (FView.OptionsBehavior.FocusCellOnTab)
        return QTableView::focusNextPrevChild(next);
    return QWidget::focusNextPrevChild(next);
}

// ---- TcxGridSite ----

TcxGridSite::TcxGridSite(TcxGridTableView& view) : FView(view)
{
    // Margins and spacing are zero so the table, footer and filter bar sit flush, and only the
    // table stretches.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTable = new TcxGridTable(view, this);
    FFooter = new TcxGridFooterBar(view, *FTable, this);
    FFilterBar = new QLabel(this);
    FFilterBar->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(FTable, 1);
    layout->addWidget(FFooter);
    layout->addWidget(FFilterBar);
    connect(FTable->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A user resize is written back to the column only when the widths differ, so Sync's own
        // resizes, which already match, write nothing back. The footer repaints to follow.
        if (TcxGridColumn* column = ColumnAtSection(section); column && column->Width() != size && column->Visible())
            column->SetWidth(size);
        FFooter->update();
    });
    // Horizontal scrolling repaints the footer so its cells stay under their columns.
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, qOverload<>(&QWidget::update));
    connect(FTable->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QHeaderView* header = FTable->horizontalHeader();
        emit HeaderMenuRequested(ColumnAtSection(header->logicalIndexAt(pos)), header->mapToGlobal(pos));
    });
    FFooter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FFooter, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        emit FooterMenuRequested(FFooter->ColumnAt(pos.x()), FFooter->mapToGlobal(pos));
    });
}

// Maps a header section to its column, or to null for -1 and other out-of-range sections, so the
// menu signals may carry a null column.
TcxGridColumn* TcxGridSite::ColumnAtSection(int section) const
{
    return section >= 0 && section < FView.ColumnCount() ? FView.Columns(section) : nullptr;
}

void TcxGridSite::showEvent(QShowEvent* event)
{
    Sync();
    QWidget::showEvent(event);
}

// Wraps the preview text to the header width less the indent, at least 50 pixels, rounds up to
// whole lines, caps the count at MaxLineCount when that is positive, and adds 2 pixels. For
// example, a bounding height of 40 with a line spacing of 16 gives 3 lines, which is 50 pixels.
int TcxGridSite::PreviewHeight(int row) const
{
    TcxGridColumn* column = FView.Preview.Visible ? FView.Preview.Column : nullptr;
    if (!column)
        return 0;
    const QFontMetrics metrics(FTable->font());
    const int width = std::max(50, FTable->horizontalHeader()->length() - PreviewIndent);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                              FView.DataController().DisplayText(row, column));
    int lines = std::max(1, (bounds.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
    if (FView.Preview.MaxLineCount > 0)
        lines = std::min(lines, FView.Preview.MaxLineCount);
    return lines * metrics.lineSpacing() + 2;
}

void TcxGridSite::UpdateRowHeights()
{
    QHeaderView* rows = FTable->verticalHeader();
    const int count = FView.DataController().RowCount();
    // Rows are measured one by one only for auto height or previews, and only up to
    // MeasuredRowLimit rows. Otherwise all rows share one fixed height that leaves room for one
    // preview line.
    const bool measure = (FView.OptionsView.CellAutoHeight || FView.Preview.Visible) && count <= MeasuredRowLimit;
    // The base row height is one text line plus 6 pixels of padding.
    const int line = QFontMetrics(FTable->font()).lineSpacing() + 6;
    if (!measure) {
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setDefaultSectionSize(line + (FView.Preview.Visible && FView.Preview.Column
                                                ? QFontMetrics(FTable->font()).lineSpacing() + 2
                                                : 0));
        return;
    }
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(line);
    for (int row = 0; row < count; ++row) {
        // With auto height a row is at least one line tall, and the preview height is added below
        // the content.
        int height = FView.OptionsView.CellAutoHeight ? std::max(line, FTable->RowContentHeight(row)) : line;
        rows->resizeSection(row, height + PreviewHeight(row));
    }
}

void TcxGridSite::Sync()
{
    const TcxGridTableView& view = FView;
    QHeaderView* header = FTable->horizontalHeader();
    for (int i = 0; i < view.ColumnCount(); ++i) {
        const TcxGridColumn* column = view.Columns(i);
        // Columns are matched to header sections by position, so view column i is section i.
        FTable->setColumnHidden(i, !column->Visible());
        if (column->Visible() && header->sectionSize(i) != column->Width())
            header->resizeSection(i, column->Width());
    }
    FTable->verticalHeader()->setVisible(view.OptionsView.Indicator);
    FTable->verticalHeader()->setFixedWidth(view.OptionsView.Indicator ? view.OptionsView.IndicatorWidth : 0);
    FTable->setSelectionBehavior(view.OptionsSelection.CellSelect ? QAbstractItemView::SelectItems
                                                                  : QAbstractItemView::SelectRows);
    FTable->setSelectionMode(view.OptionsSelection.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                               : QAbstractItemView::SingleSelection);
    // Cells can be edited only in cell-select mode; with row selection no edit trigger is set.
    FTable->setEditTriggers(view.OptionsSelection.CellSelect
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    FTable->setTabKeyNavigation(view.OptionsBehavior.FocusCellOnTab);
    UpdateRowHeights();
    FFooter->setVisible(view.OptionsView.Footer);
    FFooter->updateGeometry();
    FFooter->update();
    const QString& filter = view.DataController().FilterText();
    FFilterBar->setVisible(!filter.isEmpty());
    FFilterBar->setText(FilterBarText(filter));
    // The selection the view keeps, shown again after the rows were reset.
    if (QItemSelectionModel* selection = FTable->selectionModel()) {
        // FSyncingSelection is set only while the kept rows are reselected, each row as a range
        // spanning all columns.
        FView.FSyncingSelection = true;
        QItemSelection wanted;
        for (int row : FView.FSelected)
            wanted.select(FTable->model()->index(row, 0),
                          FTable->model()->index(row, std::max(0, FTable->model()->columnCount() - 1)));
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
        FView.FSyncingSelection = false;
    }
    // After the rows are reset, the current cell moves to the dataset's current record.
    FollowDataSet();
    FTable->viewport()->update();
}

void TcxGridSite::FollowDataSet()
{
    const int row = FView.DataSetRow();
    // FFollowing blocks reentry while the current index moves. NoUpdate moves the current cell
    // without touching the selection and keeps the current column, or column 0 if there is none.
    if (row < 0 || !FTable->model() || FFollowing)
        return;
    FFollowing = true;
    const int column = std::max(0, FTable->currentIndex().column());
    FTable->selectionModel()->setCurrentIndex(FTable->model()->index(row, column), QItemSelectionModel::NoUpdate);
    FFollowing = false;
}

// ---- TcxGridFooterBar ----

TcxGridFooterBar::TcxGridFooterBar(TcxGridTableView& view, TcxGridTable& table, QWidget* parent)
    : QWidget(parent), FView(view), FTable(table)
{
    // Hidden until Sync applies the view's Footer option.
    setVisible(false);
}

QSize TcxGridFooterBar::sizeHint() const
{
    // One text line tall plus 8 pixels; the layout stretches the width.
    return {100, fontMetrics().lineSpacing() + 8};
}

TcxGridColumn* TcxGridFooterBar::ColumnAt(int x) const
{
    // The vertical header and the frame, which the table puts before its cells, are taken off x so
    // that the footer's hit test matches the header's sections.
    const int offset = FTable.verticalHeader()->isVisible() ? FTable.verticalHeader()->width() : 0;
    const int section = FTable.horizontalHeader()->logicalIndexAt(x - offset - FTable.frameWidth());
    return section >= 0 && section < FView.ColumnCount() ? FView.Columns(section) : nullptr;
}

void TcxGridFooterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QHeaderView* header = FTable.horizontalHeader();
    const int offset =
        (FTable.verticalHeader()->isVisible() ? FTable.verticalHeader()->width() : 0) + FTable.frameWidth();
    for (int i = 0; i < FView.ColumnCount(); ++i) {
        const TcxGridColumn* column = FView.Columns(i);
        // Only visible columns with a footer summary get a boxed cell. The cell is placed from the
        // header section, so it scrolls and resizes with its column.
        if (!column->Visible() || column->Summary.FooterKind == skNone)
            continue;
        const QRect cell(offset + header->sectionViewportPosition(i), 2, header->sectionSize(i), height() - 4);
        painter.drawRect(cell.adjusted(1, 0, -2, -1));
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, FView.FooterText(column));
    }
}
