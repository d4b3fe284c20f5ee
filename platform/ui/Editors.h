#pragma once

#include "platform/ui/UiTypes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QKeyEvent;

// ---- Labels ----

// A text label with its own text and fill colours. AutoSize: the label takes
// the size of its text (no set width).
class TcxLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TcxLabel(QWidget* owner);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    QColor TextColor() const { return FTextColor; }
    void SetTextColor(const QColor& value); // Style.TextColor
    QColor Color() const { return FColor; }
    void SetColor(const QColor& value); // Style.Color, the fill
    void SetCaption(const QString& value);

private:
    void ApplyColors();
    bool FAutoSize = true;
    bool FTransparent = false;
    QColor FTextColor;
    QColor FColor;
};

// ---- Posting an edited value ----

// An editor whose typed text becomes its value only when posted (on leaving
// the editor, or when a form asks for it, e.g. before moving on with Enter).
class IPostableEditor
{
public:
    virtual ~IPostableEditor() = default;
    virtual bool EditModified() const = 0;
    virtual void PostEditValue() = 0;
};

enum TcxEditCharCase
{
    ecNormal,
    ecUpperCase,
    ecLowerCase
};

class TcxTextEdit : public QLineEdit, public IPostableEditor
{
    Q_OBJECT
public:
    explicit TcxTextEdit(QWidget* owner);

    // A password field keeps no second copy of its text: its value is the
    // text itself, and posting only reports the change.
    QString EditValue() const { return Password() ? text() : FEditValue; }
    void SetEditValue(const QString& value);
    bool EditModified() const override { return Password() ? isModified() : text() != FEditValue; }
    void PostEditValue() override;

    TcxEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TcxEditCharCase value);
    bool Password() const { return echoMode() == QLineEdit::Password; }
    void SetPassword(bool value);

    TNotifyEvent OnChange; // after a posted change of the value

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString FEditValue;
    TcxEditCharCase FCharCase = ecNormal;
};

// Whether a key press is the shortcut `shortCut` (a virtual-key code with the
// platform's shift, ctrl and alt bits 0x2000, 0x4000, 0x8000).
bool ShortCutMatches(int shortCut, const QKeyEvent* event);
constexpr int VK_BACK = 8;
constexpr int VK_DELETE = 46;

// Whether an editor's drop-down list (or calendar) is open.
bool DropDownIsOpen(const QWidget* editor);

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
    QPointer<TcxEditRepositoryCheckComboBox> FRepositoryItem;
};

// ---- Lookup combo box ----

// What a lookup list needs of the data layer: the fields of its columns and a
// controller that finds a row by key and reads its values.
class TcxLookupField
{
public:
    virtual ~TcxLookupField() = default;
    virtual int DisplayWidth() const = 0; // in characters
};

class TcxLookupDataController
{
public:
    virtual ~TcxLookupDataController() = default;
    // Focuses the row whose key is `key`; false when there is none.
    virtual bool LocateByKey(const QVariant& key) = 0;
    virtual int FocusedRecordIndex() const = 0;
    virtual QVariant Values(int record, int item) const = 0;
};

struct TcxLookupListColumn
{
    TcxLookupField* Field = nullptr; // not owned
};

class TcxLookupComboBoxProperties : public QObject
{
    Q_OBJECT
public:
    explicit TcxLookupComboBoxProperties(QObject* owner) : QObject(owner) {}
    QList<TcxLookupListColumn> ListColumns;
    TcxLookupDataController* DataController = nullptr; // the list's rows; not owned
    TNotifyEvent OnChange;
    // ListColumns[index].Field; EListError for a column that does not exist,
    // Exception for a column without a field.
    TcxLookupField* ColumnField(int index) const;
};

// An editor whose text is a key into a list of rows.
class TcxLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TcxLookupComboBox(QWidget* owner);
    TcxLookupComboBoxProperties* Properties() const { return FProperties; }
    TcxLookupComboBoxProperties* ActiveProperties() const { return FProperties; }
    QString EditingText() const;

private:
    TcxLookupComboBoxProperties* FProperties;
};
