/*
 * Builds the context menus a grid requests for its header and footer. SetGrid drops the
 * connections to the previous grid and connects the new grid's requests. Each request builds a
 * fresh, self-deleting menu and pops it up without blocking. Every action reaches the view and
 * column through QPointer and does nothing once either is gone. The header menu sorts, fits
 * widths, hides, chooses and groups columns; the footer menu picks the column's footer summary
 * kind.
 */
#include "platform/grid/GridPopupMenu.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridGroupByBox.h"

void TcxGridPopupMenu::SetGrid(TcxGrid* grid)
{
    // On the first call the stored connections are empty, and disconnecting them does nothing.
    disconnect(FHeader);
    disconnect(FFooter);
    FGrid = grid;
    if (!grid)
        return;
    // The menu runs after the click's event is done, so a view or column
    // freed meanwhile is not used (they are held by QPointer in the menu).
    FHeader = connect(grid, &TcxGrid::HeaderMenuRequested, this,
                      [this](TcxGridTableView* view, TcxGridColumn* column, const QPoint& at) {
                          // release hands the menu to Qt: WA_DeleteOnClose frees it once it
                          // closes, and popup returns at once.
                          HeaderMenu(view, column).release()->popup(at);
                      });
    FFooter = connect(grid, &TcxGrid::FooterMenuRequested, this,
                      [this](TcxGridTableView* view, TcxGridColumn* column, const QPoint& at) {
                          FooterMenu(view, column).release()->popup(at);
                      });
}

std::unique_ptr<QMenu> TcxGridPopupMenu::HeaderMenu(TcxGridTableView* view, TcxGridColumn* column)
{
    auto menu = std::make_unique<QMenu>();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TcxGridTableView> guardView(view);
    QPointer<TcxGridColumn> guardColumn(column);
    // With clear set, SortBy gets a null column; otherwise it gets the clicked column, which is
    // null if that column is gone.
    auto sort = [guardView, guardColumn](Qt::SortOrder order, bool clear) {
        if (guardView)
            guardView->DataController().SortBy(clear ? nullptr : guardColumn.data(), order);
    };
    if (column) {
        menu->addAction(QStringLiteral("遞增排序"), [sort] { sort(Qt::AscendingOrder, false); });
        menu->addAction(QStringLiteral("遞減排序"), [sort] { sort(Qt::DescendingOrder, false); });
    }
    menu->addAction(QStringLiteral("清除排序"), [sort] { sort(Qt::AscendingOrder, true); });
    menu->addSeparator();
    if (column) {
        menu->addAction(QStringLiteral("最適欄寬"), [guardView, guardColumn] {
            if (guardView && guardColumn)
                guardView->ApplyBestFit(guardColumn);
        });
    }
    menu->addAction(QStringLiteral("全部最適欄寬"), [guardView] {
        if (guardView)
            guardView->ApplyBestFit();
    });
    if (column) {
        menu->addAction(QStringLiteral("隱藏此欄"), [guardColumn] {
            if (guardColumn)
                guardColumn->SetVisible(false);
        });
    }
    menu->addSeparator();
    AddGroupItems(*menu, view, column);
    QMenu* chooser = menu->addMenu(QStringLiteral("欄位選擇"));
    // One checkable entry per view column shows or hides it, ticked to match the column's current
    // visibility.
    for (int i = 0; i < view->ColumnCount(); ++i) {
        QPointer<TcxGridColumn> each(view->Columns(i));
        QAction* action = chooser->addAction(each->Caption(), [each](bool on) {
            if (each)
                each->SetVisible(on);
        });
        action->setCheckable(true);
        action->setChecked(each->Visible());
    }
    return menu;
}

void TcxGridPopupMenu::AddGroupItems(QMenu& menu, TcxGridTableView* view, TcxGridColumn* column)
{
    QPointer<TcxGridTableView> guardView(view);
    QPointer<TcxGridColumn> guardColumn(column);
    // Only bound columns can group. The new column goes after the current grouping columns, at the
    // last place.
    if (column && !column->DataBinding().FieldName.isEmpty())
        menu.addAction(QStringLiteral("依此欄群組"), [guardView, guardColumn] {
            if (guardView && guardColumn)
                guardColumn->SetGroupIndex(int(guardView->GroupingColumns().size()));
        });
    AddGroupingActions(menu, *view);
    QAction* box = menu.addAction(QStringLiteral("群組方塊"), [guardView](bool on) {
        if (!guardView)
            return;
        guardView->OptionsView.GroupByBox = on;
        // Changing the option alone is not enough; LayoutChanged is called so the view picks up
        // the change.
        guardView->LayoutChanged();
    });
    box->setCheckable(true);
    box->setChecked(view->OptionsView.GroupByBox);
}

std::unique_ptr<QMenu> TcxGridPopupMenu::FooterMenu(TcxGridTableView* view, TcxGridColumn* column)
{
    auto menu = std::make_unique<QMenu>();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Without a column the menu is empty, yet it is still returned and popped up.
    if (!column)
        return menu;
    QPointer<TcxGridTableView> guardView(view);
    QPointer<TcxGridColumn> guardColumn(column);
    const struct
    {
        const char16_t* Caption;
        TcxSummaryKind Kind;
    } kinds[] = {{u"無", skNone},    {u"合計", skSum},   {u"最小值", skMin},
                 {u"最大值", skMax}, {u"筆數", skCount}, {u"平均", skAverage}};
    // The kind is copied into each lambda, and the entry for the column's current kind starts
    // ticked.
    for (const auto& kind : kinds) {
        const TcxSummaryKind value = kind.Kind;
        QAction* action = menu->addAction(QString::fromUtf16(kind.Caption), [guardView, guardColumn, value] {
            if (!guardView || !guardColumn)
                return;
            guardColumn->Summary.FooterKind = value;
            guardView->LayoutChanged();
        });
        action->setCheckable(true);
        action->setChecked(column->Summary.FooterKind == value);
    }
    return menu;
}
