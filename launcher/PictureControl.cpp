#include "launcher/PictureControl.h"

#include <QMouseEvent>

TPictureControl::TPictureControl(QWidget* parent) : QLabel(parent)
{
    // Moves over the picture belong to it, not to the window beneath.
    setAttribute(Qt::WA_NoMousePropagation);
}

void TPictureControl::SetPicture(const QPixmap& picture)
{
    setPixmap(picture);
    resize(picture.deviceIndependentSize().toSize());
}

void TPictureControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseDown(event->button());
}

void TPictureControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
