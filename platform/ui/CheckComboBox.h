/*
 * Declares the check combo box and its repository item, whose Items list gives each entry a
 * description and an enabled flag.
 */
#pragma once

#include "platform/ui/ComboBox.h"

#include <QComboBox>
#include <QList>
#include <QPointer>

// ---- Check combo box ----

struct TcxCheckComboBoxItem
{
    QString Description;
    bool Enabled = true;
};

class TcxEditRepositoryCheckComboBox : public TcxEditRepositoryItem
{
    Q_OBJECT
public:
    explicit TcxEditRepositoryCheckComboBox(QObject* owner) : TcxEditRepositoryItem(owner) {}
    // The list is read only when the item is attached through SetRepositoryItem, which builds the
    // box's rows from it.
    QList<TcxCheckComboBoxItem> Items; // Properties.Items
};

// A drop-down list of check boxes; shows the checked descriptions.
class TcxCheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TcxCheckComboBox(QWidget* owner);

    TcxEditRepositoryCheckComboBox* RepositoryItem() const { return FRepositoryItem; }
    void SetRepositoryItem(TcxEditRepositoryCheckComboBox* item);
    bool Checked(int index) const;
    void SetChecked(int index, bool value);
    QString Text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // This QPointer reads null once the item is destroyed.
    QPointer<TcxEditRepositoryCheckComboBox> FRepositoryItem;
};
