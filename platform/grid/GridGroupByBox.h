#pragma once

// The group-by box above a table view's headers: the columns the view groups
// by, in order. A column header dropped on it groups by that column at the
// place it is dropped; a column dragged from it back onto the headers stops
// grouping by it. Its context menu ungroups, expands and collapses.

#include <QObject>
#include <QRect>
#include <QWidget>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;
class QHeaderView;
class TcxGridTable;
class TcxGridTableView;
class TcxGridColumn;

// A column of a view on its way by drag and drop.
QMimeData* NewColumnMimeData(const TcxGridColumn& column, bool fromGroupByBox);
// The column of this view the data carries; null when it carries none.
TcxGridColumn* ColumnOfMimeData(const QMimeData* data, const TcxGridTableView& view, bool* fromGroupByBox = nullptr);

// Ungrouping, expanding and collapsing every group, while the view groups.
void AddGroupingActions(QMenu& menu, TcxGridTableView& view);

class TcxGridGroupByBox : public QWidget
{
    Q_OBJECT
public:
    TcxGridGroupByBox(TcxGridTableView& view, QWidget* parent);
    QSize sizeHint() const override;
    // Where each grouping column is drawn, in grouping order.
    std::vector<std::pair<TcxGridColumn*, QRect>> Items() const;
    // The grouping place a drop at x takes.
    int DropIndex(int x) const;
    // The text shown while the view groups by nothing.
    static QString EmptyText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TcxGridColumn* ItemAt(const QPoint& pos) const;
    TcxGridTableView& FView;
    QPoint FPressAt;
    TcxGridColumn* FPressed = nullptr;
};

// Drags a column from the table's header (while the group-by box shows) and
// takes back a column dragged from the box.
class TcxGridHeaderDrag : public QObject
{
    Q_OBJECT
public:
    TcxGridHeaderDrag(TcxGridTableView& view, TcxGridTable& table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TcxGridTableView& FView;
    QHeaderView* FHeader;
    QPoint FPressAt;
    int FSection = -1;
};
