#pragma once

#include <QString>
#include <exception>
#include <functional>

class QReadWriteLock;

// What happens to an error that no code caught: the application's default
// error report, a message box with the error's text. A handler can take its
// place (tests record the error instead of showing a window).
using TExceptionHandler = std::function<void(const QString& message)>;
TExceptionHandler SetExceptionHandler(TExceptionHandler handler); // answers the previous one
// Call from inside a catch block at an event boundary.
void HandleCurrentException();

// Runs `body`, reporting any error through HandleCurrentException: events must
// not unwind through the event loop.
template <class F> void Guarded(F&& body)
{
    try {
        body();
    } catch (...) {
        HandleCurrentException();
    }
}

// The application's title, which plain message boxes carry.
QString ApplicationTitle();

// The platform's plain message box: one OK button, captioned with the title.
void ShowPlainMessage(const QString& text);

// Held for writing while a form is built without a stored description.
QReadWriteLock& GlobalNameSpace();
