#pragma once

#include "platform/ui/UiTypes.h"

#include <QDialog>
#include <QString>

class TcxButton;
class TdxLayoutControl;
class TdxLayoutGroup;
class TdxLayoutWebLookAndFeel;

// The window both card dialogs share: a fixed dialog frame without icons or
// caption text, 標楷體 21 pixels, centred on the screen, and one layout control
// filling it in the dialogs' web look. Closing it any way but through its
// confirm button gives the cancel result.
class TCardDialog : public QDialog
{
    Q_OBJECT
public:
    void reject() override;

    // The dialogs' group look: captions 標楷體 21 pixels on money green, cream
    // fill, blue control borders, one-pixel offsets. Shared, never freed.
    static TdxLayoutWebLookAndFeel* LookAndFeel();

protected:
    TCardDialog(QWidget* AOwner, int clientWidth, int clientHeight);

    // A 75 x 25 button in its own caption-less item of `group`; a press ends
    // the dialog with `result` (mrNone: the press only runs its handler).
    TcxButton* NewButton(TdxLayoutGroup* group, const QString& caption, TdxLayoutAlignHorz align, int result);
    TdxLayoutControl* LayoutControl() const { return FLayout; }

    void showEvent(QShowEvent* event) override;

private:
    TdxLayoutControl* FLayout;
};
