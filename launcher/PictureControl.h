#pragma once

#include <QLabel>
#include <QPixmap>

// A picture on a window that reports every mouse button going down on it:
// the launcher screen's picture buttons act on the press, not the release,
// and for any button.
class TPictureControl : public QLabel
{
    Q_OBJECT
public:
    explicit TPictureControl(QWidget* parent);

    // Shows the picture and takes its size.
    void SetPicture(const QPixmap& picture);

signals:
    void MouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double-click is no press of its own.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
