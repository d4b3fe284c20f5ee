/*
 * Combo box properties hold the items, list style, visible rows and clear key, and each setter
 * emits Changed. A combo box owns its own properties and can instead follow those of a repository
 * item. Sync rebuilds the list from whichever set is active and keeps the text that was shown.
 * CommaTextToList parses comma text into entries, honouring double quotes.
 */
#include "platform/ui/ComboBox.h"

#include "platform/ui/TextEdit.h"

#include <QKeyEvent>

// ---- Combo box item lists ----

QStringList CommaTextToList(const QString& text)
{
    QStringList list;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        // A blank is any character at or below a space, so control characters separate entries as
        // well.
        while (i < n && text.at(i) <= QChar(u' '))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString entry;
        // A quoted entry keeps its commas and blanks, and a doubled quote gives one quote.
        // Example: a, "b c", "x""y" parses to a, b c and x"y.
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    // The closing quote ends the entry even when no separator follows, so "ab"cd
                    // gives "ab" and "cd".
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            // An unquoted entry stops at a blank or a comma, so "a b" gives two entries.
            while (i < n && text.at(i) > QChar(u' ') && text.at(i) != u',')
                entry += text.at(i++);
        }
        list.append(entry);
        skipBlanks();
        // A separator is a comma with optional blanks around it, or blanks alone. Two commas in a
        // row produce an empty entry: "a,,b" gives a, an empty entry and b.
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
            if (i == n)
                list.append(QString()); // a trailing comma ends with an empty entry
        }
    }
    // Empty or all-blank text gives an empty list.
    return list;
}

void TcxComboBoxProperties::SetItems(const QStringList& items)
{
    FItems = items;
    // Every combo box connected to Changed runs Sync.
    emit Changed();
}

void TcxComboBoxProperties::AddItem(const QString& item)
{
    FItems.append(item);
    emit Changed();
}

void TcxComboBoxProperties::SetCommaText(const QString& text)
{
    // The parsed list replaces all existing items.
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
    // The box's own properties stay connected even while a repository item is attached; Sync then
    // reads the repository item's properties, as ActiveProperties decides.
    connect(FProperties, &TcxComboBoxProperties::Changed, this, &TcxComboBox::Sync);
    Sync();
}

void TcxComboBox::SetRepositoryItem(TcxEditRepositoryComboBoxItem* item)
{
    // The old item's properties stop driving this box.
    if (FRepositoryItem)
        disconnect(FRepositoryItem->Properties(), nullptr, this, nullptr);
    FRepositoryItem = item;
    if (item) {
        connect(item->Properties(), &TcxComboBoxProperties::Changed, this, &TcxComboBox::Sync);
        // The connection is queued, so Sync runs after the destruction has finished. By then the
        // QPointer reads null and the box falls back to its own properties.
        connect(item, &QObject::destroyed, this, &TcxComboBox::Sync, Qt::QueuedConnection);
    }
    Sync();
}

TcxComboBoxProperties* TcxComboBox::ActiveProperties() const
{
    return FRepositoryItem ? FRepositoryItem->Properties() : FProperties;
}

void TcxComboBox::Sync()
{
    const TcxComboBoxProperties* properties = ActiveProperties();
    // The text is saved before clear() resets it, so it can be selected again afterwards.
    const QString current = currentText();
    // lsEditList and lsEditFixedList are both editable; only lsFixedList is not.
    setEditable(properties->DropDownListStyle() != lsFixedList);
    clear();
    addItems(properties->Items());
    // A negative row count is clamped to 0.
    setMaxVisibleItems(std::max(0, properties->DropDownRows()));
    // A fixed list holds only listed values; an edit list keeps any text.
    const int at = findText(current);
    // If the text is not in the list, -1 leaves no current item.
    setCurrentIndex(at);
    if (at < 0 && isEditable())
        setEditText(current);
}

void TcxComboBox::keyPressEvent(QKeyEvent* event)
{
    // The clear key empties both the selection and the edit text, and the key is not passed on.
    if (ShortCutMatches(ActiveProperties()->ClearKey(), event)) {
        setCurrentIndex(-1);
        if (isEditable())
            clearEditText();
        return;
    }
    QComboBox::keyPressEvent(event);
}
