/*
 * Builds a tree of layout nodes inside a TdxLayoutControl and turns it into Qt widgets and box
 * layouts. The nodes are groups, items that hold one control, and draggable splitter bars. Each
 * node owns one widget. A group keeps its children in FItems and rebuilds its frame's box or tab
 * widget from that list in Relayout, so any change of parent, order, alignment, visibility or
 * direction ends in the parent's Relayout. Changed runs the other way, down the tree, because a
 * node's effective look comes from itself, then its ancestors, then the control, then a shared
 * default.
 */
#include "platform/ui/LayoutControl.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/LayoutFrames.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Declared ahead because CrossAlignment, defined first, needs it.
bool IsSplitter(const TdxCustomLayoutItem* item);

// Alignment of an item across its group's direction: in a side-by-side group the vertical
// alignment decides, otherwise the horizontal one. Client alignment and splitters return no
// alignment, so the box stretches the widget over the whole cross size. For example, avCenter in a
// horizontal group gives Qt::AlignVCenter, and any unlisted value such as the parent-managed
// default falls to top or left.
Qt::Alignment CrossAlignment(const TdxCustomLayoutItem* item, TdxLayoutDirection direction)
{
    if (IsSplitter(item))
        return {};
    if (direction == ldHorizontal) {
        switch (item->AlignVert()) {
        case avCenter:
            return Qt::AlignVCenter;
        case avBottom:
            return Qt::AlignBottom;
        case avClient:
            return {};
        default:
            return Qt::AlignTop;
        }
    }
    switch (item->AlignHorz()) {
    case ahCenter:
        return Qt::AlignHCenter;
    case ahRight:
        return Qt::AlignRight;
    case ahClient:
        return {};
    default:
        return Qt::AlignLeft;
    }
}

// Where an item goes along its group: in order at the start, in order taking the spare space, or
// after all other items at the far end.
enum class TPlace
{
    Begin,
    Client,
    End
};

// A splitter bar sits in order and spans its group across.
bool IsSplitter(const TdxCustomLayoutItem* item)
{
    return qobject_cast<const TdxLayoutSplitterItem*>(item) != nullptr;
}

// ahRight or avBottom go to the end, ahClient or avClient take the spare space, and anything else
// stays at the start. Splitters stay in order so they remain between their neighbours. Any
// direction other than horizontal reads the vertical alignment.
TPlace PlaceAlong(const TdxCustomLayoutItem* item, TdxLayoutDirection direction)
{
    if (IsSplitter(item))
        return TPlace::Begin;
    if (direction == ldHorizontal)
        return item->AlignHorz() == ahClient  ? TPlace::Client
               : item->AlignHorz() == ahRight ? TPlace::End
                                              : TPlace::Begin;
    return item->AlignVert() == avClient ? TPlace::Client : item->AlignVert() == avBottom ? TPlace::End : TPlace::Begin;
}

// The handle of a splitter item.
class TSplitterHandle : public QWidget
{
public:
    TSplitterHandle(TdxLayoutSplitterItem* item, QWidget* parent) : QWidget(parent), FItem(item) {}
    // The size is whatever SetSize put into the minimum size, so the box gives the bar exactly
    // that.
    QSize sizeHint() const override { return minimumSize(); }

protected:
    // Positions are kept in global coordinates because the handle itself moves as the neighbour
    // before it resizes, which would shift local positions under the cursor.
    void mousePressEvent(QMouseEvent* event) override { FLast = event->globalPosition().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const QPoint now = event->globalPosition().toPoint();
        // The group's direction picks the axis, and a bar with no parent group reads vertical
        // movement. Only the movement since the last event is passed on and FLast then advances,
        // so a mouse going from x 300 to 305 in a side-by-side group calls DragBy(5).
        const bool across = FItem->Parent() && FItem->Parent()->LayoutDirection() == ldHorizontal;
        FItem->DragBy(across ? now.x() - FLast.x() : now.y() - FLast.y());
        FLast = now;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
    }

private:
    TdxLayoutSplitterItem* FItem;
    QPoint FLast;
};

} // namespace

// ---- TdxCustomLayoutItem ----

TdxCustomLayoutItem::TdxCustomLayoutItem(TdxLayoutControl* container) : QObject(container), FContainer(container) {}

// Takes the node out of its parent's list and re-arranges the rest; when the parent is itself
// being destroyed, its Relayout returns at once. The QPointer reads null if the widget is already
// gone, and deleting null does nothing.
TdxCustomLayoutItem::~TdxCustomLayoutItem()
{
    if (FParentGroup) {
        FParentGroup->FItems.removeOne(this);
        FParentGroup->Relayout();
    }
    delete FWidget.data();
}

void TdxCustomLayoutItem::SetWidget(QWidget* widget)
{
    FWidget = widget;
}

// The node leaves its old list before entering the new one, so a move within the same group counts
// the index without the node: with [A, B, C], A.SetIndex(2) gives [B, C, A]. An index below zero
// or past the end appends. Reparenting hides a widget, so its visibility is set again.
void TdxCustomLayoutItem::SetParent(TdxLayoutGroup* group, int index)
{
    TdxLayoutGroup* old = FParentGroup;
    if (old)
        old->FItems.removeOne(this);
    FParentGroup = group;
    setParent(group ? static_cast<QObject*>(group) : FContainer);
    if (group) {
        if (index < 0 || index > group->FItems.size())
            index = int(group->FItems.size());
        group->FItems.insert(index, this);
        FWidget->setParent(group->FFrame->Body());
        FWidget->setVisible(FVisible);
    }
    // The old group is re-arranged only when it differs. Changed refreshes the node because its
    // effective look may now come from another ancestor, and then the new group arranges once.
    if (old && old != group)
        old->Relayout();
    Changed();
    if (group)
        group->Relayout();
}

int TdxCustomLayoutItem::Index() const
{
    return FParentGroup ? int(FParentGroup->FItems.indexOf(const_cast<TdxCustomLayoutItem*>(this))) : -1;
}

// Does nothing without a parent or when the index is already the current one.
void TdxCustomLayoutItem::SetIndex(int index)
{
    if (FParentGroup && index != Index())
        SetParent(FParentGroup, index);
}

void TdxCustomLayoutItem::SetAlignHorz(TdxLayoutAlignHorz value)
{
    FAlignHorz = value;
    Changed();
    ParentRelayout();
}

void TdxCustomLayoutItem::SetAlignVert(TdxLayoutAlignVert value)
{
    FAlignVert = value;
    Changed();
    ParentRelayout();
}

// Only a tabbed parent needs re-arranging, because Relayout copies its tab labels from the
// captions.
void TdxCustomLayoutItem::SetCaption(const QString& value)
{
    FCaption = value;
    Changed();
    if (FParentGroup && FParentGroup->LayoutDirection() == ldTabbed)
        ParentRelayout();
}

void TdxCustomLayoutItem::SetVisible(bool value)
{
    // No repaint here: the parent's Relayout shows or hides the widget, or the tab in a tabbed
    // group.
    FVisible = value;
    ParentRelayout();
}

void TdxCustomLayoutItem::SetLookAndFeel(TdxCustomLayoutLookAndFeel* value)
{
    FLookAndFeel = value;
    Changed();
}

TdxCustomLayoutLookAndFeel* TdxCustomLayoutItem::EffectiveLookAndFeel() const
{
    // Walks up from this node through its parent groups and returns the first look set, then the
    // control's, then the shared default, so the result is never null.
    for (const TdxCustomLayoutItem* item = this; item; item = item->FParentGroup) {
        if (item->FLookAndFeel)
            return item->FLookAndFeel;
    }
    if (FContainer && FContainer->LookAndFeel())
        return FContainer->LookAndFeel();
    return TdxLayoutControl::DefaultLookAndFeel();
}

void TdxCustomLayoutItem::Changed()
{
    if (FWidget)
        FWidget->update();
}

void TdxCustomLayoutItem::ParentRelayout()
{
    if (FParentGroup)
        FParentGroup->Relayout();
}

// ---- TdxLayoutGroup ----

TdxLayoutGroup::TdxLayoutGroup(TdxLayoutControl* container) : TdxCustomLayoutItem(container)
{
    FFrame = new TLayoutGroupFrame(this, container);
    SetWidget(FFrame);
    FFrame->Refresh();
}

TdxLayoutGroup::~TdxLayoutGroup()
{
    // Children first, while the list they take themselves out of still exists.
    FDestroying = true;
    // takeLast removes each child from FItems before deleting it, so the child's own removeOne
    // finds nothing, and FDestroying makes the Relayout it calls return at once.
    while (!FItems.isEmpty())
        delete FItems.takeLast();
}

bool TdxLayoutGroup::IsRoot() const
{
    return Container() && Container()->Items() == this;
}

bool TdxLayoutGroup::ShowsFrame() const
{
    // A group inside a tabbed group shows its caption on the tab, so it draws no frame. The root,
    // a hidden group and one with ShowBorder off draw none either.
    const bool inTab = Parent() && Parent()->LayoutDirection() == ldTabbed;
    return FShowBorder && !FHidden && !IsRoot() && !inTab;
}

void TdxLayoutGroup::SetLayoutDirection(TdxLayoutDirection value)
{
    FDirection = value;
    // A tabbed direction sets the box to top-to-bottom, and the box then holds only the tab
    // widget.
    static_cast<QBoxLayout*>(FFrame->Box())
        ->setDirection(value == ldHorizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    Relayout();
}

void TdxLayoutGroup::SetShowBorder(bool value)
{
    FShowBorder = value;
    Changed();
}

void TdxLayoutGroup::SetHidden(bool value)
{
    FHidden = value;
    Changed();
}

void TdxLayoutGroup::SetShowExpandButton(bool value)
{
    FShowExpandButton = value;
    Changed();
}

void TdxLayoutGroup::SetExpandButtonSize(int width, int height)
{
    FExpandButtonWidth = width;
    FExpandButtonHeight = height;
    Changed();
}

void TdxLayoutGroup::SetExpanded(bool value)
{
    FExpanded = value;
    Changed();
}

int TdxLayoutGroup::TabIndex() const
{
    return FDirection == ldTabbed ? FFrame->Tabs()->currentIndex() : -1;
}

void TdxLayoutGroup::SetTabIndex(int index)
{
    if (FDirection == ldTabbed)
        FFrame->Tabs()->setCurrentIndex(index);
}

void TdxLayoutGroup::Changed()
{
    // The frame is refreshed first, then every child, because a child's effective look can come
    // from this group; the recursion reaches the whole subtree.
    FFrame->Refresh();
    for (TdxCustomLayoutItem* child : std::as_const(FItems))
        child->Changed();
    TdxCustomLayoutItem::Changed();
}

void TdxLayoutGroup::Relayout()
{
    // The arrangement is rebuilt from FItems each time rather than patched. Child destructors call
    // this too, so it stops while this group is being destroyed.
    QBoxLayout* box = FFrame->Box();
    QTabWidget* tabs = FDirection == ldTabbed ? FFrame->Tabs() : nullptr;
    if (FDestroying)
        return;
    // Deleting the layout entries leaves the child widgets alive, and they are added again below.
    while (box->count() > 0)
        delete box->takeAt(0);
    if (tabs) {
        // The current tab is remembered and clamped afterwards: with 3 tabs a saved index of 4
        // becomes 2, and -1 or an empty tab widget gives 0.
        const int current = tabs->currentIndex();
        while (tabs->count() > 0)
            tabs->removeTab(0);
        box->addWidget(tabs);
        for (TdxCustomLayoutItem* child : std::as_const(FItems)) {
            const int at = tabs->addTab(child->Widget(), child->Caption());
            tabs->setTabVisible(at, child->Visible());
        }
        tabs->setCurrentIndex(std::max(0, std::min(current, tabs->count() - 1)));
        tabs->show();
    } else {
        // A tab widget left from an earlier tabbed direction is only hidden, not deleted.
        if (QTabWidget* unused = FFrame->ExistingTabs())
            unused->hide();
        // Items keep their order, those that take the remaining space
        // stretching; items aligned to the end go after all of them.
        const TdxLayoutDirection direction = FDirection;
        // Only a visible client item counts, since a hidden one takes no space.
        bool hasClient = false;
        for (TdxCustomLayoutItem* child : std::as_const(FItems))
            hasClient = hasClient || (child->Visible() && PlaceAlong(child, direction) == TPlace::Client);
        // The first pass places start and client items in list order, and the second places the
        // end items. Without a client item, a stretch between the passes pushes the end items
        // away: a vertical group [A top, B bottom, C top] becomes A, C, stretch, B.
        for (bool atEnd : {false, true}) {
            if (atEnd && !hasClient)
                box->addStretch(1);
            for (TdxCustomLayoutItem* child : std::as_const(FItems)) {
                const TPlace place = PlaceAlong(child, direction);
                if ((place == TPlace::End) != atEnd)
                    continue;
                QWidget* widget = child->Widget();
                widget->setVisible(child->Visible());
                // Only the policy along the group is set, Expanding for client items and Fixed
                // otherwise. The cross direction keeps the widget's own policy and gets the cross
                // alignment.
                QSizePolicy policy = widget->sizePolicy();
                const QSizePolicy::Policy along = place == TPlace::Client ? QSizePolicy::Expanding : QSizePolicy::Fixed;
                if (direction == ldHorizontal)
                    policy.setHorizontalPolicy(along);
                else
                    policy.setVerticalPolicy(along);
                widget->setSizePolicy(policy);
                box->addWidget(widget, place == TPlace::Client ? 1 : 0, CrossAlignment(child, direction));
            }
        }
    }
    FFrame->Refresh();
}

bool TdxLayoutGroup::Dissolvable() const
{
    return !IsRoot() && Parent() && Caption().isEmpty() && FItems.size() <= 1;
}

void TdxLayoutGroup::Pack()
{
    // Iterates over copies because SetParent and delete change both lists. Children are packed
    // before the check, so chains of single-child groups collapse from the bottom up, and
    // grandchildren moved in are not visited again.
    for (TdxCustomLayoutItem* child : QList<TdxCustomLayoutItem*>(FItems)) {
        child->Pack();
        // A group that adds nothing hands its item to this one, in its place,
        // and is freed here, by the group that owns it.
        auto* group = dynamic_cast<TdxLayoutGroup*>(child);
        if (!group || !group->Dissolvable())
            continue;
        // The grandchildren take the group's index and push it down: a group at index 2 with one
        // child leaves that child at 2. An empty group is just deleted.
        int at = group->Index();
        for (TdxCustomLayoutItem* grandchild : QList<TdxCustomLayoutItem*>(group->FItems))
            grandchild->SetParent(this, at++);
        delete group;
    }
}

// ---- TdxLayoutItem ----

TdxLayoutItem::TdxLayoutItem(TdxLayoutControl* container) : TdxCustomLayoutItem(container)
{
    FFrame = new TLayoutItemFrame(this, container);
    SetWidget(FFrame);
    FFrame->Refresh();
}

void TdxLayoutItem::SetControl(QWidget* control)
{
    // The new control is reparented into the well and added to its layout. Reparenting hides a
    // widget, hence show(). The event filter lets later width and height changes reach
    // UpdateControlSize.
    if (FControl)
        FControl->removeEventFilter(this);
    FControl = control;
    if (control) {
        control->setParent(FFrame->Well());
        FFrame->Well()->layout()->addWidget(control);
        control->show();
        control->installEventFilter(this);
    }
    Changed();
}

void TdxLayoutItem::SetCaptionLayout(TdxCaptionLayout value)
{
    FCaptionLayout = value;
    Changed();
}

void TdxLayoutItem::SetShowCaption(bool value)
{
    FShowCaption = value;
    Changed();
}

void TdxLayoutItem::Changed()
{
    FFrame->Refresh();
    UpdateControlSize();
    TdxCustomLayoutItem::Changed();
}

void TdxLayoutItem::UpdateControlSize()
{
    // Both axes are handled alike. Client alignment clears the limits and expands. Otherwise a
    // size that HasSetWidth or HasSetHeight reports is fixed to the ::Width or ::Height value.
    // Failing both, the limits are cleared and the policy is Fixed, so the size hint rules.
    // updateGeometry then makes the parent layout recompute.
    QWidget* control = FControl;
    if (!control)
        return;
    QSizePolicy policy = control->sizePolicy();
    if (AlignHorz() == ahClient) {
        control->setMinimumWidth(0);
        control->setMaximumWidth(QWIDGETSIZE_MAX);
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
    } else if (HasSetWidth(control)) {
        control->setFixedWidth(::Width(control));
    } else {
        control->setMinimumWidth(0);
        control->setMaximumWidth(QWIDGETSIZE_MAX);
        policy.setHorizontalPolicy(QSizePolicy::Fixed);
    }
    if (AlignVert() == avClient) {
        control->setMinimumHeight(0);
        control->setMaximumHeight(QWIDGETSIZE_MAX);
        policy.setVerticalPolicy(QSizePolicy::Expanding);
    } else if (HasSetHeight(control)) {
        control->setFixedHeight(::Height(control));
    } else {
        control->setMinimumHeight(0);
        control->setMaximumHeight(QWIDGETSIZE_MAX);
        policy.setVerticalPolicy(QSizePolicy::Fixed);
    }
    control->setSizePolicy(policy);
    FFrame->updateGeometry();
}

bool TdxLayoutItem::eventFilter(QObject* watched, QEvent* event)
{
    // A width or height set after placing takes effect at once.
    if (watched == FControl && event->type() == QEvent::DynamicPropertyChange)
        UpdateControlSize();
    // Any dynamic property change reapplies the size, and false lets the event still reach the
    // control.
    return false;
}

// ---- TdxLayoutSplitterItem ----

TdxLayoutSplitterItem::TdxLayoutSplitterItem(TdxLayoutControl* container) : TdxCustomLayoutItem(container)
{
    // The handle starts 7 px square and is parented to the control until SetParent moves it.
    SetWidget(new TSplitterHandle(this, container));
    SetSize(7, 7);
}

int TdxLayoutSplitterItem::Width() const
{
    return Widget()->minimumWidth();
}

int TdxLayoutSplitterItem::Height() const
{
    return Widget()->minimumHeight();
}

void TdxLayoutSplitterItem::SetSize(int width, int height)
{
    Widget()->setMinimumSize(width, height);
    // The cursor follows the parent's direction at the time of the call; at construction there is
    // no parent yet, so it is the vertical split cursor.
    Widget()->setCursor(Parent() && Parent()->LayoutDirection() == ldHorizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void TdxLayoutSplitterItem::DragBy(int delta)
{
    // Only the neighbour before the bar gets a fixed width or height, and the box shares out the
    // rest. A bar that is first in its group, or outside any group (Index -1), does nothing. A
    // neighbour 120 px wide dragged by -30 becomes 90 px, and dragged by -200 becomes 0.
    const int at = Index();
    if (at <= 0)
        return;
    QWidget* before = Parent()->Items(at - 1)->Widget();
    if (Parent()->LayoutDirection() == ldHorizontal)
        before->setFixedWidth(std::max(0, before->width() + delta));
    else
        before->setFixedHeight(std::max(0, before->height() + delta));
}

// ---- TdxLayoutControl ----

TdxLayoutControl::TdxLayoutControl(QWidget* parent) : QWidget(parent)
{
    // The root group fills the control's vertical box with its border off, and the root's distance
    // from the edge is the box margin that ApplyRootOffsets sets.
    auto* box = new QVBoxLayout(this);
    FRoot = new TdxLayoutGroup(this);
    FRoot->SetShowBorder(false);
    box->addWidget(FRoot->Widget());
    ApplyRootOffsets();
}

TdxLayoutControl::~TdxLayoutControl()
{
    // The tree is deleted here, before the QWidget base destructor removes the child widgets, and
    // the pointer is cleared afterwards.
    delete FRoot;
    FRoot = nullptr;
}

TdxCustomLayoutLookAndFeel* TdxLayoutControl::DefaultLookAndFeel()
{
    // Function-local static: built on the first call, shared by all controls and kept until exit.
    static TdxLayoutWebLookAndFeel plain;
    return &plain;
}

void TdxLayoutControl::SetLookAndFeel(TdxCustomLayoutLookAndFeel* value)
{
    // Margins, every frame in the tree and the control's own fill all depend on the look, so all
    // three are renewed.
    FLookAndFeel = value;
    ApplyRootOffsets();
    FRoot->Changed();
    update();
}

void TdxLayoutControl::ApplyRootOffsets()
{
    // The horizontal offset sets the left and right margins and the vertical offset the top and
    // bottom; this needs the layout made in the constructor.
    const TdxLayoutOffsets& offsets = (FLookAndFeel ? FLookAndFeel : DefaultLookAndFeel())->Offsets;
    layout()->setContentsMargins(offsets.RootItemsAreaOffsetHorz, offsets.RootItemsAreaOffsetVert,
                                 offsets.RootItemsAreaOffsetHorz, offsets.RootItemsAreaOffsetVert);
}

TAlign TdxLayoutControl::Align() const
{
    // Align and SetAlign delegate to the free functions of the same name in ControlPlacement.h.
    return ::Align(this);
}

void TdxLayoutControl::SetAlign(TAlign value)
{
    ::SetAlign(this, value);
}

void TdxLayoutControl::Pack()
{
    FRoot->Pack();
}

void TdxLayoutControl::paintEvent(QPaintEvent*)
{
    const QColor fill = (FLookAndFeel ? FLookAndFeel : DefaultLookAndFeel())->GroupOptions.Color;
    // Nothing is painted when the look has no valid group colour.
    if (fill.isValid())
        QPainter(this).fillRect(rect(), fill);
}
