/*
 * A 5 ms timer owned by the application polls for a visible, active modal widget. It keeps firing
 * inside the modal loop, and it stops and deletes itself on the first ready poll or after ten
 * seconds. The action runs only in the ready case.
 */
#include "tests/testsupport/ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

void WhenModal(std::function<void(QWidget* dialog)> action)
{
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool ready = modal && modal->isVisible() && QApplication::activeWindow() == modal;
        if (!ready && clock->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        if (ready)
            action(modal);
    });
    poll->start();
}
