#pragma once

// The grid control: levels, each holding one view; the active level's view
// fills the control. A grid made in code starts with no level; the first
// level added becomes the active one.

#include "platform/grid/GridView.h"
#include "platform/ui/UiTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class TcxGrid;

class TcxGridLevel : public QObject
{
    Q_OBJECT
public:
    explicit TcxGridLevel(TcxGrid* grid);
    TcxGrid* Grid() const { return FGrid; }
    TcxCustomGridView* GridView() const { return FView; }
    // Shows the view in this level (the view keeps its owner).
    void SetGridView(TcxCustomGridView* view);
    QString Caption;

private:
    TcxGrid* FGrid;
    QPointer<TcxCustomGridView> FView;
};

class TcxGridLevels
{
public:
    explicit TcxGridLevels(TcxGrid& grid) : FGrid(grid) {}
    TcxGridLevel* Add();
    int Count() const;
    TcxGridLevel* operator[](int i) const;

private:
    TcxGrid& FGrid;
};

class TcxGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGrid(QWidget* owner);
    ~TcxGrid() override;

    TcxGridLevels& Levels() { return FLevels; }
    TcxGridLevel* ActiveLevel() const { return FActiveLevel; }
    void SetActiveLevel(TcxGridLevel* level);
    // The view of the active level; null when there is none.
    TcxCustomGridView* FocusedView() const;

    // Fired after each resize of the control.
    TNotifyEvent OnResize;

signals:
    // A right click on a table view's column header or footer cell (column
    // null between columns).
    void HeaderMenuRequested(TcxGridTableView* view, TcxGridColumn* column, const QPoint& globalPos);
    void FooterMenuRequested(TcxGridTableView* view, TcxGridColumn* column, const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TcxGridLevel;
    friend class TcxGridLevels;
    void ShowActive();

    TcxGridLevels FLevels{*this};
    QList<TcxGridLevel*> FLevelList;
    QPointer<TcxGridLevel> FActiveLevel;
    QStackedLayout* FStack;
};

// A chart view's place in a grid: a level view with a drawing area of its
// own; what it draws is given by its subclasses.
class TcxGridChartView : public TcxCustomGridView
{
    Q_OBJECT
public:
    using TcxCustomGridView::TcxCustomGridView;
    ~TcxGridChartView() override;
    QWidget* Site() override;

protected:
    // The drawing area, made once on first use; owned by the view.
    virtual QWidget* NewSite();

private:
    QPointer<QWidget> FSite;
};
