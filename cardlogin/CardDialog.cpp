#include "cardlogin/CardDialog.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/LayoutControl.h"
#include "toolkit/uLayOutShared.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QFont KaiFont(bool bold)
{
    QFont font(QStringLiteral("標楷體"));
    font.setPixelSize(21);
    font.setBold(bold);
    return font;
}

} // namespace

TCardDialog::TCardDialog(QWidget* AOwner, int clientWidth, int clientHeight)
    : QDialog(AOwner), FLayout(new TdxLayoutControl(this))
{
    // A title bar with neither text nor buttons: the operator answers with
    // the dialog's own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString());
    setFont(KaiFont(false));
    setFixedSize(clientWidth, clientHeight);

    FLayout->SetLookAndFeel(LookAndFeel());
    FLayout->SetAlign(alClient);
    TdxLayoutGroup* root = FLayout->Items();
    root->SetShowBorder(false);
    root->SetCaption(QString());
}

TdxLayoutWebLookAndFeel* TCardDialog::LookAndFeel()
{
    // The toolkit's group look with the dialogs' 21-pixel captions.
    static TdxLayoutWebLookAndFeel* const look = NewWebLookAndFeel(KaiFont(true), KaiFont(false));
    return look;
}

TcxButton* TCardDialog::NewButton(TdxLayoutGroup* group, const QString& caption, TdxLayoutAlignHorz align, int result)
{
    auto* button = new TcxButton(this);
    button->setText(caption);
    auto* item = group->CreateItem<TdxLayoutItem>();
    item->SetAlignHorz(align);
    item->SetControl(button);
    if (result != mrNone)
        button->OnClick = [this, result](QObject*) { done(result); };
    return button;
}

void TCardDialog::reject()
{
    done(mrCancel);
}

void TCardDialog::showEvent(QShowEvent* event)
{
    // The whole window, frame included, in the middle of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = frameGeometry();
        move(screen->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    QDialog::showEvent(event);
}
