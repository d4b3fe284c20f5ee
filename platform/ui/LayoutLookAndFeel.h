#pragma once

#include "platform/ui/UiTypes.h"

#include <QColor>
#include <QFont>

// Caption settings of groups or items; the font applies only when
// UseDefaultFont is off, otherwise captions take the window's font.
struct TdxLayoutCaptionOptions
{
    QFont Font;
    bool UseDefaultFont = true;
    QColor Color;     // caption band fill (groups); invalid: none
    QColor TextColor; // invalid: the platform default
};

struct TdxLayoutGroupOptions
{
    TdxLayoutCaptionOptions CaptionOptions;
    QColor Color;            // group fill; invalid: the window's background
    bool OffsetItems = true; // indent the items from the group's frame
};

struct TdxLayoutItemOptions
{
    TdxLayoutCaptionOptions CaptionOptions;
    QColor ControlBorderColor; // frame drawn around editors; invalid: none of ours
};

// Pixel distances between the parts of a layout.
struct TdxLayoutOffsets
{
    int ControlOffsetHorz = 5; // caption to control, caption beside it
    int ControlOffsetVert = 3; // caption to control, caption above or below
    int ItemOffset = 6;        // between neighbouring items
    int ItemsAreaOffsetHorz = 6;
    int ItemsAreaOffsetVert = 6;
    int RootItemsAreaOffsetHorz = 10;
    int RootItemsAreaOffsetVert = 10;
};

enum class TdxLayoutLookAndFeelKind
{
    Web,
    Cx
};

// How groups and items of a layout are drawn. Shared by many layouts and
// referred to, never owned, by the groups and items that take it.
class TdxCustomLayoutLookAndFeel
{
public:
    virtual ~TdxCustomLayoutLookAndFeel() = default;
    TdxCustomLayoutLookAndFeel(const TdxCustomLayoutLookAndFeel&) = delete;
    TdxCustomLayoutLookAndFeel& operator=(const TdxCustomLayoutLookAndFeel&) = delete;

    TdxLayoutLookAndFeelKind Kind() const { return FKind; }

    TdxLayoutGroupOptions GroupOptions;
    TdxLayoutItemOptions ItemOptions;
    TdxLayoutOffsets Offsets;

    // The font a caption is drawn in, given the font it would otherwise inherit.
    static QFont CaptionFont(const TdxLayoutCaptionOptions& options, const QFont& inherited);

protected:
    explicit TdxCustomLayoutLookAndFeel(TdxLayoutLookAndFeelKind kind) : FKind(kind) {}

private:
    TdxLayoutLookAndFeelKind FKind;
};

// Groups drawn with a coloured caption band over a filled body.
class TdxLayoutWebLookAndFeel : public TdxCustomLayoutLookAndFeel
{
public:
    TdxLayoutWebLookAndFeel() : TdxCustomLayoutLookAndFeel(TdxLayoutLookAndFeelKind::Web) {}
};

// Items drawn with the editors' own look (the controller's kind).
class TdxLayoutCxLookAndFeel : public TdxCustomLayoutLookAndFeel
{
public:
    TdxLayoutCxLookAndFeel() : TdxCustomLayoutLookAndFeel(TdxLayoutLookAndFeelKind::Cx) {}
    TcxLookAndFeelKind LookAndFeelKind = lfStandard;
};

// The program-wide default look of the editors.
class TcxLookAndFeelController
{
public:
    TcxLookAndFeelKind Kind = lfStandard;
};
