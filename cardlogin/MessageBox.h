#pragma once

#include <QString>
#include <functional>

// The platform's plain message box: the text and one OK button, captioned with
// the application's title; returns when the operator closes it.
void ShowMessage(const QString& text);

// While one lives, ShowMessage hands its text to the handler instead of
// opening a window (tests read what would have been shown); the previous way
// comes back when it ends (so scopes must end in the reverse order of their start).
using TShowMessageHandler = std::function<void(const QString& text)>;
class TShowMessageScope
{
public:
    explicit TShowMessageScope(TShowMessageHandler handler);
    ~TShowMessageScope();
    TShowMessageScope(const TShowMessageScope&) = delete;
    TShowMessageScope& operator=(const TShowMessageScope&) = delete;

private:
    TShowMessageHandler FPrevious;
};
