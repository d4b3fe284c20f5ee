/*
 * Provides the widgets that draw layout nodes: a group frame with a caption band over a body, an
 * item frame that puts a caption label beside a control well, and the well that draws an editor's
 * border. The layout classes hold the data, and each frame's Refresh reads its node and the node's
 * effective look to set margins, fonts, colours and visibility. Refresh therefore has to run again
 * after any change that affects these, which the nodes' Changed does. Painting reads the looks
 * afresh each time.
 */
#include "platform/ui/LayoutFrames.h"

#include "platform/ui/LayoutControl.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>

namespace {

QFont GroupCaptionFont(const TdxCustomLayoutLookAndFeel* look, const QFont& inherited)
{
    return TdxCustomLayoutLookAndFeel::CaptionFont(look->GroupOptions.CaptionOptions, inherited);
}

// An invalid colour puts the widget back on the inherited text colour.
void SetTextColor(QWidget* widget, const QColor& color)
{
    // Each call starts from an empty palette, so a colour set earlier is dropped rather than kept.
    QPalette palette;
    if (color.isValid())
        palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

bool TakesItemBorder(const QWidget* control)
{
    // Only the four Qt base classes are checked, so any subclass counts, such as a text edit or
    // list view under QAbstractScrollArea.
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
           qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractScrollArea*>(control);
}

TLayoutGroupFrame::TLayoutGroupFrame(TdxLayoutGroup* group, QWidget* parent) : QWidget(parent), FGroup(group)
{
    // The outer column holds the band on top and the body below with stretch 1. In the band row
    // the caption takes the spare width. Refresh sets the outer margins later.
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    FBand = new QWidget(this);
    auto* bandBox = new QHBoxLayout(FBand);
    bandBox->setContentsMargins(4, 2, 4, 2);
    bandBox->setSpacing(4);
    FExpand = new QToolButton(FBand);
    FExpand->setAutoRaise(true);
    FExpand->setArrowType(Qt::DownArrow);
    FExpand->setObjectName(QStringLiteral("evExpandButton"));
    // The button only flips Expanded. The group's Changed then calls Refresh, which hides or shows
    // the body and turns the arrow.
    connect(FExpand, &QToolButton::clicked, this, [this] { FGroup->SetExpanded(!FGroup->Expanded()); });
    FCaption = new QLabel(FBand);
    FCaption->setObjectName(QStringLiteral("evGroupCaption"));
    bandBox->addWidget(FExpand);
    bandBox->addWidget(FCaption, 1);
    FBody = new QWidget(this);
    FBox = new QVBoxLayout(FBody);
    outer->addWidget(FBand);
    outer->addWidget(FBody, 1);
}

QTabWidget* TLayoutGroupFrame::Tabs()
{
    // Made on first use and added to the body's box; the group's Relayout then rebuilds the box
    // around it.
    if (!FTabs) {
        FTabs = new QTabWidget(FBody);
        FBox->addWidget(FTabs);
    }
    return FTabs;
}

QRect TLayoutGroupFrame::BandRect() const
{
    // isVisible is false for every widget of a window not yet shown. The band's geometry is
    // therefore also returned when the frame is unshown and the band was not explicitly hidden;
    // otherwise the result is an empty rect.
    return FBand->isVisible() || (!FBand->isHidden() && !isVisible()) ? FBand->geometry() : QRect();
}

void TLayoutGroupFrame::Refresh()
{
    const TdxCustomLayoutLookAndFeel* look = FGroup->EffectiveLookAndFeel();
    const bool frame = FGroup->ShowsFrame();
    // A 1 px margin when framed leaves room for the border line that paintEvent draws.
    const int border = frame ? 1 : 0;
    static_cast<QBoxLayout*>(layout())->setContentsMargins(border, border, border, border);

    FCaption->setText(FGroup->Caption());
    FCaption->setFont(GroupCaptionFont(look, font()));
    SetTextColor(FCaption, look->GroupOptions.CaptionOptions.TextColor);
    // The caption shows only with a frame and the button by its own flag. The band shows whenever
    // either is shown, and the body only while expanded.
    FCaption->setVisible(frame);
    FExpand->setVisible(FGroup->ShowExpandButton());
    FExpand->setFixedSize(FGroup->ExpandButtonWidth(), FGroup->ExpandButtonHeight());
    FExpand->setArrowType(FGroup->Expanded() ? Qt::DownArrow : Qt::RightArrow);
    FBand->setVisible(frame || FGroup->ShowExpandButton());
    FBody->setVisible(FGroup->Expanded());

    // The root keeps its distance to the control's edge in the control; a
    // framed group indents its items unless the look says otherwise; a plain
    // group puts its items flush so that nested groups line up.
    const TdxLayoutOffsets& offsets = look->Offsets;
    int h = 0, v = 0;
    if (frame) {
        h = look->GroupOptions.OffsetItems ? offsets.ItemsAreaOffsetHorz : offsets.ItemOffset;
        v = look->GroupOptions.OffsetItems ? offsets.ItemsAreaOffsetVert : offsets.ItemOffset;
    }
    // A framed group whose look has OffsetItems off and ItemOffset 4 gets 4 px all round, and
    // unframed groups get 0. The spacing between children is ItemOffset in every case.
    FBox->setContentsMargins(h, v, h, v);
    FBox->setSpacing(offsets.ItemOffset);
    update();
}

void TLayoutGroupFrame::paintEvent(QPaintEvent*)
{
    // A hidden group paints nothing, not even its fill colour.
    if (FGroup->Hidden())
        return;
    const TdxCustomLayoutLookAndFeel* look = FGroup->EffectiveLookAndFeel();
    QPainter painter(this);
    if (look->GroupOptions.Color.isValid())
        painter.fillRect(rect(), look->GroupOptions.Color);
    if (!FGroup->ShowsFrame())
        return;
    const QColor band = look->GroupOptions.CaptionOptions.Color;
    if (band.isValid())
        painter.fillRect(FBand->geometry(), band);
    // The line uses the band colour darkened, or the palette's mid colour when the look sets none.
    // The rect is shrunk by one so the 1 px pen stays inside the widget.
    painter.setPen(band.isValid() ? band.darker(140) : palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TControlWell::TControlWell(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
}

void TControlWell::SetBorderColor(const QColor& color)
{
    FBorderColor = color;
    // The 1 px margin keeps the control off the line drawn in paintEvent; without a colour the
    // control fills the well.
    const int m = color.isValid() ? 1 : 0;
    layout()->setContentsMargins(m, m, m, m);
    update();
}

void TControlWell::paintEvent(QPaintEvent*)
{
    if (!FBorderColor.isValid())
        return;
    QPainter painter(this);
    painter.setPen(FBorderColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TLayoutItemFrame::TLayoutItemFrame(TdxLayoutItem* item, QWidget* parent) : QWidget(parent), FItem(item)
{
    // The caption is added first and the well second with stretch 1. The box direction set later
    // in Refresh decides which side the caption takes.
    FBox = new QBoxLayout(QBoxLayout::LeftToRight, this);
    FBox->setContentsMargins(0, 0, 0, 0);
    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("evItemCaption"));
    FWell = new TControlWell(this);
    FBox->addWidget(FCaption);
    FBox->addWidget(FWell, 1);
}

void TLayoutItemFrame::Refresh()
{
    // Three looks are used: the item's own, which may be null; its effective one; and its group's
    // effective one, which falls back to the item's effective look when there is no parent.
    const TdxCustomLayoutLookAndFeel* own = FItem->LookAndFeel();
    const TdxCustomLayoutLookAndFeel* look = FItem->EffectiveLookAndFeel();
    const TdxCustomLayoutLookAndFeel* group = FItem->Parent() ? FItem->Parent()->EffectiveLookAndFeel() : look;

    FCaption->setText(FItem->Caption());
    // The caption is hidden when switched off or when empty.
    FCaption->setVisible(FItem->ShowCaption() && !FItem->Caption().isEmpty());
    FCaption->setFont(TdxCustomLayoutLookAndFeel::CaptionFont(look->ItemOptions.CaptionOptions, font()));
    SetTextColor(FCaption, look->ItemOptions.CaptionOptions.TextColor);

    const TdxCaptionLayout where = FItem->CaptionLayout();
    const bool across = where == clLeft || where == clRight;
    // Because the caption is added first, RightToLeft and BottomToTop put it right of or below the
    // control. Side captions use ControlOffsetHorz and centre vertically, while captions above or
    // below use ControlOffsetVert and align to the bottom left.
    FBox->setDirection(where == clLeft    ? QBoxLayout::LeftToRight
                       : where == clRight ? QBoxLayout::RightToLeft
                       : where == clTop   ? QBoxLayout::TopToBottom
                                          : QBoxLayout::BottomToTop);
    FBox->setSpacing(across ? look->Offsets.ControlOffsetHorz : look->Offsets.ControlOffsetVert);
    FCaption->setAlignment(across ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignLeft | Qt::AlignBottom);

    // An item's own look (the editors' kind) draws no border colour of its
    // own; the border then comes from the group's look.
    QColor border = own && own->ItemOptions.ControlBorderColor.isValid() ? own->ItemOptions.ControlBorderColor
                                                                         : group->ItemOptions.ControlBorderColor;
    QWidget* control = FItem->Control();
    // Only editors get the border; for other controls, or no control, the colour is cleared and
    // the well draws nothing. When a border is drawn, the editor's own frame is switched off so
    // that one line shows, not two.
    if (!control || !TakesItemBorder(control))
        border = QColor();
    FWell->SetBorderColor(border);
    FWell->setVisible(control != nullptr);
    if (control && border.isValid()) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setFrame(false);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
            spin->setFrame(false);
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setFrame(false);
        else if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
            area->setFrameShape(QFrame::NoFrame);
    }
}
