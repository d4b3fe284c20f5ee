/*
 * Implements the group-by box and the header filter that move columns into and out of a view's
 * grouping by drag and drop. A drag from either side carries custom MIME data: the view's address,
 * the column's index and where the drag started. ColumnOfMimeData accepts only data that names the
 * same view and a bound column. The box lays out one item per grouping column in Items, and uses
 * that one layout to hit-test, to paint and to turn a drop's x into a grouping place. Both sides
 * put off the actual regroup until the drag's event loop has returned.
 */
#include "platform/grid/GridGroupByBox.h"

#include "platform/grid/GridSite.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

namespace {
// A private format, so only drags built by NewColumnMimeData are recognised here.
const QString ColumnMime = QStringLiteral("application/x-velmora-grid-column");
// Pixel spacing: Margin around the items, Gap between two items, ItemPad on each side of a
// caption.
constexpr int Margin = 6, Gap = 8, ItemPad = 8;
// A drop arrives inside the drag's own event loop; the view regroups (and
// rebuilds its rows and headers) once that loop has ended.
void RegroupLater(QObject* context, TcxGridColumn* column, int index)
{
    // The queued call runs only after the drag's exec has returned. The QPointer turns the regroup
    // into a no-op if the column has been deleted in the meantime.
    QMetaObject::invokeMethod(
        context,
        [guard = QPointer<TcxGridColumn>(column), index] {
            if (guard)
                Guarded([&] { guard->SetGroupIndex(index); });
        },
        Qt::QueuedConnection);
}

} // namespace

// The payload is address, index and origin joined by colons; for example, a column at index 3
// dragged from the box gives "<view address>:3:box". The address ties the data to one view object
// in this process. The returned object goes to QDrag::setMimeData, which takes ownership of it.
QMimeData* NewColumnMimeData(const TcxGridColumn& column, bool fromGroupByBox)
{
    auto* data = new QMimeData;
    data->setData(ColumnMime, QByteArray::number(quintptr(column.GridView())) + ':' +
                                  QByteArray::number(column.Index()) + ':' + (fromGroupByBox ? "box" : "header"));
    return data;
}

TcxGridColumn* ColumnOfMimeData(const QMimeData* data, const TcxGridTableView& view, bool* fromGroupByBox)
{
    if (!data || !data->hasFormat(ColumnMime))
        return nullptr;
    // parts.value(1) is empty when the field is missing, so ok stays false.
    const QList<QByteArray> parts = data->data(ColumnMime).split(':');
    bool ok = false;
    const int index = parts.value(1).toInt(&ok);
    // Rejects a payload that is malformed, comes from another view, or has an index outside this
    // view, such as a column removed after the drag began.
    if (parts.size() != 3 || parts[0] != QByteArray::number(quintptr(&view)) || !ok || index < 0 ||
        index >= view.ColumnCount())
        return nullptr;
    // fromGroupByBox is optional. Any origin other than "box" counts as the header.
    if (fromGroupByBox)
        *fromGroupByBox = parts[2] == "box";
    TcxGridColumn* column = view.Columns(index);
    // A column with no field name cannot group, so it is never reported as the dragged column.
    return column->DataBinding().FieldName.isEmpty() ? nullptr : column;
}

void AddGroupingActions(QMenu& menu, TcxGridTableView& view)
{
    if (view.GroupingColumns().isEmpty())
        return;
    // The actions run after the menu has closed, so each one first checks that the view still
    // exists.
    QPointer<TcxGridTableView> guard(&view);
    menu.addAction(QStringLiteral("清除群組"), [guard] {
        if (!guard)
            return;
        // The list is held locally before the loop, so ungrouping each column cannot disturb the
        // iteration.
        const QList<TcxGridColumn*> grouping = guard->GroupingColumns();
        for (TcxGridColumn* each : grouping)
            each->SetGroupIndex(-1);
    });
    menu.addAction(QStringLiteral("全部展開"), [guard] {
        if (guard)
            guard->DataController().FullExpand();
    });
    menu.addAction(QStringLiteral("全部摺疊"), [guard] {
        if (guard)
            guard->DataController().FullCollapse();
    });
}

// ---- TcxGridGroupByBox ----

TcxGridGroupByBox::TcxGridGroupByBox(TcxGridTableView& view, QWidget* parent) : QWidget(parent), FView(view)
{
    setAcceptDrops(true);
    setVisible(false);
}

QString TcxGridGroupByBox::EmptyText()
{
    return QStringLiteral("拖曳欄位標題至此，依該欄群組");
}

QSize TcxGridGroupByBox::sizeHint() const
{
    // An item is one text line plus 8 px. With the vertically shifted layout, each level after the
    // first lowers by half an item. For example, 3 levels with 24 px items give 24 + 24 + 12 = 60
    // px.
    const int item = fontMetrics().lineSpacing() + 8;
    // At least one level, so the empty box keeps room for its text.
    const int levels = std::max<qsizetype>(1, FView.GroupingColumns().size());
    const int shifted = FView.OptionsView.GroupByHeaderLayout == ghlVerticalShifted ? (levels - 1) * item / 2 : 0;
    return {200, item + shifted + 2 * Margin};
}

std::vector<std::pair<TcxGridColumn*, QRect>> TcxGridGroupByBox::Items() const
{
    std::vector<std::pair<TcxGridColumn*, QRect>> items;
    const int height = fontMetrics().lineSpacing() + 8;
    // Items run left to right in grouping order, each as wide as its caption plus padding, with
    // Gap between them. In the shifted layout each item sits half an item lower than the one
    // before, which matches sizeHint.
    int x = Margin, y = Margin;
    for (TcxGridColumn* column : FView.GroupingColumns()) {
        const int width = fontMetrics().horizontalAdvance(column->Caption()) + 2 * ItemPad;
        items.emplace_back(column, QRect(x, y, width, height));
        x += width + Gap;
        if (FView.OptionsView.GroupByHeaderLayout == ghlVerticalShifted)
            y += height / 2;
    }
    return items;
}

// Counts the items whose centre lies left of x. A drop before the first centre gives 0, one
// between the second and third centres gives 2, and one past every centre gives the item count,
// which means grouping last.
int TcxGridGroupByBox::DropIndex(int x) const
{
    int index = 0;
    for (const auto& [column, rect] : Items())
        if (rect.center().x() < x)
            ++index;
    return index;
}

// Returns the first item whose rectangle holds pos, or null for empty space.
TcxGridColumn* TcxGridGroupByBox::ItemAt(const QPoint& pos) const
{
    for (const auto& [column, rect] : Items())
        if (rect.contains(pos))
            return column;
    return nullptr;
}

void TcxGridGroupByBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().mid());
    const auto items = Items();
    // With no grouping columns, only the hint text is drawn.
    if (items.empty()) {
        painter.setPen(palette().light().color());
        painter.drawText(rect().adjusted(Margin, 0, -Margin, 0), Qt::AlignLeft | Qt::AlignVCenter, EmptyText());
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const QRect& box = items[i].second;
        if (i > 0) { // a connector from the group before
            const QRect& before = items[i - 1].second;
            painter.setPen(palette().dark().color());
            // Joins the right middle of the previous item to the left middle of this one; in the
            // shifted layout this gives a slanted line.
            painter.drawLine(before.right(), before.center().y(), box.left(), box.center().y());
        }
        painter.fillRect(box, palette().button());
        painter.setPen(palette().dark().color());
        // Shrunk by one pixel because QRect's right and bottom edges lie inside the rectangle, so
        // the outline stays within the fill.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(palette().buttonText().color());
        painter.drawText(box, Qt::AlignCenter, items[i].first->Caption());
    }
}

void TcxGridGroupByBox::mousePressEvent(QMouseEvent* event)
{
    // Remembers the item under a left press. A drag starts only after the mouse has moved
    // startDragDistance away from this point.
    FPressAt = event->position().toPoint();
    FPressed = event->button() == Qt::LeftButton ? ItemAt(FPressAt) : nullptr;
    QWidget::mousePressEvent(event);
}

void TcxGridGroupByBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - FPressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec so one press starts at most one drag. exec blocks until the drop or the
    // cancel.
    TcxGridColumn* column = std::exchange(FPressed, nullptr);
    auto* drag = new QDrag(this);
    drag->setMimeData(NewColumnMimeData(*column, true));
    // The drag changes nothing by itself; the widget that receives the drop does the regroup.
    drag->exec(Qt::MoveAction);
}

void TcxGridGroupByBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu;
    // Held by QPointer so the action does nothing if the column is freed while the menu is open.
    QPointer<TcxGridColumn> column(ItemAt(event->pos()));
    if (column)
        menu.addAction(QStringLiteral("取消此欄群組"), [column] {
            if (column)
                column->SetGroupIndex(-1);
        });
    AddGroupingActions(menu, FView);
    // On empty space, while the view groups by nothing, no menu is shown.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void TcxGridGroupByBox::dragEnterEvent(QDragEnterEvent* event)
{
    // The box accepts bound columns of this view from either origin; it accepts a drop from itself
    // in order to reorder.
    if (ColumnOfMimeData(event->mimeData(), FView))
        event->acceptProposedAction();
}

void TcxGridGroupByBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (ColumnOfMimeData(event->mimeData(), FView))
        event->acceptProposedAction();
}

void TcxGridGroupByBox::dropEvent(QDropEvent* event)
{
    TcxGridColumn* column = ColumnOfMimeData(event->mimeData(), FView);
    if (!column)
        return;
    // For example, with grouping A, B, C and A (place 0) dropped past B's centre, DropIndex gives
    // 2. Subtracting A's own place gives 1, so the order becomes B, A, C.
    int index = DropIndex(event->position().toPoint().x());
    // Moving a grouping column right: its own place no longer counts.
    if (column->GroupIndex() >= 0 && column->GroupIndex() < index)
        --index;
    event->acceptProposedAction();
    // Accepted now, but the regroup runs once the drag loop has ended.
    RegroupLater(this, column, index);
}

// ---- TcxGridHeaderDrag ----

TcxGridHeaderDrag::TcxGridHeaderDrag(TcxGridTableView& view, TcxGridTable& table)
    : QObject(table.horizontalHeader()), FView(view), FHeader(table.horizontalHeader())
{
    // Qt delivers the header's mouse and drag events to its viewport, so the filter watches the
    // viewport. The filter is parented to the header and is freed with it.
    FHeader->viewport()->installEventFilter(this);
    FHeader->viewport()->setAcceptDrops(true);
}

bool TcxGridHeaderDrag::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        FPressAt = mouse->position().toPoint();
        // A press on a section's edge resizes it; only one inside drags it.
        const int section = FHeader->logicalIndexAt(FPressAt);
        const int x = FPressAt.x();
        const bool edge =
            section >= 0 && (x - FHeader->sectionViewportPosition(section) < 5 ||
                             FHeader->sectionViewportPosition(section) + FHeader->sectionSize(section) - x < 5);
        // Within 5 px of either side of a section counts as its edge. Only a left press inside a
        // section arms a drag.
        FSection = mouse->button() == Qt::LeftButton && !edge ? section : -1;
        // Returns false so the header still handles the press itself.
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag starts only while the group-by box option is on and the left button is held, and
        // only once the mouse has moved past startDragDistance.
        if (FSection < 0 || !FView.OptionsView.GroupByBox || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - FPressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        const int section = std::exchange(FSection, -1);
        // The logical section serves as the view's column index. Sections past the column count
        // and unbound columns are not dragged.
        if (section >= FView.ColumnCount() || FView.Columns(section)->DataBinding().FieldName.isEmpty())
            return false;
        auto* drag = new QDrag(FHeader);
        drag->setMimeData(NewColumnMimeData(*FView.Columns(section), false));
        drag->exec(Qt::MoveAction);
        // Consumes the move so the header does not also act on it.
        return true;
    }
    case QEvent::MouseButtonRelease:
        FSection = -1;
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        bool fromBox = false;
        // Only columns dragged from the box are taken here. Drags that started on the header are
        // left to the header.
        if (ColumnOfMimeData(drag->mimeData(), FView, &fromBox) && fromBox) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        bool fromBox = false;
        TcxGridColumn* column = ColumnOfMimeData(drop->mimeData(), FView, &fromBox);
        if (!column || !fromBox)
            return false;
        drop->acceptProposedAction();
        // Place -1 removes the column from the grouping.
        RegroupLater(this, column, -1);
        return true;
    }
    default:
        return false;
    }
}
