#pragma once

#include "platform/ui/UiTypes.h"

#include <QLineEdit>

class QKeyEvent;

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
