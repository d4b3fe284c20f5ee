#include "cardlogin/CardDialog.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/LayoutControl.h"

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
    static TdxLayoutWebLookAndFeel* const look = [] {
        auto* made = new TdxLayoutWebLookAndFeel;
        made->GroupOptions.CaptionOptions.Font = KaiFont(true);
        made->GroupOptions.CaptionOptions.UseDefaultFont = false;
        made->GroupOptions.CaptionOptions.Color = clMoneyGreen;
        made->GroupOptions.Color = clCream;
        made->GroupOptions.OffsetItems = false;
        made->ItemOptions.CaptionOptions.Font = KaiFont(false);
        made->ItemOptions.CaptionOptions.UseDefaultFont = false;
        made->ItemOptions.ControlBorderColor = clBlue;
        TdxLayoutOffsets& offsets = made->Offsets;
        offsets.ControlOffsetHorz = 1;
        offsets.ControlOffsetVert = 1;
        offsets.ItemOffset = 1;
        offsets.RootItemsAreaOffsetHorz = 2;
        offsets.RootItemsAreaOffsetVert = 1;
        return made;
    }();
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
