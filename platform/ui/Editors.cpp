/*
 * Implements the editor widgets on top of Qt widgets. Line edits post their text to an OnChange
 * callback when focus leaves. Combo boxes take their items and style from a properties object,
 * either their own or a repository item's; each property change emits Changed, and the box reloads
 * itself through Sync. Check combo boxes show their ticked rows as their text. Key presses are
 * compared with stored shortcut codes built from the key plus modifier bits.
 */
#include "platform/ui/Editors.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/ControlPlacement.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QValidator>

namespace {

// Turns every typed or pasted text to one case.
class TCaseValidator : public QValidator
{
public:
    TCaseValidator(TcxEditCharCase charCase, QObject* owner) : QValidator(owner), FCase(charCase) {}
    // Rewrites the input in place to the chosen case and always accepts it, so the edit shows the
    // converted text; any case other than upper is treated as lower.
    State validate(QString& input, int&) const override
    {
        input = FCase == ecUpperCase ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    TcxEditCharCase FCase;
};

// Maps a Qt key to the integer form that shortcuts are stored in. Digits and letters keep their Qt
// values, and F1..F24 count up from 0x70, so F3 gives 0x72. Any other key gives -1.
int VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    default:
        if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
            return qtKey; // the same codes
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
            return 0x70 + (qtKey - Qt::Key_F1);
        return -1;
    }
}

} // namespace

// ---- TcxLabel ----

TcxLabel::TcxLabel(QWidget* owner) : QLabel(owner)
{
    ApplyColors();
}

void TcxLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (value) {
        // Any set width is cleared before adjustSize so the label can grow or shrink to fit its
        // text.
        ClearSetWidth(this);
        adjustSize();
    }
}

void TcxLabel::SetTransparent(bool value)
{
    FTransparent = value;
    ApplyColors();
}

void TcxLabel::SetTextColor(const QColor& value)
{
    FTextColor = value;
    ApplyColors();
}

void TcxLabel::SetColor(const QColor& value)
{
    FColor = value;
    ApplyColors();
}

void TcxLabel::SetCaption(const QString& value)
{
    setText(value);
    if (FAutoSize)
        adjustSize();
}

void TcxLabel::ApplyColors()
{
    QPalette palette;
    if (FTextColor.isValid())
        palette.setColor(QPalette::WindowText, FTextColor);
    if (FColor.isValid())
        palette.setColor(QPalette::Window, FColor);
    setPalette(palette);
    setAutoFillBackground(!FTransparent && FColor.isValid());
}

// ---- TcxTextEdit ----

TcxTextEdit::TcxTextEdit(QWidget* owner) : QLineEdit(owner) {}

// The remembered value is kept only for non-password edits; a password edit's text stays only in
// the widget.
void TcxTextEdit::SetEditValue(const QString& value)
{
    setText(value);
    if (!Password())
        FEditValue = text();
}

// Posts only when the user changed the text since the last post. The modified flag is cleared
// before the callback runs, so a second focus-out without typing does nothing.
void TcxTextEdit::PostEditValue()
{
    if (!EditModified())
        return;
    if (!Password())
        FEditValue = text();
    setModified(false);
    if (OnChange)
        OnChange(this);
}

void TcxTextEdit::SetPassword(bool value)
{
    setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
    // Switching to password mode also drops the remembered value, so it no longer holds earlier
    // text.
    if (value)
        FEditValue.clear();
}

void TcxTextEdit::SetCharCase(TcxEditCharCase value)
{
    FCharCase = value;
    // The previous validator is destroyed before it is replaced; ecNormal installs none.
    delete validator();
    setValidator(value == ecNormal ? nullptr : new TCaseValidator(value, this));
    // A validator only acts on later input, so the text already in the edit is converted here.
    if (value != ecNormal)
        setText(value == ecUpperCase ? text().toUpper() : text().toLower());
}

void TcxTextEdit::focusOutEvent(QFocusEvent* event)
{
    // Pending text is posted through Guarded before the base focus-out handling runs.
    Guarded([this] { PostEditValue(); });
    QLineEdit::focusOutEvent(event);
}

// Builds the pressed key's code in the stored form: the key code ORed with 0x2000 for Shift,
// 0x4000 for Ctrl and 0x8000 for Alt. For example, Ctrl+A gives 0x41 | 0x4000 = 0x4041. A zero
// shortcut means none is set and matches nothing.
bool ShortCutMatches(int shortCut, const QKeyEvent* event)
{
    if (shortCut == 0)
        return false;
    int mods = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        mods |= 0x2000;
    if (event->modifiers() & Qt::ControlModifier)
        mods |= 0x4000;
    if (event->modifiers() & Qt::AltModifier)
        mods |= 0x8000;
    return (VirtualKey(event->key()) | mods) == shortCut;
}

// Reports whether a combo box's list or a date edit's calendar popup is showing; other widgets
// count as closed.
bool DropDownIsOpen(const QWidget* editor)
{
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->view() && combo->view()->isVisible();
    if (auto* dateTime = qobject_cast<const QDateTimeEdit*>(editor))
        return dateTime->calendarPopup() && dateTime->calendarWidget() && dateTime->calendarWidget()->isVisible();
    return false;
}

// ---- Combo box item lists ----

QStringList CommaTextToList(const QString& text)
{
    // Splits comma text into entries. Blanks and control characters between entries are skipped. A
    // quoted entry may hold commas and blanks, with a doubled quote standing for one quote. For
    // example, a, "b,""c"" ", d gives a, then b,"c" with its trailing blank, then d. Two commas in
    // a row give an empty entry ("a,,b" gives a, "", b), and empty text gives an empty list.
    QStringList list;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i) <= QChar(u' '))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString entry;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            // An unquoted entry also stops at a blank, so "a b" yields two entries, a and b.
            while (i < n && text.at(i) > QChar(u' ') && text.at(i) != u',')
                entry += text.at(i++);
        }
        list.append(entry);
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
            if (i == n)
                list.append(QString()); // a trailing comma ends with an empty entry
        }
    }
    return list;
}

// Each setter stores its value and emits Changed, and every combo box connected to these
// properties reloads through Sync.
void TcxComboBoxProperties::SetItems(const QStringList& items)
{
    FItems = items;
    emit Changed();
}

void TcxComboBoxProperties::AddItem(const QString& item)
{
    FItems.append(item);
    emit Changed();
}

void TcxComboBoxProperties::SetCommaText(const QString& text)
{
    SetItems(CommaTextToList(text));
}

void TcxComboBoxProperties::SetDropDownListStyle(TcxEditDropDownListStyle value)
{
    FStyle = value;
    emit Changed();
}

void TcxComboBoxProperties::SetDropDownRows(int value)
{
    FRows = value;
    emit Changed();
}

void TcxComboBoxProperties::SetClearKey(int value)
{
    FClearKey = value;
    emit Changed();
}

TcxEditRepositoryComboBoxItem::TcxEditRepositoryComboBoxItem(QObject* owner)
    : TcxEditRepositoryItem(owner), FProperties(new TcxComboBoxProperties(this))
{}

TcxComboBox::TcxComboBox(QWidget* owner) : QComboBox(owner), FProperties(new TcxComboBoxProperties(this))
{
    // The box listens to its own properties from the start, and Sync fills it at once.
    connect(FProperties, &TcxComboBoxProperties::Changed, this, &TcxComboBox::Sync);
    Sync();
}

// Switching repository items moves the Changed connection from the old item's properties to the
// new item's. Sync also runs, queued, when the item is destroyed.
void TcxComboBox::SetRepositoryItem(TcxEditRepositoryComboBoxItem* item)
{
    if (FRepositoryItem)
        disconnect(FRepositoryItem->Properties(), nullptr, this, nullptr);
    FRepositoryItem = item;
    if (item) {
        connect(item->Properties(), &TcxComboBoxProperties::Changed, this, &TcxComboBox::Sync);
        connect(item, &QObject::destroyed, this, &TcxComboBox::Sync, Qt::QueuedConnection);
    }
    Sync();
}

// A repository item, when set, takes precedence over the box's own properties.
TcxComboBoxProperties* TcxComboBox::ActiveProperties() const
{
    return FRepositoryItem ? FRepositoryItem->Properties() : FProperties;
}

// Reloads the list while keeping the shown text. The text is captured before clear() and then
// reselected by an exact match. If it is no longer listed, a fixed list shows nothing and an
// editable one keeps it as edit text. Negative row counts are clamped to 0.
void TcxComboBox::Sync()
{
    const TcxComboBoxProperties* properties = ActiveProperties();
    const QString current = currentText();
    setEditable(properties->DropDownListStyle() != lsFixedList);
    clear();
    addItems(properties->Items());
    setMaxVisibleItems(std::max(0, properties->DropDownRows()));
    // A fixed list holds only listed values; an edit list keeps any text.
    const int at = findText(current);
    setCurrentIndex(at);
    if (at < 0 && isEditable())
        setEditText(current);
}

void TcxComboBox::keyPressEvent(QKeyEvent* event)
{
    // The clear key empties the selection and any edit text, and it does not reach QComboBox.
    if (ShortCutMatches(ActiveProperties()->ClearKey(), event)) {
        setCurrentIndex(-1);
        if (isEditable())
            clearEditText();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---- TcxCheckComboBox ----

TcxCheckComboBox::TcxCheckComboBox(QWidget* owner) : QComboBox(owner)
{
    // A standard item model lets each row carry a check state; pressing a row in the popup toggles
    // that row's tick.
    setModel(new QStandardItemModel(this));
    connect(view(), &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { SetChecked(index.row(), !Checked(index.row())); });
}

// Rebuilds the rows from the repository item's entries, all unticked, with disabled entries shown
// disabled. A null item leaves the list empty. No current index is set, because the shown text
// comes from Text().
void TcxCheckComboBox::SetRepositoryItem(TcxEditRepositoryCheckComboBox* item)
{
    FRepositoryItem = item;
    auto* items = static_cast<QStandardItemModel*>(model());
    items->clear();
    if (!item)
        return;
    for (const TcxCheckComboBoxItem& entry : item->Items) {
        auto* row = new QStandardItem(entry.Description);
        row->setCheckable(true);
        row->setCheckState(Qt::Unchecked);
        row->setEnabled(entry.Enabled);
        items->appendRow(row);
    }
    setCurrentIndex(-1);
}

// A row outside the model has no item and reads as unticked; SetChecked ignores such a row but
// still repaints.
bool TcxCheckComboBox::Checked(int index) const
{
    const auto* item = static_cast<QStandardItemModel*>(model())->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TcxCheckComboBox::SetChecked(int index, bool value)
{
    if (auto* item = static_cast<QStandardItemModel*>(model())->item(index))
        item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    update();
}

// Joins the texts of the ticked rows with semicolons in row order: rows A and C ticked give "A;C",
// and none ticked gives an empty string.
QString TcxCheckComboBox::Text() const
{
    QStringList checked;
    for (int i = 0; i < count(); ++i) {
        if (Checked(i))
            checked.append(itemText(i));
    }
    return checked.join(QStringLiteral(";"));
}

// Paints like a normal combo box but shows the ticked-rows text in place of the current item's
// text.
void TcxCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = Text();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---- Lookup combo box ----

TcxLookupField* TcxLookupComboBoxProperties::ColumnField(int index) const
{
    // Throws for an index outside ListColumns or for a column without a field, so a returned
    // pointer is never null.
    if (index < 0 || index >= ListColumns.size())
        throw EListError::IndexOutOfBounds(index);
    if (!ListColumns.at(index).Field)
        throw Exception(QStringLiteral("List column %1 has no field").arg(index));
    return ListColumns.at(index).Field;
}

TcxLookupComboBox::TcxLookupComboBox(QWidget* owner)
    : QComboBox(owner), FProperties(new TcxLookupComboBoxProperties(this))
{
    // The box is editable so that typing raises editTextChanged, and each text change is forwarded
    // through Guarded to OnChange when one is set.
    setEditable(true);
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (FProperties->OnChange)
            Guarded([this] { FProperties->OnChange(this); });
    });
}

QString TcxLookupComboBox::EditingText() const
{
    return currentText();
}
