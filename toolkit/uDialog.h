#pragma once

// Modal dialogs built in code on the layout toolkit, and the message boxes
// ShowMsg and AskMsg.

#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutEditors.h"

#include <QDialog>
#include <QPointer>
#include <memory>

// The window look of every toolkit dialog: fixed dialog frame with only the
// system menu, 標楷體 12 points, 600 x 300 pixels, centred on the screen. The
// dialog's KeyDown sees keys before the focused control (key preview).
class TEvCustomDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TEvCustomDialog(QWidget* AOwner);
    ~TEvCustomDialog() override;

    int ModalResult() const { return FModalResult; }
    // A result other than mrNone ends the modal loop with that result.
    void SetModalResult(int value);
    // The control that has the focus when the dialog opens.
    void SetActiveControl(QWidget* control) { FActiveControl = control; }

    // Ends the dialog as cancelled, as the window's close button does.
    void reject() override;

protected:
    // `key` is a Qt key; setting it to 0 consumes the key.
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int FModalResult = mrNone;
    QPointer<QWidget> FActiveControl;
    // The key event last previewed and the control it was first seen at: Qt
    // hands an ignored key on to each parent, and those repeats must not be
    // previewed again.
    const QEvent* FPreviewed = nullptr;
    QPointer<QWidget> FPreviewedTarget;
};

// Holds the layout control and the execute protocol. Build dialogs with
// CreateDialog so that CreateControls runs once the object is complete.
class TEvDialog : public TEvCustomDialog
{
    Q_OBJECT
public:
    explicit TEvDialog(QWidget* AOwner);

    TevLayOutControl* lcDialog;

    // The construction step that needs the finished object: CreateControls.
    void AfterConstruction();
    // Runs the dialog modally; true for OK, yes, all and yes-to-all.
    virtual bool Execute();

protected:
    virtual void CreateControls() {}
    virtual void BeforeExecute() {}
    void showEvent(QShowEvent* event) override;

private:
    bool FConstructed = false;
};

template <class T, class... Args> std::unique_ptr<T> CreateDialog(Args&&... args)
{
    auto dialog = std::make_unique<T>(std::forward<Args>(args)...);
    dialog->AfterConstruction();
    return dialog;
}

// A dialog with a confirm button at the right of a bottom button row.
class TConfirmDialog : public TEvDialog
{
    Q_OBJECT
public:
    explicit TConfirmDialog(QWidget* AOwner) : TEvDialog(AOwner) {}

    TevAction* AcFinish = nullptr;
    TevLayoutItem* liFinish = nullptr;
    TevLayoutGroup* lgBottom = nullptr;
    TevButton* bnFinish = nullptr;
    bool EscAsCancel = false; // Esc closes the dialog as cancelled

    virtual bool CanFinish() { return true; }
    // The confirm step; false keeps the dialog open.
    virtual bool DoFinish() { return true; }

protected:
    void CreateControls() override;
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void AcFinishExecute(QObject* sender);
    void AcFinishUpdate(QObject* sender);
};

// Adds a cancel button at the left, a red hint line between the buttons, and
// Enter moving to the next control.
class TAskConfirmDialog : public TConfirmDialog
{
    Q_OBJECT
public:
    explicit TAskConfirmDialog(QWidget* AOwner) : TConfirmDialog(AOwner) {}

    TevLabel* xxHint = nullptr;
    TevAction* AcCancel = nullptr;
    TevLayoutItem* liCancel = nullptr;
    TevButton* bnCancle = nullptr;
    bool EnterAsTab = false;

    QString HintMessage() const;
    void SetHintMessage(const QString& value);

    virtual bool CanCancel() { return true; }
    virtual void AfterCancel() {}
    virtual void AfterFinish() {}
    bool Execute() override;

protected:
    void CreateControls() override;
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void CancelExecute(QObject* sender);
    void AcCancelUpdate(QObject* sender);
};

// A question: a captioned group with the message, sized to the message.
class TAskDialog : public TAskConfirmDialog
{
    Q_OBJECT
public:
    TAskDialog(const QString& aCaption, const QString& aMessage);

    TevMemoEdit* MsgLabel = nullptr;

protected:
    void CreateControls() override;

private:
    QString FCaption;
    QString FMessage;
};

// Shows a message; true when closed with the confirm button.
bool ShowMsg(const QString& aMessage);
// Asks a question; true for confirm, false for cancel or Esc. Empty button
// texts keep the standard captions.
bool AskMsg(const QString& aMessage, bool aFocusFinish, const QString& aCaption = QString(),
            const QString& aFinishText = QString(), const QString& aCancelText = QString());
