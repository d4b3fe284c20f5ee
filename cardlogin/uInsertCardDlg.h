#pragma once

#include "cardlogin/CardDialog.h"

class TcxButton;

// The prompt while no usable card is in the reader: confirm to look again,
// cancel to give up the login.
class TInsertCardDlg : public TCardDialog
{
    Q_OBJECT
public:
    explicit TInsertCardDlg(QWidget* AOwner = nullptr);

    TcxButton* cxButton1; // 確認, the default button
    TcxButton* cxButton2; // 取消, the cancel button

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};
