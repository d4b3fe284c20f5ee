/*
 * Implements the toolkit's modal dialogs and the ShowMsg and AskMsg message boxes. TEvCustomDialog
 * installs an application-wide event filter that previews key presses through the virtual KeyDown,
 * keeps its own modal result, and centres itself each time it is shown. TEvDialog runs
 * CreateControls once through AfterConstruction, and its Execute maps the exec result to true or
 * false. TConfirmDialog and TAskConfirmDialog build a bottom button row on the layout control, and
 * TAskConfirmDialog turns Enter into a move to the next control after posting a changed editor
 * value. TAskDialog and the message functions size the window from the message's line count and
 * longest line.
 */
#include "toolkit/uDialog.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QReadWriteLock>
#include <QScreen>
#include <QTextEdit>

namespace {

QRect ScreenRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 1024 x 768 at the origin is used, so sizing and centring still
    // have bounds.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Line count and the width measure of a message: twice the longest line's
// character count, at least 15.
struct TMessageMeasure
{
    int Lines = 0;
    int Width = 15;
};

TMessageMeasure Measure(const QStringList& lines)
{
    TMessageMeasure measure;
    measure.Lines = int(lines.size());
    for (const QString& line : lines)
        measure.Width = std::max(measure.Width, int(line.size()) * 2);
    return measure;
}

QStringList SplitLines(const QString& text)
{
    // CRLF is replaced first, then lone CR, so each kind of line end counts as one break: "a\r\nb"
    // gives two lines, not three, and empty text gives one empty line.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
}

bool IsMemo(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

bool IsEditor(const QWidget* widget)
{
    return dynamic_cast<const IPostableEditor*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || IsMemo(widget) || qobject_cast<const QLineEdit*>(widget);
}

// The editor that the focused window belongs to: the window itself, or the
// editor it is the inner editing window of.
QWidget* EditorOf(QWidget* focused)
{
    if (!focused)
        return nullptr;
    // The inner editing window of an editor has that editor as parent, so the parent is returned;
    // a QLineEdit parent is not taken, and the focused widget is then checked alone.
    if (QWidget* owner = focused->parentWidget(); owner && IsEditor(owner) && !qobject_cast<QLineEdit*>(owner))
        return owner;
    return IsEditor(focused) ? focused : nullptr;
}

} // namespace

// ---- TEvCustomDialog ----

TEvCustomDialog::TEvCustomDialog(QWidget* AOwner) : QDialog(AOwner)
{
    // The write lock is held until the constructor returns.
    QWriteLocker creating(&GlobalNameSpace());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QString::fromUtf16(u"標楷體"), 12));
    resize(600, 300);
    // Installed on the whole application, so every event passes through eventFilter, which keeps
    // only key presses aimed at this dialog's widgets; the destructor removes the filter.
    qApp->installEventFilter(this);
}

TEvCustomDialog::~TEvCustomDialog()
{
    qApp->removeEventFilter(this);
}

void TEvCustomDialog::SetModalResult(int value)
{
    FModalResult = value;
    // mrNone only stores the value and leaves the dialog open; any other value ends exec with it,
    // and Execute then reads that result.
    if (value != mrNone)
        done(value);
}

void TEvCustomDialog::reject()
{
    SetModalResult(mrCancel);
}

void TEvCustomDialog::KeyDown(int&, Qt::KeyboardModifiers) {}

bool TEvCustomDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the dialog sees each key once, before the control that
    // has the focus, for every control inside this window.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    // The same event moving up to a parent is a repeat. The address alone does
    // not tell: a later key event may well live where the last one did.
    if (event == FPreviewed && FPreviewedTarget && target != FPreviewedTarget && target->isAncestorOf(FPreviewedTarget))
        return false;
    // Recorded before KeyDown runs, so a parent that sees the same event on its way up is
    // recognised as a repeat.
    FPreviewed = event;
    FPreviewedTarget = target;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // KeyDown gets a copy of the key; only when it sets the copy to 0 does the filter return true
    // and keep the event from the focused control.
    int key = keyEvent->key();
    bool consumed = false;
    Guarded([&] {
        KeyDown(key, keyEvent->modifiers());
        consumed = key == 0;
    });
    return consumed;
}

void TEvCustomDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter do only what KeyDown and the focused control make of
    // them; no default button, no close on Esc.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted, so the key goes no further up either; KeyDown already had its turn in the
        // filter.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TEvCustomDialog::showEvent(QShowEvent* event)
{
    // Reset on every show, so a dialog shown again does not carry over the previous result.
    FModalResult = mrNone;
    // The size set by resize in CreateControls or the message functions becomes fixed;
    // TEvDialog::showEvent runs AfterConstruction before reaching here.
    setFixedSize(size());
    const QRect screen = ScreenRect();
    // Centred on the primary screen's geometry, not on the owner window.
    move(screen.center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
    // Focus is set after the base showEvent; FActiveControl is a QPointer, so a destroyed control
    // is skipped.
    if (FActiveControl)
        FActiveControl->setFocus(Qt::OtherFocusReason);
}

// ---- TEvDialog ----

TEvDialog::TEvDialog(QWidget* AOwner) : TEvCustomDialog(AOwner), lcDialog(TevLayOutControl::CreateByOwner(this)) {}

void TEvDialog::AfterConstruction()
{
    // CreateControls runs once, whether reached through CreateDialog, Execute or the first show;
    // outside the constructor, virtual calls reach the subclass overrides.
    if (FConstructed)
        return;
    FConstructed = true;
    CreateControls();
}

void TEvDialog::showEvent(QShowEvent* event)
{
    AfterConstruction();
    TEvCustomDialog::showEvent(event);
}

bool TEvDialog::Execute()
{
    AfterConstruction();
    BeforeExecute();
    const int result = exec();
    // Any other result, including mrCancel from reject or Esc, gives false.
    return result == mrOk || result == mrYes || result == mrAll || result == mrYesToAll;
}

// ---- TConfirmDialog ----

void TConfirmDialog::CreateControls()
{
    // The second lambda is the update handler, which enables the action from CanFinish.
    AcFinish = lcDialog->NewAction(
        QString::fromUtf16(u" 確 認 "), [this](QObject* sender) { AcFinishExecute(sender); },
        [this](QObject* sender) { AcFinishUpdate(sender); });
    // An empty caption goes through TevLayoutGroup::SetCaption and leaves the row without a
    // border.
    lgBottom = lcDialog->NewHoriGroup(avBottom, ahClient, QString());
    bnFinish = lgBottom->NewButton(AcFinish, ahRight);
    liFinish = bnFinish->LayoutItem;
}

void TConfirmDialog::AcFinishUpdate(QObject*)
{
    AcFinish->SetEnabled(CanFinish());
}

void TConfirmDialog::AcFinishExecute(QObject*)
{
    // The button cannot be pressed again while DoFinish works.
    bnFinish->setEnabled(false);
    try {
        if (DoFinish())
            SetModalResult(mrOk);
    } catch (...) {
        // Re-enabled before the exception goes on, so a failed DoFinish leaves the button usable.
        bnFinish->setEnabled(true);
        throw;
    }
    // When DoFinish returns false, the dialog stays open with the button usable again.
    bnFinish->setEnabled(true);
}

void TConfirmDialog::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The key is left as it is; the dialog ends through SetModalResult.
    if (EscAsCancel && key == Qt::Key_Escape) {
        SetModalResult(mrCancel);
        return;
    }
    TEvDialog::KeyDown(key, shift);
}

// ---- TAskConfirmDialog ----

void TAskConfirmDialog::CreateControls()
{
    TConfirmDialog::CreateControls();
    // Set after the base has built the confirm button; a subclass can clear it after calling this.
    EnterAsTab = true;
    AcCancel = lcDialog->NewAction(
        QString::fromUtf16(u" 取 消 "), [this](QObject* sender) { CancelExecute(sender); },
        [this](QObject* sender) { AcCancelUpdate(sender); });
    // ahLeft puts cancel at the left end of the same bottom row, whose right end holds the confirm
    // button.
    bnCancle = lgBottom->NewButton(AcCancel, ahLeft);
    liCancel = bnCancle->LayoutItem;
    // The hint label takes the space between the two buttons, right-aligned against the confirm
    // button.
    xxHint = lgBottom->NewLabel(avCenter, ahClient, QString(), 0, 0);
    xxHint->SetTextColor(clRed);
    xxHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString TAskConfirmDialog::HintMessage() const
{
    return xxHint->text();
}

void TAskConfirmDialog::SetHintMessage(const QString& value)
{
    // The caption is set only when the text changes.
    if (xxHint->text() != value)
        xxHint->SetCaption(value);
}

void TAskConfirmDialog::AcCancelUpdate(QObject*)
{
    AcCancel->SetEnabled(CanCancel());
}

void TAskConfirmDialog::CancelExecute(QObject*)
{
    SetModalResult(mrCancel);
}

bool TAskConfirmDialog::Execute()
{
    const bool result = TConfirmDialog::Execute();
    // Exactly one of AfterFinish and AfterCancel runs, after exec has returned and the dialog is
    // closed.
    if (result)
        AfterFinish();
    else
        AfterCancel();
    return result;
}

void TAskConfirmDialog::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EnterAsTab) {
        QWidget* focused = QApplication::focusWidget();
        // A memo, or a focused inner window whose parent is a memo, keeps Enter for itself.
        if (IsMemo(focused) || (focused && IsMemo(focused->parentWidget())))
            return; // the memo breaks the line
        QWidget* editor = EditorOf(focused);
        if (editor && DropDownIsOpen(editor))
            return; // the open list picks the entry
        if (auto* posting = dynamic_cast<IPostableEditor*>(editor); posting && posting->EditModified()) {
            // The value is posted first, so CanFinish already sees it when AcFinish updates.
            posting->PostEditValue();
            AcFinish->Update(); // the confirm button reflects the new value now
        }
        // Queued, so focus moves only after the key has reached the focused control; moving it now
        // would hand Enter to the next control instead.
        QMetaObject::invokeMethod(
            this, [this] { focusNextChild(); }, Qt::QueuedConnection);
        return; // the key goes on to the focused control
    }
    TConfirmDialog::KeyDown(key, shift);
}

// ---- TAskDialog ----

TAskDialog::TAskDialog(const QString& aCaption, const QString& aMessage)
    : TAskConfirmDialog(nullptr), FCaption(aCaption), FMessage(aMessage)
{}

void TAskDialog::CreateControls()
{
    TAskConfirmDialog::CreateControls();
    TevLayoutGroup* group = lcDialog->NewGroup(avClient, ahClient, FCaption);
    MsgLabel = group->NewMemoEdit(avClient, ahClient, QString());
    MsgLabel->setFocusPolicy(Qt::ClickFocus); // out of the tab order
    MsgLabel->setReadOnly(true);
    MsgLabel->setPlainText(FMessage);

    const TMessageMeasure measure = Measure(SplitLines(MsgLabel->toPlainText()));
    const QRect screen = ScreenRect();
    // For two lines, the longest of 30 characters, Width is 60: 60 * 8 + 100 = 580 wide and 2 * 24
    // + 110 = 158 high, each capped at the screen size less 100.
    resize(std::min(measure.Width * 8 + 100, screen.width() - 100),
           std::min(measure.Lines * 24 + 110, screen.height() - 100));
}

// ---- Message boxes ----

bool ShowMsg(const QString& aMessage)
{
    auto dialog = CreateDialog<TConfirmDialog>(nullptr);
    const TMessageMeasure measure = Measure(SplitLines(aMessage));
    const QRect screen = ScreenRect();
    // One line of 10 characters gives Width 20: 20 * 8 + 44 = 204 wide and 14 + 90 = 104 high.
    dialog->resize(std::min(measure.Width * 8 + 44, screen.width() - 100),
                   std::min(measure.Lines * 14 + 90, screen.height() - 100));
    dialog->EscAsCancel = true;
    dialog->setWindowTitle(QString::fromUtf16(u"請確認"));
    // Added after CreateDialog has built the controls, next to the bottom button row.
    TevLayoutGroup* group = dialog->lcDialog->NewGroup(avClient, ahClient, QString());
    TevMemoEdit* memo = group->NewMemoEdit(avClient, ahClient, QString());
    memo->setReadOnly(true);
    memo->setPlainText(aMessage);
    return dialog->Execute();
}

bool AskMsg(const QString& aMessage, bool aFocusFinish, const QString& aCaption, const QString& aFinishText,
            const QString& aCancelText)
{
    auto dialog = CreateDialog<TAskDialog>(aCaption, aMessage);
    // The buttons already exist because CreateDialog ran CreateControls, so their texts can change
    // before Execute.
    if (!aFinishText.isEmpty())
        dialog->bnFinish->setText(aFinishText);
    if (!aCancelText.isEmpty())
        dialog->bnCancle->setText(aCancelText);
    dialog->EscAsCancel = true;
    // The cast gives both branches one type; the chosen button receives focus when the dialog
    // shows.
    dialog->SetActiveControl(aFocusFinish ? static_cast<QWidget*>(dialog->bnFinish) : dialog->bnCancle);
    return dialog->Execute();
}
