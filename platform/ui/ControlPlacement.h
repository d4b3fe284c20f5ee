#pragma once

#include "platform/ui/UiTypes.h"

class QWidget;

// A control's set width and height: what it keeps when the layout places it
// (unless its item stretches it). Setting one also resizes the control now,
// so a control not yet placed answers the set size as well.
void SetWidth(QWidget* control, int width);
void SetHeight(QWidget* control, int height);
int Width(const QWidget* control);  // the set width, else the current one
int Height(const QWidget* control); // the set height, else the current one
bool HasSetWidth(const QWidget* control);
bool HasSetHeight(const QWidget* control);
// Forget the set width so the control sizes itself again.
void ClearSetWidth(QWidget* control);

// Docks a child window in its parent: top and bottom ones take the full
// width, left and right ones the height that remains, the client one the
// rest. Siblings are arranged in creation order, like form controls.
void SetAlign(QWidget* control, TAlign align);
TAlign Align(const QWidget* control);
