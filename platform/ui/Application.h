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

// The application's terminate request. While the message loop runs it ends
// the loop, closing the windows first (an open modal message too); asked
// before the loop starts, the main block does not start it.
void TerminateApplication();
bool ApplicationTerminated();
// Whether the main block shows the main window it made; a start-up check
// that ends the program turns it off.
bool ApplicationShowMainForm();
void SetApplicationShowMainForm(bool value);
// Both back to their start: a new run in the same process (tests).
void ResetApplicationRun();

// Held for writing while a form is built without a stored description.
QReadWriteLock& GlobalNameSpace();
