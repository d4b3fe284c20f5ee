// The windowing platform under the toolkit: how a layout places its nodes,
// docking, item lists, shortcuts, actions refreshed when idle, buttons.

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/Editors.h"
#include "platform/ui/LayoutControl.h"

#include <QLineEdit>
#include <QtTest>

// Each private slot is a Qt Test case, run in declaration order by QTEST_MAIN; commaText_data
// supplies the rows that commaText runs once each.
class TstUi : public QObject
{
    Q_OBJECT

private slots:
    void packDissolvesPlainGroups();
    void endAlignedItemsGoToTheEnd();
    void setWidthAfterPlacingTakesEffect();
    void dockedChildrenShareTheParent();
    void commaText_data();
    void commaText();
    void clearKeyEmptiesTheCombo();
    void actionsUpdateWhenIdle();
    void buttonKeepsItsOwnCaption();
    void clickErrorsReachTheHandler();
    void failingUpdateReportedOnceAtATime();
};

void TstUi::packDissolvesPlainGroups()
{
    QWidget window;
    TdxLayoutControl control(&window);
    auto* outer = control.Items()->CreateItem<TdxLayoutGroup>();
    auto* plain = outer->CreateItem<TdxLayoutGroup>();
    auto* item = plain->CreateItem<TdxLayoutItem>();
    auto* captioned = outer->CreateItem<TdxLayoutGroup>();
    captioned->SetCaption(QStringLiteral("kept"));
    captioned->CreateItem<TdxLayoutItem>();
    // The QPointer turns null when Pack deletes the group, so the check below needs no dangling
    // raw pointer.
    QPointer<TdxLayoutGroup> watch(plain);

    control.Pack();

    // The one-child group without a caption went; its item moved up in its
    // place. The captioned group stays.
    QVERIFY(watch.isNull());
    QCOMPARE(item->Parent(), outer);
    // plain was outer's first child, so the item that replaces it takes index 0, still ahead of
    // the captioned group.
    QCOMPARE(item->Index(), 0);
    QCOMPARE(captioned->Parent(), outer);
}

void TstUi::endAlignedItemsGoToTheEnd()
{
    QWidget window;
    window.resize(400, 300);
    TdxLayoutControl control(&window);
    control.resize(400, 300);
    TdxLayoutGroup* root = control.Items();
    // The bottom item is created first on purpose, to show that alignment and not creation order
    // puts it last.
    auto* bottom = root->CreateItem<TdxLayoutItem>();
    bottom->SetAlignVert(avBottom);
    bottom->SetControl(new QLineEdit);
    auto* client = root->CreateItem<TdxLayoutItem>();
    client->SetAlignVert(avClient);
    client->SetAlignHorz(ahClient);
    client->SetControl(new QLineEdit);
    auto* later = root->CreateItem<TdxLayoutItem>();
    later->SetAlignVert(avTop);
    later->SetControl(new QLineEdit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Made first, the bottom item still sits below everything; a top item
    // made after the filling one keeps its place in order below it.
    QTRY_VERIFY(later->Widget()->geometry().top() > client->Widget()->geometry().bottom());
    QVERIFY(bottom->Widget()->geometry().top() > later->Widget()->geometry().bottom());
    // The filling item gets the height the other rows leave free, well above a single line's
    // height.
    QVERIFY(client->Control()->height() > 100);
    // ahClient stretches the item across the whole width of the root group.
    QCOMPARE(client->Widget()->width(), root->Widget()->width());
}

void TstUi::setWidthAfterPlacingTakesEffect()
{
    QWidget window;
    TdxLayoutControl control(&window);
    auto* item = control.Items()->CreateItem<TdxLayoutItem>();
    item->SetAlignHorz(ahLeft);
    auto* edit = new QLineEdit;
    SetWidth(edit, 90);
    item->SetControl(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(edit->width(), 90);
    // A width set after the control has been placed must make the layout place it again; QTRY_
    // waits for that pass.
    SetWidth(edit, 140);
    QTRY_COMPARE(edit->width(), 140);
}

void TstUi::dockedChildrenShareTheParent()
{
    QWidget parent;
    parent.resize(300, 200);
    auto* top = new QWidget(&parent);
    SetHeight(top, 30);
    SetAlign(top, alTop);
    auto* client = new QWidget(&parent);
    SetAlign(client, alClient);
    auto* left = new QWidget(&parent);
    SetWidth(left, 50);
    SetAlign(left, alLeft);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // The top widget takes the full 300 width and its 30 height. left is made after client, yet
    // docks first: it sits at y 30 with 200 - 30 = 170 height. client gets what remains, x 50 and
    // width 300 - 50 = 250.
    QCOMPARE(top->geometry(), QRect(0, 0, 300, 30));
    QCOMPARE(left->geometry(), QRect(0, 30, 50, 170));
    QCOMPARE(client->geometry(), QRect(50, 30, 250, 170));
    parent.resize(400, 300);
    // After resizing to 400x300, client grows to 400 - 50 = 350 wide and 300 - 30 = 270 high,
    // while the docked sides keep their sizes.
    QTRY_COMPARE(client->geometry(), QRect(50, 30, 350, 270));
}

void TstUi::commaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("commas") << "a,b,c" << QStringList{"a", "b", "c"};
    // Outside quotes a blank ends an entry just as a comma does.
    QTest::newRow("blanks separate too") << "a b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("quoted keeps blanks and commas") << "\"x y\",\"1,2\"" << QStringList{"x y", "1,2"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
    QTest::newRow("empty entry between commas") << "a,,b" << QStringList{"a", "", "b"};
    // Empty text gives no entries, not one empty entry.
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("chinese") << QString::fromUtf16(u"甲,乙")
                             << QStringList{QString::fromUtf16(u"甲"), QString::fromUtf16(u"乙")};
}

void TstUi::commaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(CommaTextToList(text), items);
}

void TstUi::clearKeyEmptiesTheCombo()
{
    TcxComboBox combo(nullptr);
    auto* list = new TcxEditRepositoryComboBoxItem(&combo);
    // The repository item is parented to the combo, so it is destroyed with it.
    list->Properties()->SetItems({"one", "two"});
    list->Properties()->SetDropDownListStyle(lsFixedList);
    combo.SetRepositoryItem(list);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.currentIndex(), -1); // a fixed list starts empty
    combo.setCurrentIndex(1);

    // Before any clear key is set, Backspace leaves the selection alone.
    QTest::keyClick(&combo, Qt::Key_Backspace);
    QCOMPARE(combo.currentIndex(), 1); // no clear key yet

    // VK_BACK is the code that the combo matches against Qt::Key_Backspace.
    list->Properties()->SetClearKey(VK_BACK);
    QCOMPARE(combo.currentIndex(), 1); // a settings change keeps the value
    QTest::keyClick(&combo, Qt::Key_Backspace);
    QCOMPARE(combo.currentIndex(), -1);
    QVERIFY(combo.Text().isEmpty());
}

void TstUi::actionsUpdateWhenIdle()
{
    bool allow = false;
    int updates = 0;
    TAction action(nullptr);
    // The update handler both counts its runs and copies allow into the action's enabled state.
    action.OnUpdate = [&](QObject*) {
        ++updates;
        action.SetEnabled(allow);
    };
    TcxButton button(nullptr);
    button.show();
    // qWait(0) lets pending events run once, so an idle update would have had its chance to fire.
    QTest::qWait(0);
    QCOMPARE(updates, 0); // not linked to any control: never updated

    button.SetAction(&action);
    // Linking the action to a shown control is what makes idle processing start calling OnUpdate.
    QTRY_VERIFY(updates > 0);
    QTRY_VERIFY(!button.isEnabled());
    allow = true;
    // No signal reports the change to allow; only a later idle update picks it up.
    QTRY_VERIFY(button.isEnabled());
}

// A caption typed onto the button survives other action changes but gives way when the action's
// own caption changes.
void TstUi::buttonKeepsItsOwnCaption()
{
    TAction action(nullptr);
    action.SetCaption(QStringLiteral("Run"));
    TcxButton button(nullptr);
    button.SetAction(&action);
    QCOMPARE(button.text(), QStringLiteral("Run"));
    button.setText(QStringLiteral("Go"));
    action.SetEnabled(false);
    QCOMPARE(button.text(), QStringLiteral("Go"));
    QVERIFY(!button.isEnabled());
    action.SetCaption(QStringLiteral("Again"));
    QCOMPARE(button.text(), QStringLiteral("Again"));
}

void TstUi::clickErrorsReachTheHandler()
{
    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler([&](const QString& m) { reported.append(m); });
    TAction action(nullptr);
    action.OnExecute = [](QObject*) { throw Exception(QStringLiteral("boom")); };
    TcxButton button(nullptr);
    button.SetAction(&action);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Return); // Enter on the focused button clicks it
    // The old handler is put back before comparing, because a failed QCOMPARE returns at once and
    // would skip this line.
    SetExceptionHandler(previous);
    // One report for the mouse click and one for the Enter key.
    QCOMPARE(reported, (QStringList{"boom", "boom"}));
}

// A report runs an event loop of its own, as the message box does; the idle
// step must not run the failing handler again inside it.
void TstUi::failingUpdateReportedOnceAtATime()
{
    // depth counts how deeply the handler is nested, and deepest records the highest value it
    // reached.
    int depth = 0, deepest = 0, reports = 0;
    const TExceptionHandler previous = SetExceptionHandler([&](const QString&) {
        ++reports;
        deepest = std::max(deepest, ++depth);
        // Only the outer report runs a nested loop; if the idle step ran the failing update again
        // inside it, depth would reach 2.
        if (depth == 1) {
            QEventLoop loop;
            QTimer wake; // a box's own events keep waking its loop
            QObject::connect(&wake, &QTimer::timeout, [] {});
            wake.start(10);
            // Quitting after 200 ms plays the part of the user closing the report.
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    // The guard puts the old handler back even when a QTRY_ or QCOMPARE below returns early.
    const auto restore = qScopeGuard([&] { SetExceptionHandler(previous); });
    TAction action(nullptr);
    action.OnUpdate = [](QObject*) { throw Exception(QStringLiteral("update failed")); };
    TcxButton button(nullptr);
    button.SetAction(&action);
    button.show();
    QTRY_VERIFY(reports >= 2); // reported again once the report is closed
    // A deepest value of 1 shows the handler never ran inside its own report.
    QCOMPARE(deepest, 1);
}

QTEST_MAIN(TstUi)
#include "tst_ui.moc"
