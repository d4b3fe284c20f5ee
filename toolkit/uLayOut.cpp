/*
 * Builds dialog and form layouts in code on the layout control library. TevLayOutControl fills its
 * parent and makes top-level groups, actions and a docked splitter. TevLayoutGroup makes nested
 * groups, items, controls and buttons, taking its look from its container, so a control with
 * evDialog16LookAndFeel gets taller edits, wider texts and larger buttons. TevButton holds itself
 * disabled while its click runs and can grow a drop-down menu. TevPageControl and TevTabSheet put
 * a layout control on each tab.
 */
#include "toolkit/uLayOut.h"

#include "platform/rtl/AnsiText.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/Splitter.h"

#include <QScopeGuard>

// ---- TevLayOutControl ----

TevLayOutControl::TevLayOutControl(QWidget* parent) : TdxLayoutControl(parent)
{
    // The root group fills the whole control in both directions.
    Items()->SetAlignHorz(ahClient);
    Items()->SetAlignVert(avClient);
    // evLayoutLookAndFeel may be null, and the web look is used then.
    SetLookAndFeel(evLayoutLookAndFeel ? evLayoutLookAndFeel : evWebLookAndFeel);
    AutoContentWidth = AutoContentHeight = true;
    SetAlign(alClient);
    AutoControlAlignment = false;
}

TevLayoutGroup* TevLayOutControl::Group()
{
    // Group and HeriGroup share FGroup: whichever runs first decides whether the main group is
    // vertical or horizontal, and the other then returns that same group.
    if (!FGroup)
        FGroup = NewGroup(avClient, ahClient, QString());
    return FGroup;
}

TevLayoutGroup* TevLayOutControl::HeriGroup()
{
    if (!FGroup)
        FGroup = NewHoriGroup(avClient, ahClient, QString());
    return FGroup;
}

TevLayoutGroup* TevLayOutControl::ButtonGroup()
{
    if (!FButtonGroup) {
        // Made inside the main group, creating that group if needed, and moved to index 0 so the
        // buttons sit above content added earlier.
        FButtonGroup = Group()->NewSubHoriGroup(avTop, ahClient, QString(), false);
        FButtonGroup->SetIndex(0);
    }
    return FButtonGroup;
}

bool TevLayOutControl::IsLargeLayout() const
{
    // False while evDialog16LookAndFeel is null, so a null look never counts as large.
    return evDialog16LookAndFeel && LookAndFeel() == evDialog16LookAndFeel;
}

TevLayoutGroup* TevLayOutControl::NewGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption)
{
    auto* group = Items()->CreateItem<TevLayoutGroup>();
    // NewGroupLookAndFeel checks the new group's container, giving the dialog-16 look in a large
    // layout and the web look otherwise.
    group->SetLookAndFeel(group->NewGroupLookAndFeel());
    // TevLayoutGroup's SetCaption, so an empty caption removes the border and a non-empty one also
    // unhides the group.
    group->SetCaption(aCaption);
    group->SetAlignHorz(aHorz);
    group->SetAlignVert(aVert);
    return group;
}

TevLayoutGroup* TevLayOutControl::NewHoriGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                               const QString& aCaption)
{
    TevLayoutGroup* group = NewGroup(aVert, aHorz, aCaption);
    group->SetLayoutDirection(ldHorizontal);
    return group;
}

TevLayoutGroup* TevLayOutControl::NewPageGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                               const QString& aCaption)
{
    auto* group = Items()->CreateItem<TevLayoutGroup>();
    // Tabbed groups take the web look whatever this control's look is.
    group->SetLookAndFeel(evWebLookAndFeel);
    group->SetCaption(aCaption);
    group->SetAlignHorz(aHorz);
    group->SetAlignVert(aVert);
    group->SetLayoutDirection(ldTabbed);
    return group;
}

TevAction* TevLayOutControl::NewAction(const QString& aCaption, TNotifyEvent aExec, TNotifyEvent aUpd)
{
    auto* action = new TevAction(this);
    action->SetCaption(aCaption);
    // The handlers are moved into the action: aExec runs on execute and aUpd on update.
    action->OnExecute = std::move(aExec);
    action->OnUpdate = std::move(aUpd);
    return action;
}

TcxSplitter* TevLayOutControl::NewSpliter(int nMinSize)
{
    // The splitter docks beside this control in its parent; it goes when this
    // control goes.
    auto* splitter = new TcxSplitter(parentWidget());
    connect(this, &QObject::destroyed, splitter, &QObject::deleteLater);
    splitter->HotZoneStyleClass = hzsMediaPlayer9;
    // A value of 0 or less leaves the splitter's own minimum.
    if (nMinSize > 0)
        splitter->SetMinSize(nMinSize);
    // The splitter takes the side this control is aligned to; for alClient or no alignment it
    // keeps its default.
    switch (Align()) {
    case alTop:
        splitter->SetAlignSplitter(salTop);
        break;
    case alBottom:
        splitter->SetAlignSplitter(salBottom);
        break;
    case alLeft:
        splitter->SetAlignSplitter(salLeft);
        break;
    case alRight:
        splitter->SetAlignSplitter(salRight);
        break;
    default:
        break;
    }
    splitter->SetControl(this);
    return splitter;
}

TdxCustomLayoutLookAndFeel* TevLayOutControl::Dialog16Layout()
{
    return Dialog16LookAndFeel();
}

// ---- TevLayoutItem ----

void TevLayoutItem::CaptionAlignHorz(const QString& aCaption, TdxLayoutAlignHorz aAlignHoz)
{
    SetCaption(aCaption);
    SetAlignHorz(aAlignHoz);
}

void TevLayoutItem::CaptionLayout(const QString& aCaption, TdxCaptionLayout aLayout)
{
    SetCaption(aCaption);
    SetCaptionLayout(aLayout);
}

// ---- TevLayoutGroup: structure ----

void TevLayoutGroup::SetCaption(const QString& value)
{
    // A hidden group is shown again once it gets a caption; an empty caption leaves its visibility
    // as it is.
    if (Hidden() && !value.isEmpty())
        SetHidden(false);
    // "Name" gives a framed group, "" a borderless one.
    SetShowBorder(!value.isEmpty());
    TdxLayoutGroup::SetCaption(value);
}

bool TevLayoutGroup::IsLargeLayout() const
{
    return evDialog16LookAndFeel && Container()->LookAndFeel() == evDialog16LookAndFeel;
}

int TevLayoutGroup::EditHeight() const
{
    return IsLargeLayout() ? 26 : 21;
}

int TevLayoutGroup::TextWidth(int n) const
{
    // For 10 characters: 120 in the large layout, 10 * 8 + 26 = 106 otherwise.
    return IsLargeLayout() ? n * 12 : n * 8 + 26;
}

// A control with evLayoutLookAndFeel or none still gives its groups the web look.
TdxCustomLayoutLookAndFeel* TevLayoutGroup::NewGroupLookAndFeel() const
{
    return IsLargeLayout() ? static_cast<TdxCustomLayoutLookAndFeel*>(evDialog16LookAndFeel) : evWebLookAndFeel;
}

TevLayoutGroup* TevLayoutGroup::NewSubGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, const QString& aCaption,
                                            bool AllowExpand)
{
    auto* group = CreateItem<TevLayoutGroup>();
    group->SetLookAndFeel(NewGroupLookAndFeel());
    group->SetCaption(aCaption);
    group->SetAlignHorz(aHorz);
    group->SetAlignVert(aVert);
    // Only turns the expand button on; false keeps the group's default.
    if (AllowExpand)
        group->SetShowExpandButton(true);
    return group;
}

TevLayoutGroup* TevLayoutGroup::NewSubHoriGroup(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                const QString& aCaption, bool AllowExpand)
{
    TevLayoutGroup* group = NewSubGroup(aVert, aHorz, aCaption, AllowExpand);
    group->SetLayoutDirection(ldHorizontal);
    return group;
}

void TevLayoutGroup::Show32ExpandButton(bool IsExpand)
{
    SetShowExpandButton(true);
    SetExpandButtonSize(32, 32);
    SetExpanded(IsExpand);
}

TevLayoutItem* TevLayoutGroup::NewLayoutItem(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                             const QString& aCaption)
{
    auto* item = CreateItem<TevLayoutItem>();
    item->SetAlignHorz(aHorz);
    item->SetAlignVert(aVert);
    // An empty caption is not set, so the item keeps its default caption.
    if (!aCaption.isEmpty())
        item->SetCaption(aCaption);
    return item;
}

TevLayoutItem* TevLayoutGroup::NewLayoutCaption(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz,
                                                const QString& aCaption)
{
    return NewLayoutItem(aVert, aHorz, aCaption);
}

TevLayoutItem* TevLayoutGroup::NewControl(TdxLayoutAlignVert aVert, TdxLayoutAlignHorz aHorz, QWidget* aControl,
                                          const QString& aCaption)
{
    TevLayoutItem* item = NewLayoutItem(aVert, aHorz, aCaption);
    item->SetControl(aControl);
    // The item look follows the group: the dialog-16 item look in a large layout,
    // evItemLookAndFeel otherwise.
    item->SetLookAndFeel(IsLargeLayout() ? evDialog16ItemLookAndFeel : evItemLookAndFeel);
    return item;
}

TdxLayoutSplitterItem* TevLayoutGroup::NewSpliterItem()
{
    auto* splitter = CreateItem<TdxLayoutSplitterItem>();
    splitter->SetSize(7, 7);
    return splitter;
}

TevButton* TevLayoutGroup::NewButton(TAction* aAction, TdxLayoutAlignHorz aHorz)
{
    // Ampersands mark the accelerator and are removed before measuring: "&Save" measures 4, giving
    // 4 * 8 + 10 = 42 in the normal layout.
    const QString caption = QString(aAction->Caption()).remove(u'&');
    const int length = int(AnsiLength(caption));
    auto* button = new TevButton(Widget());
    if (IsLargeLayout()) {
        // The width only grows: a button already wider than its caption needs keeps its width.
        SetWidth(button, std::max(Width(button), length * 11 + 10));
        SetHeight(button, 26);
    } else {
        SetWidth(button, std::max(Width(button), length * 8 + 10));
    }
    button->SetAction(aAction);
    return Place(button, avTop, aHorz, QString());
}

// ---- TevButton ----

void TevButton::Click()
{
    // HoldDisabled(false) runs through the scope guard, also when TcxButton::Click throws, so the
    // button does not stay held.
    HoldDisabled(true);
    const auto release = qScopeGuard([this] { HoldDisabled(false); });
    TcxButton::Click();
}

void TevButton::PrepareDropDown()
{
    // A second call finds the menu and returns, so the width grows by 10 and the kind changes only
    // the first time.
    if (DropDownMenu())
        return;
    auto* menu = new TPopupMenu(this);
    // maManual keeps the menu from assigning hotkeys to entry captions on its own.
    menu->AutoHotkeys = maManual;
    SetDropDownMenu(menu);
    SetWidth(this, Width(this) + 10);
    SetKind(cxbkDropDownButton);
}

void TevButton::AddDropDownButton(TAction* aAction)
{
    PrepareDropDown();
    // The entries are owned by the button, not by the menu.
    auto* entry = new TMenuItem(this);
    entry->SetAction(aAction);
    DropDownMenu()->addAction(entry);
}

void TevButton::AddDropDownSeparator()
{
    PrepareDropDown();
    auto* entry = new TMenuItem(this);
    // A caption of "-" makes the entry a separator line.
    entry->SetCaption(QStringLiteral("-"));
    DropDownMenu()->addAction(entry);
}

void TevButton::HintMessage(const QString& cMsg)
{
    SetHint(cMsg);
    SetShowHint(true);
}

// ---- Page control ----

TevPageControl::TevPageControl(QWidget* owner) : TcxPageControl(owner) {}

TevPageControl* TevPageControl::CreateByOwner(QWidget* parent)
{
    auto* control = new TevPageControl(parent);
    SetAlign(control, alClient);
    return control;
}

TevTabSheet* TevPageControl::NewTabSheet(const QString& aCaption)
{
    auto* sheet = new TevTabSheet(this);
    sheet->SetCaption(aCaption);
    sheet->SetPageControl(this);
    return sheet;
}

TevLayOutControl* TevPageControl::NewLayOutControl(const QString& aCaption)
{
    return NewTabSheet(aCaption)->NewLayOutControl();
}

void TevPageControl::Change()
{
    TcxPageControl::Change();
    // A negative FMaxActiveCloseIndex leaves the close-button mode alone; with 2, activating index
    // 3 shows a close button on the active tab and activating index 1 hides it.
    if (FMaxActiveCloseIndex >= 0)
        SetCloseButtonMode(ActivePageIndex() >= FMaxActiveCloseIndex ? cbmActiveTab : cbmNone);
}

TevLayOutControl* TevTabSheet::NewLayOutControl()
{
    // The layout control's constructor aligns it to alClient, so it fills the sheet.
    return TevLayOutControl::CreateByOwner(this);
}
