#pragma once

// The widgets that draw layout groups and items; internal to the layout.

#include "platform/ui/LayoutLookAndFeel.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QTabWidget;
class QToolButton;
class TdxLayoutGroup;
class TdxLayoutItem;

// Group: caption band (with the expand button) over a body that arranges the
// children in a box or as tabs.
class TLayoutGroupFrame : public QWidget
{
    Q_OBJECT
public:
    TLayoutGroupFrame(TdxLayoutGroup* group, QWidget* parent);

    QWidget* Body() const { return FBody; }
    QBoxLayout* Box() const { return FBox; }
    QTabWidget* Tabs(); // made on first use
    QTabWidget* ExistingTabs() const { return FTabs; }
    QWidget* Band() const { return FBand; }
    QLabel* BandCaption() const { return FCaption; }
    QToolButton* ExpandButton() const { return FExpand; }
    void Refresh();
    QRect BandRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TdxLayoutGroup* FGroup;
    QWidget* FBand;
    QLabel* FCaption;
    QToolButton* FExpand;
    QWidget* FBody;
    QBoxLayout* FBox;
    QTabWidget* FTabs = nullptr;
};

// The frame drawn around an item's control, in the look's border colour.
class TControlWell : public QWidget
{
    Q_OBJECT
public:
    explicit TControlWell(QWidget* parent);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FBorderColor;
};

// Item: caption beside the control.
class TLayoutItemFrame : public QWidget
{
    Q_OBJECT
public:
    TLayoutItemFrame(TdxLayoutItem* item, QWidget* parent);
    QLabel* CaptionLabel() const { return FCaption; }
    TControlWell* Well() const { return FWell; }
    void Refresh();

private:
    TdxLayoutItem* FItem;
    QBoxLayout* FBox;
    QLabel* FCaption;
    TControlWell* FWell;
};

// Whether a control is an editor whose own frame the item's border replaces.
bool TakesItemBorder(const QWidget* control);
