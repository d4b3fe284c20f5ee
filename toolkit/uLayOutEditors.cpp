/*
 * Builds the toolkit's editor widgets on top of standard Qt controls and the platform's cx
 * editors, adding the small behaviours each one needs. The lookup label takes over its lookup
 * combo box's change event and re-reads one column of the matching row whenever the edited text
 * changes. The radio group keeps its buttons in a child QButtonGroup, with ids given in the order
 * buttons are added. The hyperlink opens its text only for web and mail schemes, unless a handler
 * replaces that. Fixed-list item lists for combo boxes are made by one shared helper.
 */
#include "toolkit/uLayOutEditors.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Repository.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <limits>

// ---- TevLookupLabel ----

TevLookupLabel::TevLookupLabel(QWidget* owner) : TevLabel(owner)
{
    // A fixed size, so the width the layout gives the label stays when the looked-up text changes.
    SetAutoSize(false);
}

TevLookupLabel::~TevLookupLabel()
{
    SetLookupComboBox(nullptr);
}

void TevLookupLabel::SetLookupComboBox(TcxLookupComboBox* value)
{
    // The old box is released before the new one is stored, so at most one box calls back into
    // this label.
    if (FLookupComboBox)
        FLookupComboBox->ActiveProperties()->OnChange = nullptr;
    FLookupComboBox = value;
    if (value)
        value->ActiveProperties()->OnChange = [this](QObject* sender) { LookupChanged(sender); };
}

void TevLookupLabel::LookupChanged(QObject*)
{
    QString text;
    // An empty edit text, or a key with no row, leaves text empty, which clears the caption.
    if (FLookupComboBox && !FLookupComboBox->EditingText().isEmpty()) {
        TcxLookupDataController* rows = FLookupComboBox->ActiveProperties()->DataController;
        if (rows && rows->LocateByKey(FLookupComboBox->EditingText()))
            text = rows->Values(rows->FocusedRecordIndex(), xIndex).toString();
    }
    SetCaption(text);
}

// ---- Editors ----

TevMemoEdit::TevMemoEdit(QWidget* owner) : QPlainTextEdit(owner) {}

TevSpinEdit::TevSpinEdit(QWidget* owner) : QSpinBox(owner)
{
    // The full int range replaces QSpinBox's default 0 to 99, so any integer can be entered.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

TevDateEdit::TevDateEdit(QWidget* owner) : QDateEdit(owner)
{
    setCalendarPopup(true);
    setDisplayFormat(cxFormatController().DateFormat());
}

TDateTime TevDateEdit::MinDate() const
{
    // The date has no time part, so it is widened to midnight before converting.
    return QDateTimeToDateTime(minimumDate().startOfDay());
}

void TevDateEdit::SetMinDate(TDateTime value)
{
    // Any time part of value is dropped, since only the date sets the limit.
    setMinimumDate(DateTimeToQDateTime(value).date());
}

TDateTime TevDateEdit::MaxDate() const
{
    return QDateTimeToDateTime(maximumDate().startOfDay());
}

void TevDateEdit::SetMaxDate(TDateTime value)
{
    setMaximumDate(DateTimeToQDateTime(value).date());
}

TevTimeEdit::TevTimeEdit(QWidget* owner) : QTimeEdit(owner)
{
    SetTimeFormat(tfHourMinSec);
}

void TevTimeEdit::SetTimeFormat(TcxTimeEditTimeFormat value)
{
    FTimeFormat = value;
    // The program-wide time format, cut down to the parts the format shows.
    const QString full = cxFormatController().TimeFormat();
    // The separator is matched in its quoted form, as it appears inside the display format.
    const QString sep = QStringLiteral("'%1'").arg(FormatSettings().TimeSeparator);
    QStringList parts = full.split(sep);
    // Any format that does not split into exactly hours, minutes and seconds falls back to HH, mm
    // and ss.
    if (parts.size() != 3)
        parts = {QStringLiteral("HH"), QStringLiteral("mm"), QStringLiteral("ss")};
    // Keeps the first 3, 2 or 1 parts. For example, with a program format of HH':'mm':'ss and ":"
    // as separator, tfHourMin gives HH':'mm, and any format other than the two named ones keeps
    // only the hours.
    setDisplayFormat(parts.mid(0, value == tfHourMinSec ? 3 : value == tfHourMin ? 2 : 1).join(sep));
}

void TevComboBox::LoadComboBox(const QStringList& aArr, bool AllowClear)
{
    TcxComboBoxProperties* properties = Properties();
    properties->SetDropDownListStyle(lsFixedList);
    // The row count follows aArr alone, not the full list after appending.
    properties->SetDropDownRows(int(aArr.size()));
    properties->SetItems(properties->Items() + aArr);
    if (AllowClear)
        properties->SetClearKey(VK_BACK);
}

void TevCheckListBox::AddItem(const QString& text, bool checked)
{
    auto* row = new QListWidgetItem(text, this);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TevCheckListBox::Checked(int index) const
{
    // An index out of range gives a null item and so reads as unchecked.
    return item(index) && item(index)->checkState() == Qt::Checked;
}

TevRadioGroup::TevRadioGroup(QWidget* owner) : QGroupBox(owner)
{
    new QVBoxLayout(this);
    // Both children are found again through layout() and findChild, so they must exist before
    // AddItem.
    new QButtonGroup(this);
}

void TevRadioGroup::AddItem(const QString& caption)
{
    auto* button = new QRadioButton(caption, this);
    layout()->addWidget(button);
    // Count() is read before the new button joins, so ids run 0, 1, 2 in the order of adding.
    findChild<QButtonGroup*>()->addButton(button, Count());
}

int TevRadioGroup::Count() const
{
    return int(findChild<QButtonGroup*>()->buttons().size());
}

int TevRadioGroup::ItemIndex() const
{
    // Returns -1 while no button is checked.
    return findChild<QButtonGroup*>()->checkedId();
}

void TevRadioGroup::SetItemIndex(int index)
{
    // An unknown index changes nothing.
    if (QAbstractButton* button = findChild<QButtonGroup*>()->button(index))
        button->setChecked(true);
}

TevImageEdit::TevImageEdit(QWidget* owner) : QLabel(owner)
{
    setAlignment(Qt::AlignCenter);
}

void TevImageEdit::mousePressEvent(QMouseEvent* event)
{
    if (OnClick)
        Guarded([this] { OnClick(this); });
    // The handler runs first, and the base class still gets the press.
    QLabel::mousePressEvent(event);
}

TevButtonEdit::TevButtonEdit(QWidget* owner) : TcxTextEdit(owner)
{
    // The trailing action is the button; its trigger raises OnButtonClick only when a handler is
    // set.
    QAction* button = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] {
        if (OnButtonClick)
            Guarded([this] { OnButtonClick(this); });
    });
}

TevListView::TevListView(QWidget* owner) : QTreeWidget(owner)
{
    setRootIsDecorated(false);
}

TevHyperLink::TevHyperLink(QWidget* owner) : QLabel(owner)
{
    setCursor(Qt::PointingHandCursor);
}

void TevHyperLink::SetCaption(const QString& value)
{
    setText(value);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    // A new palette each time, so the colours come only from Color and the blue text and not from
    // earlier calls; Color, Transparent and AutoSize take effect only when the caption is set.
    QPalette palette;
    palette.setColor(QPalette::WindowText, clBlue);
    if (Color.isValid())
        palette.setColor(QPalette::Window, Color);
    setPalette(palette);
    // The background is painted only when a colour is set and the link is not transparent.
    setAutoFillBackground(!Transparent && Color.isValid());
    if (AutoSize)
        adjustSize();
}

void TevHyperLink::Start()
{
    if (OnStartClick) {
        // A handler takes the place of opening the address altogether.
        Guarded([this] { OnStartClick(text()); });
        return;
    }
    // Only web and mail addresses: a link text must never start a program.
    const QUrl url = QUrl::fromUserInput(text());
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        QDesktopServices::openUrl(url);
}

void TevHyperLink::mousePressEvent(QMouseEvent* event)
{
    // SingleClick decides which of the press and double-click handlers starts the link, never
    // both.
    if (event->button() == Qt::LeftButton && SingleClick)
        Start();
    QLabel::mousePressEvent(event);
}

void TevHyperLink::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !SingleClick)
        Start();
    QLabel::mouseDoubleClickEvent(event);
}

TevProgressBar::TevProgressBar(QWidget* owner) : QProgressBar(owner) {}

// ---- Item lists ----

namespace {

TevEditRepositoryComboBoxItem* NewFixedList(QObject* owner, const QStringList& entries, bool AllowClear)
{
    auto* item = new TevEditRepositoryComboBoxItem(owner);
    TcxComboBoxProperties* properties = item->Properties();
    properties->SetItems(entries);
    properties->SetDropDownListStyle(lsFixedList);
    // The drop-down shows at most 30 rows: 45 entries give 30, 5 give 5.
    properties->SetDropDownRows(std::min(int(entries.size()), 30));
    if (AllowClear)
        properties->SetClearKey(VK_BACK);
    return item;
}

} // namespace

TevEditRepositoryComboBoxItem* NewComboRepositoryItem(QObject* owner, const QString& commaText, bool AllowClear)
{
    // The comma text is split into entries first, then built the same way as a list.
    return NewFixedList(owner, CommaTextToList(commaText), AllowClear);
}

TevEditRepositoryComboBoxItem* NewComboRepositoryItem(QObject* owner, const QStringList& entries, bool AllowClear)
{
    return NewFixedList(owner, entries, AllowClear);
}
