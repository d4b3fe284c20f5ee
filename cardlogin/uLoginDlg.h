#pragma once

#include "cardlogin/CardDialog.h"

#include <memory>

class IStdLoginService;
class StdUserInfo;
class TcxButton;
class TcxLabel;
class TcxTextEdit;

// What the login uses of the main window: its login service, and the place
// where the logged-in user's record lives (the previous one is freed there).
struct TLoginTarget
{
    IStdLoginService& ls;
    std::unique_ptr<StdUserInfo>& UserInfo;
};

// The PIN dialog and the card login it runs.
class TLoginDlg : public TCardDialog
{
    Q_OBJECT
public:
    explicit TLoginDlg(QWidget* AOwner = nullptr);

    // Waits for a usable card, asks for its PIN until the card takes one, then
    // logs the card holder in at the server. True only when the server
    // accepted the login; a cancelled prompt, a refused holder and an
    // unreachable server answer false. Card library failures are raised.
    bool Login(const TLoginTarget& MainForm);

    TcxTextEdit* edPassWord;
    TcxLabel* cxLabel1;   // the card holder
    TcxButton* cxButton1; // 確認, the default button
    TcxButton* cxButton2; // 取消, the cancel button

    // Any close but the confirm button's wipes the PIN field.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cxButton1Click();
};

// The login of the launcher screen: brings the card libraries to the versions
// the login needs (errors are raised), then runs one PIN dialog's Login.
bool LoginWithCard(const TLoginTarget& MainForm);
