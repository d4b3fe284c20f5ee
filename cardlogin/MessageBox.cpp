/*
 * Shows a message either through the handler installed by the innermost TShowMessageScope or in a
 * modal box.
 */
#include "cardlogin/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

TShowMessageHandler& Handler()
{
    static TShowMessageHandler handler;
    return handler;
}

} // namespace

void ShowMessage(const QString& text)
{
    if (Handler()) {
        Handler()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

// std::exchange installs the new handler and keeps the previous one for the destructor.
TShowMessageScope::TShowMessageScope(TShowMessageHandler handler) : FPrevious(std::exchange(Handler(), handler)) {}

TShowMessageScope::~TShowMessageScope()
{
    Handler() = std::move(FPrevious);
}
