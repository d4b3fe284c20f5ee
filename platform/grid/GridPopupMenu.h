#pragma once

// The grid's built-in menus: on a column header sorting, best fit, hiding
// the column, grouping by it (and ungrouping, expanding, collapsing, the
// group-by box) and a column chooser; on a footer cell the summary kind.

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <memory>

class TcxGrid;
class TcxGridTableView;
class TcxGridColumn;

class TcxGridPopupMenu : public QObject
{
    Q_OBJECT
public:
    explicit TcxGridPopupMenu(QObject* owner) : QObject(owner) {}
    TcxGrid* Grid() const { return FGrid; }
    void SetGrid(TcxGrid* grid);

    // The menus as they would pop up (for the caller to exec or inspect).
    std::unique_ptr<QMenu> HeaderMenu(TcxGridTableView* view, TcxGridColumn* column);
    std::unique_ptr<QMenu> FooterMenu(TcxGridTableView* view, TcxGridColumn* column);

private:
    static void AddGroupItems(QMenu& menu, TcxGridTableView* view, TcxGridColumn* column);
    QPointer<TcxGrid> FGrid;
    QMetaObject::Connection FHeader, FFooter;
};
