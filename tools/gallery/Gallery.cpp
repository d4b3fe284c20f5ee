/*
 * Builds demonstration pages and windows for the layout toolkit's controls. Each page is a build
 * function that fills a TevLayOutControl. GalleryPages lists five pages built here and three that
 * come from GalleryDataPage, GalleryGridPage and GalleryGroupedGridPage. MakeGalleryWindow builds
 * one page twice side by side, once in the default look and once in the Dialog16Layout look.
 * GalleryDialogs returns factories for the two dialogs without running them, while
 * MakeDialogLauncher's buttons call ShowMsg and AskMsg for real.
 */
#include "tools/gallery/Gallery.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/LayoutControl.h"
#include "toolkit/uDialog.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutEditors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString U(const char16_t* text)
{
    // The literal must end with a null character, because fromUtf16 without a length reads up to
    // that null.
    return QString::fromUtf16(text);
}

// A small station list for the lookup combo box.
class TStationList : public TcxLookupDataController
{
public:
    struct TField : TcxLookupField
    {
        // The display width is fixed when the field is built, and the two fields use 4 and 8.
        int Width;
        explicit TField(int width) : Width(width) {}
        int DisplayWidth() const override { return Width; }
    };
    TField Code{4}, Name{8};
    bool LocateByKey(const QVariant& key) override
    {
        // Only "01" and "02" are found, as records 0 and 1. Any other key sets focus to −1 and
        // returns false.
        FFocused = key.toString() == u"01" ? 0 : key.toString() == u"02" ? 1 : -1;
        return FFocused >= 0;
    }
    int FocusedRecordIndex() const override { return FFocused; }
    QVariant Values(int record, int item) const override
    {
        static const QStringList names{U(u"中正分隊"), U(u"大安分隊")};
        // Item 0 is the code, built from the record number: record 0 gives "01". Any other item
        // gives the name, so the record must be 0 or 1.
        return item == 0 ? QVariant(QStringLiteral("0%1").arg(record + 1)) : QVariant(names.at(record));
    }

private:
    // Focus stays at −1 until LocateByKey finds a key.
    int FFocused = -1;
};

// The badge is a 64×64 red disc with one white character in its middle, used both as a list icon
// and as a picture.
QPixmap Badge()
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 56, 56);
    painter.setPen(Qt::white);
    painter.setFont(QFont(U(u"標楷體"), 20, QFont::Bold));
    painter.drawText(picture.rect(), Qt::AlignCenter, U(u"消"));
    return picture;
}

void Labels(TevLayOutControl* lc)
{
    TevLayoutGroup* g = lc->NewGroup(avTop, ahClient, U(u"標籤"));
    g->NewLabel(avTop, ahLeft, U(u"一般標籤 NewLabel"), 0, 0);
    g->NewLabelBlue(avTop, ahLeft, U(u"藍色標籤 NewLabelBlue"), 20, 0);
    g->NewLabelRed(avTop, ahLeft, U(u"紅色標籤 NewLabelRed"), 20, 0);
    g->NewBorderLabel(avTop, ahLeft, U(u"框線標籤，文字置中並自動換行 NewBorderLabel"), 180, 48);
    g->NewTempLabel(avTop, ahLeft, U(u"暫用標籤 NewTempLabel"), 0, 0);
    g->NewHyperLink(avTop, ahLeft, QStringLiteral("https://example.org/"), 0);
    g->NewLayoutCaption(avTop, ahLeft, U(u"版面文字 NewLayoutCaption"));
}

void Editors(TevLayOutControl* lc)
{
    TevLayoutGroup* g = lc->NewGroup(avTop, ahClient, U(u"文字編輯"));
    g->NewTextEdit(avTop, ahLeft, U(u"姓名"), 10)->setText(U(u"王小明"));
    g->NewUpperCaseTextEdit(avTop, ahLeft, U(u"代號"), 10)->setText(QStringLiteral("ABC123"));
    g->NewPasswordEdit(avTop, ahLeft, U(u"密碼"), 10)->setText(QStringLiteral("secret"));
    g->NewSpinEdit(avTop, ahLeft, U(u"數量"), 6)->setValue(42);
    g->NewButtonEdit(avTop, ahLeft, U(u"檔案"), 12);
    // The last argument is false here, as it is for every NewSubHoriGroup and NewSubGroup call on
    // this page except the one above it, which passes true.
    TevLayoutGroup* row = g->NewSubHoriGroup(avTop, ahClient, U(u"日期與時間"), false);
    row->NewDateEdit(avTop, ahLeft, U(u"日期"));
    row->NewTimeEdit(avTop, ahLeft, tfHourMinSec);
    row->NewTimeEdit(avTop, ahLeft, tfHourMin);
    row->NewTimeEdit(avTop, ahLeft, tfHour);
    g->NewMemoEdit(avTop, ahClient, U(u"備註"))->setPlainText(U(u"有標題的備註\n第二行"));
}

void Lists(TevLayOutControl* lc)
{
    TevLayoutGroup* g = lc->NewGroup(avTop, ahClient, U(u"清單"));
    g->NewComboBox(avTop, ahLeft, U(u"自由"), 8)->addItems({U(u"甲"), U(u"乙")});
    g->NewComboBox(avTop, ahLeft, U(u"固定"), 8, {U(u"消防"), U(u"救護"), U(u"災防")}, true);
    g->NewComboBox(avTop, ahLeft, U(u"逗號"), 8, QStringLiteral("one,two,\"three four\""));
    TevImageComboBox* image = g->NewImageComboBox(avTop, ahLeft, U(u"圖示"), 8);
    image->addItem(QIcon(Badge()), U(u"消防局"));
    TevLookupComboBox* lookup = g->NewLookupComboBox(avTop, ahLeft, U(u"分隊"), 4);
    // The lookup keeps pointers to the fields and the data controller, so the list has to outlive
    // the combo box. A static object lasts until the program ends.
    static TStationList stations;
    lookup->Properties()->ListColumns = {{&stations.Code}, {&stations.Name}};
    lookup->Properties()->DataController = &stations;
    g->NewLookupLabel(avTop, ahLeft, lookup, 1);
    // "01" is one of the two keys that TStationList can locate.
    lookup->setEditText(QStringLiteral("01"));
    // The repository is given lc as its parent.
    auto* repository = new TcxEditRepositoryCheckComboBox(lc);
    repository->Items = {{U(u"週一")}, {U(u"週二")}, {U(u"週三")}};
    g->NewCheckComboBox(avTop, ahLeft, U(u"星期"), repository)->SetChecked(0, true);
    TevLayoutGroup* row = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
    TevCheckListBox* checks = row->NewCheckListBox(avTop, ahLeft);
    checks->AddItem(U(u"項目一"), true);
    checks->AddItem(U(u"項目二"));
    row->NewListBox(avTop, ahLeft)->addItems({U(u"清單一"), U(u"清單二")});
    TevListView* view = g->NewListView(avTop, ahLeft, U(u"明細"), 0);
    view->setHeaderLabels({U(u"代號"), U(u"名稱")});
    // Constructed with the view as its parent, the item is added to the view, and the view owns
    // it.
    new QTreeWidgetItem(view, {QStringLiteral("01"), U(u"中正分隊")});
}

void Choices(TevLayOutControl* lc)
{
    TevLayoutGroup* g = lc->NewGroup(avTop, ahClient, U(u"選項"));
    g->NewCheckBox(U(u"是否"), ahLeft, avTop)->setChecked(true);
    g->NewCheckBox(QStringLiteral("ab"), ahLeft, avTop);
    g->NewTempCheckBox(QStringLiteral("ab"), ahLeft);
    g->NewKeyCheckBox(QStringLiteral("K1"), U(u"鍵值"));
    TevRadioGroup* radios = g->NewRadioGroup(avTop, ahLeft, U(u"性別"));
    radios->AddItem(U(u"男"));
    radios->AddItem(U(u"女"));
    radios->SetItemIndex(0);
    g->NewRadioButton(avTop, ahLeft, U(u"單選"));
    g->NewProgressBar(avTop, ahClient)->setValue(60);
    g->NewImage(avTop, ahLeft, U(u"圖片"), 70)->SetPicture(Badge());
}

void Structure(TevLayOutControl* lc)
{
    TevAction* save = lc->NewAction(U(u"存檔(&S)"), nullptr, nullptr);
    TevAction* print = lc->NewAction(U(u"列印"), nullptr, nullptr);
    TevButton* first = lc->ButtonGroup()->NewButton(save, ahLeft);
    first->HintMessage(U(u"儲存資料"));
    TevButton* drop = lc->ButtonGroup()->NewButton(print, ahLeft);
    // The print button gets a drop-down holding one preview action and a separator.
    drop->AddDropDownButton(lc->NewAction(U(u"預覽"), nullptr, nullptr));
    drop->AddDropDownSeparator();
    TevLayoutGroup* main = lc->Group();
    // This is the only sub-group on these pages built with true as its last argument.
    TevLayoutGroup* a = main->NewSubGroup(avTop, ahClient, U(u"可收合群組"), true);
    a->NewTextEdit(avTop, ahLeft, U(u"欄位"), 8);
    TevLayoutGroup* b = main->NewSubGroup(avTop, ahClient, U(u"32 點收合鈕"), false);
    b->Show32ExpandButton(true);
    b->NewLabel(avTop, ahLeft, U(u"內容"), 0, 0);
    TevLayoutGroup* row = main->NewSubHoriGroup(avTop, ahClient, U(u"水平群組與分隔"), false);
    row->NewTextEdit(avTop, ahLeft, U(u"左"), 6);
    row->NewSpliterItem();
    row->NewTextEdit(avTop, ahClient, U(u"右"), 6);
    TevLayoutGroup* tabs = lc->NewPageGroup(avTop, ahClient, QString());
    TevLayoutGroup* t1 = tabs->NewSubGroup(avTop, ahClient, U(u"第一頁"), false);
    t1->NewLabel(avTop, ahLeft, U(u"頁面群組"), 0, 0);
    tabs->NewSubGroup(avTop, ahClient, U(u"第二頁"), false);
    // The page control is made on the main group and held at a height of 90.
    TevPageControl* pages = lc->Group()->NewPageControl(avClient, ahClient);
    SetHeight(pages, 90);
    pages->SetMaxActiveCloseIndex(1);
    pages->NewLayOutControl(U(u"固定"))->Group()->NewLabel(avTop, ahLeft, U(u"不可關閉"), 0, 0);
    pages->NewLayOutControl(U(u"可關閉"))->Group()->NewLabel(avTop, ahLeft, U(u"使用中可關閉"), 0, 0);
    // The page at index 1 starts as the active one.
    pages->SetActivePageIndex(1);
}

} // namespace

QList<TGalleryPage> GalleryPages()
{
    // The five pages built here come first and the three provided elsewhere after them, and the
    // pages appear in this order.
    return {{QStringLiteral("labels"), Labels},
            {QStringLiteral("editors"), Editors},
            {QStringLiteral("lists"), Lists},
            {QStringLiteral("choices"), Choices},
            {QStringLiteral("structure"), Structure},
            GalleryDataPage(),
            GalleryGridPage(),
            GalleryGroupedGridPage()};
}

std::unique_ptr<QWidget> MakeGalleryWindow(const TGalleryPage& page)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Toolkit gallery: ") + page.Name);
    window->setFont(QFont(U(u"標楷體"), 12));
    auto* box = new QHBoxLayout(window.get());
    // The left panel keeps the default look, and the right one is switched to Dialog16Layout
    // before the page is built into it.
    for (bool large : {false, true}) {
        auto* panel = new QWidget(window.get());
        auto* lc = TevLayOutControl::CreateByOwner(panel);
        if (large)
            lc->SetLookAndFeel(lc->Dialog16Layout());
        page.Build(lc);
        // Each panel is at least as large as its layout's minimum size, and never smaller than
        // 420×300.
        panel->setMinimumSize(lc->minimumSizeHint().expandedTo(QSize(420, 300)));
        box->addWidget(panel, 1);
    }
    // The window opens at the larger of its size hint and the page's own minimum size.
    window->resize(window->sizeHint().expandedTo(page.MinimumSize));
    return window;
}

QList<TGalleryDialog> GalleryDialogs()
{
    // The dialog is built but not run, so it can be pictured. Its fixed size works out to 364×132.
    auto showMsg = [] {
        // What ShowMsg builds, for a picture without running it.
        auto dialog = CreateDialog<TConfirmDialog>(nullptr);
        dialog->resize(20 * 2 * 8 + 44, 3 * 14 + 90);
        dialog->EscAsCancel = true;
        dialog->setWindowTitle(U(u"請確認"));
        TevMemoEdit* memo =
            dialog->lcDialog->NewGroup(avClient, ahClient, QString())->NewMemoEdit(avClient, ahClient, QString());
        memo->setReadOnly(true);
        memo->setPlainText(U(u"系統已更新完成\n請重新啟動程式以套用新版本\n謝謝"));
        // The caller receives ownership of the dialog.
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    auto askDialog = [] {
        auto dialog = CreateDialog<TAskDialog>(U(u"刪除確認"), U(u"確定要刪除這筆資料嗎？\n刪除後無法復原"));
        dialog->SetHintMessage(U(u"請小心"));
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    return {{QStringLiteral("dialog-showmsg"), showMsg}, {QStringLiteral("dialog-askmsg"), askDialog}};
}

std::unique_ptr<QWidget> MakeDialogLauncher()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Toolkit gallery: dialogs"));
    auto* box = new QVBoxLayout(window.get());
    // Each button is parented to the window. Connecting with the button as context means the
    // lambda is dropped when the button is destroyed.
    auto add = [&](const QString& caption, std::function<void()> run) {
        auto* button = new QPushButton(caption, window.get());
        QObject::connect(button, &QPushButton::clicked, button, run);
        box->addWidget(button);
    };
    // Each button runs the real dialog functions rather than the factories from GalleryDialogs.
    add(QStringLiteral("ShowMsg"), [] { ShowMsg(U(u"系統無法執行,可能原因如下\n1.無法更新系統\n2.無法連線網路")); });
    add(QStringLiteral("AskMsg (focus confirm)"), [] { AskMsg(U(u"確定要存檔嗎？"), true, U(u"存檔")); });
    add(QStringLiteral("AskMsg (focus cancel, own captions)"),
        [] { AskMsg(U(u"確定要刪除嗎？"), false, U(u"刪除"), U(u"刪除"), U(u"保留")); });
    return window;
}
