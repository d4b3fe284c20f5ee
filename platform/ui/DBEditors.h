#pragma once

// Data-aware editors: each shows one field of a data source's current record
// and writes what the user changed back into that field before the record is
// posted. The binding (DataBinding) holds the field data link; the link is a
// member of the editor, so nothing calls into an editor that is gone.

#include "platform/data/DataSource.h"
#include "platform/rtl/OleDate.h"
#include "platform/ui/Editors.h"
#include "platform/ui/Repository.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPlainTextEdit>

// What a data-aware editor does with its field's value.
class TcxDBEditorValue
{
public:
    virtual ~TcxDBEditorValue() = default;
    // Show the field's value; field is null while nothing is bound.
    virtual void LoadValue(const TField* field) = 0;
    // Write the editor's value into the field (may raise for a bad value).
    virtual void StoreValue(TField& field) = 0;
    virtual void SetEditorReadOnly(bool readOnly) = 0;
};

class TcxDBDataBinding
{
public:
    explicit TcxDBDataBinding(TcxDBEditorValue& editor);
    ~TcxDBDataBinding();
    TcxDBDataBinding(const TcxDBDataBinding&) = delete;
    TcxDBDataBinding& operator=(const TcxDBDataBinding&) = delete;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    const QString& DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString& name) { FLink.SetFieldName(name); }
    TField* Field() const { return FLink.Field(); }

    // Properties.ReadOnly: the editor shows its field and never changes it.
    bool ReadOnly() const { return FLink.ReadOnly; }
    void SetReadOnly(bool value);
    // A bound field that the user may change now or after an automatic edit.
    bool CanModify() const { return FLink.CanModify(); }
    bool Modified() const { return FLink.IsModified(); }
    bool Loading() const { return FLoading; }

    // The user changed the editor's value: the data set goes into edit state
    // (when its source allows) and the value is written before the next post.
    // False when editing is refused; the editor then shows the field again.
    bool UserChanged();
    // Writes a changed value into the field now, as when the editor is left.
    void UpdateRecord() { FLink.UpdateRecord(); }
    // Drops the editor's change and shows the field again.
    void Reset() { FLink.Reset(); }
    void Reload();

private:
    TcxDBEditorValue& FEditor;
    TFieldDataLink FLink;
    bool FLoading = false;
    bool FStartingEdit = false;
};

// Two values are the same for an editor: numbers by value, else by text.
bool SameEditValue(const QVariant& a, const QVariant& b);

// ---- Text ----

class TcxDBLabel : public TcxLabel, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBLabel(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    void SetEdges(bool value); // Style.Edges: all or none
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool value) { setWordWrap(value); }

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField&) override {}
    void SetEditorReadOnly(bool) override {}
    TcxDBDataBinding FDataBinding{*this};
};

class TcxDBTextEdit : public TcxTextEdit, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBTextEdit(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    // Properties.ReadOnly
    bool ReadOnly() const { return FDataBinding.ReadOnly(); }
    void SetReadOnly(bool value) { FDataBinding.SetReadOnly(value); }
    void SetEdges(bool value) { setFrame(value); }
    void SetColor(const QColor& value); // the fill
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }
    // Leaving the editor writes a changed value into the field.
    void PostEditValue() override;
    bool EditModified() const override { return FDataBinding.Modified(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setReadOnly(readOnly); }

private:
    TcxDBDataBinding FDataBinding{*this};
};

// A text editor whose input follows a mask (Qt's input-mask characters).
class TcxDBMaskEdit : public TcxDBTextEdit
{
    Q_OBJECT
public:
    using TcxDBTextEdit::TcxDBTextEdit;
    QString EditMask() const { return inputMask(); }
    void SetEditMask(const QString& mask) { setInputMask(mask); }
};

// A text editor with a button at its right end.
class TcxDBButtonEdit : public TcxDBTextEdit
{
    Q_OBJECT
public:
    explicit TcxDBButtonEdit(QWidget* owner);
    TNotifyEvent OnButtonClick;
};

class TcxDBMemo : public QPlainTextEdit, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBMemo(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    bool ReadOnly() const { return FDataBinding.ReadOnly(); }
    void SetReadOnly(bool value) { FDataBinding.SetReadOnly(value); }
    void SetEdges(bool value) { setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame); }
    // ParentColor: the memo shows the fill of what it stands on.
    void SetParentColor(bool value);
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    TcxDBDataBinding FDataBinding{*this};
};

// ---- Dates and times ----

enum TDateButton
{
    btnClear = 0x1,
    btnToday = 0x2
};

enum TcxCalendarKind
{
    ckDate,
    ckDateTime
};

// A date (or date and time) editor with a calendar; a NULL field shows empty,
// and with btnClear among DateButtons the Delete key empties it.
class TcxDBDateEdit : public QDateTimeEdit, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBDateEdit(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    TDateTime MinDate() const { return FMinDate; }
    void SetMinDate(TDateTime value);
    TDateTime MaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime value);
    bool ShowTime() const { return FShowTime; }
    void SetShowTime(bool value);
    TcxCalendarKind Kind() const { return FKind; }
    void SetKind(TcxCalendarKind value);
    int DateButtons() const { return FDateButtons; }
    void SetDateButtons(int value) { FDateButtons = value; }
    bool IsNull() const { return FNull; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    void ApplyFormat();
    void ShowNull(bool value);
    TDateTime FMinDate = 1, FMaxDate = 73050; // 2099/12/31
    bool FShowTime = false;
    TcxCalendarKind FKind = ckDate;
    int FDateButtons = btnClear | btnToday;
    bool FNull = true;
    TcxDBDataBinding FDataBinding{*this};
};

// A time editor; it changes only the time of day of its field.
class TcxDBTimeEdit : public QDateTimeEdit, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBTimeEdit(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    bool IsNull() const { return FNull; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    void ShowNull(bool value);
    bool FNull = true;
    TcxDBDataBinding FDataBinding{*this};
};

// ---- Numbers ----

// A number editor with spin buttons; decimals and range follow the field.
class TcxDBSpinEdit : public QDoubleSpinBox, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBSpinEdit(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    bool IsNull() const { return FNull; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;
    QString textFromValue(double value) const override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    void ShowNull(bool value);
    bool FNull = true;
    bool FShortest = false; // floats: the shortest text that reads back as the value
    QString FLoadedText;    // a decimal or large integer as loaded, every digit
    double FLoadedValue = 0;
    TcxDBDataBinding FDataBinding{*this};
};

// ---- Lists ----

class TcxDBComboBox : public TcxComboBox, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBComboBox(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    // The list changes: the field's value is looked up in the new one.
    void SetRepositoryItem(TcxEditRepositoryComboBoxItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override;
    TcxDBDataBinding FDataBinding{*this};
};

// Settings of a check box; a repository item's replace the box's own.
struct TcxCheckBoxProperties
{
    Qt::Alignment Alignment = Qt::AlignHCenter;
    int ClearKey = 0; // empties the value
    TcxCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
    QVariant ValueChecked = true;
    QVariant ValueUnchecked = false;
};

// A check box over a field: ticked stores ValueChecked, cleared
// ValueUnchecked, and the clear key NULL.
class TcxDBCheckBox : public QCheckBox, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBCheckBox(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    TcxCheckBoxProperties& Properties() { return FProperties; }
    TcxEditRepositoryCheckBoxItem* RepositoryItem() const { return FRepositoryItem; }
    void SetRepositoryItem(TcxEditRepositoryCheckBoxItem* item);
    TcxCheckBoxProperties ActiveProperties() const;
    bool Transparent = false;
    bool IsNull() const { return FNull; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override;
    void ShowValue();
    TcxCheckBoxProperties FProperties;
    QPointer<TcxEditRepositoryCheckBoxItem> FRepositoryItem;
    bool FNull = true;
    bool FReadOnly = false;
    TcxDBDataBinding FDataBinding{*this};
};

// Check lists keep their checked entries in the field: a number field as bit
// flags (entry i is bit i), any other as the entries' texts joined by ";".
QVariant CheckedToValue(const TField& field, const QList<bool>& checked, const QStringList& texts);
QList<bool> ValueToChecked(const TField* field, const QStringList& texts);

class TcxDBCheckComboBox : public TcxCheckComboBox, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBCheckComboBox(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    void SetRepositoryItem(TcxEditRepositoryCheckComboBox* item);

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setEnabled(!readOnly); }
    QStringList Texts() const;
    TcxDBDataBinding FDataBinding{*this};
};

class TcxDBCheckListBox : public QListWidget, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBCheckListBox(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    void AddItem(const QString& text);
    bool Checked(int index) const;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override;
    QStringList Texts() const;
    bool FReadOnly = false;
    TcxDBDataBinding FDataBinding{*this};
};

// A combo box of pictures with texts, each entry standing for a value.
class TcxDBImageComboBox : public QComboBox, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBImageComboBox(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    void AddItem(const QIcon& image, const QString& description, const QVariant& value);

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setEnabled(!readOnly); }
    TcxDBDataBinding FDataBinding{*this};
};

// ---- Lookup ----

struct TcxLookupComboBoxListColumn
{
    QString FieldName;
    QString Caption; // empty: the field's label
};

// Where a lookup combo box takes its list: the rows of ListSource, matched
// on KeyFieldNames, shown by the list columns, the ListFieldIndex-th of which
// the box shows for the chosen row.
class TcxLookupComboBoxDBProperties : public QObject
{
    Q_OBJECT
public:
    explicit TcxLookupComboBoxDBProperties(QObject* owner) : QObject(owner) {}
    QPointer<TDataSource> ListSource;
    QString KeyFieldNames;
    QList<TcxLookupComboBoxListColumn> ListColumns;
    int ListFieldIndex = 0;
    TcxEditDropDownListStyle DropDownListStyle = lsEditFixedList;
    int ClearKey = 0;
    int DropDownRows = 8;
    // "a;b" sets one column per field.
    void SetListFieldNames(const QString& names);
};

class TcxEditRepositoryLookupComboBoxItem : public TcxEditRepositoryItem
{
    Q_OBJECT
public:
    explicit TcxEditRepositoryLookupComboBoxItem(QObject* owner)
        : TcxEditRepositoryItem(owner), FProperties(new TcxLookupComboBoxDBProperties(this))
    {}
    TcxLookupComboBoxDBProperties* Properties() const { return FProperties; }

private:
    TcxLookupComboBoxDBProperties* FProperties;
};

// Stores the key of the row chosen from its list and shows that row's list
// field (the name for a code).
class TcxDBLookupComboBox : public QComboBox, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBLookupComboBox(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    TcxLookupComboBoxDBProperties* Properties() const { return FProperties; }
    TcxEditRepositoryLookupComboBoxItem* RepositoryItem() const { return FRepositoryItem; }
    void SetRepositoryItem(TcxEditRepositoryLookupComboBoxItem* item);
    TcxLookupComboBoxDBProperties* ActiveProperties() const;
    // Reads the list's rows again (after the list data set changed).
    void LoadList();
    QString Text() const { return currentText(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showPopup() override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { setEnabled(!readOnly); }
    void FillList();
    void SelectKey(const QVariant& key);
    TcxLookupComboBoxDBProperties* FProperties;
    QPointer<TcxEditRepositoryLookupComboBoxItem> FRepositoryItem;
    TcxDBDataBinding FDataBinding{*this};
};

// ---- Pictures ----

// Shows a picture kept in a blob field; SetPicture stores one (as PNG) and
// Delete empties the field.
class TcxDBImage : public QLabel, private TcxDBEditorValue
{
    Q_OBJECT
public:
    explicit TcxDBImage(QWidget* owner);
    TcxDBDataBinding& DataBinding() { return FDataBinding; }
    bool SetPicture(const QPixmap& picture);
    bool HasPicture() const { return !FBytes.isEmpty(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LoadValue(const TField* field) override;
    void StoreValue(TField& field) override;
    void SetEditorReadOnly(bool readOnly) override { FReadOnly = readOnly; }
    QByteArray FBytes;
    bool FReadOnly = false;
    TcxDBDataBinding FDataBinding{*this};
};
