/*
 * Wires grid levels to views and shows the active level's view in a stacked layout. SetGridView
 * keeps the view's FLevel back-pointer in step with the level, and FLevelList is pruned when a
 * level is destroyed. ShowActive adds a view's site to the stack the first time it is shown,
 * connecting a table view's menu signals then, and makes that site current.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridSite.h"

#include <QStackedLayout>

// ---- TcxGridLevel ----

TcxGridLevel::TcxGridLevel(TcxGrid* grid) : QObject(grid), FGrid(grid) {}

void TcxGridLevel::SetGridView(TcxCustomGridView* view)
{
    // Clears the old view's back-pointer so it no longer names this level.
    if (FView)
        FView->FLevel = nullptr;
    FView = view;
    if (view)
        view->FLevel = this;
    FGrid->ShowActive();
}

// ---- TcxGridLevels ----

TcxGridLevel* TcxGridLevels::Add()
{
    auto* level = new TcxGridLevel(&FGrid);
    FGrid.FLevelList << level;
    // Drops the level from the list if it is deleted elsewhere, so the list never holds a dangling
    // pointer.
    QObject::connect(level, &QObject::destroyed, &FGrid, [grid = &FGrid, level] { grid->FLevelList.removeAll(level); });
    if (!FGrid.FActiveLevel)
        FGrid.SetActiveLevel(level);
    return level;
}

int TcxGridLevels::Count() const
{
    return int(FGrid.FLevelList.size());
}

TcxGridLevel* TcxGridLevels::operator[](int i) const
{
    return FGrid.FLevelList.at(i);
}

// ---- TcxGrid ----

TcxGrid::TcxGrid(QWidget* owner) : QWidget(owner), FStack(new QStackedLayout(this))
{
    FStack->setContentsMargins(0, 0, 0, 0);
}

TcxGrid::~TcxGrid()
{
    // Levels (and the views they own) go while the grid is still whole: their
    // end reaches back into the level list.
    const QList<TcxGridLevel*> levels = std::exchange(FLevelList, {});
    // The list is emptied first, so each level's destroyed handler finds nothing left to remove.
    qDeleteAll(levels);
    // The views' sites are shown here but belong to their views.
    while (FStack->count() > 0) {
        QWidget* site = FStack->widget(0);
        FStack->removeWidget(site);
        // Unparenting keeps the layout's destruction from deleting sites that their views own.
        site->setParent(nullptr);
        site->hide();
    }
}

void TcxGrid::SetActiveLevel(TcxGridLevel* level)
{
    FActiveLevel = level;
    ShowActive();
}

TcxCustomGridView* TcxGrid::FocusedView() const
{
    return FActiveLevel ? FActiveLevel->GridView() : nullptr;
}

void TcxGrid::ShowActive()
{
    TcxCustomGridView* view = FocusedView();
    if (!view)
        return;
    QWidget* site = view->Site();
    // Each site enters the stack once, so its menu signals are connected only once.
    if (FStack->indexOf(site) < 0) {
        FStack->addWidget(site);
        if (auto* table = qobject_cast<TcxGridTableView*>(view)) {
            auto* gridSite = static_cast<TcxGridSite*>(site);
            connect(gridSite, &TcxGridSite::HeaderMenuRequested, this,
                    [this, table](TcxGridColumn* column, const QPoint& at) {
                        emit HeaderMenuRequested(table, column, at);
                    });
            connect(gridSite, &TcxGridSite::FooterMenuRequested, this,
                    [this, table](TcxGridColumn* column, const QPoint& at) {
                        emit FooterMenuRequested(table, column, at);
                    });
        }
    }
    FStack->setCurrentWidget(site);
}

void TcxGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize(this);
}

// ---- TcxGridChartView ----

TcxGridChartView::~TcxGridChartView()
{
    delete FSite.data();
}

QWidget* TcxGridChartView::Site()
{
    // QPointer turns null if the site is deleted, so a fresh one is made on next use.
    if (!FSite)
        FSite = NewSite();
    return FSite;
}

QWidget* TcxGridChartView::NewSite()
{
    return new QWidget;
}
