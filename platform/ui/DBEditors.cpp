/*
 * Data-aware editors, each of which owns a data binding that links a field to the editor through
 * LoadValue, StoreValue and SetEditorReadOnly. A data change on the link reloads the editor. A
 * request for data stores the editor's value into the field. Each user edit calls UserChanged,
 * which tries to put the data set into edit and reloads the editor when that is refused. Leaving
 * an editor writes a changed value unless the focus went to another window or a popup. Helpers
 * compare edit values and convert check lists to and from field values.
 */
#include "platform/ui/DBEditors.h"

#include "platform/data/FieldTypeKinds.h"
#include "platform/ui/Application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <cmath>
#include <limits>

namespace {

bool IsNumberField(const TField* field)
{
    return IsNumberFieldType(field->DataType());
}

bool IsWholeNumberField(const TField* field)
{
    // Only these three integer types are stored as whole numbers by the spin editor.
    return field->DataType() == ftSmallint || field->DataType() == ftInteger || field->DataType() == ftLargeint;
}

// The time of day of a date-time value, and a value with another one.
double TimeOfDay(TDateTime value)
{
    // The fraction of the day count. fabs keeps it positive for negative values, for example -1.25
    // gives 0.25.
    return std::fabs(value - std::trunc(value));
}

// Leaving an editor writes its changed value into the field; a switch to
// another window or a popup does not leave it (the post still writes it).
void LeaveEditor(TcxDBDataBinding& binding, const QFocusEvent* event)
{
    // Nothing is written when the value is unchanged. A switch to another window or a popup leaves
    // the change pending.
    if (!binding.Modified() || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason)
        return;
    // The write runs through Guarded, as a button's press does.
    Guarded([&binding] { binding.UpdateRecord(); });
}

} // namespace

bool SameEditValue(const QVariant& a, const QVariant& b)
{
    // Null equals only null, so 0 and null differ.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool okA = false, okB = false;
    // If both values convert to numbers they are compared as numbers, so "1.0" and 1 match;
    // otherwise their texts are compared.
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

// ---- TcxDBDataBinding ----

TcxDBDataBinding::TcxDBDataBinding(TcxDBEditorValue& editor) : FEditor(editor)
{
    // Apart from that case, every data change refreshes the editor from the field.
    FLink.OnDataChange = [this] {
        // A record that appears while the user's first change starts the
        // edit (an insert into an empty data set) must not wipe that change.
        if (!FStartingEdit)
            Reload();
    };
    // Without a field nothing is stored.
    FLink.OnUpdateData = [this] {
        if (TField* field = FLink.Field())
            FEditor.StoreValue(*field);
    };
    // Skipped while UserChanged is itself starting the edit.
    FLink.OnEditingChange = [this] {
        if (!FStartingEdit)
            FEditor.SetEditorReadOnly(!CanModify());
    };
}

TcxDBDataBinding::~TcxDBDataBinding()
{
    // The editor is being torn down: nothing may call back into it.
    FLink.OnDataChange = nullptr;
    FLink.OnUpdateData = nullptr;
    FLink.OnEditingChange = nullptr;
    // The editor is detached from the data source only after the callbacks are cleared, so
    // detaching cannot reach the editor.
    FLink.SetDataSource(nullptr);
}

void TcxDBDataBinding::SetReadOnly(bool value)
{
    // The editor's read-only state is then recomputed through CanModify.
    FLink.ReadOnly = value;
    FEditor.SetEditorReadOnly(!CanModify());
}

void TcxDBDataBinding::Reload()
{
    // The previous flag is saved and restored, also on an exception, so a nested Reload does not
    // end the outer load early.
    const bool was = FLoading;
    FLoading = true;
    try {
        FEditor.LoadValue(FLink.Field());
    } catch (...) {
        FLoading = was;
        throw;
    }
    FEditor.SetEditorReadOnly(!CanModify());
    FLoading = was;
}

bool TcxDBDataBinding::UserChanged()
{
    // Changes made by LoadValue itself fire the editors' signal handlers; they count as accepted
    // and start no edit.
    if (FLoading)
        return true;
    bool editing = false;
    // Example: on a read-only field the user types "x". No edit is tried, Reload puts the field's
    // text back and false is returned, so callers such as the date editor's Delete handling skip
    // their own change.
    if (CanModify()) {
        FStartingEdit = true;
        try {
            editing = FLink.Edit();
        } catch (...) {
            FStartingEdit = false;
            Reload();
            throw;
        }
        FStartingEdit = false;
    }
    if (!editing) {
        Reload();
        return false;
    }
    FLink.Modified();
    return true;
}

// ---- TcxDBLabel ----

TcxDBLabel::TcxDBLabel(QWidget* owner) : TcxLabel(owner) {}

void TcxDBLabel::SetEdges(bool value)
{
    // Edges draw a box frame around the label.
    setFrameShape(value ? QFrame::Box : QFrame::NoFrame);
}

void TcxDBLabel::LoadValue(const TField* field)
{
    // The label shows the field's display text; without a field its caption is empty.
    SetCaption(field ? field->DisplayText() : QString());
}

// ---- TcxDBTextEdit ----

TcxDBTextEdit::TcxDBTextEdit(QWidget* owner) : TcxTextEdit(owner)
{
    // textEdited fires only for user typing, not for setText, so loading starts no edit.
    connect(this, &QLineEdit::textEdited, this, [this] { FDataBinding.UserChanged(); });
    // The editor starts read-only until the binding reports that the field can be modified.
    SetEditorReadOnly(true);
}

void TcxDBTextEdit::SetColor(const QColor& value)
{
    // The Base role is the colour behind the text.
    QPalette fill = palette();
    fill.setColor(QPalette::Base, value);
    setPalette(fill);
}

void TcxDBTextEdit::PostEditValue()
{
    // An unchanged value is not written.
    if (FDataBinding.Modified())
        FDataBinding.UpdateRecord();
}

void TcxDBTextEdit::focusOutEvent(QFocusEvent* event)
{
    LeaveEditor(FDataBinding, event);
    QLineEdit::focusOutEvent(event); // not the plain editor's own posting
}

void TcxDBTextEdit::focusInEvent(QFocusEvent* event)
{
    // Reloading an unchanged editor switches it from display text to edit text. A pending change
    // is kept.
    TcxTextEdit::focusInEvent(event);
    // While it has the focus the editor shows the field's edit text.
    if (!FDataBinding.Modified() && FDataBinding.Field())
        FDataBinding.Reload();
}

void TcxDBTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Escape with a pending change resets it and is consumed; Escape without a change passes on.
    if (event->key() == Qt::Key_Escape && FDataBinding.Modified()) {
        FDataBinding.Reset();
        return;
    }
    // Enter writes the change and still passes on to the base editor.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FDataBinding.Modified())
        Guarded([this] { FDataBinding.UpdateRecord(); });
    TcxTextEdit::keyPressEvent(event);
}

void TcxDBTextEdit::LoadValue(const TField* field)
{
    // A focused editor shows the field's edit text and an unfocused one its display text. Example
    // for the length below: with Size 10 and a stored 12-character text, the maximum length
    // becomes 12.
    const QString text = !field ? QString() : hasFocus() ? field->EditText() : field->DisplayText();
    // The size bounds what is typed, never what was stored: a longer stored
    // text (a server that does not enforce the size, or counts characters
    // where the editor counts UTF-16 units) is shown whole; Post refuses it
    // while it is still too long.
    if (field && field->DataType() == ftString && field->Size() > 0)
        setMaxLength(qMax(field->Size(), int(text.size())));
    SetEditValue(text);
}

void TcxDBTextEdit::StoreValue(TField& field)
{
    // Empty text stores null rather than an empty string.
    if (text().isEmpty())
        field.Clear();
    else
        field.SetAsString(text());
}

TcxDBButtonEdit::TcxDBButtonEdit(QWidget* owner) : TcxDBTextEdit(owner)
{
    // A trailing arrow button. Triggering it calls OnButtonClick through Guarded when a handler is
    // set.
    QAction* button = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] {
        if (OnButtonClick)
            Guarded([this] { OnButtonClick(this); });
    });
}

// ---- TcxDBMemo ----

TcxDBMemo::TcxDBMemo(QWidget* owner) : QPlainTextEdit(owner)
{
    // textChanged also fires for setPlainText in LoadValue, so changes made while loading are
    // skipped.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!FDataBinding.Loading())
            FDataBinding.UserChanged();
    });
    SetEditorReadOnly(true);
}

void TcxDBMemo::SetParentColor(bool value)
{
    QPalette fill = palette();
    // A parent colour gives a transparent base and a viewport that does not fill itself, so the
    // parent shows through.
    fill.setColor(QPalette::Base, value ? QColor(Qt::transparent) : QApplication::palette().color(QPalette::Base));
    setPalette(fill);
    viewport()->setAutoFillBackground(!value);
}

void TcxDBMemo::focusOutEvent(QFocusEvent* event)
{
    LeaveEditor(FDataBinding, event);
    QPlainTextEdit::focusOutEvent(event);
}

void TcxDBMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FDataBinding.Modified()) {
        FDataBinding.Reset();
        return;
    }
    // Enter is not intercepted here, so it inserts a line break.
    QPlainTextEdit::keyPressEvent(event);
}

void TcxDBMemo::LoadValue(const TField* field)
{
    // The memo shows the field's full string, not its display text.
    setPlainText(field ? field->AsString() : QString());
}

void TcxDBMemo::StoreValue(TField& field)
{
    const QString text = toPlainText();
    if (text.isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

// ---- Dates and times ----

namespace {

// A date editor's empty look: no text at its lowest value.
void ShowEmpty(QDateTimeEdit* edit, bool empty)
{
    // The special value text is shown while the value is the minimum, so a single blank makes the
    // editor look empty. ShowNull(false) removes it, so a real minimum date is shown again.
    edit->setSpecialValueText(empty ? QStringLiteral(" ") : QString());
    if (empty)
        edit->setDateTime(edit->minimumDateTime());
}

} // namespace

TcxDBDateEdit::TcxDBDateEdit(QWidget* owner) : QDateTimeEdit(owner)
{
    setCalendarPopup(true);
    // Applies the initial bounds from the fields' default values.
    SetMinDate(FMinDate);
    SetMaxDate(FMaxDate);
    ApplyFormat();
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // Programmatic changes are ignored: those made while loading, and any made while the
        // editor neither has the focus nor has its drop-down open.
        if (FDataBinding.Loading() || (!hasFocus() && !DropDownIsOpen(this)))
            return;
        // The first user change to an empty editor drops the blank look.
        if (FNull)
            ShowNull(false);
        FDataBinding.UserChanged();
    });
    SetEditorReadOnly(true);
    ShowNull(true);
}

void TcxDBDateEdit::SetMinDate(TDateTime value)
{
    FMinDate = value;
    setMinimumDateTime(DateTimeToQDateTime(value));
}

void TcxDBDateEdit::SetMaxDate(TDateTime value)
{
    FMaxDate = value;
    // The whole last day is allowed.
    setMaximumDateTime(DateTimeToQDateTime(std::trunc(value) + 86399.0 / 86400.0));
}

void TcxDBDateEdit::SetShowTime(bool value)
{
    FShowTime = value;
    ApplyFormat();
}

void TcxDBDateEdit::SetKind(TcxCalendarKind value)
{
    FKind = value;
    ApplyFormat();
}

void TcxDBDateEdit::ApplyFormat()
{
    const QString date = cxFormatController().DateFormat();
    // The time is appended when ShowTime is set or the kind is date-time.
    setDisplayFormat(FShowTime || FKind == ckDateTime ? date + u' ' + cxFormatController().TimeFormat() : date);
}

void TcxDBDateEdit::ShowNull(bool value)
{
    FNull = value;
    ShowEmpty(this, value);
}

void TcxDBDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Emptying the whole text clears the value.
    if ((FDateButtons & btnClear) && !isReadOnly() &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        // If the edit cannot start, the editor has already been reloaded and the key is dropped.
        if (FDataBinding.UserChanged()) {
            // Signals are blocked so that ShowNull's setDateTime does not reach the changed
            // handler, which would clear FNull again.
            const QSignalBlocker quiet(this);
            ShowNull(true);
        }
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void TcxDBDateEdit::stepBy(int steps)
{
    if (!FNull) {
        QDateTimeEdit::stepBy(steps);
        return;
    }
    // An empty editor starts from today.
    if (!FDataBinding.UserChanged())
        return;
    // The step count is not applied: the first step in an empty editor shows today at midnight.
    ShowNull(false);
    setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void TcxDBDateEdit::focusOutEvent(QFocusEvent* event)
{
    LeaveEditor(FDataBinding, event);
    QDateTimeEdit::focusOutEvent(event);
}

void TcxDBDateEdit::LoadValue(const TField* field)
{
    if (!field || field->IsNull()) {
        ShowNull(true);
        return;
    }
    // The display format hides the time when the editor shows none.
    ShowNull(false);
    setDateTime(DateTimeToQDateTime(field->AsDateTime()));
}

void TcxDBDateEdit::StoreValue(TField& field)
{
    // An empty editor stores null.
    if (FNull) {
        field.Clear();
        return;
    }
    TDateTime value = QDateTimeToDateTime(dateTime());
    // Example: the field holds 45000.5 (noon) and the user picks day 45010, so 45010.5 is stored.
    if (!FShowTime && FKind == ckDate)
        value = std::trunc(value) + (field.IsNull() ? 0 : TimeOfDay(field.AsDateTime())); // keeps the time it had
    field.SetAsDateTime(value);
}

TcxDBTimeEdit::TcxDBTimeEdit(QWidget* owner) : QDateTimeEdit(owner)
{
    // A time-only format, with no calendar pop-up.
    setDisplayFormat(cxFormatController().TimeFormat());
    connect(this, &QDateTimeEdit::timeChanged, this, [this] {
        // Unlike the date editor, only the focus counts.
        if (FDataBinding.Loading() || !hasFocus())
            return;
        if (FNull)
            ShowNull(false);
        FDataBinding.UserChanged();
    });
    SetEditorReadOnly(true);
    ShowNull(true);
}

void TcxDBTimeEdit::ShowNull(bool value)
{
    FNull = value;
    // The same blank-at-minimum look as the date editor.
    setSpecialValueText(value ? QStringLiteral(" ") : QString());
    if (value)
        setTime(minimumTime());
}

void TcxDBTimeEdit::keyPressEvent(QKeyEvent* event)
{
    // The time editor clears the value without any clear-button setting.
    if (!isReadOnly() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        if (FDataBinding.UserChanged()) {
            const QSignalBlocker quiet(this);
            ShowNull(true);
        }
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void TcxDBTimeEdit::stepBy(int steps)
{
    // The first step in an empty editor shows the minimum time that ShowNull(true) set and starts
    // the edit; the steps are not applied.
    if (FNull) {
        ShowNull(false);
        FDataBinding.UserChanged();
        return;
    }
    QDateTimeEdit::stepBy(steps);
}

void TcxDBTimeEdit::focusOutEvent(QFocusEvent* event)
{
    LeaveEditor(FDataBinding, event);
    QDateTimeEdit::focusOutEvent(event);
}

void TcxDBTimeEdit::LoadValue(const TField* field)
{
    if (!field || field->IsNull()) {
        ShowNull(true);
        return;
    }
    ShowNull(false);
    // Only the time of day of the field is shown.
    setTime(DateTimeToQDateTime(TimeOfDay(field->AsDateTime())).time());
}

void TcxDBTimeEdit::StoreValue(TField& field)
{
    if (FNull) {
        field.Clear();
        return;
    }
    // The field's day is kept, and a null field gives day 0. Example: the field holds 45000.25 and
    // the editor shows 18:00, so 45000 + 64800000/86400000 = 45000.75 is stored.
    const TDateTime day = field.IsNull() ? 0 : std::trunc(field.AsDateTime());
    field.SetAsDateTime(day + time().msecsSinceStartOfDay() / 86400000.0);
}

// ---- TcxDBSpinEdit ----

TcxDBSpinEdit::TcxDBSpinEdit(QWidget* owner) : QDoubleSpinBox(owner)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide initial bounds; LoadValue narrows them to the field's type.
    setRange(-1e15, 1e15);
    setDecimals(0);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Only non-blank typing ends the empty state.
        if (FNull && !lineEdit()->text().trimmed().isEmpty())
            FNull = false;
        FDataBinding.UserChanged();
    });
    SetEditorReadOnly(true);
    ShowNull(true);
}

void TcxDBSpinEdit::ShowNull(bool value)
{
    FNull = value;
    setSpecialValueText(value ? QStringLiteral(" ") : QString());
    if (value)
        setValue(minimum());
}

void TcxDBSpinEdit::stepBy(int steps)
{
    // A step on a read-only editor, or one whose edit was refused, does nothing.
    if (isReadOnly() || !FDataBinding.UserChanged())
        return;
    if (FNull) {
        ShowNull(false);
        // An empty editor steps from 0, so one step up gives 1.
        setValue(0);
    }
    QDoubleSpinBox::stepBy(steps);
}

void TcxDBSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FDataBinding.Modified()) {
        FDataBinding.Reset();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void TcxDBSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // interpretText commits the typed text to the value before leaving writes it.
    interpretText();
    LeaveEditor(FDataBinding, event);
    QDoubleSpinBox::focusOutEvent(event);
}

QString TcxDBSpinEdit::textFromValue(double value) const
{
    // The stored text while the value is the one loaded (a decimal may have
    // more digits than a double); a float in its shortest exact form.
    if (!FLoadedText.isEmpty() && value == FLoadedValue)
        return FLoadedText;
    if (FShortest) {
        // The shortest form gives the fewest digits that read back as the same double, so 0.1
        // shows as "0.1". Group separators are removed unless they are shown.
        QString text = locale().toString(value, 'f', QLocale::FloatingPointShortest);
        if (!isGroupSeparatorShown())
            text.remove(locale().groupSeparator());
        return text;
    }
    return QDoubleSpinBox::textFromValue(value);
}

void TcxDBSpinEdit::LoadValue(const TField* field)
{
    FLoadedText.clear();
    if (field && IsNumberField(field)) {
        // Places and range are the field's own, so that no value it can hold
        // is rounded or clamped by being shown.
        const auto* numeric = dynamic_cast<const TNumericField*>(field);
        const bool decimal = field->DataType() == ftBCD || field->DataType() == ftFMTBcd;
        double limit = std::numeric_limits<double>::max();
        int places = 0;
        FShortest = false;
        // Whole-number fields get their integer type's maximum and no decimal places.
        if (field->DataType() == ftSmallint)
            limit = std::numeric_limits<qint16>::max();
        else if (field->DataType() == ftInteger)
            limit = std::numeric_limits<qint32>::max();
        else if (field->DataType() == ftLargeint)
            limit = double(std::numeric_limits<qint64>::max());
        else if (decimal) {
            places = field->Size();
            if (numeric && numeric->Precision() > 0)
                limit = std::pow(10.0, numeric->Precision() - places) - std::pow(10.0, -places);
        } else {
            // A float field gets 308 + 15 places so that QDoubleSpinBox rounds nothing; its text
            // comes from the shortest form instead.
            places = std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::digits10;
            FShortest = true;
        }
        setDecimals(places);
        // Smallint and integer use their type's own minimum, such as -32768; other types mirror
        // the limit.
        setRange(field->DataType() == ftSmallint  ? std::numeric_limits<qint16>::min()
                 : field->DataType() == ftInteger ? std::numeric_limits<qint32>::min()
                                                  : -limit,
                 limit);
        setSingleStep(1);
    }
    // A text field shows its number, or nothing when it holds none.
    bool number = field && !field->IsNull();
    const double value = !number ? 0 : IsNumberField(field) ? field->AsFloat() : field->AsString().toDouble(&number);
    ShowNull(!number);
    if (number) {
        // These types keep their exact text, because a double loses digits; for example, a large
        // integer of 9007199254740993 becomes 9007199254740992 as a double.
        if (field && (field->DataType() == ftBCD || field->DataType() == ftFMTBcd || field->DataType() == ftLargeint)) {
            FLoadedText = field->AsString();
            FLoadedValue = value;
        }
        setValue(value);
        // The text is set explicitly so that the loaded or shortest form replaces the spin box's
        // own formatting.
        lineEdit()->setText(textFromValue(this->value()));
    }
}

void TcxDBSpinEdit::StoreValue(TField& field)
{
    // Blank text stores null as well.
    if (FNull || lineEdit()->text().trimmed().isEmpty()) {
        field.Clear();
        return;
    }
    if (!FLoadedText.isEmpty() && value() == FLoadedValue)
        field.SetAsString(FLoadedText); // unchanged: every digit as it was
    else if (IsWholeNumberField(&field))
        field.SetAsLargeInt(std::llround(value())); // qRound64 adds 0.5, which rounds above 2^52
    else if (FShortest)
        field.SetAsFloat(value());
    else
        field.SetAsString(QString::number(value(), 'f', decimals()));
}

// ---- TcxDBComboBox ----

TcxDBComboBox::TcxDBComboBox(QWidget* owner) : TcxComboBox(owner)
{
    // activated fires only for the user's choice.
    connect(this, &QComboBox::activated, this, [this] { FDataBinding.UserChanged(); });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // Only typing in the focused line edit counts; edit-text changes from Sync or LoadValue do
        // not.
        if (lineEdit() && lineEdit()->hasFocus() && !FDataBinding.Loading())
            FDataBinding.UserChanged();
    });
    SetEditorReadOnly(true);
}

void TcxDBComboBox::SetRepositoryItem(TcxEditRepositoryComboBoxItem* item)
{
    TcxComboBox::SetRepositoryItem(item);
    // The field's value is matched again against the new list.
    FDataBinding.Reload();
}

void TcxDBComboBox::keyPressEvent(QKeyEvent* event)
{
    // This catches key changes that emit no activated, such as the clear key, and starts the edit
    // once.
    const QString before = currentText();
    TcxComboBox::keyPressEvent(event);
    if (currentText() != before && !FDataBinding.Modified())
        FDataBinding.UserChanged();
}

void TcxDBComboBox::focusOutEvent(QFocusEvent* event)
{
    LeaveEditor(FDataBinding, event);
    TcxComboBox::focusOutEvent(event);
}

void TcxDBComboBox::SetEditorReadOnly(bool readOnly)
{
    // Read-only disables the whole box.
    setEnabled(!readOnly);
}

void TcxDBComboBox::LoadValue(const TField* field)
{
    const QString text = field ? field->AsString() : QString();
    const int at = findText(text);
    setCurrentIndex(at);
    // In a fixed list, a value that is not listed leaves no current item.
    if (at < 0 && isEditable())
        setEditText(text);
}

void TcxDBComboBox::StoreValue(TField& field)
{
    if (currentText().isEmpty())
        field.Clear();
    else
        field.SetAsString(currentText());
}

// ---- TcxDBCheckBox ----

TcxDBCheckBox::TcxDBCheckBox(QWidget* owner) : QCheckBox(owner)
{
    // A click ends the null state. An edit that cannot start reloads the field through
    // UserChanged.
    connect(this, &QCheckBox::clicked, this, [this] {
        FNull = false;
        if (FDataBinding.UserChanged())
            ShowValue();
    });
    SetEditorReadOnly(true);
}

void TcxDBCheckBox::SetRepositoryItem(TcxEditRepositoryCheckBoxItem* item)
{
    FRepositoryItem = item;
    FDataBinding.Reload();
}

TcxCheckBoxProperties TcxDBCheckBox::ActiveProperties() const
{
    // The repository item's values are copied into a fresh value on each call.
    if (!FRepositoryItem)
        return FProperties;
    TcxCheckBoxProperties properties;
    properties.Alignment = FRepositoryItem->Alignment;
    properties.ClearKey = FRepositoryItem->ClearKey;
    properties.NullStyle = FRepositoryItem->NullStyle;
    properties.ValueChecked = FRepositoryItem->ValueChecked;
    properties.ValueUnchecked = FRepositoryItem->ValueUnchecked;
    return properties;
}

void TcxDBCheckBox::SetEditorReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    // Read-only lets the mouse pass through and takes no focus, so the box cannot be toggled.
    setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void TcxDBCheckBox::nextCheckState()
{
    if (FReadOnly)
        return;
    // A box shown grey for NULL becomes ticked; otherwise it toggles.
    setTristate(false);
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TcxDBCheckBox::keyPressEvent(QKeyEvent* event)
{
    // The clear key sets the field to null once the edit has started.
    if (!FReadOnly && ShortCutMatches(ActiveProperties().ClearKey, event)) {
        if (FDataBinding.UserChanged()) {
            FNull = true;
            ShowValue();
        }
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TcxDBCheckBox::ShowValue()
{
    if (FNull) {
        // Null is shown grey (partially checked) unless NullStyle is nssUnchecked, which shows it
        // unchecked.
        const bool grey = ActiveProperties().NullStyle != nssUnchecked;
        setTristate(grey);
        setCheckState(grey ? Qt::PartiallyChecked : Qt::Unchecked);
    }
}

void TcxDBCheckBox::LoadValue(const TField* field)
{
    FNull = !field || field->IsNull();
    if (FNull) {
        ShowValue();
        return;
    }
    setTristate(false);
    // Example: with ValueChecked "Y", the field values "N" and "X" both show unchecked.
    setChecked(SameEditValue(field->Value(), ActiveProperties().ValueChecked));
}

void TcxDBCheckBox::StoreValue(TField& field)
{
    if (FNull)
        field.Clear();
    else
        field.SetValue(isChecked() ? ActiveProperties().ValueChecked : ActiveProperties().ValueUnchecked);
}

// ---- Check lists ----

QVariant CheckedToValue(const TField& field, const QList<bool>& checked, const QStringList& texts)
{
    // Number fields hold one bit per entry for the first 63 entries. Example: entries 0 and 2
    // checked give 5.
    if (IsNumberField(&field)) {
        qint64 flags = 0;
        for (int i = 0; i < checked.size() && i < 63; ++i)
            if (checked.at(i))
                flags |= qint64(1) << i;
        return flags;
    }
    QStringList chosen;
    for (int i = 0; i < checked.size(); ++i)
        if (checked.at(i))
            chosen.append(texts.value(i));
    // Text fields hold the checked texts joined by ";"; with nothing checked, null is stored.
    return chosen.isEmpty() ? QVariant() : QVariant(chosen.join(u';'));
}

QList<bool> ValueToChecked(const TField* field, const QStringList& texts)
{
    QList<bool> checked(texts.size(), false);
    if (!field || field->IsNull())
        return checked;
    if (IsNumberField(field)) {
        const qint64 flags = field->AsLargeInt();
        for (int i = 0; i < texts.size() && i < 63; ++i)
            checked[i] = (flags >> i) & 1;
        return checked;
    }
    // Example: "Red;Blue" with the entries Red, Green and Blue checks the first and last. Parts
    // that match no entry are ignored.
    const QStringList chosen = field->AsString().split(u';');
    for (int i = 0; i < texts.size(); ++i)
        checked[i] = chosen.contains(texts.at(i));
    return checked;
}

TcxDBCheckComboBox::TcxDBCheckComboBox(QWidget* owner) : TcxCheckComboBox(owner)
{
    // After the box's own handler has toggled the entry.
    connect(view(), &QAbstractItemView::pressed, this, [this] { FDataBinding.UserChanged(); });
    SetEditorReadOnly(true);
}

void TcxDBCheckComboBox::SetRepositoryItem(TcxEditRepositoryCheckComboBox* item)
{
    TcxCheckComboBox::SetRepositoryItem(item);
    FDataBinding.Reload();
}

QStringList TcxDBCheckComboBox::Texts() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts.append(itemText(i));
    return texts;
}

void TcxDBCheckComboBox::LoadValue(const TField* field)
{
    const QList<bool> checked = ValueToChecked(field, Texts());
    for (int i = 0; i < checked.size(); ++i)
        SetChecked(i, checked.at(i));
}

void TcxDBCheckComboBox::StoreValue(TField& field)
{
    QList<bool> checked;
    for (int i = 0; i < count(); ++i)
        checked.append(Checked(i));
    // Whether the value becomes flags or text follows the field's type.
    field.SetValue(CheckedToValue(field, checked, Texts()));
}

TcxDBCheckListBox::TcxDBCheckListBox(QWidget* owner) : QListWidget(owner)
{
    // itemChanged also fires for check changes made by LoadValue, which are skipped.
    connect(this, &QListWidget::itemChanged, this, [this] {
        if (!FDataBinding.Loading())
            FDataBinding.UserChanged();
    });
    SetEditorReadOnly(true);
}

void TcxDBCheckListBox::AddItem(const QString& text)
{
    // Signals are blocked so the new row's setup is not taken as a user change. The reload then
    // checks the row against the field.
    const QSignalBlocker quiet(this);
    auto* row = new QListWidgetItem(text, this);
    // The new row is checkable only while the editor is writable.
    row->setFlags(FReadOnly ? row->flags() & ~Qt::ItemIsUserCheckable : row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Unchecked);
    FDataBinding.Reload();
}

bool TcxDBCheckListBox::Checked(int index) const
{
    return item(index) && item(index)->checkState() == Qt::Checked;
}

QStringList TcxDBCheckListBox::Texts() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts.append(item(i)->text());
    return texts;
}

void TcxDBCheckListBox::SetEditorReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    // Signals are blocked so that the flag changes do not count as user changes.
    const QSignalBlocker quiet(this);
    for (int i = 0; i < count(); ++i)
        item(i)->setFlags(readOnly ? item(i)->flags() & ~Qt::ItemIsUserCheckable
                                   : item(i)->flags() | Qt::ItemIsUserCheckable);
}

void TcxDBCheckListBox::LoadValue(const TField* field)
{
    const QList<bool> checked = ValueToChecked(field, Texts());
    for (int i = 0; i < checked.size(); ++i)
        item(i)->setCheckState(checked.at(i) ? Qt::Checked : Qt::Unchecked);
}

void TcxDBCheckListBox::StoreValue(TField& field)
{
    QList<bool> checked;
    for (int i = 0; i < count(); ++i)
        checked.append(Checked(i));
    field.SetValue(CheckedToValue(field, checked, Texts()));
}

// ---- TcxDBImageComboBox ----

TcxDBImageComboBox::TcxDBImageComboBox(QWidget* owner) : QComboBox(owner)
{
    // activated fires only for the user's choice.
    connect(this, &QComboBox::activated, this, [this] { FDataBinding.UserChanged(); });
    SetEditorReadOnly(true);
}

void TcxDBImageComboBox::AddItem(const QIcon& image, const QString& description, const QVariant& value)
{
    addItem(image, description, value);
    // Reloading after each addition lets the field's value match the new item.
    FDataBinding.Reload();
}

void TcxDBImageComboBox::LoadValue(const TField* field)
{
    int at = -1;
    // The first item whose data equals the field value under SameEditValue is selected; with no
    // match, none is.
    if (field && !field->IsNull())
        for (int i = 0; i < count() && at < 0; ++i)
            if (SameEditValue(itemData(i), field->Value()))
                at = i;
    setCurrentIndex(at);
}

void TcxDBImageComboBox::StoreValue(TField& field)
{
    // No selection stores null; otherwise the item's data is stored.
    if (currentIndex() < 0)
        field.Clear();
    else
        field.SetValue(currentData());
}

// ---- Lookup ----

void TcxLookupComboBoxDBProperties::SetListFieldNames(const QString& names)
{
    ListColumns.clear();
    // Example: "A; B;;C" gives the columns A, B and C, each with an empty caption.
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        ListColumns.append({name.trimmed(), QString()});
}

TcxDBLookupComboBox::TcxDBLookupComboBox(QWidget* owner)
    : QComboBox(owner), FProperties(new TcxLookupComboBoxDBProperties(this))
{
    // A table view as the pop-up shows several columns and selects whole rows.
    auto* table = new QTableView(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setShowGrid(false);
    setView(table);
    setModel(new QStandardItemModel(this));
    connect(this, &QComboBox::activated, this, [this] { FDataBinding.UserChanged(); });
    SetEditorReadOnly(true);
}

void TcxDBLookupComboBox::SetRepositoryItem(TcxEditRepositoryLookupComboBoxItem* item)
{
    FRepositoryItem = item;
    LoadList();
}

TcxLookupComboBoxDBProperties* TcxDBLookupComboBox::ActiveProperties() const
{
    return FRepositoryItem ? FRepositoryItem->Properties() : FProperties;
}

void TcxDBLookupComboBox::LoadList()
{
    FillList();
    FDataBinding.Reload();
}

void TcxDBLookupComboBox::FillList()
{
    const TcxLookupComboBoxDBProperties* properties = ActiveProperties();
    auto* rows = static_cast<QStandardItemModel*>(model());
    // No signals are sent while the model is cleared and refilled.
    const QSignalBlocker quiet(this);
    rows->clear();
    // A missing or inactive list data set leaves the list empty.
    TDataSet* list = properties->ListSource ? properties->ListSource->DataSet() : nullptr;
    if (list && list->Active()) {
        QList<TField*> columns;
        QStringList captions;
        for (const TcxLookupComboBoxListColumn& column : properties->ListColumns) {
            TField* field = list->FieldByName(column.FieldName);
            columns.append(field);
            captions.append(column.Caption.isEmpty() ? field->DisplayLabel() : column.Caption);
        }
        // Only the first key field is used.
        const QList<TField*> keys = list->FieldList(properties->KeyFieldNames);
        rows->setHorizontalHeaderLabels(captions);
        for (int row = 0; row < list->RecordCount(); ++row) {
            QList<QStandardItem*> cells;
            for (TField* field : columns)
                cells.append(new QStandardItem(list->RecordText(row, field)));
            // Without columns no rows are added.
            if (cells.isEmpty())
                continue;
            if (!keys.isEmpty())
                cells.first()->setData(keys.first()->ValueOf(list->RecordRaw(row, keys.first())), Qt::UserRole);
            rows->appendRow(cells);
        }
    }
    // Example: a list field index of 5 with 3 columns shows column 2; with no columns, column 0.
    setModelColumn(std::clamp(properties->ListFieldIndex, 0, std::max(0, int(properties->ListColumns.size()) - 1)));
    setMaxVisibleItems(std::max(1, properties->DropDownRows));
}

void TcxDBLookupComboBox::SelectKey(const QVariant& key)
{
    auto* rows = static_cast<QStandardItemModel*>(model());
    int at = -1;
    if (!key.isNull())
        for (int row = 0; row < rows->rowCount() && at < 0; ++row)
            if (SameEditValue(rows->item(row, 0)->data(Qt::UserRole), key))
                at = row;
    setCurrentIndex(at);
}

void TcxDBLookupComboBox::showPopup()
{
    // The list may have changed since it was read.
    const QVariant key = currentIndex() >= 0 ? model()->index(currentIndex(), 0).data(Qt::UserRole) : QVariant();
    LoadList();
    SelectKey(key);
    QComboBox::showPopup();
}

void TcxDBLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    // The clear key works only while the box is enabled.
    if (isEnabled() && ShortCutMatches(ActiveProperties()->ClearKey, event)) {
        if (FDataBinding.UserChanged())
            setCurrentIndex(-1);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TcxDBLookupComboBox::LoadValue(const TField* field)
{
    if (model()->rowCount() == 0)
        FillList(); // first sight of the list
    SelectKey(field ? field->Value() : QVariant());
}

void TcxDBLookupComboBox::StoreValue(TField& field)
{
    if (currentIndex() < 0)
        field.Clear();
    else
        field.SetValue(model()->index(currentIndex(), 0).data(Qt::UserRole));
}

// ---- TcxDBImage ----

TcxDBImage::TcxDBImage(QWidget* owner) : QLabel(owner)
{
    setAlignment(Qt::AlignCenter);
    // The focus lets the Delete key reach the image.
    setFocusPolicy(Qt::StrongFocus);
    SetEditorReadOnly(true);
}

bool TcxDBImage::SetPicture(const QPixmap& picture)
{
    // When the edit cannot start, false is returned and the picture stays.
    if (FReadOnly || !FDataBinding.UserChanged())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is stored as PNG bytes.
    picture.save(&buffer, "PNG");
    FBytes = bytes;
    setPixmap(picture);
    return true;
}

void TcxDBImage::keyPressEvent(QKeyEvent* event)
{
    // Delete clears both the bytes and the picture shown.
    if (!FReadOnly && event->key() == Qt::Key_Delete && HasPicture()) {
        if (FDataBinding.UserChanged()) {
            FBytes.clear();
            clear();
        }
        return;
    }
    QLabel::keyPressEvent(event);
}

void TcxDBImage::LoadValue(const TField* field)
{
    FBytes = field && !field->IsNull() ? field->AsBytes() : QByteArray();
    QPixmap picture;
    // Bytes that are not an image are kept, so they are shown empty but written back unchanged.
    if (!FBytes.isEmpty() && picture.loadFromData(FBytes))
        setPixmap(picture);
    else
        clear();
}

void TcxDBImage::StoreValue(TField& field)
{
    if (FBytes.isEmpty())
        field.Clear();
    else
        field.SetValue(FBytes);
}
