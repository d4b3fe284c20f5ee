#pragma once

#include "platform/ui/LayoutLookAndFeel.h"
#include "platform/ui/UiTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TdxLayoutControl;
class TdxLayoutGroup;
class TLayoutGroupFrame;
class TLayoutItemFrame;

// One node of a layout: a group, an item with a control, or a splitter. The
// node belongs to its parent group (the root group to the layout control) and
// shows itself through one widget that the parent group arranges.
class TdxCustomLayoutItem : public QObject
{
    Q_OBJECT
public:
    ~TdxCustomLayoutItem() override;

    TdxLayoutControl* Container() const { return FContainer; }
    TdxLayoutGroup* Parent() const { return FParentGroup; }
    // Moves the node under `group`, at `index` or last.
    void SetParent(TdxLayoutGroup* group, int index = -1);
    int Index() const;
    void SetIndex(int index);

    TdxLayoutAlignHorz AlignHorz() const { return FAlignHorz; }
    void SetAlignHorz(TdxLayoutAlignHorz value);
    TdxLayoutAlignVert AlignVert() const { return FAlignVert; }
    void SetAlignVert(TdxLayoutAlignVert value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    // The node's own look, or none to take its group's (or the control's).
    TdxCustomLayoutLookAndFeel* LookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(TdxCustomLayoutLookAndFeel* value);
    TdxCustomLayoutLookAndFeel* EffectiveLookAndFeel() const;

    QWidget* Widget() const { return FWidget; }

    // Tidies the node's structure; groups may dissolve (see TdxLayoutGroup).
    virtual void Pack() {}

    // Redraws the node after a change of caption, look or state.
    virtual void Changed();

protected:
    explicit TdxCustomLayoutItem(TdxLayoutControl* container);
    void SetWidget(QWidget* widget);
    void ParentRelayout();

private:
    TdxLayoutControl* FContainer;
    TdxLayoutGroup* FParentGroup = nullptr;
    QPointer<QWidget> FWidget;
    TdxLayoutAlignHorz FAlignHorz = ahParentManaged;
    TdxLayoutAlignVert FAlignVert = avParentManaged;
    QString FCaption;
    bool FVisible = true;
    TdxCustomLayoutLookAndFeel* FLookAndFeel = nullptr;
};

// A group arranges its children one below the other, side by side or as tabs.
// With ShowBorder (and not Hidden) it draws a frame with a caption band.
class TdxLayoutGroup : public TdxCustomLayoutItem
{
    Q_OBJECT
public:
    explicit TdxLayoutGroup(TdxLayoutControl* container);
    ~TdxLayoutGroup() override;

    int Count() const { return int(FItems.size()); }
    TdxCustomLayoutItem* Items(int index) const { return FItems.at(index); }

    TdxLayoutDirection LayoutDirection() const { return FDirection; }
    void SetLayoutDirection(TdxLayoutDirection value);

    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool value);
    // A hidden group draws no frame of its own; its items are still arranged.
    bool Hidden() const { return FHidden; }
    void SetHidden(bool value);

    // The button in the caption band that collapses and expands the group.
    bool ShowExpandButton() const { return FShowExpandButton; }
    void SetShowExpandButton(bool value);
    int ExpandButtonWidth() const { return FExpandButtonWidth; }
    int ExpandButtonHeight() const { return FExpandButtonHeight; }
    void SetExpandButtonSize(int width, int height);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value);

    bool IsRoot() const;
    bool ShowsFrame() const; // border and caption band are drawn
    int TabIndex() const;    // current tab of a tabbed group; -1 otherwise
    void SetTabIndex(int index);

    template <class T, class... Args> T* CreateItem(Args&&... args)
    {
        auto* item = new T(Container(), std::forward<Args>(args)...);
        item->SetParent(this);
        return item;
    }

    // Packs the children, then dissolves each child group that adds nothing
    // (see Dissolvable) into this one.
    void Pack() override;
    // No caption, not the root, and at most one child: packing replaces the
    // group by its child.
    virtual bool Dissolvable() const;
    void Changed() override;

private:
    friend class TdxCustomLayoutItem;
    friend class TLayoutGroupFrame;
    void Relayout();

    QList<TdxCustomLayoutItem*> FItems;
    TLayoutGroupFrame* FFrame;
    TdxLayoutDirection FDirection = ldVertical;
    bool FShowBorder = true;
    bool FHidden = false;
    bool FShowExpandButton = false;
    int FExpandButtonWidth = 16;
    int FExpandButtonHeight = 16;
    bool FExpanded = true;
    bool FDestroying = false;
};

// An item shows one control, with its caption beside it.
class TdxLayoutItem : public TdxCustomLayoutItem
{
    Q_OBJECT
public:
    explicit TdxLayoutItem(TdxLayoutControl* container);

    QWidget* Control() const { return FControl; }
    // The item becomes the control's parent window and places it.
    void SetControl(QWidget* control);

    TdxCaptionLayout CaptionLayout() const { return FCaptionLayout; }
    void SetCaptionLayout(TdxCaptionLayout value);
    // CaptionOptions.Visible: false keeps the caption but does not show it.
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool value);

    // Applies the control's set width and height (see ControlSize.h) and the
    // item's alignment to the control.
    void UpdateControlSize();
    void Changed() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TLayoutItemFrame* FFrame;
    QPointer<QWidget> FControl;
    TdxCaptionLayout FCaptionLayout = clLeft;
    bool FShowCaption = true;
};

// A bar the user drags to share space between its two neighbours.
class TdxLayoutSplitterItem : public TdxCustomLayoutItem
{
    Q_OBJECT
public:
    explicit TdxLayoutSplitterItem(TdxLayoutControl* container);
    int Width() const;
    int Height() const;
    void SetSize(int width, int height);
    // Moves the bar by `delta` pixels along its group.
    void DragBy(int delta);
};

// The layout control fills its place with a root group and draws every group
// and item by the look-and-feels they take.
class TdxLayoutControl : public QWidget
{
    Q_OBJECT
public:
    explicit TdxLayoutControl(QWidget* parent);
    ~TdxLayoutControl() override;

    TdxLayoutGroup* Items() const { return FRoot; }

    TdxCustomLayoutLookAndFeel* LookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(TdxCustomLayoutLookAndFeel* value);

    // Follow the content's size (kept for callers; the placement rules the size).
    bool AutoContentWidth = false;
    bool AutoContentHeight = false;
    bool AutoControlAlignment = true;

    TAlign Align() const;
    void SetAlign(TAlign value);

    void Pack();

    // The look used where neither a node nor the control names one.
    static TdxCustomLayoutLookAndFeel* DefaultLookAndFeel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TdxCustomLayoutItem;
    void ApplyRootOffsets();

    TdxCustomLayoutLookAndFeel* FLookAndFeel = nullptr;
    TdxLayoutGroup* FRoot = nullptr;
};
