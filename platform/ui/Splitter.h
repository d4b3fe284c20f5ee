#pragma once

#include "platform/ui/UiTypes.h"

#include <QPointer>
#include <QWidget>

enum TcxSplitterAlign
{
    salBottom,
    salLeft,
    salRight,
    salTop
};
// How the splitter's grip is drawn.
enum TcxSplitterHotZoneStyle
{
    hzsNone,
    hzsMediaPlayer8,
    hzsMediaPlayer9,
    hzsSimple,
    hzsXPTaskBar
};

// A bar docked beside a control; dragging it resizes that control, never
// below MinSize pixels.
class TcxSplitter : public QWidget
{
    Q_OBJECT
public:
    explicit TcxSplitter(QWidget* owner);

    static constexpr int DefaultMinSize = 30;

    TcxSplitterAlign AlignSplitter() const { return FAlignSplitter; }
    void SetAlignSplitter(TcxSplitterAlign value);
    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = value; }
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* control) { FControl = control; }
    TcxSplitterHotZoneStyle HotZoneStyleClass = hzsNone;

    // Moves the bar by `delta` pixels (right or down positive).
    void DragBy(int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TcxSplitterAlign FAlignSplitter = salLeft;
    int FMinSize = DefaultMinSize;
    QPointer<QWidget> FControl;
    QPoint FLast;
};
