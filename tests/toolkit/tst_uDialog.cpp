// The dialog family and the message boxes: sizes, keys, focus, results.

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "tests/testsupport/ModalDriver.h"
#include "toolkit/uDialog.h"

#include <QScreen>
#include <QtTest>

namespace {

// The caption has a space before, between and after its characters, and the tests compare button
// text exactly, so the spaces are part of the expected value.
const QString Confirm = QString::fromUtf16(u" 確 認 ");
const QString Cancel = QString::fromUtf16(u" 取 消 ");

// Returns the primary screen's full geometry size. Boxes whose text would be too large are
// expected to be clamped to this size minus 100 x 100.
QSize Screen()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// A dialog whose confirm step answers from a script and counts its hooks.
class TScriptedDialog : public TAskConfirmDialog
{
public:
    explicit TScriptedDialog(QWidget* owner) : TAskConfirmDialog(owner) {}
    QList<bool> Answers; // DoFinish answers, first to last; an empty list throws
    // Records bnFinish's enabled state on every DoFinish call, so a test can check that the
    // confirm button is off while the finish step runs.
    QList<bool> EnabledDuringFinish;
    // Count the AfterFinish and AfterCancel calls, so a test can tell which way the dialog ended.
    int Finished = 0, Cancelled = 0;
    TevTextEdit* Name = nullptr;
    TevTextEdit* Phone = nullptr;
    TevMemoEdit* Notes = nullptr;
    TevComboBox* Kind = nullptr;

    // Also true while Name is still null, before CreateControls has run. After that it needs a
    // posted, non-empty Name value, so text typed but not yet posted keeps the confirm action
    // disabled (see enterAsTab).
    bool CanFinish() override { return !Name || !Name->EditValue().isEmpty(); }
    bool DoFinish() override
    {
        // This is recorded before the answer is taken or the exception is thrown, so a throwing
        // call still adds an entry.
        EnabledDuringFinish << bnFinish->isEnabled();
        if (Answers.isEmpty())
            throw Exception(QStringLiteral("cannot finish"));
        // Answers are used up in order. {false, true} makes the first click keep the dialog open
        // and the second click close it.
        return Answers.takeFirst();
    }
    void AfterFinish() override { ++Finished; }
    void AfterCancel() override { ++Cancelled; }

protected:
    void CreateControls() override
    {
        // The base controls are built first, so lcDialog exists when the data group is added to
        // it.
        TAskConfirmDialog::CreateControls();
        TevLayoutGroup* group = lcDialog->NewGroup(avClient, ahClient, QStringLiteral("Data"));
        Name = group->NewTextEdit(avTop, ahLeft, QStringLiteral("Name"), 10);
        Phone = group->NewTextEdit(avTop, ahLeft, QStringLiteral("Phone"), 10);
        // The entries are a, b and c. Pressing Down once from the first entry reaches "b", which
        // enterInOpenDropDownPicks expects.
        Kind = group->NewComboBox(avTop, ahLeft, QStringLiteral("Kind"), 10, {"a", "b", "c"}, false);
        // A client-aligned memo with no caption. It takes the space left in the group and is where
        // Return must insert a line break.
        Notes = group->NewMemoEdit(avClient, ahClient, QString());
    }
};

} // namespace

class TstDialog : public QObject
{
    Q_OBJECT

private slots:
    // Startup and shutdown surround every test, so the shared looks and formats the dialogs use
    // already exist.
    void initTestCase() { ToolkitStartup(); }
    void cleanupTestCase() { ToolkitShutdown(); }

    void dialogLook();
    void showMsgSize_data();
    void showMsgSize();
    void answers_data();
    void answers();
    void askMsgFocusAndCaptions_data();
    void askMsgFocusAndCaptions();
    void askDialogSize();
    void escIgnoredUnlessAsked();
    void doFinishFalseKeepsTheDialogOpen();
    void doFinishErrorReenablesTheButton();
    void enterAsTab();
    void enterInMemoBreaksTheLine();
    void enterInOpenDropDownPicks();
    void hintMessage();
};

// Checks the fixed defaults of a plain confirm dialog: its size, font, the missing min/max
// buttons, Esc not acting as cancel, and a bottom-aligned horizontal button row. It then checks
// where the ask-and-confirm variant places things once shown.
void TstDialog::dialogLook()
{
    auto dialog = CreateDialog<TConfirmDialog>(nullptr);
    QCOMPARE(dialog->size(), QSize(600, 300));
    QCOMPARE(dialog->font().family(), QString::fromUtf16(u"標楷體"));
    QCOMPARE(dialog->font().pointSize(), 12);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QVERIFY(!dialog->EscAsCancel);
    QCOMPARE(dialog->bnFinish->text(), Confirm);
    QCOMPARE(dialog->liFinish, dialog->bnFinish->LayoutItem);
    QCOMPARE(dialog->liFinish->AlignHorz(), ahRight);
    QCOMPARE(dialog->lgBottom->LayoutDirection(), ldHorizontal);
    QCOMPARE(dialog->lgBottom->AlignVert(), avBottom);

    auto ask = CreateDialog<TAskConfirmDialog>(nullptr);
    QVERIFY(ask->EnterAsTab);
    // Bottom row: cancel at the left, the hint in the middle, confirm at the right.
    QCOMPARE(ask->liCancel->AlignHorz(), ahLeft);
    QCOMPARE(ask->xxHint->LayoutItem->AlignHorz(), ahClient);
    ask->show();
    QVERIFY(QTest::qWaitForWindowExposed(ask.get()));
    const int screenCentre = QGuiApplication::primaryScreen()->geometry().center().x();
    // The dialog's horizontal centre may be at most one pixel from the screen's centre, which
    // allows for rounding of odd widths.
    QVERIFY(qAbs(ask->geometry().center().x() - screenCentre) <= 1);
    // All points are mapped into the dialog's coordinates so they can be compared. QTRY is used
    // because the row may still be settling right after exposure.
    QTRY_VERIFY(ask->bnCancle->mapTo(ask.get(), QPoint()).x() < ask->xxHint->mapTo(ask.get(), QPoint()).x());
    QVERIFY(ask->xxHint->mapTo(ask.get(), QPoint()).x() < ask->bnFinish->mapTo(ask.get(), QPoint()).x());
    // The confirm button lies in the lower half because lgBottom is bottom-aligned.
    QVERIFY(ask->bnFinish->mapTo(ask.get(), QPoint()).y() > ask->height() / 2);
}

void TstDialog::showMsgSize_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("size");
    const QString twenty(20, u'x');
    // Height grows by 14 per line: one, two and three lines give 104, 118 and 132. The width
    // follows the longest line.
    QTest::newRow("three lines, 20 characters") << ("a\n" + twenty + "\nb") << QSize(364, 132);
    QTest::newRow("one short line") << "hello" << QSize(164, 104);
    // CR LF counts as a single break, so "a\r\nb" has two lines and the same 118 height as a
    // two-line "\n" text.
    QTest::newRow("CR LF breaks") << "a\r\nb" << QSize(164, 118);
    const QString huge = QString(400, u'w') + QString("\n").repeated(200);
    // 400 characters across and 200 lines down exceed any screen, so both sides are clamped to the
    // screen size minus 100.
    QTest::newRow("bounded by the screen") << huge << Screen() - QSize(100, 100);
}

void TstDialog::showMsgSize()
{
    QFETCH(QString, message);
    QFETCH(QSize, size);
    QSize seen;
    QString title;
    // Size and title are read inside the callback while the box is still open. Escape then ends
    // it, so the ShowMsg call below returns.
    WhenModal([&](QWidget* dialog) {
        seen = dialog->size();
        title = dialog->windowTitle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(!ShowMsg(message));
    QCOMPARE(seen, size);
    // The title is this fixed text whatever the message is.
    QCOMPARE(title, QString::fromUtf16(u"請確認"));
}

void TstDialog::answers_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    // Every way of ending the box is tried for both boxes. ShowMsg and AskMsg answer Esc with
    // false, unlike a bare TConfirmDialog, whose EscAsCancel is off (see escIgnoredUnlessAsked).
    for (bool ask : {false, true}) {
        const char* box = ask ? "AskMsg" : "ShowMsg";
        QTest::addRow("%s Esc", box) << ask << "esc" << false;
        QTest::addRow("%s confirm click", box) << ask << "confirm" << true;
        QTest::addRow("%s Enter on confirm", box) << ask << "enter" << true;
        QTest::addRow("%s close button", box) << ask << "close" << false;
    }
    // Only AskMsg gets a cancel row, because that branch casts the modal to TAskConfirmDialog to
    // reach bnCancle.
    QTest::addRow("AskMsg cancel click") << true << "cancel" << false;
}

void TstDialog::answers()
{
    QFETCH(bool, ask);
    QFETCH(QString, how);
    QFETCH(bool, answer);
    // how is captured by value, so the callback keeps its own copy of the row's mode.
    WhenModal([how](QWidget* modal) {
        auto* dialog = static_cast<TConfirmDialog*>(modal);
        if (how == "esc")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == "confirm")
            QTest::mouseClick(dialog->bnFinish, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(static_cast<TAskConfirmDialog*>(modal)->bnCancle, Qt::LeftButton);
        else if (how == "enter") {
            // Focus is placed on the confirm button first so that the Return press lands on that
            // button itself.
            dialog->bnFinish->setFocus();
            QTest::keyClick(dialog->bnFinish, Qt::Key_Return);
        } else
            dialog->close();
    });
    // AskMsg is called with its second argument true, so the confirm button starts focused.
    QCOMPARE(ask ? AskMsg(QStringLiteral("Go on?"), true) : ShowMsg(QStringLiteral("Done.")), answer);
}

void TstDialog::askMsgFocusAndCaptions_data()
{
    QTest::addColumn<bool>("focusFinish");
    QTest::addColumn<QString>("finishText");
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<QString>("finishShown");
    QTest::addColumn<QString>("cancelShown");
    // Empty captions fall back to the standard Confirm and Cancel texts. A caption that is given
    // replaces only its own button, so "own confirm only" keeps the standard cancel text.
    QTest::newRow("standard captions, cancel focused") << false << ""
                                                       << "" << Confirm << Cancel;
    QTest::newRow("standard captions, confirm focused") << true << ""
                                                        << "" << Confirm << Cancel;
    QTest::newRow("own captions") << true << "Yes"
                                  << "No"
                                  << "Yes"
                                  << "No";
    QTest::newRow("own confirm only") << false << "Delete"
                                      << ""
                                      << "Delete" << Cancel;
}

void TstDialog::askMsgFocusAndCaptions()
{
    QFETCH(bool, focusFinish);
    QFETCH(QString, finishText);
    QFETCH(QString, cancelText);
    QFETCH(QString, finishShown);
    QFETCH(QString, cancelShown);
    QString finish, cancel, title, groupCaption;
    QWidget* focused = nullptr;
    QWidget* expected = nullptr;
    WhenModal([&](QWidget* modal) {
        auto* dialog = static_cast<TAskDialog*>(modal);
        finish = dialog->bnFinish->text();
        cancel = dialog->bnCancle->text();
        title = dialog->windowTitle();
        // The caption passed to AskMsg appears as the caption of the group holding MsgLabel, while
        // the window title stays empty (checked below).
        groupCaption = static_cast<TdxLayoutGroup*>(dialog->MsgLabel->LayoutItem->Parent())->Caption();
        // Focus may be assigned after the box shows, so the test waits for a focus widget before
        // reading it.
        QTRY_VERIFY(QApplication::focusWidget());
        focused = QApplication::focusWidget();
        expected = focusFinish ? static_cast<QWidget*>(dialog->bnFinish) : dialog->bnCancle;
        // reject ends the box with false in every row, which the QVERIFY(!AskMsg(...)) below
        // expects.
        dialog->reject();
    });
    QVERIFY(
        !AskMsg(QStringLiteral("Delete the record?"), focusFinish, QStringLiteral("Question"), finishText, cancelText));
    QCOMPARE(focused, expected);
    QCOMPARE(finish, finishShown);
    QCOMPARE(cancel, cancelShown);
    QCOMPARE(title, QString());
    QCOMPARE(groupCaption, QStringLiteral("Question"));
}

void TstDialog::askDialogSize()
{
    auto dialog = CreateDialog<TAskDialog>(QStringLiteral("Q"), "a\n" + QString(30, u'x'));
    // The 30-character line and two lines give 580 x 158, from the formula written here.
    QCOMPARE(dialog->size(), QSize(60 * 8 + 100, 2 * 24 + 110));
    QVERIFY(dialog->MsgLabel->isReadOnly());
    // With ClickFocus, Tab never lands on the read-only message, so keyboard focus moves between
    // the buttons.
    QCOMPARE(dialog->MsgLabel->focusPolicy(), Qt::ClickFocus);
    auto huge = CreateDialog<TAskDialog>(QString(), QString(500, u'x') + QString("\n").repeated(100));
    // 500 characters by 101 lines are clamped to the screen size minus 100 x 100, as ShowMsg is.
    QCOMPARE(huge->size(), Screen() - QSize(100, 100));
}

void TstDialog::escIgnoredUnlessAsked()
{
    auto dialog = CreateDialog<TConfirmDialog>(nullptr);
    bool stillOpen = false;
    WhenModal([&](QWidget*) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Lets any queued close run before visibility is read, so stillOpen shows that Escape was
        // really ignored.
        QTest::qWait(0);
        stillOpen = dialog->isVisible();
        QTest::mouseClick(dialog->bnFinish, Qt::LeftButton);
    });
    QVERIFY(dialog->Execute());
    QVERIFY(stillOpen);
    // Only the confirm click ends it, with mrOk.
    QCOMPARE(dialog->ModalResult(), int(mrOk));
}

void TstDialog::doFinishFalseKeepsTheDialogOpen()
{
    auto dialog = CreateDialog<TScriptedDialog>(nullptr);
    // A non-empty Name lets CanFinish pass, so the confirm button can be clicked.
    dialog->Name->SetEditValue(QStringLiteral("x"));
    dialog->Answers = {false, true};
    bool openAfterFirst = false, enabledAfterFirst = false;
    WhenModal([&](QWidget*) {
        QTest::mouseClick(dialog->bnFinish, Qt::LeftButton);
        openAfterFirst = dialog->isVisible();
        enabledAfterFirst = dialog->bnFinish->isEnabled();
        QTest::mouseClick(dialog->bnFinish, Qt::LeftButton);
    });
    QVERIFY(dialog->Execute());
    QVERIFY(openAfterFirst);
    QVERIFY(enabledAfterFirst);
    // false twice shows the button was off during both DoFinish calls. It came back on between
    // them (enabledAfterFirst), otherwise the second click could not land.
    QCOMPARE(dialog->EnabledDuringFinish, (QList<bool>{false, false}));
    // AfterFinish runs only for the call that returned true. Neither call reaches AfterCancel.
    QCOMPARE(dialog->Finished, 1);
    QCOMPARE(dialog->Cancelled, 0);
}

void TstDialog::doFinishErrorReenablesTheButton()
{
    auto dialog = CreateDialog<TScriptedDialog>(nullptr);
    dialog->Name->SetEditValue(QStringLiteral("x"));
    QStringList reported;
    // Answers is empty here, so DoFinish throws. The handler collects the message, which shows the
    // exception was reported rather than leaving the dialog.
    const TExceptionHandler previous = SetExceptionHandler([&](const QString& m) { reported << m; });
    bool open = false, enabled = false;
    WhenModal([&](QWidget*) {
        QTest::mouseClick(dialog->bnFinish, Qt::LeftButton);
        open = dialog->isVisible();
        enabled = dialog->bnFinish->isEnabled();
        QTest::mouseClick(dialog->bnCancle, Qt::LeftButton);
    });
    QVERIFY(!dialog->Execute());
    // The previous handler is restored before any check, because a failing QCOMPARE returns early
    // and would otherwise leave a handler holding a dead local.
    SetExceptionHandler(previous);
    QCOMPARE(reported, QStringList{"cannot finish"});
    QVERIFY(open);
    QVERIFY(enabled);
    // The cancel click ends Execute with false and runs AfterCancel once.
    QCOMPARE(dialog->Cancelled, 1);
}

void TstDialog::enterAsTab()
{
    auto dialog = CreateDialog<TScriptedDialog>(nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    dialog->Name->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog->Name);
    // keyClicks only types, so EditValue stays empty until the value is posted.
    QTest::keyClicks(dialog->Name, QStringLiteral("Ann"));
    QTRY_VERIFY(!dialog->AcFinish->Enabled()); // typed, not posted: nothing to confirm yet
    QCOMPARE(dialog->Name->EditValue(), QString());

    // Return with EnterAsTab on posts the value, refreshes the confirm action, and moves focus to
    // the next editor without closing the dialog.
    QTest::keyClick(dialog->Name, Qt::Key_Return);
    // Posted and the confirm action refreshed at once, before any idle step.
    QCOMPARE(dialog->Name->EditValue(), QStringLiteral("Ann"));
    QVERIFY(dialog->AcFinish->Enabled());
    QVERIFY(dialog->bnFinish->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), dialog->Phone);
    QVERIFY(dialog->isVisible());

    // With EnterAsTab off, Return neither moves focus nor closes the dialog. qWait(0) lets any
    // queued focus change run before the check.
    dialog->EnterAsTab = false;
    QTest::keyClick(dialog->Phone, Qt::Key_Return);
    QTest::qWait(0);
    QCOMPARE(QApplication::focusWidget(), dialog->Phone);
    QVERIFY(dialog->isVisible());
}

void TstDialog::enterInMemoBreaksTheLine()
{
    auto dialog = CreateDialog<TScriptedDialog>(nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    dialog->Notes->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog->Notes);
    QTest::keyClicks(dialog->Notes, QStringLiteral("one"));
    // In the memo, Return inserts a line break even though EnterAsTab is on, and focus stays in
    // the memo.
    QTest::keyClick(dialog->Notes, Qt::Key_Return);
    QTest::keyClicks(dialog->Notes, QStringLiteral("two"));
    QTest::qWait(0);
    QCOMPARE(dialog->Notes->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(QApplication::focusWidget(), dialog->Notes);
}

void TstDialog::enterInOpenDropDownPicks()
{
    auto dialog = CreateDialog<TScriptedDialog>(nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    dialog->Kind->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog->Kind);
    dialog->Kind->showPopup();
    QTRY_VERIFY(DropDownIsOpen(dialog->Kind));
    // While the drop-down is open, focus is in its list, so the keys are sent there.
    QWidget* list = QApplication::focusWidget();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // Return picks the highlighted entry and closes the list.
    QTRY_VERIFY(!DropDownIsOpen(dialog->Kind));
    QCOMPARE(dialog->Kind->currentText(), QStringLiteral("b"));
    QTest::qWait(0);
    // Unlike Return in a plain editor, this Return only picked the entry. It did not move focus to
    // the next control.
    QCOMPARE(dialog->focusWidget(), dialog->Kind); // the focus did not move on
}

void TstDialog::hintMessage()
{
    auto dialog = CreateDialog<TAskConfirmDialog>(nullptr);
    // There is no hint until one is set.
    QCOMPARE(dialog->HintMessage(), QString());
    dialog->SetHintMessage(QStringLiteral("Fill in the name"));
    QCOMPARE(dialog->xxHint->text(), QStringLiteral("Fill in the name"));
    // A set hint is shown in red and right-aligned in the bottom row's middle slot.
    QCOMPARE(dialog->xxHint->TextColor(), clRed);
    QVERIFY(dialog->xxHint->alignment() & Qt::AlignRight);
}

QTEST_MAIN(TstDialog)
#include "tst_uDialog.moc"
