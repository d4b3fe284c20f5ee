/*
 * Builds the insert-card prompt: one horizontal group holds a cancel button on the left and the
 * default confirm button on the right, and each button closes the dialog with its own modal
 * result. When the dialog is shown, focus moves to confirm.
 */
#include "cardlogin/uInsertCardDlg.h"

#include "platform/ui/Button.h"
#include "platform/ui/LayoutControl.h"

TInsertCardDlg::TInsertCardDlg(QWidget* AOwner) : TCardDialog(AOwner, 244, 85)
{
    auto* group = LayoutControl()->Items()->CreateItem<TdxLayoutGroup>();
    group->SetCaption(QStringLiteral("請插入自然人憑證"));
    group->SetLayoutDirection(ldHorizontal);
    group->SetAlignVert(avClient);
    // Across the window, so that the confirm button sits at its right edge.
    group->SetAlignHorz(ahClient);
    cxButton2 = NewButton(group, QStringLiteral("取消"), ahLeft, mrCancel);
    cxButton1 = NewButton(group, QStringLiteral("確認"), ahRight, mrOk);
    cxButton1->setDefault(true);
    // Tab goes from cancel to confirm, which matches their places from left to right.
    setTabOrder(cxButton2, cxButton1);
}

void TInsertCardDlg::showEvent(QShowEvent* event)
{
    TCardDialog::showEvent(event);
    FormShow();
}

void TInsertCardDlg::FormShow()
{
    cxButton1->setFocus(Qt::OtherFocusReason);
}
