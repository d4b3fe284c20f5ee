/*
 * Runs the PIN dialog of a card login. Login loops on an insert-card prompt until the card check
 * passes, then shows this dialog until the card accepts a PIN, and finally asks the login service
 * for the holder's record. The PIN leaves the edit field only through TakePin, and each copy is
 * wiped after use, also when verification throws. Closing the dialog by any route other than
 * confirm wipes the field as well.
 */
#include "cardlogin/uLoginDlg.h"

#include "cardlogin/CardLoginLog.h"
#include "cardlogin/MessageBox.h"
#include "cardlogin/SecureWipe.h"
#include "cardlogin/uCDC2.h"
#include "cardlogin/uInsertCardDlg.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "platform/rtl/AnsiText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LayoutControl.h"
#include "update/ui/uAutoUpdate.h"

namespace {

// Brings a dialog to the front and runs it modally.
int ShowInFront(QDialog& dialog)
{
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

// Takes the PIN out of the field as 8-bit text, leaving the field and the
// intermediate text empty; the caller wipes the answer after use.
QByteArray TakePin(TcxTextEdit* edit)
{
    QString text = edit->text();
    // setText, not clear(): clearing keeps the removed text for undo.
    edit->setText(QString());
    QByteArray pin = ToAnsi(text);
    SecureWipe(text);
    return pin;
}

} // namespace

TLoginDlg::TLoginDlg(QWidget* AOwner) : TCardDialog(AOwner, 490, 194)
{
    auto* login = LayoutControl()->Items()->CreateItem<TdxLayoutGroup>();
    login->SetCaption(QStringLiteral("憑證登入"));
    login->SetAlignVert(avClient);
    // Across the window, so that the confirm button sits at its right edge.
    login->SetAlignHorz(ahClient);

    auto* user = login->CreateItem<TdxLayoutGroup>();
    user->SetHidden(true);
    cxLabel1 = new TcxLabel(this);
    cxLabel1->SetAutoSize(false);
    SetWidth(cxLabel1, 398);
    SetHeight(cxLabel1, 24);
    auto* userItem = user->CreateItem<TdxLayoutItem>();
    userItem->SetCaption(QStringLiteral("使用者"));
    userItem->SetAlignVert(avTop);
    userItem->SetControl(cxLabel1);
    edPassWord = new TcxTextEdit(this);
    edPassWord->SetPassword(true);
    SetWidth(edPassWord, 398);
    auto* passwordItem = user->CreateItem<TdxLayoutItem>();
    passwordItem->SetCaption(QStringLiteral("密碼"));
    passwordItem->SetControl(edPassWord);

    login->CreateItem<TdxLayoutItem>()->SetCaption(QStringLiteral("請注意:您如3次密碼錯誤,憑證將會鎖卡"));
    login->CreateItem<TdxLayoutItem>()->SetCaption(QStringLiteral("       請參考憑證鎖卡解碼說明"));

    auto* buttons = login->CreateItem<TdxLayoutGroup>();
    buttons->SetHidden(true);
    buttons->SetLayoutDirection(ldHorizontal);
    buttons->SetAlignVert(avBottom);
    buttons->SetAlignHorz(ahClient);
    cxButton2 = NewButton(buttons, QStringLiteral("取消"), ahLeft, mrCancel);
    // With mrNone the confirm button does not close the dialog by itself; cxButton1Click decides
    // whether it closes.
    cxButton1 = NewButton(buttons, QStringLiteral("確認"), ahRight, mrNone);
    cxButton1->OnClick = [this](QObject*) { cxButton1Click(); };
    cxButton1->setDefault(true);

    setTabOrder(edPassWord, cxButton2);
    setTabOrder(cxButton2, cxButton1);
}

void TLoginDlg::showEvent(QShowEvent* event)
{
    TCardDialog::showEvent(event);
    edPassWord->setFocus(Qt::OtherFocusReason);
}

void TLoginDlg::done(int result)
{
    // On confirm the PIN stays in the field so that Login can take it. Any other result, such as
    // cancel or closing the window, empties the field and wipes the PIN here.
    if (result != mrOk) {
        QByteArray discarded = TakePin(edPassWord);
        SecureWipe(discarded);
    }
    TCardDialog::done(result);
}

void TLoginDlg::cxButton1Click()
{
    if (edPassWord->text().isEmpty()) {
        ShowMessage(QStringLiteral("請輸入密碼"));
        return; // the dialog stays open
    }
    done(mrOk);
}

bool TLoginDlg::Login(const TLoginTarget& MainForm)
{
    TCDCLogin card;

    // A failed check shows the prompt. Confirm runs the check on the card again, and cancel ends
    // the login with false.
    while (!card.CheckCardType()) {
        TInsertCardDlg prompt;
        if (ShowInFront(prompt) != mrOk)
            return false;
    }

    for (;;) {
        // This runs on every round, so after a rejected PIN the holder is shown again and the
        // field is emptied before the next try.
        cxLabel1->SetCaption(card.CardName());
        edPassWord->setText(QString());
        if (ShowInFront(*this) != mrOk)
            return false;
        QByteArray pin = TakePin(edPassWord);
        bool accepted = false;
        // The catch only wipes the PIN and then passes the error on, so no copy of the PIN
        // outlives a card library failure.
        try {
            accepted = card.VerifyUserPIN(pin);
        } catch (...) {
            SecureWipe(pin);
            throw;
        }
        SecureWipe(pin);
        if (accepted)
            break;
    }

    // Frees the previous user's record before the call. LoginByCDC also resets it and then fills
    // it from the answer.
    MainForm.UserInfo.reset();
    try {
        // The card's ID and holder name are sent to the server as the user ID and the user name.
        const bool result = MainForm.ls.LoginByCDC(card.CardID(), card.CardName(), MainForm.UserInfo);
        if (!result)
            ShowMessage(QStringLiteral("未在消防局申請使用權限"));
        return result;
    } catch (...) {
        // An unreachable server or a server fault: no login, nothing shown.
        qCDebug(lcCardLogin) << "server login failed";
        return false;
    }
}

bool LoginWithCard(const TLoginTarget& MainForm)
{
    // This runs before the dialog, so the card libraries are brought up to date before TCDCLogin
    // loads them.
    UpdateCardLibraries(ServerBaseAddress());
    TLoginDlg dialog;
    return dialog.Login(MainForm);
}
