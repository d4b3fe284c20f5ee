#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>

class QKeyEvent;

// ---- Combo boxes and their item lists ----

enum TcxEditDropDownListStyle
{
    lsEditList,
    lsEditFixedList,
    lsFixedList
};

class TcxComboBoxProperties : public QObject
{
    Q_OBJECT
public:
    explicit TcxComboBoxProperties(QObject* owner) : QObject(owner) {}

    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& items);
    void AddItem(const QString& item);
    // The list's comma text: entries separated by commas or blanks, an entry
    // in double quotes may hold both (a doubled quote is a quote).
    void SetCommaText(const QString& text);
    TcxEditDropDownListStyle DropDownListStyle() const { return FStyle; }
    void SetDropDownListStyle(TcxEditDropDownListStyle value);
    int DropDownRows() const { return FRows; }
    void SetDropDownRows(int value);
    int ClearKey() const { return FClearKey; } // 0: none
    void SetClearKey(int value);

signals:
    void Changed();

private:
    QStringList FItems;
    TcxEditDropDownListStyle FStyle = lsEditList;
    int FRows = 8;
    int FClearKey = 0;
};

QStringList CommaTextToList(const QString& text);

// Settings shared by the editors that take them instead of their own.
class TcxEditRepositoryItem : public QObject
{
    Q_OBJECT
public:
    explicit TcxEditRepositoryItem(QObject* owner) : QObject(owner) {}
};

class TcxEditRepositoryComboBoxItem : public TcxEditRepositoryItem
{
    Q_OBJECT
public:
    explicit TcxEditRepositoryComboBoxItem(QObject* owner);
    TcxComboBoxProperties* Properties() const { return FProperties; }

private:
    TcxComboBoxProperties* FProperties;
};

// A combo box that shows and accepts the list of its active properties: the
// repository item's when one is attached, else its own.
class TcxComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TcxComboBox(QWidget* owner);

    TcxComboBoxProperties* Properties() const { return FProperties; }
    TcxEditRepositoryComboBoxItem* RepositoryItem() const { return FRepositoryItem; }
    void SetRepositoryItem(TcxEditRepositoryComboBoxItem* item);
    TcxComboBoxProperties* ActiveProperties() const;
    QString Text() const { return currentText(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Sync();
    TcxComboBoxProperties* FProperties;
    QPointer<TcxEditRepositoryComboBoxItem> FRepositoryItem;
};
