/*
 * Looks up the field behind a lookup list column, throwing when the index is outside the list or
 * the column has no field. It also builds the editable combo box, which reports changes of its
 * text through its properties' OnChange.
 */
#include "platform/ui/LookupComboBox.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"

// ---- Lookup combo box ----

TcxLookupField* TcxLookupComboBoxProperties::ColumnField(int index) const
{
    if (index < 0 || index >= ListColumns.size())
        throw EListError::IndexOutOfBounds(index);
    if (!ListColumns.at(index).Field)
        throw Exception(QStringLiteral("List column %1 has no field").arg(index));
    return ListColumns.at(index).Field;
}

TcxLookupComboBox::TcxLookupComboBox(QWidget* owner)
    : QComboBox(owner), FProperties(new TcxLookupComboBoxProperties(this))
{
    setEditable(true);
    // Fires on every change of the edit text, one keystroke at a time, not only when a row is
    // picked.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (FProperties->OnChange)
            Guarded([this] { FProperties->OnChange(this); });
    });
}

QString TcxLookupComboBox::EditingText() const
{
    return currentText();
}
