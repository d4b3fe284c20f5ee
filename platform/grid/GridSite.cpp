/*
 * Builds the on-screen form of a grid table view. TcxGridSite stacks the group-by box, the
 * TcxGridTable, the footer bar and a filter label, and Sync copies the view's columns, options,
 * row heights and kept selection onto them. TcxGridTable is a QTableView whose lines come from the
 * view's data controller: it paints group bands, the new-item prompt and preview text over the
 * normal cells, and turns clicks and keys into group toggling and into insert, delete and cancel
 * on the data set. The site keeps the table's current line and the data set's record in step both
 * ways, and FFollowing stops each direction from echoing the other. The footer bar lines its
 * summary cells up with the table's header sections.
 */
#include "platform/grid/GridSite.h"

#include "platform/grid/GridGroupByBox.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Application.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Room left of the preview text, used both when painting it and when measuring its wrapped height.
constexpr int PreviewIndent = 16;
constexpr int GroupIndent = 16; // per level, and the expand box's room
// Above this many rows every row keeps one height: measuring each would
// cost more than the screen gains.
constexpr int MeasuredRowLimit = 5000;
} // namespace

// Shared by the on-screen filter label and the printed page note, so both read alike.
QString FilterBarText(const QString& filterText)
{
    return QStringLiteral("篩選: ") + filterText;
}

// Drawn across the new-item row while no record is open there.
QString NewItemRowText()
{
    return QStringLiteral("按此處新增一筆資料");
}

// ---- TcxGridTable ----

TcxGridTable::TcxGridTable(TcxGridTableView& view, QWidget* parent) : QTableView(parent), FView(view)
{
    // Lets sizeHintForRow measure wrapped text when rows get their content's height.
    setWordWrap(true);
    // The header's context menu goes to the site, which maps the click to a column.
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Sections stay in column order, so section i is column i everywhere: ColumnAtSection, the
    // footer and Sync rely on that.
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
}

void TcxGridTable::keyboardSearch(const QString& search)
{
    // Incremental search runs on the one column the view names; without it, or when that column's
    // index is negative, the table's own search runs.
    TcxGridColumn* column = FView.OptionsBehavior.IncSearchItem;
    if (!FView.OptionsBehavior.IncSearch || !column || column->Index() < 0) {
        QTableView::keyboardSearch(search);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Keys typed within a second of each other extend the search text, and a longer pause starts
    // over: "a" then "b" 400 ms later searches "ab", "b" 1.5 s later searches "b".
    FSearch = now - FSearchAt > 1000 ? search : FSearch + search;
    FSearchAt = now;
    const TcxGridDataController& data = FView.DataController();
    // Scans data rows from the top by display text and focuses the first match through the data
    // controller, not the table cursor; with no match nothing moves.
    for (int row = 0; row < data.RowCount(); ++row)
        if (data.DisplayText(row, column).startsWith(FSearch, Qt::CaseInsensitive)) {
            FView.DataController().SetFocusedRowIndex(row);
            return;
        }
}

void TcxGridTable::paintEvent(QPaintEvent* event)
{
    // The base table paints the cells first, and the extra lines are drawn over them.
    QTableView::paintEvent(event);
    if (!model() || model()->rowCount() == 0)
        return;
    const TcxGridDataController& data = FView.DataController();
    TcxGridColumn* preview = FView.Preview.Visible ? FView.Preview.Column : nullptr;
    // Group rows and the new-item row need their own painting; without them and without a preview
    // the cells are enough.
    const bool lines = data.Grouped() || FView.OptionsView.NewItemRow;
    if (!preview && !lines)
        return;
    QPainter painter(viewport());
    // rowAt gives -1 off the rows: first clamps to 0, and a last of -1 (rows end above the
    // viewport's bottom) runs the loop to the last row.
    const int first = std::max(0, rowAt(0)), last = rowAt(viewport()->height() - 1);
    // The right edge of the visible columns after horizontal scrolling.
    const int width = horizontalHeader()->length() - horizontalHeader()->offset();
    auto* site = qobject_cast<TcxGridSite*>(parentWidget());
    for (int at = first; at <= (last < 0 ? model()->rowCount() - 1 : last); ++at) {
        const TcxGridLine line = data.Line(at);
        if (line.Group >= 0 || line.NewItem) {
            PaintLine(painter, at, line);
            continue;
        }
        if (!preview)
            continue;
        // The preview text spans the whole row, under the cells.
        const int height = site ? site->PreviewHeight(line.Row) : 0;
        // The preview takes the bottom of the row, in the height UpdateRowHeights added for it: a
        // row 40 high with a 17-pixel preview draws it from 23 below the row's top.
        const QRect rect(PreviewIndent, rowViewportPosition(at) + rowHeight(at) - height, width - PreviewIndent,
                         height);
        painter.save();
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, data.DisplayText(line.Row, preview));
        painter.restore();
    }
}

// A 9x9 box centred in its level's GroupIndent slot and moved by horizontal scroll: at level 1
// with no scroll x = 16 + (16 - 9) / 2 = 19; y centres it in the row.
QRect TcxGridTable::ExpandBox(int at) const
{
    const TcxGridLine line = FView.DataController().Line(at);
    if (line.Group < 0)
        return {};
    const int level = FView.DataController().Groups()[line.Group].Level;
    const int size = 9;
    return {level * GroupIndent + (GroupIndent - size) / 2 - horizontalHeader()->offset(),
            rowViewportPosition(at) + (rowHeight(at) - size) / 2, size, size};
}

// A group row: one band across the row with its expand box and text; the
// new-item row's prompt while no record is being added there.
void TcxGridTable::PaintLine(QPainter& painter, int at, const TcxGridLine& line)
{
    // Starts at the negative scroll offset and is at least as wide as the viewport, so the band
    // covers the row whether scrolled or narrower than the view.
    const QRect band(-horizontalHeader()->offset(), rowViewportPosition(at),
                     std::max(viewport()->width(), horizontalHeader()->length()), rowHeight(at));
    const bool current = currentIndex().isValid() && currentIndex().row() == at;
    painter.save();
    if (line.NewItem) {
        // While the view has the new item open, the row is left to its normal cells.
        if (FView.NewItemOpen()) {
            painter.restore();
            return;
        }
        // The bottom pixel is left out of the fill so the grid line under the row stays visible.
        painter.fillRect(band.adjusted(0, 0, 0, -1), current ? palette().highlight() : palette().base());
        painter.setPen(current ? palette().highlightedText().color() : QColor(128, 128, 128));
        painter.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, NewItemRowText());
        painter.restore();
        return;
    }
    const TcxGridDataController& data = FView.DataController();
    const int level = data.Groups()[line.Group].Level;
    painter.fillRect(band.adjusted(0, 0, 0, -1), current ? palette().highlight() : palette().alternateBase());
    painter.setPen(palette().mid().color());
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    const QRect box = ExpandBox(at);
    painter.setPen(current ? palette().highlightedText().color() : palette().text().color());
    painter.drawRect(box);
    const QPoint middle = box.center();
    // The minus stroke always; the vertical stroke below makes it a plus only for a collapsed
    // group.
    painter.drawLine(middle.x() - 2, middle.y(), middle.x() + 2, middle.y());
    if (!data.Groups().Expanded(line.Group))
        painter.drawLine(middle.x(), middle.y() - 2, middle.x(), middle.y() + 2);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    // The text starts past the box's slot: level 0 starts it 18 pixels in.
    painter.drawText(band.adjusted((level + 1) * GroupIndent + 2, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     data.GroupRowText(line.Group));
    painter.restore();
}

bool TcxGridTable::ToggleGroup(int at, std::optional<bool> expand)
{
    // Rejects lines outside the model, such as rowAt's -1.
    if (at < 0 || at >= model()->rowCount())
        return false;
    const TcxGridLine line = FView.DataController().Line(at);
    if (line.Group < 0)
        return false;
    const bool now = FView.DataController().Groups().Expanded(line.Group);
    // Kept so the focus stays in the same column on the group row afterwards.
    const int column = std::max(0, currentIndex().column());
    // Without an explicit choice the state flips.
    FView.DataController().SetGroupExpanded(line.Group, expand.value_or(!now));
    // The group row keeps its line: only the lines after it changed.
    setCurrentIndex(model()->index(at, column));
    return true;
}

void TcxGridTable::mousePressEvent(QMouseEvent* event)
{
    // A left click within 3 pixels of the expand box toggles the group and returns, so the base
    // handler does not also select or edit.
    const int at = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::LeftButton && at >= 0 &&
        ExpandBox(at).adjusted(-3, -3, 3, 3).contains(event->position().toPoint()) && ToggleGroup(at))
        return;
    QTableView::mousePressEvent(event);
    // A click on the new-item row starts a record there, in the cell clicked.
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base press has set the current cell; an editor opens only when none is open yet.
    if (event->button() == Qt::LeftButton && index.isValid() && FView.DataController().Line(index.row()).NewItem &&
        state() != EditingState)
        edit(index, AllEditTriggers, event);
}

void TcxGridTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click anywhere on a group row toggles it in place of the base double click; other
    // rows (ToggleGroup false, also for rowAt's -1) fall through.
    if (event->button() == Qt::LeftButton && ToggleGroup(rowAt(event->position().toPoint().y())))
        return;
    QTableView::mouseDoubleClickEvent(event);
}

bool TcxGridTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Typing into the new-item row starts its record first.
    if (index.isValid() && FView.DataController().Line(index.row()).NewItem && !FView.NewItemOpen() &&
        (model()->flags(index) & Qt::ItemIsEditable) && trigger != NoEditTriggers &&
        (editTriggers() & trigger || trigger == AllEditTriggers)) {
        // A QModelIndex is not kept across model changes, so the position is saved as numbers and
        // a fresh index made after the record begins.
        const int row = index.row(), column = index.column();
        bool open = false;
        // open stays false unless BeginNewItem ran and returned true; then no editor opens and the
        // edit reports false.
        Guarded([&] { open = FView.BeginNewItem(); });
        if (!open)
            return false;
        return QTableView::edit(model()->index(row, column), trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

void TcxGridTable::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const int at = currentIndex().row();
    // Outside editing, keys on a group row act on the group: Right or plus expands, Left or minus
    // collapses, Enter or Space toggles; a key is consumed only when ToggleGroup succeeds.
    if (state() != EditingState && at >= 0 && FView.DataController().Line(at).Group >= 0) {
        const int key = event->key();
        if ((key == Qt::Key_Right || key == Qt::Key_Plus) && ToggleGroup(at, true))
            return;
        if ((key == Qt::Key_Left || key == Qt::Key_Minus) && ToggleGroup(at, false))
            return;
        if ((enter || key == Qt::Key_Space) && ToggleGroup(at))
            return;
    }
    // Escape outside an editor drops the open new item through the data set's Cancel.
    if (event->key() == Qt::Key_Escape && state() != EditingState && FView.NewItemOpen()) {
        Guarded([this] { FView.DataController().DataSet()->Cancel(); });
        return;
    }
    // Enter moves to the next cell like Tab; the key is consumed even when there is no next cell.
    if (enter && FView.OptionsBehavior.GoToNextCellOnEnter && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        return;
    }
    // Ctrl+Delete deletes only while the view sits on a data row and the view allows deleting; the
    // key is consumed in every case past this test.
    if (event->key() == Qt::Key_Delete && event->modifiers() & Qt::ControlModifier && FView.OptionsData.Deleting) {
        if (TDataSet* dataSet = FView.DataController().DataSet(); dataSet && FView.DataSetRow() >= 0)
            dataSet->Delete();
        return;
    }
    // Insert without modifiers starts a record on an active data set, optionally moving the focus
    // to the first column of the current row.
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
    // QWidget's version skips the table's cell-by-cell Tab handling, so Tab leaves the table.
    return QWidget::focusNextPrevChild(next);
}

// ---- TcxGridSite ----

TcxGridSite::TcxGridSite(TcxGridTableView& view) : FView(view)
{
    // No margins or spacing, so the parts sit flush one under another.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FGroupByBox = new TcxGridGroupByBox(view, this);
    FTable = new TcxGridTable(view, this);
    // The footer gets the table to line its cells up with the header sections.
    FFooter = new TcxGridFooterBar(view, *FTable, this);
    FFilterBar = new QLabel(this);
    FFilterBar->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(FGroupByBox);
    layout->addWidget(FTable, 1);
    new TcxGridHeaderDrag(view, *FTable); // owned by the table's header
    layout->addWidget(FFooter);
    layout->addWidget(FFilterBar);
    // A resized section writes its width back to the column, so Sync and printing use it.
    connect(FTable->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A hidden section (a column grouped by) reports 0: its width stays.
        if (TcxGridColumn* column = ColumnAtSection(section); column && column->Width() != size && column->Shown())
            column->SetWidth(size);
        // Footer cells follow the section widths.
        FFooter->update();
    });
    // Footer cells move with the columns on horizontal scroll.
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, qOverload<>(&QWidget::update));
    connect(FTable->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QHeaderView* header = FTable->horizontalHeader();
        // The column is null when the click is off every section.
        emit HeaderMenuRequested(ColumnAtSection(header->logicalIndexAt(pos)), header->mapToGlobal(pos));
    });
    FFooter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FFooter, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        emit FooterMenuRequested(FFooter->ColumnAt(pos.x()), FFooter->mapToGlobal(pos));
    });
}

TcxGridColumn* TcxGridSite::ColumnAtSection(int section) const
{
    // Null outside the view's columns, including the -1 logicalIndexAt gives off the sections.
    return section >= 0 && section < FView.ColumnCount() ? FView.Columns(section) : nullptr;
}

void TcxGridSite::showEvent(QShowEvent* event)
{
    // Runs on every show, so changes made while hidden appear.
    Sync();
    QWidget::showEvent(event);
}

void TcxGridSite::CurrentLineChanged(int line)
{
    // FFollowing is set while FollowDataSet moves the current line, so that move is not sent back
    // to the data set.
    if (FFollowing || line < 0)
        return;
    // The focused row is the data set's current record; leaving the
    // new-item row posts its record (or drops it when nothing was typed).
    const TcxGridLine at = FView.DataController().Line(line);
    Guarded([&] {
        // A group line moves nothing; the new-item line itself leaves the open record as it is.
        if (at.Row >= 0) {
            FView.DataController().SetFocusedRowIndex(at.Row);
        } else if (!at.NewItem && FView.NewItemOpen()) {
            FView.DataController().DataSet()->CheckBrowseMode();
        }
    });
}

int TcxGridSite::PreviewHeight(int row) const
{
    TcxGridColumn* column = FView.Preview.Visible ? FView.Preview.Column : nullptr;
    if (!column)
        return 0;
    const QFontMetrics metrics(FTable->font());
    // At least 50 pixels, so a very narrow table still yields a sensible line count.
    const int width = std::max(50, FTable->horizontalHeader()->length() - PreviewIndent);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                              FView.DataController().DisplayText(row, column));
    // Ceiling division into whole lines: a 40-pixel bound at 17-pixel spacing gives (40 + 16) / 17
    // = 3 lines.
    int lines = std::max(1, (bounds.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
    // A MaxLineCount of 0 or less sets no cap.
    if (FView.Preview.MaxLineCount > 0)
        lines = std::min(lines, FView.Preview.MaxLineCount);
    // 3 lines at 17 pixels give 53; the 2 matches the unmeasured height below.
    return lines * metrics.lineSpacing() + 2;
}

void TcxGridSite::UpdateRowHeights()
{
    QHeaderView* rows = FTable->verticalHeader();
    const TcxGridDataController& data = FView.DataController();
    const int count = data.LineCount();
    // Rows are measured one by one only for auto height or a preview, and only up to
    // MeasuredRowLimit lines.
    const bool measure = (FView.OptionsView.CellAutoHeight || FView.Preview.Visible) && count <= MeasuredRowLimit;
    const int line = QFontMetrics(FTable->font()).lineSpacing() + 6;
    if (!measure) {
        rows->setSectionResizeMode(QHeaderView::Fixed);
        // Every row gets one text line plus 6 pixels, and with a preview column one more line plus
        // 2: at 17-pixel spacing 23 + 19 = 42.
        rows->setDefaultSectionSize(line + (FView.Preview.Visible && FView.Preview.Column
                                                ? QFontMetrics(FTable->font()).lineSpacing() + 2
                                                : 0));
        return;
    }
    // Interactive mode keeps the size given to each section below.
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(line);
    for (int at = 0; at < count; ++at) {
        const int row = data.Line(at).Row;
        // Group and new-item lines keep the one-line height.
        if (row < 0) {
            rows->resizeSection(at, line);
            continue;
        }
        // sizeHintForRow at this line, never below one text line.
        int height = FView.OptionsView.CellAutoHeight ? std::max(line, FTable->RowContentHeight(at)) : line;
        rows->resizeSection(at, height + PreviewHeight(row));
    }
}

void TcxGridSite::Sync()
{
    const TcxGridTableView& view = FView;
    QHeaderView* header = FTable->horizontalHeader();
    for (int i = 0; i < view.ColumnCount(); ++i) {
        const TcxGridColumn* column = view.Columns(i);
        FTable->setColumnHidden(i, !column->Shown());
        // Hidden columns keep their width; a shown section is resized only when it differs, and
        // the write-back in the sectionResized handler then finds the sizes equal.
        if (column->Shown() && header->sectionSize(i) != column->Width())
            header->resizeSection(i, column->Width());
    }
    FTable->verticalHeader()->setVisible(view.OptionsView.Indicator);
    FTable->verticalHeader()->setFixedWidth(view.OptionsView.Indicator ? view.OptionsView.IndicatorWidth : 0);
    FTable->setSelectionBehavior(view.OptionsSelection.CellSelect ? QAbstractItemView::SelectItems
                                                                  : QAbstractItemView::SelectRows);
    FTable->setSelectionMode(view.OptionsSelection.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                               : QAbstractItemView::SingleSelection);
    // Edit triggers exist only in cell-select mode; the new-item click still opens an editor
    // because edit() also accepts AllEditTriggers.
    FTable->setEditTriggers(view.OptionsSelection.CellSelect
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    FTable->setTabKeyNavigation(view.OptionsBehavior.FocusCellOnTab);
    FGroupByBox->setVisible(view.OptionsView.GroupByBox);
    FGroupByBox->updateGeometry();
    FGroupByBox->update();
    UpdateRowHeights();
    FFooter->setVisible(view.OptionsView.Footer);
    FFooter->updateGeometry();
    FFooter->update();
    const QString& filter = view.DataController().FilterText();
    // The label shows only while the data has filter text.
    FFilterBar->setVisible(!filter.isEmpty());
    FFilterBar->setText(FilterBarText(filter));
    // The selection the view keeps, shown again after the rows were reset.
    if (QItemSelectionModel* selection = FTable->selectionModel()) {
        // FSyncingSelection is true only while the kept selection is restored.
        FView.FSyncingSelection = true;
        QItemSelection wanted;
        // Kept rows are data rows: each maps to its line and is selected across all columns; rows
        // with no line are skipped.
        for (int row : FView.FSelected)
            if (const int line = FView.DataController().LineOfRow(row); line >= 0)
                wanted.select(FTable->model()->index(line, 0),
                              FTable->model()->index(line, std::max(0, FTable->model()->columnCount() - 1)));
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
        FView.FSyncingSelection = false;
    }
    // After the rows and selection are reset, the current line goes back to the data set's record.
    FollowDataSet();
    FTable->viewport()->update();
}

void TcxGridSite::FollowDataSet()
{
    const TcxGridDataController& data = FView.DataController();
    TDataSet* dataSet = data.DataSet();
    const bool onNewItem = data.NewItemRecord() >= 0 && dataSet && dataSet->CurrentRow() == data.NewItemRecord();
    const int row = onNewItem ? 0 : data.LineOfRow(FView.DataSetRow());
    if (row < 0 || !FTable->model() || FFollowing)
        return;
    FFollowing = true;
    const int column = std::max(0, FTable->currentIndex().column());
    // NoUpdate moves the current cell without touching the selection.
    FTable->selectionModel()->setCurrentIndex(FTable->model()->index(row, column), QItemSelectionModel::NoUpdate);
    FFollowing = false;
}

// ---- TcxGridFooterBar ----

TcxGridFooterBar::TcxGridFooterBar(TcxGridTableView& view, TcxGridTable& table, QWidget* parent)
    : QWidget(parent), FView(view), FTable(table)
{
    // Hidden until Sync shows it for the view's Footer option.
    setVisible(false);
}

QSize TcxGridFooterBar::sizeHint() const
{
    // One text line plus 8 pixels; the width is nominal and the layout stretches it.
    return {100, fontMetrics().lineSpacing() + 8};
}

TcxGridColumn* TcxGridFooterBar::ColumnAt(int x) const
{
    // Turns footer x into header x by removing the indicator column and the table frame: indicator
    // 12, frame 1 and x = 50 give 37.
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
        // Hidden columns and columns without a summary kind leave their place blank.
        if (!column->Shown() || column->Summary.FooterKind == skNone)
            continue;
        // sectionViewportPosition already includes the scroll, so the cells follow horizontal
        // scrolling.
        const QRect cell(offset + header->sectionViewportPosition(i), 2, header->sectionSize(i), height() - 4);
        painter.drawRect(cell.adjusted(1, 0, -2, -1));
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, FView.FooterText(column));
    }
}
