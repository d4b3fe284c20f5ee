// The layout toolkit: shared looks and formats, groups, factories, buttons,
// page controls, splitters, and what a group draws.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/LayoutFrames.h"
#include "platform/ui/Repository.h"
#include "platform/ui/Splitter.h"
#include "tests/testsupport/ModalDriver.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutEditors.h"

#include <QDialog>
#include <QFontInfo>
#include <QtTest>

namespace {

// The family name the toolkit's fonts are expected to report.
const QString Kai = QString::fromUtf16(u"標楷體");

// A window holding one toolkit layout control, optionally in the large layout.
struct TWindow
{
    QWidget Window;
    TevLayOutControl* Layout;
    explicit TWindow(bool large = false)
    {
        Window.resize(900, 700);
        // The layout control is created as a child of Window. When large is set, the look is
        // switched before any group exists, so every group made afterwards takes the large look
        // (largeLayoutAfterSwitch shows that older groups keep theirs).
        Layout = TevLayOutControl::CreateByOwner(&Window);
        if (large)
            Layout->SetLookAndFeel(Layout->Dialog16Layout());
    }
    void Show()
    {
        // Waits until the window is exposed, so sizes checked afterwards are the laid-out ones.
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
    }
};

// A lookup list of code and name rows, as the data layer will hand it over.
class TCodeList : public TcxLookupDataController
{
public:
    // A lookup column whose display width is whatever the test sets. lookupLabelFollowsTheKey
    // gives the code column 4 and the name column 10.
    struct TField : TcxLookupField
    {
        int Width = 0;
        int DisplayWidth() const override { return Width; }
    };
    // Each row is {code, name}. Column 0 is the key that LocateByKey matches.
    QList<QStringList> Rows{{"A1", QString::fromUtf16(u"消防局")}, {"B2", QString::fromUtf16(u"分隊")}};
    // Starts at -1, meaning no row has been found yet.
    int Focused = -1;
    // Scans the rows in order, comparing column 0 with the key as a string. A hit stores the row
    // and returns true. A miss returns false and leaves Focused as it was: for example, "B2" sets
    // 1, then "ZZ" returns false with Focused still 1.
    bool LocateByKey(const QVariant& key) override
    {
        for (int i = 0; i < Rows.size(); ++i) {
            if (Rows[i][0] == key.toString()) {
                Focused = i;
                return true;
            }
        }
        return false;
    }
    int FocusedRecordIndex() const override { return Focused; }
    // Reads through QList::at, so record and item must both be in range.
    QVariant Values(int record, int item) const override { return Rows.at(record).at(item); }
};

QColor PixelAt(const QImage& image, QPoint at)
{
    return image.pixelColor(at);
}

} // namespace

class TstLayOut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startupSetsFormatsAndSharedObjects();
    void shutdownFreesAndStartupRemakes();
    void mainGroupDirection_data();
    void mainGroupDirection();
    void buttonRowComesFirst();
    void captionBorderAndHidden();
    void toolkitGroupsSurvivePacking();
    void largeLayoutAfterSwitch();
    void factorySizes_data();
    void factorySizes();
    void labelAutoSize_data();
    void labelAutoSize();
    void comboLists();
    void comboClearKey_data();
    void comboClearKey();
    void checkComboWidth();
    void memoPlacement();
    void imageCaption();
    void lookupLabelFollowsTheKey();
    void buttonWidth_data();
    void buttonWidth();
    void buttonDisabledWhileItsActionRuns();
    void buttonFollowsItsAction_data();
    void buttonFollowsItsAction();
    void buttonEnabledAfterItsActionThrows();
    void firstDropDownEntryWidensOnce();
    void pageControlCloseButtons();
    void splitters();
    void captionedGroupDrawsAsStated();
};

void TstLayOut::initTestCase()
{
    ToolkitStartup();
}

void TstLayOut::cleanupTestCase()
{
    ToolkitShutdown();
}

// ToolkitStartup sets zero-padded yyyy/MM/dd dates and HH:mm:ss times, the latest allowed date,
// font substitutions, the shared looks and the tree-list style sheet. All of these are checked
// here.
void TstLayOut::startupSetsFormatsAndSharedObjects()
{
    QCOMPARE(DateToStr(EncodeDate(2024, 5, 1)), QStringLiteral("2024/05/01"));
    QCOMPARE(TimeToStr(EncodeTime(8, 5, 9)), QStringLiteral("08:05:09"));
    QCOMPARE(evMaxDate, EncodeDate(2099, 12, 31));
    QCOMPARE(ToQtDateTimeFormat(FormatSettings().ShortDateFormat), QStringLiteral("yyyy'/'MM'/'dd"));
    QVERIFY(QFont::substitutes(Kai).contains(QStringLiteral("AR PL UKai TW"), Qt::CaseInsensitive));
    QCOMPARE(QFontInfo(QFont(QString::fromUtf16(u"細明體"))).family(), QStringLiteral("AR PL UMing TW"));

    // Each shared object exists after startup.
    QVERIFY(evWebLookAndFeel && evItemLookAndFeel && evDialog16ItemLookAndFeel && evReadOnlyTextItem &&
            evReadOnlyStyle && evTreeListStyleSheet && evLookAndFeelController);
    QCOMPARE(evLookAndFeelController->Kind, lfOffice11);
    const TdxLayoutGroupOptions& group = evWebLookAndFeel->GroupOptions;
    QCOMPARE(group.CaptionOptions.Color, QColor(192, 220, 192));
    QCOMPARE(group.Color, QColor(255, 251, 240));
    QCOMPARE(group.CaptionOptions.Font.family(), Kai);
    QVERIFY(group.CaptionOptions.Font.bold());
    QCOMPARE(group.CaptionOptions.Font.pointSize(), 12);
    QCOMPARE(evWebLookAndFeel->ItemOptions.ControlBorderColor, QColor(0, 0, 255));
    QCOMPARE(evDialog16ItemLookAndFeel->ItemOptions.CaptionOptions.Font.pointSize(), 16);
    QCOMPARE(evDialog16ItemLookAndFeel->GroupOptions.CaptionOptions.Font.pointSize(), 14);
    QVERIFY(evReadOnlyTextItem->ReadOnly);

    using S = TcxTreeListStyleSheet;
    // Style fields are optional pointers. Colours are set for the even and odd content rows and
    // the header.
    QCOMPARE(*evTreeListStyleSheet->Style(S::ContentEven)->Color, QColor(228, 241, 250));
    QCOMPARE(*evTreeListStyleSheet->Style(S::ContentOdd)->Color, QColor(192, 220, 241));
    const TcxStyle* header = evTreeListStyleSheet->Style(S::ColumnHeader);
    QCOMPARE(*header->Color, QColor(49, 106, 197));
    QCOMPARE(*header->TextColor, QColor(0, 0, 0));
    QCOMPARE(header->Font->family(), Kai);
    QCOMPARE(header->Font->pointSize(), 12);
    QVERIFY(!header->Font->bold());
    // Background sets no text colour, and HotTrack has no style at all. The sheet holds 13 styles.
    QVERIFY(!evTreeListStyleSheet->Style(S::Background)->TextColor);
    QCOMPARE(evTreeListStyleSheet->Style(S::HotTrack), nullptr);
    QCOMPARE(evTreeListStyleSheet->Count(), 13);
}

void TstLayOut::shutdownFreesAndStartupRemakes()
{
    // The large look is created on first request, and later calls return the same object.
    TdxLayoutWebLookAndFeel* large = Dialog16LookAndFeel();
    QCOMPARE(Dialog16LookAndFeel(), large); // made once
    QVERIFY(BcdCheckBoxItem()->ValueChecked == QVariant(1));
    evXlsNativeFormat = true;

    // Shutdown frees and clears every shared global and turns evXlsNativeFormat back off.
    ToolkitShutdown();
    QVERIFY(!evWebLookAndFeel && !evItemLookAndFeel && !evDialog16LookAndFeel && !evBcdCheckBoxItem &&
            !evTreeListStyleSheet && !evReadOnlyStyle && !evLookAndFeelController);
    QVERIFY(!evXlsNativeFormat);
    // Once the globals are null, a second shutdown has nothing left to free.
    ToolkitShutdown(); // a second shutdown finds nothing to free

    ToolkitStartup();
    QVERIFY(evWebLookAndFeel);
    // Startup remakes the web look at once, but the large look only when Dialog16LookAndFeel is
    // next called.
    QVERIFY(!evDialog16LookAndFeel); // made again only on demand
}

void TstLayOut::mainGroupDirection_data()
{
    QTest::addColumn<bool>("heriFirst");
    QTest::addColumn<int>("direction");
    QTest::newRow("HeriGroup first") << true << int(ldHorizontal);
    QTest::newRow("Group first") << false << int(ldVertical);
}

void TstLayOut::mainGroupDirection()
{
    QFETCH(bool, heriFirst);
    QFETCH(int, direction);
    TWindow w;
    // Group() and HeriGroup() return the same single top group. Whichever is called first decides
    // its direction: HeriGroup first gives horizontal, Group first gives vertical.
    TevLayoutGroup* first = heriFirst ? w.Layout->HeriGroup() : w.Layout->Group();
    TevLayoutGroup* second = heriFirst ? w.Layout->Group() : w.Layout->HeriGroup();
    QCOMPARE(first, second);
    QCOMPARE(int(first->LayoutDirection()), direction);
    QCOMPARE(w.Layout->Items()->Count(), 1);
}

void TstLayOut::buttonRowComesFirst()
{
    TWindow w;
    TevLayoutGroup* before = w.Layout->Group()->NewSubGroup(avTop, ahClient, QStringLiteral("before"), false);
    // The button row is put at index 0 of the vertical main group even when other subgroups
    // already exist, which pushes "before" to index 1. A repeat call returns the same row.
    TevLayoutGroup* row = w.Layout->ButtonGroup();
    TevLayoutGroup* after = w.Layout->Group()->NewSubGroup(avTop, ahClient, QStringLiteral("after"), false);
    QCOMPARE(w.Layout->Group()->LayoutDirection(), ldVertical);
    QCOMPARE(row->Index(), 0);
    QCOMPARE(row->LayoutDirection(), ldHorizontal);
    QCOMPARE(before->Index(), 1);
    QCOMPARE(after->Index(), 2);
    QCOMPARE(w.Layout->ButtonGroup(), row);

    TWindow fresh;
    // On a fresh control, asking for the button row creates the vertical main group as its parent.
    QCOMPARE(fresh.Layout->ButtonGroup()->Parent(), fresh.Layout->Group());
    QCOMPARE(fresh.Layout->Group()->LayoutDirection(), ldVertical);
}

void TstLayOut::captionBorderAndHidden()
{
    TWindow w;
    TevLayoutGroup* group = w.Layout->NewGroup(avTop, ahClient, QString());
    // The border follows the caption: it is off while the caption is empty, on once one is set,
    // and off again when the caption is cleared.
    QVERIFY(!group->ShowBorder());
    group->SetCaption(QStringLiteral("Title"));
    QVERIFY(group->ShowBorder());
    QCOMPARE(group->Caption(), QStringLiteral("Title"));
    group->SetCaption(QString());
    QVERIFY(!group->ShowBorder());

    group->SetHidden(true);
    // An empty caption leaves a hidden group hidden. A non-empty caption shows it again with its
    // frame.
    group->SetCaption(QString());
    QVERIFY(group->Hidden());
    group->SetCaption(QStringLiteral("Shown"));
    QVERIFY(!group->Hidden());
    QVERIFY(group->ShowsFrame());
}

void TstLayOut::toolkitGroupsSurvivePacking()
{
    TWindow w;
    TevLayoutGroup* outer = w.Layout->Group();
    TevLayoutGroup* single = outer->NewSubGroup(avTop, ahLeft, QString(), false);
    TevTextEdit* edit = single->NewTextEdit(avTop, ahLeft, QString(), 5);
    // Pack keeps the single-item subgroup that the toolkit made. The edit stays in it, and it
    // stays in the main group.
    w.Layout->Pack();
    QCOMPARE(edit->LayoutItem->Parent(), single);
    QCOMPARE(single->Parent(), outer);
}

void TstLayOut::largeLayoutAfterSwitch()
{
    TWindow w;
    TevLayoutGroup* old = w.Layout->NewGroup(avTop, ahClient, QStringLiteral("old"));
    TevLayoutGroup* oldSub = old->NewSubGroup(avTop, ahClient, QString(), false);
    QCOMPARE(old->EditHeight(), 21);
    // In the web look an edit is 21 high, and TextWidth(10) is 106, the width factorySizes expects
    // for spin and combo editors with n = 10.
    QCOMPARE(old->TextWidth(10), 106);

    w.Layout->SetLookAndFeel(w.Layout->Dialog16Layout());
    QCOMPARE(w.Layout->LookAndFeel(), evDialog16LookAndFeel);
    TevLayoutGroup* fresh = w.Layout->NewGroup(avTop, ahClient, QStringLiteral("new"));
    TevTextEdit* edit = fresh->NewTextEdit(avTop, ahLeft, QStringLiteral("x"), 3);
    TevLayoutGroup* pages = w.Layout->NewPageGroup(avTop, ahClient, QString());

    // Groups made before the switch keep the web look, and so does their subgroup.
    QCOMPARE(old->LookAndFeel(), evWebLookAndFeel);
    QCOMPARE(oldSub->LookAndFeel(), evWebLookAndFeel);
    QCOMPARE(fresh->LookAndFeel(), evDialog16LookAndFeel);
    // Page groups keep the web look even when made after the switch. Items in a large group get
    // the large item look: 26 high, with TextWidth(10) = 120.
    QCOMPARE(pages->LookAndFeel(), evWebLookAndFeel);
    QCOMPARE(edit->LayoutItem->LookAndFeel(), evDialog16ItemLookAndFeel);
    QCOMPARE(fresh->EditHeight(), 26);
    QCOMPARE(fresh->TextWidth(10), 120);
    QCOMPARE(evDialog16LookAndFeel->GroupOptions.CaptionOptions.Font.pointSize(), 14);
    QCOMPARE(evDialog16LookAndFeel->ItemOptions.CaptionOptions.Font.pointSize(), 16);
    QCOMPARE(evDialog16LookAndFeel->GroupOptions.Color, clCream);

    // Another look, or the global one, still gives new groups the web look.
    TdxLayoutWebLookAndFeel other;
    // Only the large look has this effect. Any other look object still gives new groups the web
    // look.
    w.Layout->SetLookAndFeel(&other);
    QCOMPARE(w.Layout->NewGroup(avTop, ahClient, QString())->LookAndFeel(), evWebLookAndFeel);
}

void TstLayOut::factorySizes_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height"); // -1: not fixed by the factory

    const QString two = QString::fromUtf16(u"是否");
    // Plain text-like editors with n = 10 are 86 wide. Editors with a button (spin, button edit,
    // combos, date) are 106, and the large combo is 136 by 26. Lookup with n = 0 keeps only its
    // 26-pixel button.
    QTest::newRow("label 10") << "label" << false << 10 << 86 << -1;
    QTest::newRow("text 10") << "text" << false << 10 << 86 << -1;
    QTest::newRow("upper 10") << "upper" << false << 10 << 86 << -1;
    QTest::newRow("password 10") << "password" << false << 10 << 86 << -1;
    QTest::newRow("spin 10") << "spin" << false << 10 << 106 << -1;
    QTest::newRow("button edit 10") << "buttonedit" << false << 10 << 106 << -1;
    QTest::newRow("image combo 10") << "imagecombo" << false << 10 << 106 << -1;
    QTest::newRow("combo 10") << "combo" << false << 10 << 106 << -1;
    QTest::newRow("combo 10 large") << "combo" << true << 10 << 136 << 26;
    QTest::newRow("lookup 0") << "lookup" << false << 0 << 26 << -1;
    QTest::newRow("date") << "date" << false << 0 << 106 << -1;
    // Each time field dropped takes 24 off the width: 90, 66, 42.
    QTest::newRow("time h:m:s") << "time" << false << int(tfHourMinSec) << 90 << -1;
    QTest::newRow("time h:m") << "time" << false << int(tfHourMin) << 66 << -1;
    QTest::newRow("time h") << "time" << false << int(tfHour) << 42 << -1;
    // The list view is fixed at 500 x 200 whatever n is. For the border label and the hyperlink, n
    // is a width in pixels.
    QTest::newRow("list view ignores n") << "listview" << false << 30 << 500 << 200;
    QTest::newRow("border label px") << "borderlabel" << false << 120 << 120 << -1;
    QTest::newRow("hyperlink px") << "hyperlink" << false << 120 << 120 << -1;
    // A check box is sized by its text: two wide characters give 58 against 42 for two Latin ones,
    // and the large look gives 70 and 48.
    QTest::newRow("check chinese") << ("check:" + two) << false << 0 << 58 << -1;
    QTest::newRow("check chinese large") << ("check:" + two) << true << 0 << 70 << 26;
    QTest::newRow("check latin") << "check:ab" << false << 0 << 42 << -1;
    QTest::newRow("check latin large") << "check:ab" << true << 0 << 48 << 26;
    // A temp check box counts characters, not their width, so "ab" and two wide characters both
    // give 58 (70 when large).
    QTest::newRow("temp check latin") << "tempcheck:ab" << false << 0 << 58 << -1;
    QTest::newRow("temp check latin large") << "tempcheck:ab" << true << 0 << 70 << 26;
    QTest::newRow("temp check chinese counts characters") << ("tempcheck:" + two) << false << 0 << 58 << -1;
    // A key check box keeps its standard width of 58 in the large look, with no height fixed.
    QTest::newRow("key check large stays") << "keycheck:ab" << true << 0 << 58 << -1;
}

void TstLayOut::factorySizes()
{
    QFETCH(QString, factory);
    QFETCH(bool, large);
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(int, height);

    TWindow w(large);
    TevLayoutGroup* g = w.Layout->Group();
    // section splits on the colon: "check:ab" gives kind "check" and text "ab", while "combo"
    // gives kind "combo" and empty text.
    const QString text = factory.section(u':', 1);
    const QString kind = factory.section(u':', 0, 0);
    QWidget* control = nullptr;
    TevLayoutItem* item = nullptr;
    // Generic lambda: every factory returns a control with a LayoutItem, so one helper keeps both
    // the control and its item.
    auto keep = [&](auto* made) {
        control = made;
        item = made->LayoutItem;
    };
    if (kind == "label")
        keep(g->NewLabel(avTop, ahLeft, "L", n, 0));
    else if (kind == "text")
        keep(g->NewTextEdit(avTop, ahLeft, "T", n));
    else if (kind == "upper")
        keep(g->NewUpperCaseTextEdit(avTop, ahLeft, "U", n));
    else if (kind == "password")
        keep(g->NewPasswordEdit(avTop, ahLeft, "P", n));
    else if (kind == "spin")
        keep(g->NewSpinEdit(avTop, ahLeft, "S", n));
    else if (kind == "buttonedit")
        keep(g->NewButtonEdit(avTop, ahLeft, "B", n));
    else if (kind == "imagecombo")
        keep(g->NewImageComboBox(avTop, ahLeft, "I", n));
    else if (kind == "combo")
        keep(g->NewComboBox(avTop, ahLeft, "C", n));
    else if (kind == "lookup")
        keep(g->NewLookupComboBox(avTop, ahLeft, "K", n));
    else if (kind == "date")
        keep(g->NewDateEdit(avTop, ahLeft, "D"));
    else if (kind == "time")
        keep(g->NewTimeEdit(avTop, ahLeft, TcxTimeEditTimeFormat(n)));
    else if (kind == "listview")
        keep(g->NewListView(avTop, ahLeft, "V", n));
    else if (kind == "borderlabel")
        keep(g->NewBorderLabel(avTop, ahLeft, "B", n, 0));
    else if (kind == "hyperlink")
        keep(g->NewHyperLink(avTop, ahLeft, "https://example.org", n));
    else if (kind == "check")
        keep(g->NewCheckBox(text, ahLeft, avTop));
    else if (kind == "tempcheck")
        keep(g->NewTempCheckBox(text, ahLeft));
    else if (kind == "keycheck")
        keep(g->NewKeyCheckBox("k", text));
    // Guards against a kind with no branch before item is dereferenced.
    QVERIFY(control);
    QCOMPARE(item->Control(), control);
    QCOMPARE(item->Parent(), g);

    w.Show();
    // Widths are applied once the window is laid out, so the check waits for them.
    QTRY_COMPARE(control->width(), width);
    if (height >= 0)
        QTRY_COMPARE(control->height(), height);
}

void TstLayOut::labelAutoSize_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("autoSize");
    QTest::newRow("left, no width") << int(ahLeft) << 0 << true;
    QTest::newRow("client, no width") << int(ahClient) << 0 << false;
    QTest::newRow("left, width") << int(ahLeft) << 10 << false;
}

void TstLayOut::labelAutoSize()
{
    QFETCH(int, align);
    QFETCH(int, n);
    QFETCH(bool, autoSize);
    TWindow w;
    // A label sizes itself only when it is left-aligned and given no width. Client alignment or a
    // width turns that off.
    TevLabel* label = w.Layout->Group()->NewLabel(avTop, TdxLayoutAlignHorz(align), "some text", n, 0);
    QCOMPARE(label->AutoSize(), autoSize);
    // Either way the group's fill shows through the label. Its text is in the label itself, so the
    // layout item has no caption.
    QVERIFY(label->testAttribute(Qt::WA_TranslucentBackground) || !label->autoFillBackground());
    QCOMPARE(label->LayoutItem->Caption(), QString());
}

void TstLayOut::comboLists()
{
    TWindow w;
    QStringList many;
    for (int i = 0; i < 45; ++i)
        many << QString::number(i);
    // Built from a list, DropDownRows is capped at 30 even with 45 entries, and maxVisibleItems
    // follows it. The combo owns its repository item.
    TevComboBox* fromArray = w.Layout->Group()->NewComboBox(avTop, ahLeft, "A", 5, many, false);
    QCOMPARE(fromArray->ActiveProperties()->DropDownRows(), 30);
    QCOMPARE(fromArray->maxVisibleItems(), 30);
    QCOMPARE(fromArray->count(), 45);
    QVERIFY(!fromArray->isEditable());
    QCOMPARE(fromArray->RepositoryItem()->parent(), fromArray);

    TevComboBox* loaded = w.Layout->Group()->NewComboBox(avTop, ahLeft, "B", 5);
    // LoadComboBox appends: 1 + 45 gives 46 entries. DropDownRows becomes that call's count, 45,
    // with no cap, and the list is fixed.
    loaded->LoadComboBox({"x"}, false);
    loaded->LoadComboBox(many, false);
    QCOMPARE(loaded->Properties()->DropDownRows(), 45);
    QCOMPARE(loaded->count(), 46); // earlier entries stay
    QCOMPARE(loaded->Properties()->DropDownListStyle(), lsFixedList);

    TevComboBox* empty = w.Layout->Group()->NewComboBox(avTop, ahLeft, "C", 5);
    // An empty list gives 0 rows and 0 entries, and the combo stays non-editable.
    empty->LoadComboBox({}, false);
    QCOMPARE(empty->Properties()->DropDownRows(), 0);
    QCOMPARE(empty->count(), 0);
    QVERIFY(!empty->isEditable());

    // Comma text keeps a quoted part as one entry, so "b c" is the second of 3 entries and there
    // are 3 rows.
    TevComboBox* comma = w.Layout->Group()->NewComboBox(avTop, ahLeft, "D", 5, QStringLiteral("a,\"b c\",d"));
    QCOMPARE(comma->count(), 3);
    QCOMPARE(comma->itemText(1), QStringLiteral("b c"));
    QCOMPARE(comma->ActiveProperties()->DropDownRows(), 3);
}

void TstLayOut::comboClearKey_data()
{
    QTest::addColumn<int>("form"); // 0 array with clear, 1 array without, 2 comma text, 3 LoadComboBox with clear
    QTest::addColumn<bool>("clears");
    QTest::newRow("array, AllowClear") << 0 << true;
    QTest::newRow("array, no AllowClear") << 1 << false;
    QTest::newRow("comma text") << 2 << false;
    QTest::newRow("LoadComboBox, AllowClear") << 3 << true;
}

void TstLayOut::comboClearKey()
{
    QFETCH(int, form);
    QFETCH(bool, clears);
    TWindow w;
    TevLayoutGroup* g = w.Layout->Group();
    // Backspace clears the choice only where AllowClear was passed as true, to the list form or to
    // LoadComboBox. The comma-text form offers no clearing.
    TevComboBox* combo = form == 0   ? g->NewComboBox(avTop, ahLeft, "c", 5, {"one", "two"}, true)
                         : form == 1 ? g->NewComboBox(avTop, ahLeft, "c", 5, {"one", "two"}, false)
                         : form == 2 ? g->NewComboBox(avTop, ahLeft, "c", 5, QStringLiteral("one,two"))
                                     : g->NewComboBox(avTop, ahLeft, "c", 5);
    if (form == 3)
        combo->LoadComboBox({"one", "two"}, true);
    w.Show();
    // Entry 1, "two", is non-empty, so an empty text afterwards can only come from clearing.
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Backspace);
    QCOMPARE(combo->currentText().isEmpty(), clears);
}

void TstLayOut::checkComboWidth()
{
    TWindow w;
    TcxEditRepositoryCheckComboBox repository(nullptr);
    repository.Items = {{QStringLiteral("ab")}, {QString::fromUtf16(u"是否")}};
    TevCheckComboBox* left = w.Layout->Group()->NewCheckComboBox(avTop, ahLeft, "x", &repository);
    // Left-aligned with a repository, the width comes from the items ("ab" and two wide
    // characters), here 80. Client alignment or a null repository leaves the width unset.
    QCOMPARE(Width(left), 80);
    TevCheckComboBox* client = w.Layout->Group()->NewCheckComboBox(avTop, ahClient, "x", &repository);
    QVERIFY(!HasSetWidth(client));
    TevCheckComboBox* bare = w.Layout->Group()->NewCheckComboBox(avTop, ahLeft, "x", nullptr);
    QVERIFY(!HasSetWidth(bare));
    left->SetChecked(1, true);
    // Checking entry 1 shows that entry's text.
    QCOMPARE(left->Text(), QString::fromUtf16(u"是否"));
}

void TstLayOut::memoPlacement()
{
    TWindow w;
    TevLayoutGroup* g = w.Layout->Group();
    // A captioned memo is wrapped in its own bordered subgroup of g that carries the caption. The
    // memo fills that subgroup and always shows its vertical scroll bar.
    TevMemoEdit* captioned = g->NewMemoEdit(avTop, ahLeft, QStringLiteral("Notes"));
    auto* sub = qobject_cast<TevLayoutGroup*>(captioned->LayoutItem->Parent());
    QVERIFY(sub && sub != g);
    QCOMPARE(sub->Parent(), g);
    QCOMPARE(sub->Caption(), QStringLiteral("Notes"));
    QVERIFY(sub->ShowBorder());
    QCOMPARE(captioned->LayoutItem->AlignHorz(), ahClient);
    QCOMPARE(captioned->LayoutItem->AlignVert(), avClient);
    QCOMPARE(captioned->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // With no caption, the memo goes straight into g with the alignment given and no caption.
    TevMemoEdit* plain = g->NewMemoEdit(avBottom, ahRight, QString());
    QCOMPARE(plain->LayoutItem->Parent(), g);
    QCOMPARE(plain->LayoutItem->AlignVert(), avBottom);
    QCOMPARE(plain->LayoutItem->Caption(), QString());
}

void TstLayOut::imageCaption()
{
    TWindow w;
    TevImageEdit* none = w.Layout->Group()->NewImage(avTop, ahLeft, QString(), 64);
    QCOMPARE(none->LayoutItem->Caption(), QString());
    // With no caption, the image keeps the 64-pixel width given. A caption is placed above the
    // image, entirely above the well.
    QCOMPARE(Width(none), 64);
    TevImageEdit* titled = w.Layout->Group()->NewImage(avTop, ahLeft, QStringLiteral("Photo"), 0);
    QCOMPARE(titled->LayoutItem->Caption(), QStringLiteral("Photo"));
    QCOMPARE(titled->LayoutItem->CaptionLayout(), clTop);
    w.Show();
    auto* frame = static_cast<TLayoutItemFrame*>(titled->LayoutItem->Widget());
    QTRY_VERIFY(frame->CaptionLabel()->geometry().bottom() < frame->Well()->geometry().top());
}

void TstLayOut::lookupLabelFollowsTheKey()
{
    TWindow w;
    TCodeList list;
    TCodeList::TField code, name;
    code.Width = 4;
    name.Width = 10;
    // With the name column 10 wide, the label comes out 86 wide and does not size itself.
    TevLookupComboBox* combo = w.Layout->Group()->NewLookupComboBox(avTop, ahLeft, "Unit", 4);
    combo->Properties()->ListColumns = {{&code}, {&name}};
    combo->Properties()->DataController = &list;
    // The label takes over OnChange, so this handler must never run.
    combo->Properties()->OnChange = [](QObject*) { QFAIL("replaced by the label"); };
    TevLookupLabel* label = w.Layout->Group()->NewLookupLabel(avTop, ahLeft, combo, 1);
    QCOMPARE(Width(label), 86);
    QVERIFY(!label->AutoSize());
    QCOMPARE(label->xIndex, 1);
    QCOMPARE(label->LookupComboBox(), combo);

    // Each edit looks the key up: "B2" finds row 1 and shows its name, an unknown key shows
    // nothing, and "A1" finds row 0.
    combo->setEditText(QStringLiteral("B2"));
    QCOMPARE(label->text(), QString::fromUtf16(u"分隊"));
    combo->setEditText(QStringLiteral("ZZ"));
    QCOMPARE(label->text(), QString());
    combo->setEditText(QStringLiteral("A1"));
    QCOMPARE(label->text(), QString::fromUtf16(u"消防局"));

    // Detaching the label clears the handler it installed on the combo.
    label->SetLookupComboBox(nullptr);
    QVERIFY(!combo->Properties()->OnChange);

    // A failed label leaves nothing behind.
    const qsizetype labels = w.Layout->findChildren<TevLookupLabel*>().size();
    // Only columns 0 and 1 exist, so index 5 throws EListError. A null column at index 2 throws
    // Exception. Neither attempt leaves a label behind.
    QVERIFY_THROWS_EXCEPTION(EListError, w.Layout->Group()->NewLookupLabel(avTop, ahLeft, combo, 5));
    combo->Properties()->ListColumns.append({nullptr});
    QVERIFY_THROWS_EXCEPTION(Exception, w.Layout->Group()->NewLookupLabel(avTop, ahLeft, combo, 2));
    QCOMPARE(w.Layout->findChildren<TevLookupLabel*>().size(), labels);

    // The combo box takes its label with it.
    QPointer<TevLookupLabel> watch(label);
    delete combo;
    // Deletion may be deferred, so QTRY waits until the label is gone.
    QTRY_VERIFY(watch.isNull());

    // A label freed before its combo box takes its handler along: typing then
    // reaches no freed label.
    TevLookupComboBox* second = w.Layout->Group()->NewLookupComboBox(avTop, ahLeft, "Unit", 4);
    second->Properties()->ListColumns = {{&code}, {&name}};
    second->Properties()->DataController = &list;
    // Deleting the label clears the combo's OnChange, so typing still edits normally.
    delete w.Layout->Group()->NewLookupLabel(avTop, ahLeft, second, 1);
    QVERIFY(!second->Properties()->OnChange);
    QTest::keyClicks(second, QStringLiteral("B2"));
    QCOMPARE(second->EditingText(), QStringLiteral("B2"));
}

void TstLayOut::buttonWidth_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Buttons never shrink below 75 x 25. Standard buttons are 25 high and large ones 26.
    const int created = 75; // a button's size as created: 75 x 25
    const QString four = QString::fromUtf16(u"開啟檔案");
    const QString six = QString::fromUtf16(u"開啟檔案資料");
    QTest::newRow("&Open standard") << "&Open" << false << std::max(created, 42) << 25;
    QTest::newRow("&Open large") << "&Open" << true << std::max(created, 54) << 26;
    // Wide characters add 16 per character in the standard look (74 to 106 from four to six) and
    // 22 in the large look (98 to 142). Widths below 75 stay at 75.
    QTest::newRow("four chinese standard") << four << false << std::max(created, 74) << 25;
    QTest::newRow("four chinese large") << four << true << 98 << 26;
    QTest::newRow("six chinese standard") << six << false << 106 << 25;
    QTest::newRow("six chinese large") << six << true << 142 << 26;
}

void TstLayOut::buttonWidth()
{
    QFETCH(QString, caption);
    QFETCH(bool, large);
    QFETCH(int, width);
    QFETCH(int, height);
    TWindow w(large);
    TevAction* action = w.Layout->NewAction(caption, nullptr, nullptr);
    TevButton* button = w.Layout->ButtonGroup()->NewButton(action, ahRight);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->LayoutItem->Control(), button);
    QCOMPARE(button->LayoutItem->AlignVert(), avTop);
    QCOMPARE(button->LayoutItem->AlignHorz(), ahRight);
    w.Show();
    QTRY_COMPARE(button->width(), width);
    QTRY_COMPARE(button->height(), height);
}

void TstLayOut::buttonDisabledWhileItsActionRuns()
{
    TWindow w;
    int runs = 0;
    bool enabledInside = true;
    bool secondPressReached = false;
    TevButton* button = nullptr;
    TevAction* action = w.Layout->NewAction(
        "Open",
        [&](QObject*) {
            ++runs;
            enabledInside = button->isEnabled();
            // While the modal window shows, a second press must not reach us.
            WhenModal([&](QWidget* modal) {
                QTest::mouseClick(button, Qt::LeftButton);
                secondPressReached = runs > 1;
                // Accepting the nested modal lets exec return, so the action can finish.
                static_cast<QDialog*>(modal)->accept();
            });
            QDialog modal(&w.Window);
            modal.exec();
        },
        nullptr);
    button = w.Layout->Group()->NewButton(action, ahLeft);
    w.Show();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QVERIFY(!enabledInside);
    QVERIFY(!secondPressReached);
    QVERIFY(button->isEnabled());
}

void TstLayOut::buttonFollowsItsAction_data()
{
    QTest::addColumn<bool>("enabledAfter");
    QTest::newRow("action stays enabled") << true;
    QTest::newRow("action disables itself") << false;
}

// After its click the button takes its action's state, and a disabled action
// does not run, however it is reached.
void TstLayOut::buttonFollowsItsAction()
{
    QFETCH(bool, enabledAfter);
    TWindow w;
    int runs = 0;
    TevAction* action = nullptr;
    action = w.Layout->NewAction(
        "Once",
        [&](QObject*) {
            ++runs;
            action->SetEnabled(enabledAfter);
        },
        nullptr);
    TevButton* button = w.Layout->Group()->NewButton(action, ahLeft);
    w.Show();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QCOMPARE(button->isEnabled(), enabledAfter);

    // Once the action is disabled, neither Execute (which returns false) nor a direct Click runs
    // it.
    action->SetEnabled(false);
    QVERIFY(!action->Execute());
    button->Click();
    QCOMPARE(runs, 1);
}

void TstLayOut::buttonEnabledAfterItsActionThrows()
{
    TWindow w;
    TevAction* action = w.Layout->NewAction(
        "Fail", [](QObject*) { throw Exception(QStringLiteral("failed")); }, nullptr);
    TevButton* button = w.Layout->Group()->NewButton(action, ahLeft);
    // A direct Click lets the exception out, yet the button is on again.
    QVERIFY_THROWS_EXCEPTION(Exception, button->Click());
    QVERIFY(button->isEnabled());

    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler([&](const QString& m) { reported << m; });
    w.Show();
    // A mouse click sends the exception to the handler, which collects it. The handler is restored
    // before the checks, because a failing QCOMPARE would return early.
    QTest::mouseClick(button, Qt::LeftButton);
    SetExceptionHandler(previous);
    QCOMPARE(reported, QStringList{"failed"});
    QVERIFY(button->isEnabled());
}

void TstLayOut::firstDropDownEntryWidensOnce()
{
    TWindow w;
    int opened = 0;
    TevAction* main = w.Layout->NewAction("Print", nullptr, nullptr);
    TevAction* extra = w.Layout->NewAction(
        "&Preview", [&](QObject*) { ++opened; }, nullptr);
    TevButton* button = w.Layout->Group()->NewButton(main, ahLeft);
    const int created = Width(button);
    QVERIFY(!button->DropDownMenu());

    // The first drop-down entry, even a separator, widens the button by 10, makes it a drop-down
    // button, and creates a menu with manual hotkeys owned by the button.
    button->AddDropDownSeparator();
    QCOMPARE(Width(button), created + 10);
    QCOMPARE(button->Kind(), cxbkDropDownButton);
    TPopupMenu* menu = button->DropDownMenu();
    QVERIFY(menu);
    QCOMPARE(menu->AutoHotkeys, maManual);
    QCOMPARE(menu->parent(), button);

    // Later entries reuse the menu without widening again. The entries keep their order, and
    // triggering the action's entry runs the action.
    button->AddDropDownButton(extra);
    QCOMPARE(Width(button), created + 10);
    QCOMPARE(button->DropDownMenu(), menu);
    QCOMPARE(menu->Count(), 2);
    QVERIFY(menu->actions().at(0)->isSeparator());
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("&Preview"));
    menu->actions().at(1)->trigger();
    QCOMPARE(opened, 1);

    button->HintMessage(QStringLiteral("Choose a printer"));
    // A hint turns on ShowHint and becomes the tooltip.
    QVERIFY(button->ShowHint());
    QCOMPARE(button->toolTip(), QStringLiteral("Choose a printer"));
}

void TstLayOut::pageControlCloseButtons()
{
    QWidget window;
    window.resize(600, 400);
    TevPageControl* pages = TevPageControl::CreateByOwner(&window);
    // -1 means the page control never changes the close-button mode on its own.
    QCOMPARE(pages->MaxActiveCloseIndex(), -1);
    for (int i = 0; i < 4; ++i)
        QVERIFY(pages->NewLayOutControl(QStringLiteral("Tab %1").arg(i)));
    QCOMPARE(pages->PageCount(), 4);
    QCOMPARE(pages->tabText(3), QStringLiteral("Tab 3"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // -1: the mode the caller set stays.
    pages->SetCloseButtonMode(cbmEveryTab);
    pages->SetActivePageIndex(1);
    QCOMPARE(pages->CloseButtonMode(), cbmEveryTab);

    pages->SetMaxActiveCloseIndex(2);
    for (int tab : {0, 1, 2, 3, 0}) {
        // The first call guarantees a real change of the active page that ends on tab, even if tab
        // was already active. With a limit of 2, tabs 2 and 3 show a close button on the active
        // tab only, and tabs 0 and 1 show none.
        pages->SetActivePageIndex(tab == pages->ActivePageIndex() ? (tab + 1) % 4 : tab);
        pages->SetActivePageIndex(tab);
        QCOMPARE(pages->CloseButtonMode(), tab >= 2 ? cbmActiveTab : cbmNone);
        for (int other = 0; other < 4; ++other)
            QCOMPARE(pages->TabShowsCloseButton(other), tab >= 2 && other == tab);
    }

    // The layout control of a tab fills it.
    auto* sheet = pages->Pages(2);
    auto* layout = sheet->findChild<TevLayOutControl*>();
    QVERIFY(layout);
    // The tab's layout control fills its sheet.
    QTRY_COMPARE(layout->geometry(), sheet->rect());
}

void TstLayOut::splitters()
{
    QWidget window;
    window.resize(600, 400);
    TevLayOutControl* client = TevLayOutControl::CreateByOwner(&window);
    // With 0, the splitter keeps its default minimum size. It sits left of the control, in the
    // control's parent window, with the media-player hot zone.
    TcxSplitter* keeps = client->NewSpliter(0);
    QCOMPARE(keeps->MinSize(), TcxSplitter::DefaultMinSize);
    QCOMPARE(keeps->AlignSplitter(), salLeft);
    QCOMPARE(keeps->Control(), client);
    QCOMPARE(keeps->parentWidget(), &window);
    QCOMPARE(keeps->HotZoneStyleClass, hzsMediaPlayer9);

    QWidget other;
    other.resize(600, 400);
    TevLayOutControl* top = TevLayOutControl::CreateByOwner(&other);
    top->SetAlign(alTop);
    SetHeight(top, 150);
    TevLayOutControl::CreateByOwner(&other);
    TcxSplitter* splitter = top->NewSpliter(50);
    // A top-aligned, 150-high control gets a top splitter at y 150 with a minimum of 50.
    QCOMPARE(splitter->AlignSplitter(), salTop);
    QCOMPARE(splitter->MinSize(), 50);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTRY_COMPARE(splitter->geometry().top(), 150);
    splitter->DragBy(-40);
    // Dragging by -40 gives 150 - 40 = 110. Dragging by -200 would reach -90, so the height stops
    // at the minimum of 50.
    QTRY_COMPARE(top->height(), 110);
    splitter->DragBy(-200);
    QTRY_COMPARE(top->height(), 50); // never below the minimum

    // The splitter goes with its layout control.
    QPointer<TcxSplitter> watch(splitter);
    delete top;
    // Deleting the control takes its splitter with it.
    QTRY_VERIFY(watch.isNull());
}

void TstLayOut::captionedGroupDrawsAsStated()
{
    TWindow w;
    TevLayoutGroup* group = w.Layout->NewGroup(avTop, ahClient, QString::fromUtf16(u"基本資料"));
    TevTextEdit* first = group->NewTextEdit(avTop, ahLeft, QString::fromUtf16(u"姓名"), 10);
    TevTextEdit* second = group->NewTextEdit(avTop, ahLeft, QString::fromUtf16(u"電話"), 10);
    w.Show();
    QTRY_VERIFY(first->isVisible() && second->isVisible());

    auto* frame = static_cast<TLayoutGroupFrame*>(group->Widget());
    QLabel* caption = frame->BandCaption();
    // The group caption is drawn in a visible band, in the bold family this file expects.
    QVERIFY(caption->isVisible());
    QCOMPARE(caption->font().family(), Kai);
    QVERIFY(caption->font().bold());
    QCOMPARE(QFontInfo(caption->font()).family(), QStringLiteral("AR PL UKai TW"));

    // The window is grabbed once, and every colour is read from that image through
    // widget-to-window mapping.
    const QImage image = w.Window.grab().toImage();
    auto at = [&](QWidget* widget, QPoint p) { return PixelAt(image, widget->mapTo(&w.Window, p)); };
    // Caption band in money green, right of the caption text.
    QCOMPARE(at(frame->Band(), QPoint(frame->Band()->width() - 4, frame->Band()->height() / 2)), clMoneyGreen);
    // Cream fill inside the group, right of the items.
    QCOMPARE(at(frame, QPoint(frame->width() - 10, frame->height() - 4)), clCream);
    // A blue frame drawn around each editor, one pixel outside it.
    auto* well = first->parentWidget();
    // Edge pixels at x 0 and y 0 of the editor's parent are blue, which is the frame drawn around
    // the editor.
    QCOMPARE(at(well, QPoint(0, well->height() / 2)), clBlue);
    QCOMPARE(at(well, QPoint(well->width() / 2, 0)), clBlue);
    // Items one pixel apart; the caption one pixel from its control.
    const QRect one = first->LayoutItem->Widget()->geometry();
    const QRect two = second->LayoutItem->Widget()->geometry();
    // QRect's bottom and right are inclusive, hence the -1. For example, bottom 40 and top 42 give
    // a gap of 1.
    QCOMPARE(two.top() - one.bottom() - 1, 1);
    auto* itemFrame = static_cast<TLayoutItemFrame*>(first->LayoutItem->Widget());
    QCOMPARE(itemFrame->Well()->geometry().left() - itemFrame->CaptionLabel()->geometry().right() - 1, 1);
    // Item captions use the same family at 12 points.
    QCOMPARE(itemFrame->CaptionLabel()->font().family(), Kai);
    QCOMPARE(itemFrame->CaptionLabel()->font().pointSize(), 12);
}

QTEST_MAIN(TstLayOut)
#include "tst_uLayOut.moc"
