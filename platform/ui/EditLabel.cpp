/*
 * Keeps a label's text and fill colours in fields and rebuilds a fresh palette from them after
 * every colour or transparency change. With AutoSize on, enabling it or setting the caption drops
 * any set width and resizes the label to its text.
 */
#include "platform/ui/EditLabel.h"

#include "platform/ui/ControlPlacement.h"

// ---- TcxLabel ----

TcxLabel::TcxLabel(QWidget* owner) : QLabel(owner)
{
    ApplyColors();
}

void TcxLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (value) {
        ClearSetWidth(this);
        adjustSize();
    }
}

void TcxLabel::SetTransparent(bool value)
{
    FTransparent = value;
    ApplyColors();
}

void TcxLabel::SetTextColor(const QColor& value)
{
    FTextColor = value;
    ApplyColors();
}

void TcxLabel::SetColor(const QColor& value)
{
    FColor = value;
    ApplyColors();
}

void TcxLabel::SetCaption(const QString& value)
{
    setText(value);
    if (FAutoSize)
        adjustSize();
}

void TcxLabel::ApplyColors()
{
    QPalette palette;
    if (FTextColor.isValid())
        palette.setColor(QPalette::WindowText, FTextColor);
    if (FColor.isValid())
        palette.setColor(QPalette::Window, FColor);
    setPalette(palette);
    // The fill is painted only when a fill colour is set and the label is not transparent.
    setAutoFillBackground(!FTransparent && FColor.isValid());
}
