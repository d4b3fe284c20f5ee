/*
 * A drop-down list of check boxes. It keeps its entries in its own QStandardItemModel of checkable
 * rows built from a repository item, and toggles a row whenever the pop-up view reports a press on
 * it. Its closed face shows the checked descriptions joined by ";" instead of the current item's
 * text.
 */
#include "platform/ui/CheckComboBox.h"

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QStylePainter>

// ---- TcxCheckComboBox ----

TcxCheckComboBox::TcxCheckComboBox(QWidget* owner) : QComboBox(owner)
{
    // The static_casts to QStandardItemModel in the methods below rely on this model.
    setModel(new QStandardItemModel(this));
    // A press flips the row's check state without making that row the current item.
    connect(view(), &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { SetChecked(index.row(), !Checked(index.row())); });
}

void TcxCheckComboBox::SetRepositoryItem(TcxEditRepositoryCheckComboBox* item)
{
    FRepositoryItem = item;
    auto* items = static_cast<QStandardItemModel*>(model());
    // Old rows and their checks go. A null item leaves the list empty.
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
    // No current item is kept, because the face shows only the checked entries.
    setCurrentIndex(-1);
}

bool TcxCheckComboBox::Checked(int index) const
{
    const auto* item = static_cast<QStandardItemModel*>(model())->item(index);
    // An index out of range yields a null item and reads as unchecked.
    return item && item->checkState() == Qt::Checked;
}

void TcxCheckComboBox::SetChecked(int index, bool value)
{
    if (auto* item = static_cast<QStandardItemModel*>(model())->item(index))
        item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    // Repaints the face, whose text is derived from the checks.
    update();
}

QString TcxCheckComboBox::Text() const
{
    QStringList checked;
    for (int i = 0; i < count(); ++i) {
        if (Checked(i))
            checked.append(itemText(i));
    }
    // Example: with "Red" and "Blue" checked this gives "Red;Blue"; with nothing checked it gives
    // an empty text.
    return checked.join(QStringLiteral(";"));
}

void TcxCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The current text is replaced before both draw calls, so the label shows the checked list.
    option.currentText = Text();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
