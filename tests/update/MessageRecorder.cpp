/*
 * Polls every 5 ms for the active modal dialog and passes its first QPlainTextEdit's text, or a
 * placeholder, to the handler once per dialog, then rejects the dialog unless FClose is false.
 */
#include "MessageRecorder.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>

TMessageRecorder::TMessageRecorder(THandler handler, bool closeThem) : FHandler(std::move(handler)), FClose(closeThem)
{
    FPoll.setInterval(5);
    QObject::connect(&FPoll, &QTimer::timeout, [this] { Poll(); });
    FPoll.start();
}

void TMessageRecorder::Poll()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || FSeen.contains(dialog))
        return;
    auto* text = dialog->findChild<QPlainTextEdit*>();
    // The dialog is marked as seen before the handler runs, so a handler that spins its own event
    // loop does not get the same dialog again.
    FSeen << dialog;
    FHandler(text ? text->toPlainText() : QStringLiteral("<no text>"));
    if (FClose)
        dialog->reject();
}
