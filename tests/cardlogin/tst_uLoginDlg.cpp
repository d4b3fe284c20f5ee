// The PIN and insert-card dialogs and the card login they run: against a real
// SoftHSM2 token and a real server, and the scripted card library for a card
// put in or pulled while a dialog is open (a software token cannot do that).

#include "cardlogin/MessageBox.h"
#include "cardlogin/uInsertCardDlg.h"
#include "cardlogin/uLoginDlg.h"
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "platform/print/Fonts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LayoutLookAndFeel.h"
#include "tests/testsupport/CardLibraryFixture.h"
#include "tests/testsupport/FakeCard.h"
#include "tests/testsupport/ModalDriver.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/TokenFixture.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

using TKind = TCardLibraryFixture::TKind;
using TStep = std::function<void(QWidget* dialog)>;

// The holder name and card tail the server fixture is given in the real-token tests;
// wrongPinThenRight expects this name in the PIN dialog's holder label and HolderCard as the
// UserID the server returns.
const QString HolderName = u"測試人員"_qs;
const QString HolderCard = u"6789"_qs;
// The test expects a wrong-PIN message after this PIN, so it must differ from
// TTokenFixture::Pin().
const QString WrongPin = u"97531864"_qs;

// A card whose holder the test server knows.
TTokenOptions HolderToken()
{
    // CitizenTail is HolderCard, the same value each real-token test passes to server.AddUser.
    return {.Subject = u"/C=TW/CN=測試人員/serialNumber=0000000011"_qs,
            .SubjectType = u"2.16.886.1.100.3.1.1"_qs,
            .CitizenTail = HolderCard,
            .NotBefore = u"20200101000000Z"_qs,
            .NotAfter = u"20991231155959Z"_qs};
}

// The scripted card in slot 7, in the reader or not.
void UseFakeCard(TFakeCard& card, bool present)
{
    // Writes the whole script of the fake card at once: a single slot, 7, whose key present.7 is
    // what cardPutInAndPulled flips later. The subject's CN is not HolderName, and
    // cardPutInAndPulled expects it in the holder label. The pin value is the PIN the fake-card
    // tests type.
    card.Set({{"slots", "7"},
              {"present.7", present ? "1" : "0"},
              {"subjectType", "2.16.886.1.100.3.1.1"},
              {"citizenTail", "6789"},
              {"subject", u"C=TW, CN=丙丁, serialNumber=0000000011"_qs},
              {"notBefore", "2020-01-01 00:00:00"},
              {"notAfter", "2099-12-31 15:59:59"},
              {"pin", "246810"}});
}

// Runs one step on each modal window as it comes up, in order. A step must
// close its window (or leave it open on purpose as the last step).
void OnModals(QList<TStep> steps)
{
    // An empty list arms nothing, which ends the chain after the last step.
    if (steps.isEmpty())
        return;
    // Only the first step is armed; the handler for the next window is registered after this step
    // returns, so a step that waits for its window to close, as EnterPin and Press do, finishes
    // before the next window is handled. The list is captured by copy, so the caller's list may be
    // gone before any window opens.
    WhenModal([steps](QWidget* dialog) {
        steps.first()(dialog);
        OnModals(steps.mid(1));
    });
}

// Null when the modal window is not a TLoginDlg, such as the insert-card prompt; callers test for
// that.
TLoginDlg* PinDialog(QWidget* dialog)
{
    return qobject_cast<TLoginDlg*>(dialog);
}

// Types a PIN and presses Enter, as the operator does; waits for the dialog to close.
TStep EnterPin(const QString& pin, QString* holderShown = nullptr, QString* fieldBefore = nullptr)
{
    // Captures by copy, because the step runs later from the modal handler, after EnterPin's
    // arguments are gone. The label and field are read before any key is typed, so they show what
    // the dialog had on opening; a null pointer skips that read.
    return [=](QWidget* dialog) {
        TLoginDlg* pinDialog = PinDialog(dialog);
        QVERIFY2(pinDialog, "the PIN dialog was expected");
        if (holderShown)
            *holderShown = pinDialog->cxLabel1->text();
        if (fieldBefore)
            *fieldBefore = pinDialog->edPassWord->text();
        QTest::keyClicks(pinDialog->edPassWord, pin);
        QTest::keyClick(pinDialog->edPassWord, Qt::Key_Return);
        // Polls, letting the event loop handle Return, until the dialog hides; a dialog that stays
        // open fails the step.
        QTRY_VERIFY(!pinDialog->isVisible());
    };
}

TStep Press(const char* which)
{
    // Finds the button by its visible text, so the step works on either dialog; if several buttons
    // match, the last one in findChildren order wins. The text is also the failure message.
    return [which](QWidget* dialog) {
        QAbstractButton* button = nullptr;
        for (auto* candidate : dialog->findChildren<QAbstractButton*>()) {
            if (candidate->text() == QString::fromUtf8(which))
                button = candidate;
        }
        QVERIFY2(button, which);
        button->click();
        QTRY_VERIFY(!dialog->isVisible());
    };
}

// The login service as the main window holds it, counting the logins asked of it.
class TCountingLoginService : public IStdLoginService
{
public:
    // Holds a real proxy for the fixture server's login endpoint, and every method forwards to it.
    explicit TCountingLoginService(const QString& baseUrl) : FInner(CoStdLoginService::Create(LoginEndpoint(baseUrl)))
    {}
    int Logins = 0;
    bool LoginByCDC(const QString& UserID, const QString& UserName, std::unique_ptr<StdUserInfo>& Info) override
    {
        // Counted before forwarding, so a login the server refuses, or one that fails on a stopped
        // server, still counts; the unreachable row of serverAnswer relies on that.
        ++Logins;
        return FInner->LoginByCDC(UserID, UserName, Info);
    }
    void LogOut() override { FInner->LogOut(); }
    bool IsLogIn(std::unique_ptr<StdUserInfo>& Info) override { return FInner->IsLogIn(Info); }

private:
    std::shared_ptr<IStdLoginService> FInner;
};

// A server that knows no card holder; it never sees a PIN anyway.
class TRefusingLoginService : public IStdLoginService
{
public:
    // Returns false without touching Info, so the caller's record stays as it was.
    bool LoginByCDC(const QString&, const QString&, std::unique_ptr<StdUserInfo>&) override { return false; }
    void LogOut() override {}
    bool IsLogIn(std::unique_ptr<StdUserInfo>&) override { return false; }
};

// A record the main window held before the login.
std::unique_ptr<StdUserInfo> PreviousRecord()
{
    // The UserID marker lets a test tell an untouched record from one the login released or
    // replaced.
    auto info = std::make_unique<StdUserInfo>();
    info->UserID = u"previous"_qs;
    return info;
}

QStringList ItemCaptions(QWidget* dialog)
{
    // Keeps findChildren order, which the captions comparison in pinDialogControls depends on;
    // empty caption labels are skipped.
    QStringList captions;
    for (auto* label : dialog->findChildren<QLabel*>(u"evItemCaption"_qs)) {
        if (!label->text().isEmpty())
            captions << label->text();
    }
    return captions;
}

} // namespace

class TstLoginDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The windows
    void dialogWindow_data();
    void dialogWindow();
    void pinDialogControls();
    void insertCardDialogControls();
    void pinDialogButtons_data();
    void pinDialogButtons();
    void pinLeavesNoCopy_data();
    void pinLeavesNoCopy();

    // The login
    void cancelAtInsertCard();
    void cardPutInAndPulled();
    void wrongPinThenRight();
    void serverAnswer_data();
    void serverAnswer();
    void cardLibraryErrors_data();
    void cardLibraryErrors();
    void cardLibraryUpdateError();

private:
    // Made anew in init, so each test starts with no card library until it calls Install.
    std::unique_ptr<TCardLibraryFixture> FLibrary;
    // Each text shown through the message scope during the current test, in order.
    QStringList FShown;
    // Sends shown messages into FShown; it is made after FLibrary in init and dropped before it in
    // cleanup.
    std::unique_ptr<TShowMessageScope> FMessages;
};

void TstLoginDlg::initTestCase()
{
    QApplication::setApplicationDisplayName(u"Velmora登入"_qs);
    RegisterFontSubstitutions();
    // Contracts are registered once for the whole run.
    RegisterContracts();
}

void TstLoginDlg::init()
{
    FLibrary = std::make_unique<TCardLibraryFixture>();
    FShown.clear();
    FMessages = std::make_unique<TShowMessageScope>([this](const QString& text) { FShown << text; });
}

void TstLoginDlg::cleanup()
{
    FMessages.reset();
    FLibrary.reset();
    // Removes the server address some tests set, so a later test does not inherit the address of a
    // stopped fixture server.
    qunsetenv("VELMORA_SERVER_URL");
}

// ---- The windows ------------------------------------------------------------

void TstLoginDlg::dialogWindow_data()
{
    // pin picks the dialog class; size is expected as the opened size and as both the minimum and
    // maximum.
    QTest::addColumn<bool>("pin");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("groupCaption");
    QTest::newRow("PIN dialog") << true << QSize(490, 194) << u"憑證登入"_qs;
    QTest::newRow("insert-card dialog") << false << QSize(244, 85) << u"請插入自然人憑證"_qs;
}

// Frame, font, size, place and the group's look, as drawn.
void TstLoginDlg::dialogWindow()
{
    QFETCH(bool, pin);
    QFETCH(QSize, size);
    QFETCH(QString, groupCaption);
    std::unique_ptr<QDialog> dialog;
    if (pin)
        dialog = std::make_unique<TLoginDlg>();
    else
        dialog = std::make_unique<TInsertCardDlg>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->minimumSize(), size); // the frame cannot be resized
    QCOMPARE(dialog->maximumSize(), size);
    QCOMPARE(dialog->windowTitle(), QString());
    const Qt::WindowFlags flags = dialog->windowFlags();
    // None of the close, system-menu or min/max hints may be set.
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
    QCOMPARE(dialog->font().family(), u"標楷體"_qs);
    QCOMPARE(dialog->font().pixelSize(), 21);
    // Compares the frame's centre with the primary screen's; a Manhattan length of 2 lets an
    // offset of (1,1) pass but not (2,1).
    const QPoint offCentre = dialog->frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(u"%1,%2"_qs.arg(offCentre.x()).arg(offCentre.y())));

    const auto bands = dialog->findChildren<QLabel*>(u"evGroupCaption"_qs);
    QLabel* band = nullptr;
    for (auto* candidate : bands) {
        if (candidate->isVisible())
            band = band ? nullptr : candidate; // exactly one group shows a caption
    }
    QVERIFY(band);
    QCOMPARE(band->text(), groupCaption);
    QCOMPARE(band->font().family(), u"標楷體"_qs);
    QCOMPARE(band->font().pixelSize(), 21);
    QVERIFY(band->font().bold());

    const QImage image = dialog->grab().toImage();
    const QPoint bandRight = band->parentWidget()->mapTo(dialog.get(), band->parentWidget()->rect().center());
    // bandRight is the centre of the band's parent in dialog coordinates; beside adds half that
    // parent's width, less 4. For a parent 470 wide at x 10, the centre x is 244 and beside lands
    // at 475, four pixels inside its last column at 479.
    const QPoint beside(bandRight.x() + band->parentWidget()->width() / 2 - 4, bandRight.y());
    QCOMPARE(image.pixelColor(beside), clMoneyGreen);
    // The group's body below its caption band, away from any control.
    const QPoint body(dialog->width() / 2,
                      band->parentWidget()->mapTo(dialog.get(), QPoint(0, 0)).y() + band->parentWidget()->height() + 2);
    QCOMPARE(image.pixelColor(body), clCream);
}

void TstLoginDlg::pinDialogControls()
{
    TLoginDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // These captions, in this order, and no other non-empty caption; the leading blanks of the
    // last note are part of the expected text.
    QCOMPARE(ItemCaptions(&dialog), (QStringList{u"使用者"_qs, u"密碼"_qs, u"請注意:您如3次密碼錯誤,憑證將會鎖卡"_qs,
                                                 u"       請參考憑證鎖卡解碼說明"_qs}));
    QCOMPARE(dialog.cxLabel1->size(), QSize(398, 24));
    QCOMPARE(dialog.edPassWord->width(), 398);
    QCOMPARE(dialog.edPassWord->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.cxButton2->text(), u"取消"_qs);
    QCOMPARE(dialog.cxButton1->text(), u"確認"_qs);
    for (QPushButton* button :
         {static_cast<QPushButton*>(dialog.cxButton1), static_cast<QPushButton*>(dialog.cxButton2)})
        QCOMPARE(button->size(), QSize(75, 25));
    // Cancel at the left, confirm at the right, below the notes.
    QVERIFY(dialog.cxButton2->mapTo(&dialog, QPoint()).x() < dialog.width() / 2);
    QVERIFY(dialog.cxButton1->mapTo(&dialog, QPoint(75, 0)).x() > dialog.width() * 3 / 4);
    // Confirm's top lies below the password field's top.
    QVERIFY(dialog.cxButton1->mapTo(&dialog, QPoint()).y() > dialog.edPassWord->mapTo(&dialog, QPoint()).y());

    // Focus may arrive after exposure, so this polls; the field must start with focus, and Tab
    // then goes to cancel, then to confirm.
    QTRY_COMPARE(QApplication::focusWidget(), dialog.edPassWord);
    QTest::keyClick(dialog.edPassWord, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.cxButton2);
    QTest::keyClick(dialog.cxButton2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.cxButton1);
}

void TstLoginDlg::insertCardDialogControls()
{
    TInsertCardDlg dialog;
    QList<QWidget*> focused;
    int pressedEnter = -1, pressedEsc = -1;
    // One step for each of the two exec calls below. Each records the focused widget before
    // sending its key, so the expected list shows that confirm holds focus on both openings and
    // took both keys.
    OnModals({[&](QWidget*) {
                  focused << QApplication::focusWidget();
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
              },
              [&](QWidget*) {
                  focused << QApplication::focusWidget();
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
              }});
    pressedEnter = dialog.exec();
    pressedEsc = dialog.exec();
    QCOMPARE(focused, (QList<QWidget*>{dialog.cxButton1, dialog.cxButton1}));
    // Return on the focused confirm gives mrOk and Escape gives mrCancel.
    QCOMPARE(pressedEnter, int(mrOk));
    QCOMPARE(pressedEsc, int(mrCancel));

    QCOMPARE(dialog.cxButton2->text(), u"取消"_qs);
    QCOMPARE(dialog.cxButton1->text(), u"確認"_qs);
    QCOMPARE(dialog.cxButton1->size(), QSize(75, 25));
    QCOMPARE(dialog.cxButton2->size(), QSize(75, 25));
    // For the 244-pixel-wide dialog: cancel starts left of 61, and confirm's right edge lies past
    // 183.
    QVERIFY(dialog.cxButton2->mapTo(&dialog, QPoint()).x() < dialog.width() / 4);
    QVERIFY(dialog.cxButton1->mapTo(&dialog, QPoint(75, 0)).x() > dialog.width() * 3 / 4);

    // Shown without exec for the Tab check, after both modal runs have ended.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.cxButton2->setFocus();
    QTest::keyClick(dialog.cxButton2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.cxButton1);
}

void TstLoginDlg::pinDialogButtons_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("key"); // 0: click the button named below
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result"); // mrNone: the dialog stays open
    QTest::addColumn<QStringList>("shown");
    // The only message expected when the PIN is confirmed with an empty field.
    const QStringList askPin{u"請輸入密碼"_qs};
    // Empty-field rows must leave the dialog open; every row with a PIN closes it and shows
    // nothing.
    QTest::newRow("empty, confirm") << QString() << 0 << u"確認"_qs << int(mrNone) << askPin;
    QTest::newRow("empty, Enter") << QString() << int(Qt::Key_Return) << QString() << int(mrNone) << askPin;
    QTest::newRow("PIN, confirm") << u"123456"_qs << 0 << u"確認"_qs << int(mrOk) << QStringList();
    QTest::newRow("PIN, Enter") << u"123456"_qs << int(Qt::Key_Return) << QString() << int(mrOk) << QStringList();
    QTest::newRow("PIN, cancel") << u"123456"_qs << 0 << u"取消"_qs << int(mrCancel) << QStringList();
    QTest::newRow("PIN, Esc") << u"123456"_qs << int(Qt::Key_Escape) << QString() << int(mrCancel) << QStringList();
}

void TstLoginDlg::pinDialogButtons()
{
    QFETCH(QString, pin);
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QStringList, shown);

    TLoginDlg dialog;
    bool stayedOpen = false;
    // Armed before exec. Keys go straight to edPassWord, so the step does not depend on where
    // focus is.
    WhenModal([&](QWidget*) {
        QTest::keyClicks(dialog.edPassWord, pin);
        if (key)
            QTest::keyClick(dialog.edPassWord, Qt::Key(key));
        else
            (button == dialog.cxButton1->text() ? dialog.cxButton1 : dialog.cxButton2)->click();
        // For a row that should stay open: waits for the message, records that the dialog is still
        // visible, then cancels so that exec returns. That is why such rows end with mrCancel.
        if (result == mrNone) {
            QTRY_COMPARE(FShown, shown);
            stayedOpen = dialog.isVisible();
            dialog.cxButton2->click();
        }
    });
    const int answer = dialog.exec();
    // Checked again after exec, so no further message may appear once the step has checked.
    QCOMPARE(FShown, shown);
    if (result == mrNone) {
        QVERIFY(stayedOpen);
        QCOMPARE(answer, int(mrCancel));
    } else {
        QCOMPARE(answer, result);
    }
}

void TstLoginDlg::pinLeavesNoCopy_data()
{
    // How the dialog is closed: a mouse click on either button, or Escape in the field.
    QTest::addColumn<QString>("close");
    QTest::newRow("mouse on 確認") << u"確認"_qs;
    QTest::newRow("mouse on 取消") << u"取消"_qs;
    QTest::newRow("Esc") << u"Esc"_qs;
}

// However the dialog closes, once the login is past it the PIN is nowhere in
// the editor: not in its text, not in the value a focus change posts.
void TstLoginDlg::pinLeavesNoCopy()
{
    QFETCH(QString, close);
    // The fake library with the card present, so only the PIN dialog is expected; the refusing
    // service answers any login with false.
    QVERIFY2(FLibrary->Install(TKind::Fake), qPrintable(FLibrary->ErrorText()));
    TFakeCard card;
    UseFakeCard(card, true);
    TRefusingLoginService ls;
    std::unique_ptr<StdUserInfo> userInfo;
    const QString pin = u"246810"_qs;

    TLoginDlg dialog;
    bool focusLeftField = false;
    OnModals({[&](QWidget*) {
        // Waits for activation and focus before typing, so every keystroke lands in the field.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog.edPassWord);
        QTest::keyClicks(dialog.edPassWord, pin);
        if (close == u"Esc") {
            QTest::keyClick(dialog.edPassWord, Qt::Key_Escape);
        } else {
            TcxButton* button = close == dialog.cxButton1->text() ? dialog.cxButton1 : dialog.cxButton2;
            // The watch is connected only around the click and records whether focus moved from
            // the field to the clicked button, the move that makes the field post its value.
            const QMetaObject::Connection watch =
                connect(qApp, &QApplication::focusChanged, [&](QWidget* from, QWidget* to) {
                    focusLeftField = focusLeftField || (from == dialog.edPassWord && to == button);
                });
            QTest::mouseClick(button, Qt::LeftButton);
            disconnect(watch);
        }
        QTRY_VERIFY(!dialog.isVisible());
    }});
    // All three rows return false: cancel and Escape end the login at the dialog, and confirm
    // reaches a service that refuses.
    QVERIFY(!dialog.Login({ls, userInfo}));
    if (close != u"Esc")
        QVERIFY2(focusLeftField, "the click did not move the focus");
    // Only the confirm row reaches the service, so only it shows the message for a refused login.
    QCOMPARE(FShown, close == u"確認" ? QStringList{u"未在消防局申請使用權限"_qs} : QStringList());
    QCOMPARE(dialog.edPassWord->text(), QString());
    QVERIFY(!dialog.edPassWord->EditValue().contains(pin));
    // No undo history may remain, since it would still hold the typed PIN.
    QVERIFY(!dialog.edPassWord->isUndoAvailable());
}

// ---- The login --------------------------------------------------------------

void TstLoginDlg::cancelAtInsertCard()
{
    // The real library with a made token whose card is then removed, so the login has to prompt
    // for a card.
    QVERIFY2(FLibrary->Install(TKind::Real), qPrintable(FLibrary->ErrorText()));
    TTokenFixture token(HolderToken());
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    token.RemoveCard();
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    QVERIFY(server.AddUser(HolderCard, HolderName));
    // Points the address variable at this fixture server; cleanup removes it.
    qputenv("VELMORA_SERVER_URL", server.BaseUrl().toUtf8());

    TCountingLoginService ls(server.BaseUrl());
    std::unique_ptr<StdUserInfo> userInfo = PreviousRecord();
    bool prompted = false;
    // The only step checks that the first window is the insert-card prompt and cancels it; no PIN
    // dialog may follow.
    OnModals({[&](QWidget* dialog) {
        prompted = qobject_cast<TInsertCardDlg*>(dialog) != nullptr;
        Press("取消")(dialog);
    }});
    // Cancelling at the prompt ends the login with false before any server call.
    QVERIFY(!LoginWithCard({ls, userInfo}));
    QVERIFY(prompted);
    QCOMPARE(ls.Logins, 0);
    QVERIFY(userInfo && userInfo->UserID == u"previous"_qs); // the main window's record is untouched
    QVERIFY(FShown.isEmpty());
}

// A card put in at the prompt, then pulled while the PIN dialog is open.
void TstLoginDlg::cardPutInAndPulled()
{
    QVERIFY2(FLibrary->Install(TKind::Fake), qPrintable(FLibrary->ErrorText()));
    TFakeCard card;
    // The card starts out of the reader, so the login opens with the insert prompt.
    UseFakeCard(card, false);
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    TCountingLoginService ls(server.BaseUrl());
    std::unique_ptr<StdUserInfo> userInfo;

    QString holderFirst, holderAfterPull, fieldAfterPull;
    int prompts = 0;
    OnModals({[&](QWidget* dialog) {
                  // Counts prompts; confirming while the slot is still empty brings the prompt
                  // back.
                  prompts += qobject_cast<TInsertCardDlg*>(dialog) ? 1 : 0;
                  Press("確認")(dialog); // still no card: asked again
              },
              [&](QWidget* dialog) {
                  prompts += qobject_cast<TInsertCardDlg*>(dialog) ? 1 : 0;
                  // Puts the card in just before confirm, so the next window is the PIN dialog.
                  card.Set(u"present.7"_qs, u"1"_qs);
                  Press("確認")(dialog);
              },
              [&](QWidget* dialog) {
                  // Pulls the card while the PIN dialog is open, so the PIN goes to a card that is
                  // gone.
                  card.Set(u"present.7"_qs, u"0"_qs);
                  EnterPin(u"246810"_qs, &holderFirst)(dialog);
              },
              [&](QWidget* dialog) {
                  // The fourth window must be the PIN dialog again: any other window yields "?"
                  // and fails the empty-string checks below.
                  holderAfterPull = PinDialog(dialog) ? PinDialog(dialog)->cxLabel1->text() : u"?"_qs;
                  fieldAfterPull = PinDialog(dialog) ? PinDialog(dialog)->edPassWord->text() : u"?"_qs;
                  // Cancelling here ends the login, which then returns false.
                  Press("取消")(dialog);
              }});
    TLoginDlg dialog;
    QVERIFY(!dialog.Login({ls, userInfo}));
    // Two prompts: the empty confirm and the one where the card went in.
    QCOMPARE(prompts, 2);
    // The holder label showed the CN of the fake card's subject.
    QCOMPARE(holderFirst, u"丙丁"_qs);
    // The pulled card answers the try with false and no message.
    QCOMPARE(holderAfterPull, QString());
    QCOMPARE(fieldAfterPull, QString());
    QVERIFY(FShown.isEmpty());
    // The pulled card stops the try before the server, so no login is counted.
    QCOMPARE(ls.Logins, 0);
    // The PIN went to the card library, which never writes it down.
    QVERIFY(!card.Calls().join(u'\n').contains(u"246810"_qs));
}

void TstLoginDlg::wrongPinThenRight()
{
    QVERIFY2(FLibrary->Install(TKind::Real), qPrintable(FLibrary->ErrorText()));
    // RemoveCard is not called, so the card stays in and the first window is the PIN dialog.
    TTokenFixture token(HolderToken());
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    // The rights string sets the values checked below: Safe 1 and CAM 2.
    QVERIFY(server.AddUser(HolderCard, HolderName, u"Safe=1,CAM=2"_qs));
    qputenv("VELMORA_SERVER_URL", server.BaseUrl().toUtf8());

    TCountingLoginService ls(server.BaseUrl());
    std::unique_ptr<StdUserInfo> userInfo = PreviousRecord();
    QString holder1, holder2, field1, field2;
    QStringList shownAfterWrong;
    // The first window gets the wrong PIN; the second, which opens after it, gets the token's own
    // PIN.
    OnModals({EnterPin(WrongPin, &holder1, &field1), [&](QWidget* dialog) {
                  // Taken as the second dialog opens, so it holds just what the wrong try showed.
                  shownAfterWrong = FShown;
                  EnterPin(QString::fromLatin1(TTokenFixture::Pin()), &holder2, &field2)(dialog);
              }});
    QVERIFY(LoginWithCard({ls, userInfo}));
    QCOMPARE(shownAfterWrong, QStringList{u"密碼錯誤，剩餘兩次機會"_qs});
    // Equal at the end, so the right PIN added no message.
    QCOMPARE(FShown, shownAfterWrong);
    QCOMPARE(holder1, HolderName);
    QCOMPARE(holder2, HolderName);
    QCOMPARE(field1, QString());
    QCOMPARE(field2, QString()); // the wrong PIN is gone from the field
    // One login call, so the wrong PIN never reached the server.
    QCOMPARE(ls.Logins, 1);
    QVERIFY(userInfo);
    // The server's record replaces the previous one and carries the card tail as UserID.
    QCOMPARE(userInfo->UserID, HolderCard);
    QCOMPARE(userInfo->Safe, 1);
    QCOMPARE(userInfo->CAM, 2);
    // The server holds the session the login opened.
    QVERIFY(server.Admin(u"sessions"_qs, {}).contains(HolderCard));
}

void TstLoginDlg::serverAnswer_data()
{
    QTest::addColumn<bool>("knownHolder");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("record");
    // Columns: whether the server knows the holder, whether it is running, Login's return, the
    // messages shown, and whether a record is left.
    QTest::newRow("accepted") << true << true << true << QStringList() << true;
    QTest::newRow("refused") << false << true << false << QStringList{u"未在消防局申請使用權限"_qs} << true;
    QTest::newRow("unreachable") << true << false << false << QStringList() << false;
}

void TstLoginDlg::serverAnswer()
{
    QFETCH(bool, knownHolder);
    QFETCH(bool, reachable);
    QFETCH(bool, result);
    QFETCH(QStringList, shown);
    QFETCH(bool, record);

    QVERIFY2(FLibrary->Install(TKind::Real), qPrintable(FLibrary->ErrorText()));
    TTokenFixture token(HolderToken());
    QVERIFY2(token.Make(), qPrintable(token.ErrorText()));
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    // For the refused row the server runs but has no user for this card.
    if (knownHolder)
        QVERIFY(server.AddUser(HolderCard, HolderName, u"CDM=1"_qs));
    TCountingLoginService ls(server.BaseUrl());
    // Stopped after the service is made, so the proxy points at an address that no longer answers.
    if (!reachable)
        server.Stop();

    std::unique_ptr<StdUserInfo> userInfo = PreviousRecord();
    // One PIN dialog in every row, with the token's card in and its own PIN.
    OnModals({EnterPin(QString::fromLatin1(TTokenFixture::Pin()))});
    TLoginDlg dialog;
    // The unreachable row expects false and no message, not an exception.
    QCOMPARE(dialog.Login({ls, userInfo}), result);
    QCOMPARE(FShown, shown);
    // Each row makes exactly one login call, counted even when it fails.
    QCOMPARE(ls.Logins, 1);
    // The previous record is released in any case; the server's answer takes its place.
    QCOMPARE(bool(userInfo), record);
    // A refused login still leaves a record, but not the previous one.
    if (userInfo)
        QVERIFY(userInfo->UserID != u"previous"_qs);
    if (result)
        QCOMPARE(userInfo->CDM, 1);
}

void TstLoginDlg::cardLibraryErrors_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << false << u"未安裝憑證管理工具:HiSecure.dll"_qs;
    QTest::newRow("failing") << true << u"無法正常使用憑證管理工具"_qs;
}

// Raised to the caller, before any window and any server call.
void TstLoginDlg::cardLibraryErrors()
{
    QFETCH(bool, installed);
    QFETCH(QString, message);
    TFakeCard card;
    UseFakeCard(card, true);
    // The InitLibrary key is set in both rows; only the failing row installs the fake library.
    card.Set(u"InitLibrary"_qs, u"1"_qs);
    if (installed)
        QVERIFY2(FLibrary->Install(TKind::Fake), qPrintable(FLibrary->ErrorText()));
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    TCountingLoginService ls(server.BaseUrl());
    std::unique_ptr<StdUserInfo> userInfo = PreviousRecord();

    // Login's return is ignored, since the test expects it to raise; if nothing is raised, raised
    // stays empty and the compare fails.
    QString raised;
    try {
        TLoginDlg dialog;
        dialog.Login({ls, userInfo});
    } catch (const Exception& e) {
        raised = e.Message();
    }
    QCOMPARE(raised, message);
    // The raise must come before any login call, leave the record untouched and show nothing.
    QCOMPARE(ls.Logins, 0);
    QVERIFY(userInfo && userInfo->UserID == u"previous"_qs);
    QVERIFY(FShown.isEmpty());
}

// Without card libraries and without the server that offers them, the update
// fails and the error leaves the login before any dialog.
void TstLoginDlg::cardLibraryUpdateError()
{
    // Started only to get an address and make the proxy, then stopped, so the address answers
    // nothing.
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    TCountingLoginService ls(server.BaseUrl());
    server.Stop();
    // The address variable names the stopped server.
    qputenv("VELMORA_SERVER_URL", server.BaseUrl().toUtf8());
    std::unique_ptr<StdUserInfo> userInfo = PreviousRecord();

    bool raised = false;
    try {
        // No library is installed, and the call must raise something derived from std::exception.
        LoginWithCard({ls, userInfo});
    } catch (const std::exception&) {
        raised = true;
    }
    QVERIFY(raised);
    // No login call, the previous record untouched, nothing shown.
    QCOMPARE(ls.Logins, 0);
    QVERIFY(userInfo && userInfo->UserID == u"previous"_qs);
    QVERIFY(FShown.isEmpty());
}

QTEST_MAIN(TstLoginDlg)
#include "tst_uLoginDlg.moc"
