/*
 * Wraps a tab widget whose pages are tab sheets; each sheet attaches itself to a page control and
 * keeps its caption on its tab. Switching pages applies the close-button mode again before
 * OnChange runs. A tab's close button deletes its page widget, and the tab goes away with it.
 */
#include "platform/ui/PageControl.h"

#include "platform/ui/Application.h"

#include <QTabBar>

TcxPageControl::TcxPageControl(QWidget* owner) : QTabWidget(owner)
{
    connect(this, &QTabWidget::currentChanged, this, [this] { Guarded([this] { Change(); }); });
    // Deleting the page is enough, because the tab widget drops the tab of a destroyed page
    // widget.
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { delete widget(index); });
}

TcxTabSheet* TcxPageControl::Pages(int index) const
{
    // Null when the page at index is not a tab sheet or the index is out of range.
    return qobject_cast<TcxTabSheet*>(widget(index));
}

void TcxPageControl::SetCloseButtonMode(TcxPCButtonMode value)
{
    FCloseButtonMode = value;
    ApplyCloseButtons();
}

void TcxPageControl::Change()
{
    ApplyCloseButtons();
    if (OnChange)
        OnChange(this);
}

bool TcxPageControl::TabShowsCloseButton(int index) const
{
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = tabBar()->tabButton(index, side); button && !button->isHidden())
            return true;
    }
    return false;
}

void TcxPageControl::ApplyCloseButtons()
{
    // setTabsClosable gives every tab its buttons. In active-tab mode all buttons but the current
    // tab's are then hidden, so this must run again after each page change.
    setTabsClosable(FCloseButtonMode != cbmNone);
    if (FCloseButtonMode != cbmActiveTab)
        return;
    for (int i = 0; i < count(); ++i) {
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget* button = tabBar()->tabButton(i, side))
                button->setVisible(i == currentIndex());
        }
    }
}

TcxTabSheet::TcxTabSheet(QWidget* owner) : QWidget(owner) {}

void TcxTabSheet::SetCaption(const QString& value)
{
    FCaption = value;
    // indexOf looks the tab up each time because other tabs may have been added or removed before
    // it.
    if (FPageControl)
        FPageControl->setTabText(FPageControl->indexOf(this), value);
}

void TcxTabSheet::SetPageControl(TcxPageControl* control)
{
    if (FPageControl)
        FPageControl->removeTab(FPageControl->indexOf(this));
    FPageControl = control;
    if (control)
        control->addTab(this, FCaption);
}
