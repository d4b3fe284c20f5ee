#pragma once

#include <QColor>
#include <QLabel>

// ---- Labels ----

// A text label with its own text and fill colours. AutoSize: the label takes
// the size of its text (no set width).
class TcxLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TcxLabel(QWidget* owner);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    QColor TextColor() const { return FTextColor; }
    void SetTextColor(const QColor& value); // Style.TextColor
    QColor Color() const { return FColor; }
    void SetColor(const QColor& value); // Style.Color, the fill
    void SetCaption(const QString& value);

private:
    void ApplyColors();
    bool FAutoSize = true;
    bool FTransparent = false;
    QColor FTextColor;
    QColor FColor;
};
