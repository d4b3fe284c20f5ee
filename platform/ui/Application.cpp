#include "platform/ui/Application.h"

#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QMessageBox>
#include <QReadWriteLock>

namespace {

TExceptionHandler& Handler()
{
    static TExceptionHandler handler;
    return handler;
}

QString CurrentMessage()
{
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

void HandleCurrentException()
{
    const QString message = CurrentMessage();
    if (Handler())
        Handler()(message);
    else
        ShowPlainMessage(message);
}

QString ApplicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

void ShowPlainMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QReadWriteLock& GlobalNameSpace()
{
    static QReadWriteLock lock;
    return lock;
}
