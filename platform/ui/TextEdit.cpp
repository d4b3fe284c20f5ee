/*
 * A line edit that keeps its posted value apart from its typed text: SetEditValue sets both, and
 * leaving the editor posts any change and fires OnChange. A password edit keeps no copy. Free
 * helpers check a key press against a virtual-key shortcut and tell whether a combo box list or a
 * date calendar is open.
 */
#include "platform/ui/TextEdit.h"

#include "platform/ui/Application.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QValidator>

namespace {

// Turns every typed or pasted text to one case.
class TCaseValidator : public QValidator
{
public:
    TCaseValidator(TcxEditCharCase charCase, QObject* owner) : QValidator(owner), FCase(charCase) {}
    State validate(QString& input, int&) const override
    {
        // Rewriting the input in place turns typed and pasted text to the one case; nothing is
        // ever rejected.
        input = FCase == ecUpperCase ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    TcxEditCharCase FCase;
};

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

// ---- TcxTextEdit ----

TcxTextEdit::TcxTextEdit(QWidget* owner) : QLineEdit(owner) {}

void TcxTextEdit::SetEditValue(const QString& value)
{
    setText(value);
    if (!Password())
        FEditValue = text();
}

void TcxTextEdit::PostEditValue()
{
    if (!EditModified())
        return;
    if (!Password())
        FEditValue = text();
    // Clearing the modified flag matters for password edits, whose EditModified reads that flag.
    setModified(false);
    if (OnChange)
        OnChange(this);
}

void TcxTextEdit::SetPassword(bool value)
{
    setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
    // No old value is kept once the text is hidden.
    if (value)
        FEditValue.clear();
}

void TcxTextEdit::SetCharCase(TcxEditCharCase value)
{
    FCharCase = value;
    // Removes the previous validator before installing the next one. The current text is converted
    // here because a validator only acts on later input.
    delete validator();
    setValidator(value == ecNormal ? nullptr : new TCaseValidator(value, this));
    if (value != ecNormal)
        setText(value == ecUpperCase ? text().toUpper() : text().toLower());
}

void TcxTextEdit::focusOutEvent(QFocusEvent* event)
{
    Guarded([this] { PostEditValue(); });
    QLineEdit::focusOutEvent(event);
}

bool ShortCutMatches(int shortCut, const QKeyEvent* event)
{
    // Zero means no shortcut, so it never matches.
    if (shortCut == 0)
        return false;
    // Builds the same bits the shortcut carries; for example, Ctrl+S gives 0x53 | 0x4000 = 0x4053.
    int mods = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        mods |= 0x2000;
    if (event->modifiers() & Qt::ControlModifier)
        mods |= 0x4000;
    if (event->modifiers() & Qt::AltModifier)
        mods |= 0x8000;
    return (VirtualKey(event->key()) | mods) == shortCut;
}

bool DropDownIsOpen(const QWidget* editor)
{
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->view() && combo->view()->isVisible();
    // A date edit counts only when it uses a calendar popup and that calendar is showing.
    if (auto* dateTime = qobject_cast<const QDateTimeEdit*>(editor))
        return dateTime->calendarPopup() && dateTime->calendarWidget() && dateTime->calendarWidget()->isVisible();
    return false;
}
