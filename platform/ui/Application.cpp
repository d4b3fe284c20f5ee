/*
 * Keeps the error handler, the run flags and the name-space lock as function-local statics.
 * HandleCurrentException rethrows the error in flight to read its text. It then passes the text to
 * the installed handler, or to a plain message box when there is none.
 */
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
        // Rethrows the active exception, so callers must be inside a catch block. An Exception
        // gives its own message, and other std exceptions give their what() text.
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

struct TApplicationRun
{
    bool Terminated = false;
    bool ShowMainForm = true;
};

TApplicationRun& Run()
{
    static TApplicationRun run;
    return run;
}

} // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    // Answers the replaced handler, so a test can put it back.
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
    // exec runs a modal event loop until OK is pressed, so events keep being handled meanwhile.
    box.exec();
}

void TerminateApplication()
{
    Run().Terminated = true;
    // Qt's quit closes the windows and leaves every running loop, the modal
    // ones included; outside the main loop it does nothing, so the flag above
    // is what the main block looks at.
    QCoreApplication::quit();
}

bool ApplicationTerminated()
{
    return Run().Terminated;
}

bool ApplicationShowMainForm()
{
    return Run().ShowMainForm;
}

void SetApplicationShowMainForm(bool value)
{
    Run().ShowMainForm = value;
}

void ResetApplicationRun()
{
    Run() = TApplicationRun{};
}

QReadWriteLock& GlobalNameSpace()
{
    static QReadWriteLock lock;
    return lock;
}
