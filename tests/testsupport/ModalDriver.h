#pragma once

#include <QWidget>
#include <functional>

// Runs `action` on the next modal window once it is shown and active, from
// inside its modal loop. Gives up (and closes nothing) after ten seconds so a
// broken dialog fails its test instead of hanging it.
void WhenModal(std::function<void(QWidget* dialog)> action);
