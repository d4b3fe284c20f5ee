#pragma once

#include "launcher/PictureControl.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>

class QPaintEvent;
class QPainter;

// The launcher's picture screen. It is no widget of its own: it paints on its
// window through the window's paint, resize and mouse-move events (an event
// filter), animates the system-name banner, scrolls the notices and places
// five picture buttons on the window. It knows nothing of the server or of
// rights: the window sets the login state and the notices and reacts to the
// events.
class TLogo : public QObject
{
    Q_OBJECT
public:
    // Loads every picture (Exception when one is missing) and takes over the
    // window's events; the window must outlive the screen.
    explicit TLogo(QWidget* AForm);
    ~TLogo() override;

    bool IsLogined() const { return FIsLogined; }
    // Shows the log-out picture and all four sub-system buttons when true,
    // the log-in picture and none when false.
    void SetIsLogined(bool value);

    const QString& Notes() const { return FNotes; }
    // Stores the text and repaints the window; callers skip equal texts.
    void SetNotes(const QString& value);

    // Sub-system buttons 1 to 4 and the log-in/log-out button; owned by the window.
    TPictureControl* i01 = nullptr;
    TPictureControl* i02 = nullptr;
    TPictureControl* i03 = nullptr;
    TPictureControl* i04 = nullptr;
    TPictureControl* i05 = nullptr;

    // Raised on a press of the matching button; an empty one is skipped. An
    // error a handler raises passes on to the caller after the button's
    // normal picture is back. While one of them runs (it may let pending
    // events through, during a download), presses are not acted on.
    std::function<void()> OnLogin;
    std::function<void()> OnLogOut;
    std::function<void()> OnButton1Click;
    std::function<void()> OnButton2Click;
    std::function<void()> OnButton3Click;
    std::function<void()> OnButton4Click;

    // While held (a started client coming up), presses are not acted on
    // either; the window keeps drawing.
    void SetInputHeld(bool held) { FInputHeld = held; }
    bool InputHeld() const { return FInputHeld; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void FormResize();
    void FormPaint(const QPaintEvent& event);
    void DrawNotes(QPainter& canvas, const QRect& dirty);
    void FormMouseMove(QPoint position);
    void AnimationTick();
    void ScrollTick();
    void SubSystemDown(int index);
    void LoginDown();
    void ShowLoginPicture(bool pressed);
    // Runs a screen event unless one is running already.
    void RaiseEvent(const std::function<void()>& event);
    QRect NotesRect() const;
    QRect BannerRect() const;

    QTimer t1;
    QTimer t2;
    int findex = 0;
    // Frame pieces b01..b18 as b[0]..b[17].
    std::array<QPixmap, 18> b;
    QPixmap mTile, mTitle, m0;
    // The system-name banner's frames m1..m4.
    std::array<QPixmap, 4> m;
    QPixmap x01, x02, x11, x12;
    // Sub-system buttons 1 to 4: normal (z01, z11, z21, z31) and pressed (z02, z12, z22, z32).
    std::array<QPixmap, 4> zNormal;
    std::array<QPixmap, 4> zPressed;
    int ImageIndex = 0;
    int Delta = 1;
    // The banner frame last chosen by the animation, -1 before the first.
    int FBannerShown = -1;
    int nLX = 0, nNX = 0, nLY = 0, nNY = 0;
    int nX1Notes = 0, nX2Notes = 0, nY1Notes = 0, nY2Notes = 0;
    QPointer<QWidget> f;
    bool FFormTracked = false;
    int fLineCount = 0;
    bool FIsLogined = false;
    bool FEventRunning = false;
    bool FInputHeld = false;
    QString FNotes;
    // The notices wrapped at 71 characters, split into lines.
    QStringList FNoteLines;
    // Set when a drawing ran past the last line and restarted the notices.
    bool FNotesRestarted = false;
};
